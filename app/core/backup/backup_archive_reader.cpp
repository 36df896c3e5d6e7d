/*
 * Opens an archive file, checks it step by step, and returns its manifest, database and images or
 * the problem that stopped it. The three archive entry points differ only in the DatabaseOutput
 * they give decode(): memory, a file, or a check that keeps nothing. decode() splits off the
 * manifest line, compares lengths and hashes, decrypts a protected payload and then reads the
 * content through a ContainerReader, which cannot leave its region. Faults inside travel as
 * exceptions and are turned into a BackupProblem at the end of decode(). A database file is
 * complete only after finish(); a failure during reading leads to discard().
 */
#include "core/backup/backup_archive_reader.h"

#include "core/backup/backup_archive.h"
#include "core/backup/backup_archive_planner.h"
#include "core/backup/sha256.h"
#include "core/utils/openssl_library.h"


#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace orvanta {

namespace lim = backup_limits;

BackupArchiveReader::File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

void BackupArchiveReader::throwErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Fills the whole buffer or throws. pread() may return fewer bytes than asked, so the loop
// continues behind those already read. It leaves the descriptor's own position alone, so the hash
// pass and the later container read can share one descriptor.
void BackupArchiveReader::readAt(int fd, int64_t offset, char* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      throwErrno("read");
    }
    // Zero bytes mean the file is shorter than its size promised; without this test the loop would
    // never end.
    if (got == 0) throw std::runtime_error("file ended early");
    done += static_cast<size_t>(got);
  }
}

namespace {

constexpr char kSqliteHeader[] = "SQLite format 3";
constexpr size_t kSqliteHeaderLength = 15;

using Fd = BackupArchiveReader::File;


[[noreturn]] void throwErrno(const std::string& what) { BackupArchiveReader::throwErrno(what); }

void readAt(int fd, int64_t offset, char* out, size_t size) { BackupArchiveReader::readAt(fd, offset, out, size); }

// A fault of the bytes that a format error stands for: the archive is malformed.
struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Returns only when every byte is written: write() may accept a part, and the loop then goes on
// with the rest. A call interrupted by a signal is repeated.
void writeAll(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t wrote = ::write(fd, data + done, size - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      throwErrno("write");
    }
    done += static_cast<size_t>(wrote);
  }
}

// Where a decoded database goes: memory, or a file written as it is read.
class DatabaseOutput {
 public:
  DatabaseOutput() = default;
  explicit DatabaseOutput(QString path) : path_(std::move(path)) {}
  // Only checks the database bytes as they pass (their SQLite header), keeping none of them.
  static DatabaseOutput checkOnly() {
    DatabaseOutput output;
    output.keep_ = false;
    return output;
  }
  ~DatabaseOutput() {
    if (fd_ >= 0) ::close(fd_);
  }

  // The path alone decides between file and memory, so an empty path means memory.
  [[nodiscard]] bool toFile() const { return !path_.isEmpty(); }
  [[nodiscard]] const QString& path() const { return path_; }
  // Has to run before append(), which in the file form writes to the descriptor opened here.
  // O_NOFOLLOW makes the open fail when the path's last part is a symbolic link, and a newly
  // created file is open to its owner only.
  void begin() {
    head_.clear();
    bytes_.clear();
    if (!toFile()) return;
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(path_.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) throwErrno("open " + path_.toStdString());
  }
  void reserve(int64_t size) {
    if (!toFile() && keep_) bytes_.reserve(static_cast<qsizetype>(size));
  }
  void append(const char* data, size_t size) {
    // Gathers the first 15 bytes even when they arrive in several pieces: with 10 already held, at
    // most 5 more are taken. The data itself still goes on in full to the file or to memory.
    if (head_.size() < static_cast<qsizetype>(kSqliteHeaderLength)) {
      head_.append(data, static_cast<qsizetype>(std::min(size, kSqliteHeaderLength - static_cast<size_t>(head_.size()))));
    }
    if (toFile()) {
      writeAll(fd_, data, size);
    } else if (keep_) {
      bytes_.append(data, static_cast<qsizetype>(size));
    }
  }
  void finish() {
    if (!toFile()) return;
    // Makes write errors the system had put off show up here, before the database is reported as
    // good. When it throws, the descriptor stays open and discard() closes it.
    if (::fsync(fd_) != 0) throwErrno("fsync " + path_.toStdString());
    ::close(fd_);
    fd_ = -1;
  }
  void discard() {
    if (!toFile()) return;
    if (fd_ >= 0) ::close(fd_);
    // Marks the descriptor as closed so that the destructor does not close the same number a
    // second time.
    fd_ = -1;
    ::unlink(path_.toLocal8Bit().constData());
  }
  // Fewer than 15 bytes of database leave a shorter head, which never matches.
  [[nodiscard]] bool looksLikeSqlite() const { return head_ == QByteArray(kSqliteHeader, kSqliteHeaderLength); }
  // Gives the bytes away, so it is meant for one call at the end; the file and check-only forms
  // have none to give.
  QByteArray takeBytes() { return std::move(bytes_); }

