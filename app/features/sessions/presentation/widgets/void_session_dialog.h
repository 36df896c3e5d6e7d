#pragma once

#include "core/widgets/app_dialog.h"
#include "features/sessions/domain/entities/session.h"
#include "core/security/user.h"

#include <memory>
#include <optional>

class QPlainTextEdit;

namespace orvanta {

class AppButton;
class AppText;
class SessionsCubit;

// "إلغاء الجلسة وتسجيل السبب": cancels a running session at no charge, with a written reason.
// The repository enforces the rules; a refusal stays in the dialog in red. Closes with true once
// voided, false when the operator backs out.
class VoidSessionDialog : public AppDialog {
  Q_OBJECT

 public:
  VoidSessionDialog(std::shared_ptr<SessionsCubit> sessions, Session session, std::optional<User> currentUser,
                    QWidget* parent = nullptr);

  [[nodiscard]] bool isVoiding() const { return voiding_; }
  [[nodiscard]] AppButton* confirmButton() const { return confirm_; }
  [[nodiscard]] AppButton* backButton() const { return back_; }
  [[nodiscard]] QPlainTextEdit* reasonInput() const { return reason_; }
  [[nodiscard]] AppText* errorLabel() const { return error_; }

  void voidSession();

 private:
  void render();
  [[nodiscard]] QString failureMessage() const;

  std::shared_ptr<SessionsCubit> sessions_;
  Session session_;
  std::optional<User> currentUser_;
  bool voiding_ = false;
  std::optional<QString> errorText_;
  QPlainTextEdit* reason_;
  AppText* error_;
  AppButton* confirm_;
  AppButton* back_;
};

}  // namespace orvanta
