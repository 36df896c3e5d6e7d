/*
 * Wraps an OpenSSL digest context for incremental hashing: construction starts the digest, update
 * feeds it and hexDigest ends it. The static helpers run that whole sequence for a byte array or a
 * file, and failures surface as exceptions.
 */
#include "core/backup/sha256.h"

#include "core/utils/openssl_library.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace orvanta {

struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  const OpenSslFunctions& ssl = openSsl();
  state_->context = ssl.EVP_MD_CTX_new();
  if (state_->context == nullptr || ssl.EVP_DigestInit_ex(state_->context, ssl.EVP_sha256(), nullptr) != 1) {
    // The destructor does not run when a constructor throws, so the context is released here;
    // freeing null does nothing.
    ssl.EVP_MD_CTX_free(state_->context);
    throw std::runtime_error("SHA-256 is unavailable");
  }
}

// Made only once libcrypto is loaded, so freeing finds it loaded.
Sha256::~Sha256() { openSsl().EVP_MD_CTX_free(state_->context); }

void Sha256::update(const char* data, size_t size) {
  if (size > 0 && openSsl().EVP_DigestUpdate(state_->context, data, size) != 1) throw std::runtime_error("SHA-256 update failed");
}

QString Sha256::hexDigest() {
  // Sized for the largest OpenSSL digest; the final call sets length to 32 for SHA-256.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (openSsl().EVP_DigestFinal_ex(state_->context, digest, &length) != 1) throw std::runtime_error("SHA-256 final failed");
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(length)).toHex());
}

QString Sha256::hexOf(const QByteArray& bytes) {
  Sha256 hash;
  hash.update(bytes);
  return hash.hexDigest();
}

QString Sha256::hexOfFile(const QString& path) {
  const QByteArray native = path.toLocal8Bit();
  const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "open " + path.toStdString());
  Sha256 hash;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      // A signal interrupted the read before any data arrived, so it is simply repeated.
      if (errno == EINTR) continue;
      // Kept because close may overwrite errno before the exception is built.
      const int error = errno;
      ::close(fd);
      throw std::system_error(error, std::generic_category(), "read " + path.toStdString());
    }
    // Zero means end of file, so an empty file yields the digest of no bytes.
    if (got == 0) break;
    hash.update(buffer.data(), static_cast<size_t>(got));
  }
  ::close(fd);
  return hash.hexDigest();
}

}  // namespace orvanta