 private:
  QString path_;
  bool keep_ = true;
  int fd_ = -1;
  QByteArray head_;
  QByteArray bytes_;
};

// Sequential reader over the container bytes, in memory or in a region of the archive file.
// Reading past the end is MEDIA_INVALID.
class ContainerReader {
 public:
  // Keeps a pointer, not a copy: the array must outlive the reader.
  explicit ContainerReader(const QByteArray& bytes) : memory_(&bytes), end_(bytes.size()) {}
  // Positions are offsets in the file itself. For an unprotected archive `start` is the byte after
  // the manifest's newline and `end` the file's length. The descriptor stays the caller's to
  // close.
  ContainerReader(int fd, int64_t start, int64_t end) : fd_(fd), position_(start), end_(end) {}

  [[nodiscard]] int64_t remaining() const { return end_ - position_; }

  QByteArray take(int64_t n) {
    // Comes before the buffer is made, so a length field that claims more than is left is refused
    // before memory is set aside for it.
    require(n);
    QByteArray out;
    if (memory_ != nullptr) {
      out = memory_->mid(static_cast<qsizetype>(position_), static_cast<qsizetype>(n));
    } else {
      out.resize(static_cast<qsizetype>(n));
      readAt(fd_, position_, out.data(), static_cast<size_t>(n));
    }
    position_ += n;
    return out;
  }

  // Moves `n` bytes to the output without holding them all: from a file only one chunk is in
  // memory at a time, apart from what the output itself keeps.
  void copyTo(int64_t n, DatabaseOutput& output) {
    require(n);
    output.reserve(n);
    if (memory_ != nullptr) {
      output.append(memory_->constData() + position_, static_cast<size_t>(n));
      position_ += n;
      return;
    }
    std::vector<char> buffer(BackupArchiveReader::kChunk);
    int64_t left = n;
    while (left > 0) {
      const size_t step = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(BackupArchiveReader::kChunk)));
      readAt(fd_, position_, buffer.data(), step);
      output.append(buffer.data(), step);
      position_ += static_cast<int64_t>(step);
      left -= static_cast<int64_t>(step);
    }
  }

  uint32_t uint32() {
    const QByteArray bytes = take(4);
    const auto* u = reinterpret_cast<const unsigned char*>(bytes.constData());
    // Most significant byte first: 00 01 02 03 gives 66,051. Each byte is widened to unsigned
    // before its shift, because shifting 0x80 or more by 24 as an int would reach the sign bit.
    return (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | uint32_t{u[3]};
  }

  uint64_t uint64() {
    // The high half needs its own statement: C++ does not fix which operand of | is evaluated
    // first, and both calls move the position.
    const uint64_t high = uint32();
    return (high << 32) | uint32();
  }

 private:
  void require(int64_t n) const {
    // Compares with what is left and does not add `n` to the position, so a huge `n` cannot
    // overflow the test.
    if (n < 0 || remaining() < n) BackupArchivePlanner::fail(BackupProblem::mediaInvalid);
  }

  const QByteArray* memory_ = nullptr;
  int fd_ = -1;
  int64_t position_ = 0;
  int64_t end_ = 0;
};

