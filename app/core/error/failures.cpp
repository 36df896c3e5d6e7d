/*
 * Builds Failure values and turns them into names, codes and texts. The factories fix the kind and
 * hand the message and code to one constructor; standardCode supplies the code FailureMap uses
 * when an exception's own is not kept. A duplicate phone is no kind of its own: it is a Conflict
 * recognised by its code and the customerId in its details. shownMessage can replace the stored
 * message, depending on the code.
 */
#include "core/error/failures.h"

namespace orvanta {

const char* failureKindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::Validation: return "ValidationFailure";
    case FailureKind::Database: return "DatabaseFailure";
    case FailureKind::NotFound: return "NotFoundFailure";
    case FailureKind::Conflict: return "ConflictFailure";
    case FailureKind::Permission: return "PermissionFailure";
    case FailureKind::Authentication: return "AuthenticationFailure";
    case FailureKind::Encryption: return "EncryptionFailure";
    case FailureKind::Network: return "NetworkFailure";
    case FailureKind::Unexpected: return "UnexpectedFailure";
  }
  // Reached only by a value outside the enumerators listed above.
  return "Failure";
}

// For the kinds throwAsException can throw, these codes equal the default codes of the matching
// exceptions in exceptions.h, so a change here needs the same change there.
QString standardCode(FailureKind kind) {
  switch (kind) {
    case FailureKind::Validation: return QStringLiteral("VALIDATION_ERROR");
    case FailureKind::Database: return QStringLiteral("DATABASE_ERROR");
    case FailureKind::NotFound: return QStringLiteral("NOT_FOUND");
    case FailureKind::Conflict: return QStringLiteral("CONFLICT");
    case FailureKind::Permission: return QStringLiteral("PERMISSION_DENIED");
    case FailureKind::Authentication: return QStringLiteral("AUTH_ERROR");
    case FailureKind::Encryption: return QStringLiteral("ENCRYPTION_ERROR");
    case FailureKind::Network: return QStringLiteral("NETWORK_ERROR");
    case FailureKind::Unexpected: return QStringLiteral("UNEXPECTED_ERROR");
  }
  return QStringLiteral("UNEXPECTED_ERROR");
}

Failure::Failure(FailureKind kind, QString message, QString code, QVariantMap details)
    : kind_(kind), message_(std::move(message)), code_(std::move(code)), details_(std::move(details)) {}

QString Failure::toString() const {
  // The three texts go into one arg call, which substitutes in a single pass, so a message that
  // contains %3 is printed as it is. Chained calls would fill it in.
  return QStringLiteral("%1(message: %2, code: %3)")
      .arg(QString::fromLatin1(failureKindName(kind_)), message_, code_);
}

Failure ValidationFailure(QString message, QString code) {
  return Failure(FailureKind::Validation, std::move(message), std::move(code));
}
Failure DatabaseFailure(QString message, QString code) {
  return Failure(FailureKind::Database, std::move(message), std::move(code));
}
Failure NotFoundFailure(QString message, QString code) {
  return Failure(FailureKind::NotFound, std::move(message), std::move(code));
}
Failure ConflictFailure(QString message, QString code) {
  return Failure(FailureKind::Conflict, std::move(message), std::move(code));
}
Failure PermissionFailure(QString message, QString code) {
  return Failure(FailureKind::Permission, std::move(message), std::move(code));
}
Failure AuthenticationFailure(QString message, QString code) {
  return Failure(FailureKind::Authentication, std::move(message), std::move(code));
}
Failure EncryptionFailure(QString message, QString code) {
  return Failure(FailureKind::Encryption, std::move(message), std::move(code));
}
Failure NetworkFailure(QString message, QString code) {
  return Failure(FailureKind::Network, std::move(message), std::move(code));
}
Failure UnexpectedFailure(QString message, QString code) {
  return Failure(FailureKind::Unexpected, std::move(message), std::move(code));
}

Failure DuplicateCustomerPhoneFailure(QString message, QString customerId) {
  // The code and the detail key must match what isDuplicateCustomerPhoneFailure tests and what
  // FailureMap attaches for a DuplicateCustomerPhoneException.
  return Failure(FailureKind::Conflict, std::move(message), QStringLiteral("DUPLICATE_PHONE"),
                 QVariantMap{{QStringLiteral("customerId"), customerId}});
}

bool isDuplicateCustomerPhoneFailure(const Failure& failure) {
  return failure.is(FailureKind::Conflict) && failure.code() == QLatin1String("DUPLICATE_PHONE") &&
         failure.details().contains(QStringLiteral("customerId"));
}

std::optional<QString> duplicatePhoneHolderId(const Failure& failure) {
  // nullopt means another sort of failure; a holder id that was stored empty comes back as an
  // empty string.
  if (!isDuplicateCustomerPhoneFailure(failure)) return std::nullopt;
  return failure.details().value(QStringLiteral("customerId")).toString();
}

QString shownMessage(const QString& message, const QString& code) {
  // The choice rests on the code alone, so the message passed in is dropped for this one.
  if (code == QLatin1String("MONEY_ARITHMETIC_OVERFLOW")) {
    return QStringLiteral("المبلغ الناتج أكبر من أن يُحسب، راجع الكمية والسعر");
  }
  return message;
}

QString shownMessage(const Failure& failure) { return shownMessage(failure.message(), failure.code()); }

// GoogleTest finds a printer of this name and signature through the argument's namespace, so it
// has to stay in the namespace of Failure.
void PrintTo(const Failure& failure, std::ostream* os) { *os << failure.toString().toStdString(); }

}  // namespace orvanta
