#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>

namespace orvanta {

// Incremental SHA-256 (OpenSSL), for hashing files as streams instead of reading them whole.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const char* data, size_t size);
  void update(const QByteArray& bytes) { update(bytes.constData(), static_cast<size_t>(bytes.size())); }
  // 64 lower-case hexadecimal digits; the hash cannot be updated afterwards.
  [[nodiscard]] QString hexDigest();

  [[nodiscard]] static QString hexOf(const QByteArray& bytes);
  // Reads the file in chunks. Throws std::system_error when it cannot be opened or read.
  [[nodiscard]] static QString hexOfFile(const QString& path);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace orvanta
