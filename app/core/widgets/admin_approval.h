#pragma once

#include "core/security/approval_grants.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace orvanta {

class AppDialog;
class AppButton;
class AppText;
class AppTextField;

struct AdminApprovalFigure {
  QString label;
  QString value;  // preformatted, e.g. an amount with its currency
};

// The authenticator's answer: approved exactly when approverId is present. The grant is what the
// approver check issued with it; the write that acts on the approval refuses one without it.
struct AdminCredentialCheck {
  std::optional<QString> approverId;
  std::optional<QString> message;
  ApprovalGrant grant{};
};

struct AdminApproval {
  QString approverId;
  QString reason;  // trimmed, never empty
  ApprovalGrant grant{};

  friend bool operator==(const AdminApproval&, const AdminApproval&) = default;
};

// Verifies a manager's user name and password and that the user holds the right the action
// needs, and on success hands over the grant that check issued for the action. The caller
// supplies it (the customer feature builds it over the approver check of the user
// authentication); it reports every refusal through `message` and does not throw.
using AdminAuthenticator = std::function<QFuture<AdminCredentialCheck>(const QString& username, const QString& password)>;

// The logic of the approval dialog, free of widgets: the checks before asking, the busy state
// (one check in flight; confirm, cancel and close are held meanwhile) and the errors.
class AdminApprovalController : public QObject {
  Q_OBJECT

 public:
  explicit AdminApprovalController(AdminAuthenticator authenticate, QObject* parent = nullptr);

  // Reads the reason and user name trimmed and the password exactly as typed; sets the errors,
  // and when both are clear starts the check. Ignored while busy.
  void confirm(const QString& username, const QString& password, const QString& reason);

  [[nodiscard]] bool isBusy() const { return busy_; }
  [[nodiscard]] const std::optional<QString>& credentialsError() const { return credentialsError_; }
  [[nodiscard]] const std::optional<QString>& reasonError() const { return reasonError_; }

 signals:
  void changed();
  void approved(const AdminApproval& approval);
  // A refused check: the dialog empties the password input.
  void refused();

 private:
  AdminAuthenticator authenticate_;
  bool busy_ = false;
  std::optional<QString> credentialsError_;
  std::optional<QString> reasonError_;
};

// The dialog: title, the explanation, the figures box, "اسم المستخدم (المدير)", "كلمة المرور",
// "السبب *", and "اعتماد" / "إلغاء". A click outside does not close it.
class AdminApprovalDialog : public QObject {
  Q_OBJECT

 public:
  // Builds the dialog (not shown); for tests and for callers that show it themselves.
  static AppDialog* build(QWidget* parent, AdminAuthenticator authenticate, const QList<AdminApprovalFigure>& figures,
                          const QString& message, const QString& title,
                          const std::optional<QString>& initialUsername = std::nullopt);
  // Shows it modally; the approval, or none when cancelled or closed.
  static std::optional<AdminApproval> show(QWidget* context, AdminAuthenticator authenticate,
                                           const QList<AdminApprovalFigure>& figures, const QString& message,
                                           const QString& title,
                                           const std::optional<QString>& initialUsername = std::nullopt);
};

}  // namespace orvanta

Q_DECLARE_METATYPE(orvanta::AdminApproval)
