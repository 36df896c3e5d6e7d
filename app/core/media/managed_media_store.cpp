/*
 * Turns a picked picture into a stored file with a short reference, and turns such a reference
 * back into a path. An import first sorts its source text into managed reference, web link or
 * local path; only a local path leads to file work, which checks size and content, hashes the
 * bytes and publishes them under the hash. File and folder errors met there leave as
 * ValidationException. The product and resource entry points run this same blocking import on a
 * pool thread and hand its result or exception to a future.
 */
#include "core/media/managed_media_store.h"

#include "core/config/data_folder.h"
#include "core/error/exceptions.h"
#include "core/utils/id_generator.h"
#include "core/utils/no_replace_rename.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPromise>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace orvanta {

namespace {

const QString kFormatMessage = QStringLiteral("صيغة الصورة غير مدعومة. اختر PNG أو JPG أو JPEG أو WEBP");
const QString kSizeMessage = QStringLiteral("حجم الصورة يجب ألا يتجاوز 5 ميجابايت");
const QString kNotImageMessage = QStringLiteral("الملف المحدد ليس صورة صالحة");
const QString kFileSystemMessage = QStringLiteral("تعذر قراءة أو حفظ الصورة");
const QString kFolderMessage = QStringLiteral("تعذر الوصول إلى مجلد الصور");

// \A and \z tie the match to the whole text; with $ a trailing line break would still pass. Only
// lower-case hex and extensions match, so the names built in importLocalImage must stay lower
// case.
const QRegularExpression& referencePattern() {
  static const QRegularExpression pattern(QStringLiteral(
      "\\Amedia/(product_images|resource_images)/[0-9a-f]{64}\\.(png|jpg|jpeg|webp)\\z"));
  return pattern;
}

// Thrown inside the copy for a file-system failure; becomes kFileSystemMessage.
struct MediaFileSystemError {};
// Kept apart from MediaFileSystemError so that a data folder that cannot be had gets
// kFolderMessage.
struct FolderError {};

std::system_error lastError(const char* what) { return {errno, std::generic_category(), what}; }

}  // namespace

QString folderOf(ManagedMediaKind kind) {
  return kind == ManagedMediaKind::productImage ? QStringLiteral("product_images") : QStringLiteral("resource_images");
}

QString prefixOf(ManagedMediaKind kind) { return QStringLiteral("media/") + folderOf(kind) + QLatin1Char('/'); }

QString refusalMessageOf(ManagedMediaKind kind) {
  return kind == ManagedMediaKind::productImage ? QStringLiteral("مرجع صورة المنتج غير صالح")
                                                : QStringLiteral("مرجع صورة الجهاز غير صالح");
}

void writeFileNoReplace(const QString& target, const QByteArray& bytes) {
  const QFileInfo info(target);
  if (info.exists()) return;  // same name, same content
  const QString folder = info.absolutePath();
  if (!QDir().mkpath(folder)) throw std::system_error(errno ? errno : EIO, std::generic_category(), "mkdir");
  const QString temporary =
      QDir(folder).filePath(QLatin1Char('.') + newUuidV4() + QStringLiteral(".tmp"));
  const QByteArray tmp = QFile::encodeName(temporary);
  const QByteArray dst = QFile::encodeName(info.absoluteFilePath());
  struct Cleanup {
    QByteArray path;
    // Runs on every exit below. After a successful rename the temporary name is gone and unlink
    // simply fails, leaving the published file alone.
    ~Cleanup() { ::unlink(path.constData()); }
  } cleanup{tmp};

  const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw lastError("open temporary");
  qsizetype written = 0;
  // write may take fewer bytes than asked, so the loop goes on from the count already written: if
  // 6 of 10 bytes were taken, the next call offers 4. EINTR means nothing was written and the call
  // is repeated.
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
    if (n < 0) {
      if (errno == EINTR) continue;
      // close may overwrite errno, so the cause of the failed write is put aside and restored for
      // lastError.
      const int saved = errno;
      ::close(fd);
      errno = saved;
      throw lastError("write");
    }
    written += n;
  }
  // The data must be on disk before the rename gives it its final name; otherwise a crash could
  // leave that name on an incomplete file, which later imports would accept as already present.
  if (::fsync(fd) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    throw lastError("fsync");
  }
  if (::close(fd) != 0) throw lastError("close");

  if (renameNoReplace(tmp, dst) != 0) {
    // Another import of the same picture published first: the content is the same.
    if (QFileInfo::exists(target)) return;
    throw lastError("renameat2");
  }
  fsyncPath(QFile::encodeName(folder), O_RDONLY | O_DIRECTORY);
}

ManagedMediaStore::ManagedMediaStore(std::function<QString()> supportDirectory)
    : supportDirectory_(std::move(supportDirectory)) {}

bool ManagedMediaStore::isManagedReference(const QString& text) { return referencePattern().match(text).hasMatch(); }

