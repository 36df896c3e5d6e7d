#pragma once

#include "core/widgets/app_screen.h"

#include <QPointer>

#include <memory>
#include <optional>

namespace orvanta {

class AppRouter;
class CashRegisterCubit;
class CashRegisterDialog;

// The cash register page ("/cash-register"): the shift's status and actions in the header, and
// below, the first that applies: the loading line, the error block, the shift's summary card and
// movements, or the invitation to open a shift. Redrawn on every state and when
// the width crosses 900 (card beside the list) or 600 (header actions under the title). It owns
// its state holder and closes it when it goes; the first load starts right after construction.
//
// Keys: "cash-register-screen", "cash-register-badge", "cash-register-open",
// "cash-register-expense", "cash-register-close", "cash-register-refresh",
// "cash-register-loading", "cash-register-error", "cash-register-empty", and the card and list
// keys of ShiftSummaryCard.
class CashRegisterScreen : public AppScreen {
  Q_OBJECT

 public:
  static constexpr int kSideBySideFrom = 900;
  static constexpr int kCompactBelow = 600;
  static constexpr int kCardWidth = 340;

  // `userId` is the signed-in user's; `leading` the page's back or menu control, or none.
  CashRegisterScreen(std::shared_ptr<CashRegisterCubit> cubit, std::optional<QString> userId,
                     QWidget* leading = nullptr, QWidget* parent = nullptr);

  [[nodiscard]] CashRegisterCubit& cubit() const { return *cubit_; }
  // The dialogs, shown without blocking; the screen refreshes when one answers true.
  CashRegisterDialog* showOpenShiftDialog();
  CashRegisterDialog* showRecordExpenseDialog();
  CashRegisterDialog* showCloseShiftDialog();  // nullptr without a current shift
  [[nodiscard]] bool isSideBySide() const;
  [[nodiscard]] bool isCompact() const;

 private:
  void render() override;
  [[nodiscard]] QWidget* buildHeader();
  [[nodiscard]] QWidget* buildContent();
  CashRegisterDialog* present(CashRegisterDialog* dialog);

  std::shared_ptr<CashRegisterCubit> cubit_;
  std::optional<QString> userId_;
  QWidget* page_ = nullptr;  // the page being drawn
};

// The page of "/cash-register" in `router`: the screen over `cubit` acting for `userId`, and a back
// button ("رجوع") when the router can go back or, outside the retail shell, the menu ("القائمة")
// that opens the side drawer.
[[nodiscard]] QWidget* buildCashRegisterPage(AppRouter& router, std::shared_ptr<CashRegisterCubit> cubit,
                                             std::optional<QString> userId);

}  // namespace orvanta
