#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>
#include <ostream>

namespace orvanta {

// The kinds of failure a repository or use case can return. Features put their own codes into
// these kinds; a screen branches on the code, never on the message.
enum class FailureKind {
  Validation,
  Database,
  NotFound,
  Conflict,
  Permission,
  Authentication,
  Encryption,
  Network,
  Unexpected,
};

QString standardCode(FailureKind kind);
const char* failureKindName(FailureKind kind);

// An immutable failure value: what went wrong (kind), the Arabic text the user sees (message)
// and the upper-snake-case code callers branch on. Equality is by kind, message and code;
// `details` carries extra values of a feature's derived failure and is not compared.
class Failure {
 public:
  Failure(FailureKind kind, QString message, QString code, QVariantMap details = {});

  [[nodiscard]] FailureKind kind() const { return kind_; }
  [[nodiscard]] const QString& message() const { return message_; }
  [[nodiscard]] const QString& code() const { return code_; }
  [[nodiscard]] const QVariantMap& details() const { return details_; }
  [[nodiscard]] bool is(FailureKind kind) const { return kind_ == kind; }

  [[nodiscard]] QString toString() const;

  friend bool operator==(const Failure& a, const Failure& b) {
    return a.kind_ == b.kind_ && a.message_ == b.message_ && a.code_ == b.code_;
  }

 private:
  FailureKind kind_;
  QString message_;
  QString code_;
  QVariantMap details_;
};

// Named constructors; the code defaults to the kind's standard code.
Failure ValidationFailure(QString message, QString code = QStringLiteral("VALIDATION_ERROR"));
Failure DatabaseFailure(QString message, QString code = QStringLiteral("DATABASE_ERROR"));
Failure NotFoundFailure(QString message, QString code = QStringLiteral("NOT_FOUND"));
Failure ConflictFailure(QString message, QString code = QStringLiteral("CONFLICT"));
Failure PermissionFailure(QString message, QString code = QStringLiteral("PERMISSION_DENIED"));
Failure AuthenticationFailure(QString message, QString code = QStringLiteral("AUTH_ERROR"));
Failure EncryptionFailure(QString message, QString code = QStringLiteral("ENCRYPTION_ERROR"));
Failure NetworkFailure(QString message, QString code = QStringLiteral("NETWORK_ERROR"));
Failure UnexpectedFailure(QString message, QString code = QStringLiteral("UNEXPECTED_ERROR"));

// The conflict failure of a phone held by another active customer: code "DUPLICATE_PHONE", the
// holder's id in details["customerId"].
Failure DuplicateCustomerPhoneFailure(QString message, QString customerId);
[[nodiscard]] bool isDuplicateCustomerPhoneFailure(const Failure& failure);
// The holder's id of a duplicate-phone failure; none for any other failure.
[[nodiscard]] std::optional<QString> duplicatePhoneHolderId(const Failure& failure);

// The text a screen shows for a failure: its message, except for an overflow of the checked
// money arithmetic, whose message carries the raw piastre operands of the computation (kept for
// the log); the screen says in words that the figures are too large to compute.
[[nodiscard]] QString shownMessage(const QString& message, const QString& code);
[[nodiscard]] QString shownMessage(const Failure& failure);

void PrintTo(const Failure& failure, std::ostream* os);

}  // namespace orvanta
