/*
 * Asks a manager for credentials and a reason, and yields an approval only when the authenticator
 * names an approver. The controller holds the busy flag and the errors and announces changes by
 * signal; the dialog's handlers feed it the typed texts and redraw the fields from its state. An
 * approval travels from the controller's signal into the dialog's result, where show unpacks it
 * for the caller.
 */
#include "core/widgets/admin_approval.h"

#include "core/theme/app_colors.h"
#include "core/utils/continuation_context.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/compact_card.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

AdminApprovalController::AdminApprovalController(AdminAuthenticator authenticate, QObject* parent)
    : QObject(parent), authenticate_(std::move(authenticate)) {}

void AdminApprovalController::confirm(const QString& username, const QString& password, const QString& reason) {
  if (busy_) return;
  const QString trimmedReason = reason.trimmed();
  const QString trimmedUser = username.trimmed();
  // Both checks run before either can stop the call, so the user sees both errors at once, and a
  // field that is now filled loses its old error.
  reasonError_ = trimmedReason.isEmpty() ? std::optional<QString>(QStringLiteral("السبب مطلوب")) : std::nullopt;
  credentialsError_ = trimmedUser.isEmpty() || password.isEmpty()
                          ? std::optional<QString>(QStringLiteral("أدخل اسم المستخدم وكلمة المرور"))
                          : std::nullopt;
  if (reasonError_ || credentialsError_) {
    emit changed();
    return;
  }
  // The flag is set and announced before the authenticator is called, so the inputs are already
  // locked while the check runs.
  busy_ = true;
  emit changed();
  // busy_ drops before the signals because the redraw on changed() reads it to unlock the fields.
  // A refusal without a message gets the general text.
  auto refuse = [this](const std::optional<QString>& message) {
    busy_ = false;
    credentialsError_ = message.value_or(QStringLiteral("تعذر التحقق من الاعتماد"));
    emit refused();
    emit changed();
  };
  authenticate_(trimmedUser, password)
      .then(continuationContext(this), [this, trimmedReason, refuse, alive = QPointer<QObject>(this)](const AdminCredentialCheck& check) {
        // The controller belongs to the dialog and may be destroyed while the check is in flight;
        // its members and signals must not be touched then.
        if (!alive) return;
              if (check.approverId) {
                // No changed() follows an approval: the dialog closes on approved(), so its fields
                // are not unlocked again.
                busy_ = false;
                emit approved({*check.approverId, trimmedReason, check.grant});
                return;
              }
              refuse(check.message);
            })
      .onFailed(continuationContext(this), [refuse, alive = QPointer<QObject>(this)] {
        if (!alive) return;
        // The authenticator should not throw; a failure it lets through is a refusal, never an approval.
        refuse(std::nullopt);
      });
}

