/*
 * Turns passwords into Argon2id hash texts and checks passwords against such texts. The
 * future-returning methods run their blocking counterparts on a private thread pool, and
 * exceptions travel back in the future. Hashing draws a salt, derives bytes from the normalised
 * password and writes both as text; verification splits that text and derives again with the
 * stored salt, for up to three byte forms of the password. Both directions share derive() and its
 * constants, so changing a cost there would stop existing hashes from matching.
 */
#include "core/utils/password_hasher.h"

#include "core/error/exceptions.h"
#include "core/utils/digits.h"
#include "core/utils/logger.h"
#include "core/utils/openssl_library.h"

#include <QPromise>
#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <argon2.h>

#include <stdexcept>

namespace orvanta {
namespace {

// Threads end as soon as their derivation is done, so no 64 MiB worker lingers.
QThreadPool& hashingPool() {
  // Allocated once and never deleted, so no pool destructor runs at program exit and waits for a
  // running derivation.
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool();
    p->setExpiryTimeout(0);
    return p;
  }();
  return *pool;
}

// Moves `work` into the task, which may run after the caller has returned, so `work` must own
// everything it uses.
template <class T, class Work>
QFuture<T> onHashingWorker(Work work) {
  return QtConcurrent::run(&hashingPool(), [work = std::move(work)](QPromise<T>& promise) {
    try {
      promise.addResult(work());
    } catch (...) {
      // Keeps the original exception type, which the future rethrows to whoever asks for the
      // result.
      promise.setException(std::current_exception());
    }
  });
}

void requirePassword(const QString& password) {
  if (password.isEmpty()) {
    throw ValidationException(QStringLiteral("Password cannot be empty"), QStringLiteral("EMPTY_PASSWORD"));
  }
}

// The value 0 to 15 of a digit in either letter case, or -1 for any other character.
int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// Two digits make one byte: "4F" gives 4 << 4 | 15 = 79. The check for an even length also
// guarantees that text[i + 1] exists. An empty text gives an empty array.
QByteArray decodeHex(const QString& text, const char* what) {
  if (text.size() % 2 != 0) {
    throw std::runtime_error(std::string("the ") + what + " has an odd number of hexadecimal digits");
  }
  QByteArray out;
  out.reserve(text.size() / 2);
  for (qsizetype i = 0; i < text.size(); i += 2) {
    const int high = hexDigit(text[i]);
    const int low = hexDigit(text[i + 1]);
    if (high < 0 || low < 0) throw std::runtime_error(std::string("the ") + what + " is not hexadecimal");
    out.append(static_cast<char>((high << 4) | low));
  }
  return out;
}

}  // namespace

bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) {
    // A differing bit, once set in `diff`, stays set: 0x41 against 0x43 leaves 0x02 whatever
    // follows.
    diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
  }
  return diff == 0;
}

// Digits only: the separators of a password are part of it, as typed.
QByteArray PasswordHasher::passwordBytes(const QString& password) {
  return normalizeDigits(password, {.separators = false}).toUtf8();
}

// Keeps the low byte of each UTF-16 unit, so "م" (U+0645) becomes 0x45, the same byte as "E".
// Stored hashes depend on exactly this mapping.
QByteArray PasswordHasher::legacyPasswordBytes(const QString& password) {
  QByteArray out;
  out.reserve(password.size());
  for (const QChar c : password) out.append(static_cast<char>(c.unicode() & 0xFF));
  return out;
}

// The same secret and salt give the same bytes, which is what verification rests on. Argon2
// refuses a salt shorter than 8 bytes, and that refusal surfaces as the exception below.
QByteArray PasswordHasher::derive(const QByteArray& secret, const QByteArray& salt) {
  QByteArray out(kHashBytes, Qt::Uninitialized);
  const int rc = argon2id_hash_raw(kIterations, kMemoryKiB, kParallelism, secret.constData(),
                                   static_cast<size_t>(secret.size()), salt.constData(),
                                   static_cast<size_t>(salt.size()), out.data(), static_cast<size_t>(out.size()));
  if (rc != ARGON2_OK) throw std::runtime_error(argon2_error_message(rc));
  return out;
}

QString PasswordHasher::hashText(const QByteArray& salt, const QByteArray& hash) {
  return QStringLiteral("$argon2id$v=19$m=%1,t=%2,p=%3$%4$%5")
      .arg(kMemoryKiB)
      .arg(kIterations)
      .arg(kParallelism)
      .arg(QString::fromLatin1(salt.toHex().toUpper()), QString::fromLatin1(hash.toHex().toUpper()));
}

