#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <cstdint>

namespace orvanta {

// Argon2id password hashes in the stored text form
//   $argon2id$v=19$m=65536,t=3,p=4$<salt: 16 bytes, upper-case hex>$<hash: 32 bytes, upper-case hex>
//
// The cost values are fixed here, never read from a stored text. The secret is the UTF-8 form of
// the digit-normalised password. Hashes written by older installations were derived from the low
// byte of each UTF-16 unit instead (which made, for example, every Arabic letter collide with a
// Latin-1 one); verification still accepts those, so restored backups keep signing in.
//
// Each derivation needs 64 MiB and a fraction of a second, so the public operations run on a
// short-lived worker thread and answer through a future. Failures arrive as exceptions of the
// future: ValidationException ("EMPTY_PASSWORD", "EMPTY_HASH", "INVALID_HASH_FORMAT") or
// EncryptionException ("PASSWORD_HASH_ERROR", "PASSWORD_VERIFY_ERROR").
class PasswordHasher {
 public:
  static constexpr uint32_t kMemoryKiB = 65536;
  static constexpr uint32_t kIterations = 3;
  static constexpr uint32_t kParallelism = 4;
  static constexpr int kSaltBytes = 16;
  static constexpr int kHashBytes = 32;

  // The hash text of `password` under a new random salt.
  [[nodiscard]] QFuture<QString> hashPassword(const QString& password) const;
  // Whether `password` matches the hash text.
  [[nodiscard]] QFuture<bool> verifyPassword(const QString& password, const QString& hash) const;

  // ---- Blocking forms: on a worker thread only ----
  [[nodiscard]] static QString hashPasswordNow(const QString& password);
  [[nodiscard]] static QString hashPasswordWithSalt(const QString& password, const QByteArray& salt);
  [[nodiscard]] static bool verifyPasswordNow(const QString& password, const QString& hash);

  // The secret bytes of new hashes, and the bytes that older installations hashed.
  [[nodiscard]] static QByteArray passwordBytes(const QString& password);
  [[nodiscard]] static QByteArray legacyPasswordBytes(const QString& password);
  // Argon2id with the fixed costs; throws std::runtime_error with the library's message.
  [[nodiscard]] static QByteArray derive(const QByteArray& secret, const QByteArray& salt);
  [[nodiscard]] static QString hashText(const QByteArray& salt, const QByteArray& hash);
};

// Equal bytes, compared without stopping at the first difference.
[[nodiscard]] bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

}  // namespace orvanta