namespace {

// Draws one row per figure; the label takes the spare width, which pushes the values to the
// opposite edge.
class FiguresBox : public QWidget {
 public:
  FiguresBox(const QList<AdminApprovalFigure>& figures, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("admin-approval-figures"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(4);
    for (const AdminApprovalFigure& figure : figures) {
      auto* row = new QHBoxLayout();
      row->addWidget(new AppText(figure.label, AppTextStyles::body().withColor(AppColors::textSecondary), this), 1);
      row->addWidget(new AppText(figure.value, AppTextStyles::bodyStrong(), this));
      column->addLayout(row);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override { paintPanel(this, 6, AppColors::surfaceMuted); }
};

}  // namespace

AppDialog* AdminApprovalDialog::build(QWidget* parent, AdminAuthenticator authenticate,
                                      const QList<AdminApprovalFigure>& figures, const QString& message,
                                      const QString& title, const std::optional<QString>& initialUsername) {
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* explanation = new AppText(message, AppTextStyles::body(), content);
  explanation->setMaxLines(0);
  column->addWidget(explanation);
  if (!figures.isEmpty()) column->addWidget(new FiguresBox(figures, content));
  auto* username = new AppTextField(QStringLiteral("admin-approval-username"), QStringLiteral("اسم المستخدم (المدير)"), content);
  username->setText(initialUsername.value_or(QString()));
  auto* password = new AppTextField(QStringLiteral("admin-approval-password"), QStringLiteral("كلمة المرور"), content);
  password->setObscured(true);
  auto* reason = new AppTextArea(QStringLiteral("admin-approval-reason"), QStringLiteral("السبب *"), 2, content);
  column->addWidget(username);
  column->addWidget(password);
  column->addWidget(reason);

  auto* dialog = new AppDialog(title, content, AppDialogSize::sm, parent);
  dialog->setObjectName(QStringLiteral("admin-approval-dialog"));
  // As a child of the dialog, the controller lives exactly as long as the widgets whose raw
  // pointers the handlers below capture. Each connection also names a context object, so Qt drops
  // it when that object is destroyed.
  auto* controller = new AdminApprovalController(std::move(authenticate), dialog);
  auto* confirm = new AppButton(QStringLiteral("اعتماد"), ButtonKind::filled);
  confirm->setObjectName(QStringLiteral("admin-approval-confirm"));
  auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel->setObjectName(QStringLiteral("admin-approval-cancel"));
  dialog->setActions({confirm, cancel});

  // Submitting the user name moves on to the password, and submitting the password confirms. The
  // reason sits below both, so confirming from the password with no reason yet sets reasonError_
  // and starts no check.
  connect(username, &AppTextField::submitted, password, [password] { password->lineEdit()->setFocus(); });
  auto submit = [controller, username, password, reason] {
    controller->confirm(username->text(), password->text(), reason->text());
  };
  connect(confirm, &QAbstractButton::clicked, controller, submit);
  connect(password, &AppTextField::submitted, controller, submit);
  // Cancel and close both do nothing during a check, so an answer on its way still finds the
  // dialog open.
  connect(cancel, &QAbstractButton::clicked, dialog, [dialog, controller] {
    if (!controller->isBusy()) dialog->dismiss();
  });
  dialog->setOnClose([dialog, controller] {
    if (!controller->isBusy()) dialog->dismiss();
  });
  // Draws everything from the controller's current state, so it can run at any time and in any
  // order. The credentials error covers both inputs but appears under the password, even when the
  // user name is the one left empty.
  auto render = [controller, username, password, reason, confirm, cancel] {
    const bool busy = controller->isBusy();
    for (QWidget* field : std::initializer_list<QWidget*>{username, password, reason}) field->setEnabled(!busy);
    confirm->setEnabled(!busy);
    cancel->setEnabled(!busy);
    password->setErrorText(controller->credentialsError().value_or(QString()));
    reason->setErrorText(controller->reasonError().value_or(QString()));
  };
  connect(controller, &AdminApprovalController::changed, dialog, render);
  // Only a refused check empties the password; the user name and reason stay for another try.
  // Errors found before asking do not emit refused(), so the password survives them.
  connect(controller, &AdminApprovalController::refused, dialog, [password] { password->setText(QString()); });
  // The approval is wrapped in a QVariant, which is why the header declares AdminApproval as a
  // metatype.
  connect(controller, &AdminApprovalController::approved, dialog,
          [dialog](const AdminApproval& approval) { dialog->closeWith(QVariant::fromValue(approval)); });
  // Nothing has emitted changed() yet, so the first state is drawn by hand.
  render();
  return dialog;
}

std::optional<AdminApproval> AdminApprovalDialog::show(QWidget* context, AdminAuthenticator authenticate,
                                                       const QList<AdminApprovalFigure>& figures,
                                                       const QString& message, const QString& title,
                                                       const std::optional<QString>& initialUsername) {
  const auto result = showAppDialog(
      context,
      [&](QWidget* parent) { return build(parent, authenticate, figures, message, title, initialUsername); },
      /*barrierDismissible=*/false);
  // A dialog left without an approval has no result of this type, and the caller gets none, which
  // it must treat as not approved.
  if (!result || !result->canConvert<AdminApproval>()) return std::nullopt;
  return result->value<AdminApproval>();
}

}  // namespace orvanta
