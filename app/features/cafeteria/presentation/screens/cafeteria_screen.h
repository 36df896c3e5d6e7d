#pragma once

#include "core/widgets/app_dialog.h"
#include "core/widgets/app_screen.h"
#include "features/cafeteria/domain/entities/cafeteria_order.h"
#include "features/cafeteria/presentation/widgets/complete_order_dialog.h"
#include "features/customers/presentation/widgets/checkout_customer_credit.h"
#include "features/sessions/domain/entities/session_bill.h"
#include "core/security/user.h"

#include <QFuture>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class AppDialog;
class AppRouter;
class CafeteriaCubit;
class CreateCafeteriaOrder;
class GetProducts;

// Opens the session tab's void dialog for `line` on behalf of `actorId` and answers true when
// the line was voided. The sessions side installs it (over showTabVoidDialog); without one, a tab
// order cannot be cancelled from this screen.
using TabVoidLauncher = std::function<QFuture<bool>(QWidget* context, const QString& actorId, const BillLine& line)>;
void setCafeteriaTabVoidLauncher(TabVoidLauncher launcher);

// The kitchen desk ("/cafeteria"): the open orders with a count per status, their kitchen moves,
// completion, links and cancellation, the new-order dialog and the order history. Redrawn on
// every state and when the width crosses 760 (wide rows with a header row). Owns its state
// holder and closes it when it goes; the first load starts right after construction.
//
// Keys: "cafeteria-screen", "cafeteria-refresh", "cafeteria-new-order", "cafeteria-view-toggle",
// "cafeteria-loading", "cafeteria-error", "cafeteria-empty", "cafeteria-orders-header",
// "cafeteria-filter-all", "cafeteria-filter-pending", "cafeteria-filter-preparing",
// "cafeteria-filter-ready", "order-<id>", "order-action-<id>", "order-more-<id>".
class CafeteriaScreen : public AppScreen {
  Q_OBJECT

 public:
  static constexpr int kWideFrom = 760;

  struct Inputs {
    std::optional<User> user;
    std::shared_ptr<GetProducts> getProducts;
    std::shared_ptr<CreateCafeteriaOrder> createOrder;
    // The tax rate in basis points, read afresh for each dialog; 0 when none is given.
    std::function<int()> readTaxRateBps;
    QWidget* leading = nullptr;  // the back or menu control
  };

  CafeteriaScreen(std::shared_ptr<CafeteriaCubit> cubit, Inputs inputs, QWidget* parent = nullptr);

  [[nodiscard]] CafeteriaCubit& cubit() const { return *cubit_; }
  [[nodiscard]] bool isWide() const;

  // The flows of the order rows and the header, open for tests.
  void updateOrderStatus(const QString& orderId, OrderStatus status);
  AppDialog* showCreateOrderDialog();
  AppDialog* showCompleteOrderDialog(const QString& orderId);
  // Loads the running sessions, then opens the link dialog (linkDialog() once it is open).
  void showLinkToSessionDialog(const QString& orderId);
  [[nodiscard]] AppDialog* linkDialog() const { return linkDialog_; }

  // The manager's approval after a credit-limit refusal; a dialog unless a test replaces it.
  CreditOverrideRequest requestOverride;

 private:
  void render() override;
  [[nodiscard]] QWidget* buildHeader();
  [[nodiscard]] QWidget* buildViewToggle();
  [[nodiscard]] QWidget* buildContent();
  [[nodiscard]] QWidget* buildFilterBar();
  [[nodiscard]] QWidget* buildOrdersPanel();
  // `totalWidth`: the wide row's total column, as the panel's header has it.
  [[nodiscard]] QWidget* buildOrderRow(const CafeteriaOrder& order, bool wide, int totalWidth);
  [[nodiscard]] QWidget* buildOrderActions(const CafeteriaOrder& order);
  void voidTabOrder(const CafeteriaOrder& order);
  // One attempt of a confirmed completion; a credit-limit refusal of the first asks the manager
  // and sends the same completion again with the approval.
  void completeOrder(const QString& orderId, std::optional<int64_t> taxRateBps, int64_t collected,
                     const OrderCompletionChoice& choice, std::optional<CreditOverride> creditOverride = std::nullopt);
  [[nodiscard]] int taxRateBps() const;

  std::shared_ptr<CafeteriaCubit> cubit_;
  Inputs inputs_;
  QWidget* page_ = nullptr;  // the page being drawn
  QPointer<AppDialog> linkDialog_;
};

// The page of "/cafeteria" in `router`: the screen over `cubit` and `inputs` (the page adds the
// back button when the router can go back).
[[nodiscard]] QWidget* buildCafeteriaPage(AppRouter& router, std::shared_ptr<CafeteriaCubit> cubit,
                                          CafeteriaScreen::Inputs inputs);

}  // namespace orvanta
