#pragma once

#include "core/widgets/app_dialog.h"
#include "features/sessions/domain/entities/session_bill.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QRadioButton;

namespace orvanta {

class AppButton;
class AppText;
class AppTextArea;
class SessionTabCubit;

// The confirmation of taking one line off a session's tab, with a written reason. While a request
// runs every control is locked and the close control does nothing; a refusal keeps the dialog
// open with the reason and shows the message in red.
class TabVoidDialog : public AppDialog {
  Q_OBJECT

 public:
  TabVoidDialog(std::shared_ptr<SessionTabCubit> cubit, QString actorUserId, BillLine line, QWidget* parent = nullptr);

  [[nodiscard]] const std::optional<QString>& selectedItemId() const { return selectedItemId_; }
  [[nodiscard]] AppTextArea* reasonField() const { return reason_; }
  [[nodiscard]] AppButton* confirmButton() const { return confirm_; }

 private:
  void render();
  void submit();

  std::shared_ptr<SessionTabCubit> cubit_;
  QString actorUserId_;
  BillLine line_;
  std::optional<QString> selectedItemId_;
  AppText* sentence_;
  AppTextArea* reason_;
  AppText* error_;
  AppButton* confirm_;
  AppButton* cancel_;
  std::vector<QRadioButton*> scopes_;
};

// Opens "إلغاء بند من حساب الجلسة" over `context`'s window for one tab line (a point-of-sale
// charge or a cafeteria order; for an order of several items the operator may choose one item),
// on the fresh `cubit` it is handed, which lives and closes with the dialog. `done` gets true when
// the line (or the item) was voided, false otherwise (also when dismissed).
// Keys: "tab-void-dialog", "tab-void-reason", "tab-void-confirm", "tab-void-cancel",
// "tab-void-scope-all", "tab-void-scope-item-<item id>", "tab-void-error".
TabVoidDialog* showTabVoidDialog(QWidget* context, std::shared_ptr<SessionTabCubit> cubit, const QString& actorUserId,
                                 const BillLine& line, std::function<void(bool voided)> done = {});

}  // namespace orvanta