bool ManagedMediaStore::isManagedReferenceOf(ManagedMediaKind kind, const QString& text) {
  return isManagedReference(text) && text.startsWith(prefixOf(kind));
}

QString ManagedMediaStore::supportDirectory() const {
  return supportDirectory_ ? supportDirectory_() : resolveDataFolder();
}

std::optional<QString> ManagedMediaStore::resolveManagedReference(const QString& text) const {
  if (!isManagedReference(text)) return std::nullopt;
  QString base;
  try {
    base = supportDirectory();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  QString path = base;
  // The reference is joined one segment at a time below the data folder. Whether the file exists
  // is not checked, so a caller can get a path to a missing picture.
  for (const QString& segment : text.split(QLatin1Char('/'))) path = QDir(path).filePath(segment);
  return path;
}

std::optional<QString> ManagedMediaStore::importImage(ManagedMediaKind kind, const std::optional<QString>& source) const {
  if (!source || source->isEmpty()) return source;
  const QString& text = *source;
  // Saving an already imported picture again returns its reference without touching the disk; a
  // reference of the other kind is refused.
  if (isManagedReference(text)) {
    if (isManagedReferenceOf(kind, text)) return text;
    throw ValidationException(refusalMessageOf(kind));
  }
  const QUrl url(text);
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    if (kind == ManagedMediaKind::productImage) return text;
    throw ValidationException(refusalMessageOf(kind));
  }
  // Text that starts like a reference but failed the pattern is refused here, or it would be read
  // as a relative file path.
  if (text.startsWith(QLatin1String("media/"))) throw ValidationException(refusalMessageOf(kind));
  const QString path = scheme == QLatin1String("file") ? url.toLocalFile() : text;
  return importLocalImage(kind, path);
}

QString ManagedMediaStore::importLocalImage(ManagedMediaKind kind, const QString& path) const {
  const QString extension = QFileInfo(path).suffix().toLower();
  static const QStringList allowed{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                   QStringLiteral("webp")};
  if (!allowed.contains(extension)) throw ValidationException(kFormatMessage);
  try {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw MediaFileSystemError{};
    // Refuses an oversized file before reading it into memory. The limit itself is allowed:
    // 5,242,880 bytes pass, 5,242,881 do not.
    if (file.size() > kMaxImageBytes) throw ValidationException(kSizeMessage);
    // Read one byte past the limit so a file that grew since the size check is still caught.
    const QByteArray bytes = file.read(kMaxImageBytes + 1);
    if (file.error() != QFileDevice::NoError) throw MediaFileSystemError{};
    if (bytes.size() > kMaxImageBytes) throw ValidationException(kSizeMessage);
    {
      QBuffer buffer;
      buffer.setData(bytes);
      buffer.open(QIODevice::ReadOnly);
      QImageReader reader(&buffer);
      // Decoding is only a test: the frame is dropped, and the original bytes are what get hashed
      // and stored.
      const QImage frame = reader.read();
      if (frame.isNull()) throw ValidationException(kNotImageMessage);
    }
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    const QString reference = prefixOf(kind) + digest + QLatin1Char('.') + extension;
    QString base;
    try {
      base = supportDirectory();
    } catch (const std::exception&) {
      throw FolderError{};
    }
    const QString target = QDir(QDir(base).filePath(QStringLiteral("media/") + folderOf(kind))).filePath(digest + QLatin1Char('.') + extension);
    try {
      writeFileNoReplace(target, bytes);
    } catch (const std::system_error&) {
      throw MediaFileSystemError{};
    }
    return reference;
  } catch (const MediaFileSystemError&) {
    throw ValidationException(kFileSystemMessage);
  } catch (const FolderError&) {
    throw ValidationException(kFolderMessage);
  }
}

namespace {
QFuture<std::optional<QString>> runImport(const ManagedMediaStore& store, ManagedMediaKind kind,
                                          std::optional<QString> source) {
  // QPromise cannot be copied; sharing it keeps the lambda copyable and the promise alive until
  // the task has finished.
  auto promise = std::make_shared<QPromise<std::optional<QString>>>();
  QFuture<std::optional<QString>> future = promise->future();
  promise->start();
  // The store holds only its folder function; a copy travels to the pool thread.
  QThreadPool::globalInstance()->start([store, kind, source = std::move(source), promise] {
    try {
      promise->addResult(store.importImage(kind, source));
    } catch (...) {
      // An exception must not escape into the thread pool, so it travels through the future;
      // finish() follows on both paths and completes it.
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  return future;
}
}  // namespace

QFuture<std::optional<QString>> ManagedMediaStore::importProductImage(std::optional<QString> source) const {
  return runImport(*this, ManagedMediaKind::productImage, std::move(source));
}

QFuture<std::optional<QString>> ManagedMediaStore::importResourceImage(std::optional<QString> source) const {
  return runImport(*this, ManagedMediaKind::resourceImage, std::move(source));
}

}  // namespace orvanta