// AES-256-GCM under a PBKDF2-HMAC-SHA256 key, fed in chunks. What it gives out is trusted only
// once finish() has checked the tag.
class PayloadDecryptor {
 public:
  // Derives the key and prepares the cipher. Any failure leaves ok_ false, which the later calls
  // check first, so a decryptor that was not set up never reaches the cipher.
  PayloadDecryptor(const BackupEncryption& encryption, const QString& passphrase) {
    const auto decode64 = [](const QString& text) {
      return QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    };
    const auto salt = decode64(encryption.salt);
    const auto nonce = decode64(encryption.nonce);
    const auto tag = decode64(encryption.mac);
    // Repeats bounds that parseManifest() has checked, because decryptBackupPayload() can be
    // called with an envelope that did not come from there.
    if (!salt || !nonce || !tag || nonce.decoded.size() != lim::kNonceBytes || tag.decoded.size() != lim::kTagBytes ||
        encryption.iterations <= 0 || encryption.iterations > lim::kMaxIterations) {
      return;
    }
    tag_ = tag.decoded;
    unsigned char key[32];
    const QByteArray secret = passphrase.toUtf8();
    const bool derived =
        ssl_.PKCS5_PBKDF2_HMAC(secret.constData(), static_cast<int>(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.decoded.constData()), static_cast<int>(salt.decoded.size()),
                          static_cast<int>(encryption.iterations), ssl_.EVP_sha256(), sizeof key, key) == 1;
    context_ = ssl_.EVP_CIPHER_CTX_new();
    // The two-step start is needed: the nonce length can be set only once the cipher is chosen,
    // and the key and nonce may follow only after that.
    ok_ = derived && context_ != nullptr &&
          ssl_.EVP_DecryptInit_ex(context_, ssl_.EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
          ssl_.EVP_CIPHER_CTX_ctrl(context_, EVP_CTRL_GCM_SET_IVLEN, lim::kNonceBytes, nullptr) == 1 &&
          ssl_.EVP_DecryptInit_ex(context_, nullptr, nullptr, key, reinterpret_cast<const unsigned char*>(nonce.decoded.constData())) == 1;
    // Wipes the derived key from the stack whether or not the set-up worked; the context has its
    // own copy by now.
    ssl_.OPENSSL_cleanse(key, sizeof key);
  }
  ~PayloadDecryptor() { ssl_.EVP_CIPHER_CTX_free(context_); }
  PayloadDecryptor(const PayloadDecryptor&) = delete;
  PayloadDecryptor& operator=(const PayloadDecryptor&) = delete;

  [[nodiscard]] bool ok() const { return ok_; }
  // `out` has room for `size` bytes; GCM gives out as many bytes as it takes in.
  bool update(const char* in, size_t size, char* out) {
    int length = 0;
    // One failed step keeps ok_ false for good, so a later chunk cannot make the result look valid
    // again.
    ok_ = ok_ && ssl_.EVP_DecryptUpdate(context_, reinterpret_cast<unsigned char*>(out), &length,
                                   reinterpret_cast<const unsigned char*>(in), static_cast<int>(size)) == 1 &&
          static_cast<size_t>(length) == size;
    return ok_;
  }
  bool finish() {
    unsigned char rest[16];
    int length = 0;
    // The expected tag must be set before the final call, which compares it with the computed one.
    // GCM has no padding, so that call gives out no further bytes.
    ok_ = ok_ && ssl_.EVP_CIPHER_CTX_ctrl(context_, EVP_CTRL_GCM_SET_TAG, lim::kTagBytes, tag_.data()) == 1 &&
          ssl_.EVP_DecryptFinal_ex(context_, rest, &length) == 1 && length == 0;
    return ok_;
  }

 private:
  // First, so that a libcrypto that cannot be loaded stops the decryptor before it holds anything.
  const OpenSslFunctions& ssl_ = openSsl();
  EVP_CIPHER_CTX* context_ = nullptr;
  QByteArray tag_;
  bool ok_ = false;
};

// Removes its file on scope exit.
struct ScratchFile {
  // Empty until a scratch file is about to be made, and then nothing is removed.
  QString path;
  ~ScratchFile() {
    if (!path.isEmpty()) ::unlink(path.toLocal8Bit().constData());
  }
};

// Decrypts the stored payload at [start, start + length) of `fd` into a new file at `path`, a
// chunk at a time; false for a wrong key or a failed authentication (the file's content is then
// not to be used). File faults throw std::system_error.
bool decryptPayloadToFile(int fd, int64_t start, int64_t length, const BackupEncryption& encryption,
                          const QString& passphrase, const QString& path) {
  PayloadDecryptor decryptor(encryption, passphrase);
  // Returns before the output file is created when the key or the cipher could not be set up.
  if (!decryptor.ok()) return false;
  Fd out(::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (out.get() < 0) throwErrno("open " + path.toStdString());
  std::vector<char> cipher(BackupArchiveReader::kChunk);
  std::vector<char> plain(BackupArchiveReader::kChunk);
  for (int64_t done = 0; done < length;) {
    const size_t step = static_cast<size_t>(std::min<int64_t>(length - done, static_cast<int64_t>(BackupArchiveReader::kChunk)));
    readAt(fd, start + done, cipher.data(), step);
    if (!decryptor.update(cipher.data(), step, plain.data())) return false;
    writeAll(out.get(), plain.data(), step);
    done += static_cast<int64_t>(step);
  }
  return decryptor.finish();
}

// Reads the container front to back in the order of its layout: header, database, then one image
// per manifest entry. The entries say what must be there, so an image with another name, length or
// hash, or in another order, is refused.
void decodeContainerInto(ContainerReader& reader, const std::vector<BackupMediaEntry>& entries,
                         DatabaseOutput& database, BackupMedia& media) {
  const QByteArray magic = reader.take(8);
  // Bytes outside ASCII end as a malformed manifest, while ASCII text other than the expected
  // magic is an invalid container.
  if (!BackupArchivePlanner::isAscii(magic)) throw FormatError("container magic is not ASCII");
  if (magic != QByteArray(BackupArchivePlanner::kMagic, 8)) BackupArchivePlanner::fail(BackupProblem::mediaInvalid);
  const uint32_t shortLength = reader.uint32();
  const uint32_t count = reader.uint32();
  if (count > lim::kMediaEntries) BackupArchivePlanner::fail(BackupProblem::mediaTooLarge);
  int64_t databaseLength = shortLength;
  if (shortLength == lim::kWideLengthMark) {
    // The 64-bit form is written only for the lengths the 32-bit field cannot hold.
    const uint64_t wide = reader.uint64();
    // Gives each length just one valid form: 4,294,967,294 is refused here because the short field
    // could hold it, 4,294,967,295 is accepted.
    if (wide < lim::kWideLengthMark) BackupArchivePlanner::fail(BackupProblem::mediaInvalid);
    // Compared while still unsigned, so a value beyond the signed range is refused and not turned
    // negative by the cast.
    if (wide > static_cast<uint64_t>(lim::kDatabaseBytes)) BackupArchivePlanner::fail(BackupProblem::mediaTooLarge);
    databaseLength = static_cast<int64_t>(wide);
  }
  if (count != entries.size()) BackupArchivePlanner::fail(BackupProblem::mediaInvalid);
  database.begin();
  reader.copyTo(databaseLength, database);
  QSet<QString> seen;
  for (const BackupMediaEntry& entry : entries) {
    const uint32_t nameLength = reader.uint32();
    const uint32_t imageLength = reader.uint32();
    // Tested before the name and the image are read, so neither is fetched with a length the
    // manifest does not back.
    if (nameLength > lim::kNameLength || imageLength != static_cast<uint64_t>(entry.bytes)) BackupArchivePlanner::fail(BackupProblem::mediaInvalid);
    const QByteArray nameBytes = reader.take(nameLength);
    if (!BackupArchivePlanner::isAscii(nameBytes)) throw FormatError("image name is not ASCII");
    const QString name = QString::fromLatin1(nameBytes);
    if (name != entry.name || !isBackupMediaName(name) || seen.contains(name)) BackupArchivePlanner::fail(BackupProblem::mediaInvalid);
    QByteArray image = reader.take(imageLength);
    if (Sha256::hexOf(image) != entry.sha256) BackupArchivePlanner::fail(BackupProblem::mediaInvalid);
    seen.insert(name);
    media.emplace_back(name, std::move(image));
  }
  // Bytes behind the last image belong to no entry, so the container must end exactly there.
  if (reader.remaining() != 0) BackupArchivePlanner::fail(BackupProblem::mediaInvalid);
}

DecodeResult decode(const QString& path, const std::optional<QString>& passphrase, DatabaseOutput& database) {
  try {
    const QByteArray native = path.toLocal8Bit();
    struct stat info {};
    // Looks at the path before opening it, because opening a named pipe for reading could block.
    // The size that counts is taken again from the open descriptor, so it belongs to the file that
    // is read.
    if (::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
      return BackupProblem::backupUnreadable;
    }
    Fd fd(::open(native.constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return BackupProblem::backupUnreadable;
    if (::fstat(fd.get(), &info) != 0) return BackupProblem::backupUnreadable;
    const int64_t fileLength = info.st_size;

    // Long enough for the largest manifest line, 65,535 bytes, and its newline.
    QByteArray head(static_cast<qsizetype>(std::min<int64_t>(fileLength, lim::kSeparatorSearch)), '\0');
    readAt(fd.get(), 0, head.data(), static_cast<size_t>(head.size()));
    const qsizetype separator = head.indexOf('\n');
    if (separator < 0) {
      // Without a newline a file of up to 65,536 bytes is no archive at all, while in a longer one
      // the line exceeds its limit.
      return fileLength <= lim::kSeparatorSearch ? BackupProblem::backupUnreadable : BackupProblem::manifestTooLarge;
    }
    const QByteArray line = head.left(separator);
    BackupManifest manifest = BackupArchivePlanner::parseManifest(line);
    if (manifest.formatVersion < 1 || manifest.formatVersion > 3) return BackupProblem::formatUnknown;
    if (manifest.schemaVersion > lim::kMaxSchemaVersion) return BackupProblem::schemaTooNew;
    if (manifest.schemaVersion < lim::kMinSchemaVersion) return BackupProblem::schemaTooOld;
    const int64_t payloadStart = separator + 1;
    const int64_t payloadLength = fileLength - payloadStart;
    // With the newline at offset 900 in a file of 10,000 bytes the payload starts at 901 and has
    // 9,099 bytes. A file that is too long is refused under the same problem as one cut short.
    if (payloadLength != manifest.payloadBytes) return BackupProblem::payloadTruncated;
    // Versions 1 and 2 store the database alone, so its own limit applies without the allowance
    // for images.
    const int64_t cap = manifest.formatVersion == 3 ? lim::kContainerPayloadBytes : lim::kDatabaseBytes;
    if (payloadLength > cap) return BackupProblem::mediaTooLarge;

    // Comes after the version, schema and length checks, so those faults are reported under their
    // own names even when the seal fails too.
    if (!manifestSealHolds(line)) return BackupProblem::checksumMismatch;
    {
      // Hashes the payload as stored, which for a protected archive is the ciphertext. Damage is
      // therefore reported as a checksum mismatch and not as a wrong passphrase.
      Sha256 hash;
      std::vector<char> buffer(BackupArchiveReader::kChunk);
      for (int64_t offset = payloadStart; offset < fileLength;) {
        const size_t step = static_cast<size_t>(std::min<int64_t>(fileLength - offset, static_cast<int64_t>(BackupArchiveReader::kChunk)));
        readAt(fd.get(), offset, buffer.data(), step);
        hash.update(buffer.data(), step);
        offset += static_cast<int64_t>(step);
      }
      if (hash.hexDigest() != manifest.payloadSha256) return BackupProblem::checksumMismatch;
    }

    // A protected payload decoded into a file is first decrypted, a chunk at a time, into a
    // scratch file beside it; nothing of it is read before its tag has passed.
    std::optional<QByteArray> plaintext;
    // Declared before the descriptor so that, on every way out, the descriptor is closed first and
    // the file removed after it.
    ScratchFile plainFile;
    std::optional<Fd> plainFd;
    if (manifest.encryption) {
      if (!passphrase || passphrase->isEmpty()) return BackupProblem::passphraseRequired;
      if (database.toFile()) {
        // Set before decryption starts, so a half-written scratch file is removed as well when
        // that fails or throws.
        plainFile.path = database.path() + QStringLiteral(".plain");
        if (!decryptPayloadToFile(fd.get(), payloadStart, payloadLength, *manifest.encryption, *passphrase, plainFile.path)) {
          return BackupProblem::passphraseWrong;
        }
        plainFd.emplace(::open(plainFile.path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (plainFd->get() < 0) throwErrno("open " + plainFile.path.toStdString());
      } else {
        // The memory and the check-only forms both come here, and for a while they hold the stored
        // and the decrypted payload side by side.
        QByteArray stored(static_cast<qsizetype>(payloadLength), '\0');
        readAt(fd.get(), payloadStart, stored.data(), static_cast<size_t>(payloadLength));
        plaintext = decryptBackupPayload(stored, *manifest.encryption, *passphrase);
        if (!plaintext) return BackupProblem::passphraseWrong;
      }
    }

    DecodedArchive archive;
    try {
      std::optional<ContainerReader> reader;
      if (plaintext) {
        reader.emplace(*plaintext);
      } else if (plainFd) {
        // GCM plaintext is as long as its ciphertext, so the payload length is also the end of the
        // scratch file.
        reader.emplace(plainFd->get(), 0, payloadLength);
      } else {
        reader.emplace(fd.get(), payloadStart, fileLength);
      }
      if (manifest.formatVersion == 3) {
        decodeContainerInto(*reader, manifest.mediaEntries, database, archive.media);
      } else {
        database.begin();
        reader->copyTo(reader->remaining(), database);
      }
      // Works on the head gathered in passing, so it gives an answer even when the database was
      // kept nowhere.
      if (!database.looksLikeSqlite()) {
        database.discard();
        return BackupProblem::payloadNotSqlite;
      }
      // Inside the try block, so a failed flush also leads to discard().
      database.finish();
    } catch (...) {
      // Removes the partly written database, then lets the outer handlers name the problem.
      database.discard();
      throw;
    }
    archive.databaseBytes = database.takeBytes();
    // Must come before the next line, which moves the manifest away.
    archive.preferences = filterBusinessPreferences(manifest.preferences);
    archive.manifest = std::move(manifest);
    return archive;
  } catch (const BackupProblem& problem) {
    return problem;
  } catch (const FormatError&) {
    return BackupProblem::manifestMalformed;
  } catch (const std::bad_alloc&) {
    // Running out of memory says nothing about the archive, so it is passed on to the caller and
    // not reported as a problem of the file.
    throw;
  } catch (...) {
    // The archive may be sound and only the copy of its database found no room.
    return isDiskFullError(std::current_exception()) ? BackupProblem::diskFull : BackupProblem::backupUnreadable;
  }
}

}  // namespace

DecodeResult decodeBackupArchive(const QString& path, const std::optional<QString>& passphrase) {
  DatabaseOutput memory;
  return decode(path, passphrase, memory);
}

DecodeResult decodeBackupArchiveToFile(const QString& path, const std::optional<QString>& passphrase,
                                       const QString& databaseFile) {
  DatabaseOutput file(databaseFile);
  return decode(path, passphrase, file);
}

DecodeResult checkBackupArchive(const QString& path, const std::optional<QString>& passphrase) {
  DatabaseOutput check = DatabaseOutput::checkOnly();
  return decode(path, passphrase, check);
}

std::pair<QByteArray, BackupMedia> decodeBackupContainer(const QByteArray& container,
                                                        const std::vector<BackupMediaEntry>& entries) {
  ContainerReader reader(container);
  DatabaseOutput database;
  BackupMedia media;
  try {
    decodeContainerInto(reader, entries, database, media);
  } catch (const FormatError&) {
    // FormatError is known only inside this source file, so callers get the BackupProblem that
    // decode() would report for it.
    BackupArchivePlanner::fail(BackupProblem::manifestMalformed);
  }
  return {database.takeBytes(), std::move(media)};
}

std::optional<QByteArray> decryptBackupPayload(const QByteArray& payload, const BackupEncryption& encryption,
                                               const QString& passphrase) {
  PayloadDecryptor decryptor(encryption, passphrase);
  // Covers an unusable envelope and a failed key set-up; the caller cannot tell these from a wrong
  // passphrase.
  if (!decryptor.ok()) return std::nullopt;
  QByteArray plain(payload.size(), '\0');
  for (qsizetype done = 0; done < payload.size();) {
    const qsizetype step = std::min<qsizetype>(payload.size() - done, static_cast<qsizetype>(BackupArchiveReader::kChunk));
    if (!decryptor.update(payload.constData() + done, static_cast<size_t>(step), plain.data() + done)) return std::nullopt;
    done += step;
  }
  // The plaintext leaves this function only after the tag has matched. An empty payload skips the
  // loop but still has its tag checked.
  if (!decryptor.finish()) return std::nullopt;
  return plain;
}

}  // namespace orvanta
