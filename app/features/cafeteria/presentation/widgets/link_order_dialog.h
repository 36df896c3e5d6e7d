#pragma once

#include "core/widgets/app_dialog.h"

#include <optional>

namespace orvanta {

class ActiveSessionPicker;
class AppButton;
class CafeteriaCubit;

// "ربط الطلب بجلسة": the running sessions of the state holder, redrawn with it; "ربط" is
// enabled only while a session is chosen and closes with that session's id.
// Keys: "link-order-dialog", "link-order-confirm", "link-order-cancel".
class LinkOrderToSessionDialog : public AppDialog {
  Q_OBJECT

 public:
  LinkOrderToSessionDialog(CafeteriaCubit& cubit, QWidget* parent = nullptr);

  [[nodiscard]] const std::optional<QString>& chosenSessionId() const { return chosen_; }
  void choose(std::optional<QString> sessionId);

 private:
  QPointer<CafeteriaCubit> cubit_;  // the screen's holder; not owned
  std::optional<QString> chosen_;
  ActiveSessionPicker* picker_;
  AppButton* confirm_;
};

}  // namespace orvanta