QString PasswordHasher::hashPasswordWithSalt(const QString& password, const QByteArray& salt) {
  // Outside the try, so that an empty password arrives as a ValidationException and is not wrapped
  // in an EncryptionException.
  requirePassword(password);
  try {
    return hashText(salt, derive(passwordBytes(password), salt));
  } catch (...) {
    const QString text = errorText(std::current_exception());
    Logger::error(QStringLiteral("Failed to hash password"), text);
    throw EncryptionException(QStringLiteral("Failed to hash password: ") + text, QStringLiteral("PASSWORD_HASH_ERROR"));
  }
}

QString PasswordHasher::hashPasswordNow(const QString& password) {
  requirePassword(password);
  Logger::debug(QStringLiteral("Hashing password with Argon2id"));
  QByteArray salt(kSaltBytes, Qt::Uninitialized);
  // The salt buffer starts uninitialised, so it may be used only after this call has filled it.
  if (!secureRandomBytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes)) {
    Logger::error(QStringLiteral("Failed to hash password"), QStringLiteral("the secure random source failed"));
    throw EncryptionException(QStringLiteral("Failed to hash password: the secure random source failed"),
                              QStringLiteral("PASSWORD_HASH_ERROR"));
  }
  QString text = hashPasswordWithSalt(password, salt);
  Logger::debug(QStringLiteral("Password hashed successfully"));
  return text;
}

bool PasswordHasher::verifyPasswordNow(const QString& password, const QString& hash) {
  requirePassword(password);
  if (hash.isEmpty()) throw ValidationException(QStringLiteral("Hash cannot be empty"), QStringLiteral("EMPTY_HASH"));
  Logger::debug(QStringLiteral("Verifying password against hash"));

  const QStringList fields = hash.split(QLatin1Char('$'));
  // The text starts with "$", so field 0 is empty and a well-formed hash splits into six fields,
  // with the salt in field 4 and the hash in field 5.
  if (fields.size() != 6 || fields[1] != QLatin1String("argon2id")) {
    throw ValidationException(QStringLiteral("Invalid hash format"), QStringLiteral("INVALID_HASH_FORMAT"));
  }

  // From here on every failure, bad hexadecimal included, becomes an EncryptionException; the
  // format checks above keep their ValidationException.
  try {
    const QByteArray salt = decodeHex(fields[4], "salt");
    const QByteArray expected = decodeHex(fields[5], "hash");

    // New hashes first, then the forms older installations wrote: the low bytes of the
    // normalised password, and of the password as typed (from before digits were normalised).
    const QString normalised = normalizeDigits(password, {.separators = false});
    std::vector<QByteArray> secrets{passwordBytes(password), legacyPasswordBytes(normalised)};
    // With "١٢" normalised to "12", the first two forms are both 0x31 0x32 and this third one is
    // 0x61 0x62, so two derivations run at most.
    if (normalised != password) secrets.push_back(legacyPasswordBytes(password));

    bool matched = false;
    for (size_t i = 0; i < secrets.size() && !matched; ++i) {
      // Searches only the forms before `i`. A plain ASCII password has the same bytes in each
      // form, so a wrong one costs a single derivation instead of repeated ones.
      if (std::find(secrets.begin(), secrets.begin() + static_cast<std::ptrdiff_t>(i), secrets[i]) !=
          secrets.begin() + static_cast<std::ptrdiff_t>(i)) {
        continue;  // same bytes as an earlier form
      }
      matched = constantTimeEquals(derive(secrets[i], salt), expected);
    }
    Logger::debug(QStringLiteral("Password verification completed: ") +
                  (matched ? QStringLiteral("true") : QStringLiteral("false")));
    return matched;
  } catch (...) {
    const QString text = errorText(std::current_exception());
    Logger::error(QStringLiteral("Failed to verify password"), text);
    throw EncryptionException(QStringLiteral("Failed to verify password: ") + text,
                              QStringLiteral("PASSWORD_VERIFY_ERROR"));
  }
}

// Captures a copy of the password and not `this`, so the hasher and the caller's string may be
// gone before the worker runs.
QFuture<QString> PasswordHasher::hashPassword(const QString& password) const {
  return onHashingWorker<QString>([password] { return hashPasswordNow(password); });
}

QFuture<bool> PasswordHasher::verifyPassword(const QString& password, const QString& hash) const {
  return onHashingWorker<bool>([password, hash] { return verifyPasswordNow(password, hash); });
}

}  // namespace orvanta
