/*
 * Implements the text forms of the program's exceptions and the ways back from a caught error to
 * something usable: a rebuilt SchemaDowngradeException, a Failure or a plain message. toString
 * gives the text that what() returns, and SchemaDowngradeException overrides it with a fixed
 * sentence. fromRemoteCause depends on that sentence to recover the two version numbers, so the
 * wording and the pattern must change together.
 */
#include "core/error/exceptions.h"

#include "core/error/failure_map.h"

#include <QRegularExpression>

#include <stdexcept>

namespace orvanta {

AppException::AppException(QString message, QString code)
    : message_(std::move(message)), code_(std::move(code)) {}

QString AppException::toString() const {
  return QStringLiteral("AppException: ") + message_ + QStringLiteral(" (code: ") + code_ +
         QStringLiteral(")");
}

const char* AppException::what() const noexcept {
  // Filled on first use and kept in the object, so the returned pointer stays valid after this
  // call. toString is virtual, which lets a derived class supply its own text.
  if (what_.isEmpty()) what_ = toString().toUtf8();
  return what_.constData();
}

SecureStorageUnavailableException::SecureStorageUnavailableException()
    : AppException(QStringLiteral("تعذّر فتح التخزين الآمن على هذا الجهاز"),
                   QStringLiteral("SECURE_STORAGE_UNAVAILABLE")) {}

SchemaDowngradeException::SchemaDowngradeException(int storedVersion, int supportedVersion)
    : AppException(QStringLiteral("قاعدة البيانات من إصدار أحدث من هذا التطبيق. ثبّت الإصدار "
                                  "الأحدث أو استعد نسخة احتياطية متوافقة"),
                   QStringLiteral("SCHEMA_DOWNGRADE")),
      storedVersion_(storedVersion),
      supportedVersion_(supportedVersion) {}

QString SchemaDowngradeException::toString() const {
  return QStringLiteral("SchemaDowngradeException: stored schema v%1 is newer than supported v%2")
      .arg(storedVersion_)
      .arg(supportedVersion_);
}

std::unique_ptr<SchemaDowngradeException> SchemaDowngradeException::fromRemoteCause(
    const std::exception_ptr& cause) {
  if (!cause) return nullptr;
  try {
    std::rethrow_exception(cause);
  } catch (const SchemaDowngradeException& e) {
    return std::make_unique<SchemaDowngradeException>(e.storedVersion(), e.supportedVersion());
  } catch (const std::exception& e) {
    // An error that lost its type may still carry the sentence in its what() text, so the text
    // overload gets a try.
    return fromRemoteCause(QString::fromUtf8(e.what()));
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<SchemaDowngradeException> SchemaDowngradeException::fromRemoteCause(
    const QString& text) {
  static const QRegularExpression pattern(
      QStringLiteral("^") +
      QRegularExpression::escape(QStringLiteral("SchemaDowngradeException: stored schema v")) +
      QStringLiteral("(\\d+)") +
      QRegularExpression::escape(QStringLiteral(" is newer than supported v")) +
      QStringLiteral("(\\d+)$"));
  const auto match = pattern.match(text.trimmed());
  if (!match.hasMatch()) return nullptr;
  bool storedOk = false;
  bool supportedOk = false;
  const int stored = match.captured(1).toInt(&storedOk);
  const int supported = match.captured(2).toInt(&supportedOk);
  // toInt clears its flag when the digits exceed int. Stored 7 with supported 5 is accepted; 5
  // with 5 is no downgrade and gives nullptr.
  if (!storedOk || !supportedOk || supported <= 0 || supported >= stored) return nullptr;
  return std::make_unique<SchemaDowngradeException>(stored, supported);
}

Failure failureFromException(const std::exception_ptr& error, const QString& unexpectedPrefix) {
  return FailureMap::usual(unexpectedPrefix)(error);
}

QString errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const AppException& e) {
    // Caught before std::exception, since what() would add the class prefix and the code to the
    // message.
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

}  // namespace orvanta
