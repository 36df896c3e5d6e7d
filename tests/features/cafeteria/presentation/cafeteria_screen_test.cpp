#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/feedback.h"
#include "features/cafeteria/presentation/cubit/cafeteria_cubit.h"
#include "features/cafeteria/presentation/screens/cafeteria_screen.h"
#include "features/cafeteria/presentation/widgets/cafeteria_order_parts.h"
#include "features/cafeteria/presentation/widgets/create_order_dialog.h"
#include "features/cafeteria/presentation/widgets/link_order_dialog.h"
#include "features/inventory/data/repositories/inventory_repository_impl.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "features/sessions/domain/usecases/session_usecases.h"
#include "features/sessions/presentation/widgets/active_session_picker.h"

#include "features/cafeteria/data/cafeteria_fixture.h"
#include "support/dialog_screenshot.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace orvanta {
namespace {

using testing::await;
using testing::saveScreenshot;

class CafeteriaScreenTest : public testing::CafeteriaFixture {
 protected:
  void SetUp() override {
    CafeteriaFixture::SetUp();
    sessionsRepository = repository;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(1100, 720);
    window.show();
  }

  std::shared_ptr<CafeteriaCubit> newCubit() {
    return std::make_shared<CafeteriaCubit>(
        CafeteriaCubit::UseCases{std::make_shared<CompleteOrder>(cafeteria), std::make_shared<GetActiveOrders>(cafeteria),
                                 std::make_shared<GetActiveSessions>(sessionsRepository),
                                 std::make_shared<GetAllResources>(sessionsRepository),
                                 std::make_shared<GetOrderHistory>(cafeteria),
                                 std::make_shared<LinkOrderToSession>(cafeteria),
                                 std::make_shared<UpdateOrderStatus>(cafeteria)},
        clock);
  }

  User signedIn(const QString& id, UserRole role = UserRole::employee) {
    User user;
    user.id = id;
    user.username = QStringLiteral("cashier");
    user.role = role;
    return user;
  }

  CafeteriaScreen* showScreen(int width = 1100, std::optional<User> user = std::nullopt) {
    window.resize(width, 720);
    CafeteriaScreen::Inputs inputs;
    inputs.user = user ? user : std::optional<User>(signedIn(employee));
    inputs.createOrder = std::make_shared<CreateCafeteriaOrder>(cafeteria);
    inputs.readTaxRateBps = [this] { return int(taxFraction * 10000 + 0.5); };
    screen = new CafeteriaScreen(newCubit(), inputs, &window);
    screen->setGeometry(window.rect());
    screen->show();
    settle();
    return screen;
  }

  void settle() {
    QTest::qWait(30);  // the first load starts after the screen is set up
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->cubit().state().isLoading; }, 10000));
    QTest::qWait(50);
  }

  template <class W>
  W* find(const QString& key) {
    return screen->findChild<W*>(key);
  }

  void press(const QString& key) {
    auto* button = find<QAbstractButton>(key);
    ASSERT_NE(button, nullptr) << key.toStdString();
    button->click();
  }

  QStringList textsUnder(QWidget* root) {
    QStringList out;
    for (AppText* t : root->findChildren<AppText*>()) out << t->text();
    return out;
  }

  std::shared_ptr<SessionRepositoryImpl> sessionsRepository;
  QWidget window;
  CafeteriaScreen* screen = nullptr;
};

TEST(CafeteriaState, theHistoryRangeRunsFromMidnightOfTheFirstDayToTheEndOfToday) {
  const DateTime now = DateTime::local(2026, 3, 10, 15, 45);
  const auto [from, to] = CafeteriaCubit::historyRange(CafeteriaHistoryPeriod::last7Days, now);
  EXPECT_EQ(from, DateTime::local(2026, 3, 4));
  EXPECT_EQ(to, DateTime::local(2026, 3, 10, 23, 59, 59, 999));
  EXPECT_EQ(CafeteriaCubit::historyRange(CafeteriaHistoryPeriod::today, now).first, DateTime::local(2026, 3, 10));
}

TEST(CafeteriaState, labelsTellTheRelationAndThePaymentOfAnOrder) {
  CafeteriaOrder o;
  o.id = QStringLiteral("0123456789abcdef");
  EXPECT_EQ(orderReference(o), "#01234567");
  const struct {
    std::optional<QString> name;
    std::optional<QString> session;
    OrderStatus status;
    std::optional<PaymentMethodKind> method;
    QString relation;
    std::optional<QString> payment;
  } cases[] = {
      {std::nullopt, QStringLiteral("s"), OrderStatus::cancelled, std::nullopt, QStringLiteral("جلسة"), std::nullopt},
      {QStringLiteral("منى"), QStringLiteral("s"), OrderStatus::ready, std::nullopt, QStringLiteral("منى · جلسة"),
       QStringLiteral("حساب الجلسة")},
      {QString(), std::nullopt, OrderStatus::pending, std::nullopt, QStringLiteral("طلب مباشر"), std::nullopt},
      {QStringLiteral("كريم"), std::nullopt, OrderStatus::completed, PaymentMethodKind::onAccount,
       QStringLiteral("كريم"), QStringLiteral("آجل")},
      {QStringLiteral("كريم"), std::nullopt, OrderStatus::completed, PaymentMethodKind::cash, QStringLiteral("كريم"),
       QStringLiteral("نقدي")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relation.toStdString());
    o.customerName = c.name;
    o.sessionId = c.session;
    o.status = c.status;
    o.salePaymentMethod = c.method;
    EXPECT_EQ(orderRelationLabel(o), c.relation);
    EXPECT_EQ(orderPaymentLabel(o), c.payment);
  }
}

TEST_F(CafeteriaScreenTest, theCubitKeepsOnlyTheNewestPeriodAndACompletionCode) {
  clock->advanceSeconds(-20 * 86400);
  const CafeteriaOrder old = order({line(cola, 1, 1000)});
  clock->advanceSeconds(20 * 86400);
  auto cubit = newCubit();
  cubit->selectHistoryPeriod(CafeteriaHistoryPeriod::last7Days);
  cubit->selectHistoryPeriod(CafeteriaHistoryPeriod::last30Days);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !cubit->state().isHistoryLoading; }, 10000));
  QTest::qWait(100);
  ASSERT_EQ(cubit->state().historyOrders.size(), 1u);
  EXPECT_EQ(cubit->state().historyOrders[0].id, old.id);

  // No open shift: the cash completion fails and its code stays until cleared.
  const CafeteriaOrder walkIn = order({line(tea, 1, 1000)});
  EXPECT_FALSE(await(cubit->completeOrderById(walkIn.id, employee, PaymentMethodKind::cash, std::nullopt,
                                              std::nullopt, std::nullopt)));
  EXPECT_EQ(cubit->state().errorCode, "NO_OPEN_SHIFT");
  EXPECT_TRUE(cubit->state().error->startsWith(QStringLiteral("فشل إكمال الطلب: ")));
  cubit->clearError();
  EXPECT_EQ(cubit->state().errorCode, std::nullopt);
}

TEST_F(CafeteriaScreenTest, theWideListShowsEachOrderWithItsNextKitchenStep) {
  const Session s = start(QStringLiteral("بدون اسم"));
  const CafeteriaOrder walkIn = order({line(cola, 2, 1500, QStringLiteral("كولا")), line(tea, 1, 500, QStringLiteral("شاي"))});
  const CafeteriaOrder tab = order({line(cake, 1, 2500, QStringLiteral("كيك"))}, s.id);
  ASSERT_TRUE(move(tab.id, OrderStatus::ready).isOk());
  showScreen(1100);
  EXPECT_NE(find<QWidget>(QStringLiteral("cafeteria-orders-header")), nullptr);
  QWidget* walkInRow = find<QWidget>(QStringLiteral("order-") + walkIn.id);
  QWidget* tabRow = find<QWidget>(QStringLiteral("order-") + tab.id);
  ASSERT_TRUE(walkInRow && tabRow);
  EXPECT_TRUE(textsUnder(walkInRow).contains(QStringLiteral("زائر")));
  EXPECT_TRUE(textsUnder(walkInRow).contains(QStringLiteral("كولا ×٢، شاي ×١")));
  EXPECT_TRUE(textsUnder(tabRow).contains(QStringLiteral("طلب جلسة · مرتبط بجلسة")));
  EXPECT_EQ(find<QAbstractButton>(QStringLiteral("order-action-") + walkIn.id)->text(), QStringLiteral("بدء التحضير"));
  EXPECT_EQ(find<QAbstractButton>(QStringLiteral("order-action-") + tab.id)->text(), QStringLiteral("إكمال"));
  saveScreenshot(&window, QStringLiteral("cafeteria_screen_wide"));

  press(QStringLiteral("order-action-") + walkIn.id);
  ASSERT_TRUE(QTest::qWaitFor([&] { return statusOf(walkIn.id) == "preparing"; }, 10000));

  // The ready filter shows the tab order alone; the counts stay.
  settle();
  press(QStringLiteral("cafeteria-filter-ready"));
  QTest::qWait(50);
  EXPECT_EQ(find<QWidget>(QStringLiteral("order-") + walkIn.id), nullptr);
  EXPECT_NE(find<QWidget>(QStringLiteral("order-") + tab.id), nullptr);
  EXPECT_EQ(find<QAbstractButton>(QStringLiteral("cafeteria-filter-all"))->text(), QStringLiteral("الكل ٢"));
}

TEST_F(CafeteriaScreenTest, aNarrowListDropsTheHeaderRowAndAnEmptyFilterSaysSo) {
  order({line(cola, 1, 1500, QStringLiteral("كولا"))});
  showScreen(560);
  EXPECT_EQ(find<QWidget>(QStringLiteral("cafeteria-orders-header")), nullptr);
  saveScreenshot(&window, QStringLiteral("cafeteria_screen_narrow"));
  press(QStringLiteral("cafeteria-filter-ready"));
  QTest::qWait(50);
  auto* empty = find<EmptyState>(QStringLiteral("cafeteria-empty"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->messageText()->text(), QStringLiteral("لا توجد طلبات بهذه الحالة"));
}

TEST_F(CafeteriaScreenTest, cancellingATabOrderGoesToTheTabVoidAndNeverSendsAStatusChange) {
  const Session s = start();
  const CafeteriaOrder tab = order({line(cake, 1, 2500)}, s.id);
  std::optional<BillLine> opened;
  setCafeteriaTabVoidLauncher([&](QWidget*, const QString&, const BillLine& line) {
    opened = line;
    return QtFuture::makeReadyFuture(false);
  });
  showScreen(1100, signedIn(admin, UserRole::admin));
  screen->updateOrderStatus(tab.id, OrderStatus::cancelled);
  QTest::qWait(100);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->sourceId, tab.id);
  EXPECT_EQ(opened->total, 2500);
  EXPECT_EQ(statusOf(tab.id), "pending");
  setCafeteriaTabVoidLauncher({});
}

TEST_F(CafeteriaScreenTest, theLinkDialogPutsAWalkInOrderOnTheChosenSessionsTab) {
  const Session s = start();
  const CafeteriaOrder walkIn = order({line(cola, 1, 1500)});
  showScreen(1100);
  screen->showLinkToSessionDialog(walkIn.id);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->linkDialog() != nullptr; }, 10000));
  auto* dialog = static_cast<LinkOrderToSessionDialog*>(screen->linkDialog());
  auto* confirm = dialog->findChild<QAbstractButton*>(QStringLiteral("link-order-confirm"));
  EXPECT_FALSE(confirm->isEnabled());
  dialog->choose(s.id);
  EXPECT_TRUE(confirm->isEnabled());
  testing::saveDialogScreenshot(dialog, QStringLiteral("cafeteria_link_dialog"));
  confirm->click();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return count("SELECT COUNT(*) FROM cafeteria_orders WHERE id = ? AND session_id = ?", {walkIn.id, s.id}) == 1;
  }, 10000));
}

TEST_F(CafeteriaScreenTest, completingAWalkInOrderShowsTheTaxedQuoteAndCollectsIt) {
  openShift();
  const CafeteriaOrder walkIn = order({line(cola, 1, 10000, QStringLiteral("كولا"))});
  ASSERT_TRUE(move(walkIn.id, OrderStatus::ready).isOk());
  showScreen(1100);
  AppDialog* dialog = screen->showCompleteOrderDialog(walkIn.id);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleText()->text(), QStringLiteral("إكمال الطلب وتحصيله"));
  EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("quote-tax")), nullptr);
  testing::saveDialogScreenshot(dialog, QStringLiteral("cafeteria_complete_dialog"));
  dialog->findChild<QAbstractButton*>(QStringLiteral("cafeteria-complete-confirm"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return statusOf(walkIn.id) == "completed"; }, 10000));
  EXPECT_EQ(count("SELECT amount FROM transactions WHERE idempotency_key = ?", {QStringLiteral("cafeteria-order:") + walkIn.id}),
            11400);
}

TEST_F(CafeteriaScreenTest, theHistoryHalfListsThePeriodsOrdersWithTheirPayment) {
  openShift();
  const CafeteriaOrder paid = order({line(cola, 1, 1000, QStringLiteral("كولا"))});
  ASSERT_TRUE(complete(paid.id).isOk());
  const CafeteriaOrder open = order({line(tea, 2, 500, QStringLiteral("شاي"))});
  showScreen(1100);
  screen->cubit().selectView(CafeteriaView::history);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->cubit().state().isHistoryLoading; }, 10000));
  QTest::qWait(50);
  QWidget* paidRow = find<QWidget>(QStringLiteral("history-order-") + paid.id);
  ASSERT_NE(paidRow, nullptr);
  EXPECT_TRUE(textsUnder(paidRow).contains(QStringLiteral("نقدي")));
  EXPECT_TRUE(textsUnder(find<QWidget>(QStringLiteral("history-order-") + open.id)).contains(QStringLiteral("—")));
  saveScreenshot(&window, QStringLiteral("cafeteria_history_wide"));
}

TEST_F(CafeteriaScreenTest, theNewOrderDialogKeepsItsRequestIdAcrossAFailedRetry) {
  showScreen(1100);
  auto getProducts = std::make_shared<GetProducts>(
      std::make_shared<InventoryRepositoryImpl>(db, audit, stock, nullptr));
  auto* dialog = new CreateOrderDialog(screen->cubit(), signedIn(employee), getProducts,
                                       std::make_shared<CreateCafeteriaOrder>(cafeteria), 1400, &window);
  std::optional<QVariant> closedWith;
  dialog->openModal(false, [&](std::optional<QVariant> value) { closedWith = value; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->productsLoaded(); }, 10000));
  Product scarce;
  scarce.id = cola;
  scarce.name = QStringLiteral("كولا");
  scarce.price = 1500;
  dialog->addLine(scarce, 11);  // one more than the stock
  dialog->findChild<QLineEdit*>(QStringLiteral("create-order-name"))->setText(QStringLiteral("منى"));
  dialog->submit();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isSubmitting(); }, 10000));
  const std::optional<QString> first = dialog->requestId();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(rows("cafeteria_orders"), 0);
  dialog->submit();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isSubmitting(); }, 10000));
  EXPECT_EQ(dialog->requestId(), first);

  dialog->removeLine(0);
  dialog->addLine(scarce, 2);
  dialog->addLine(scarce, 1);
  EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("create-order-tax-note")), nullptr);
  testing::saveDialogScreenshot(dialog, QStringLiteral("cafeteria_create_order_dialog"));
  dialog->submit();
  ASSERT_TRUE(QTest::qWaitFor([&] { return closedWith.has_value(); }, 10000));
  EXPECT_TRUE(closedWith->toBool());
  EXPECT_NE(dialog->requestId(), first);  // other contents, another request
  EXPECT_EQ(rows("cafeteria_orders"), 1);
  EXPECT_EQ(stockOf(cola), 7);
}

}  // namespace
}  // namespace orvanta

namespace orvanta {
namespace {

TEST_F(CafeteriaScreenTest, theNewOrderDialogPutsAnOrderOnTheChosenSessionsTab) {
  const Session s = start();
  showScreen(1100);
  await(screen->cubit().loadSessionOptions());
  auto getProducts = std::make_shared<GetProducts>(std::make_shared<InventoryRepositoryImpl>(db, audit, stock, nullptr));
  auto* dialog = new CreateOrderDialog(screen->cubit(), signedIn(employee), getProducts,
                                       std::make_shared<CreateCafeteriaOrder>(cafeteria), 0, &window);
  std::optional<QVariant> closedWith;
  dialog->openModal(false, [&](std::optional<QVariant> value) { closedWith = value; });
  Product tea;
  tea.id = this->tea;
  tea.name = QStringLiteral("شاي");
  tea.price = 500;
  dialog->addLine(tea, 2);
  dialog->setLinkedToSession(true);
  dialog->submit();  // no session chosen yet
  QTest::qWait(50);
  EXPECT_FALSE(dialog->findChild<QWidget*>(QStringLiteral("create-order-session-error"))->isHidden());
  EXPECT_EQ(rows("cafeteria_orders"), 0);
  dialog->sessionPicker()->choose(s.id);
  testing::saveDialogScreenshot(dialog, QStringLiteral("cafeteria_create_tab_order_dialog"));
  dialog->submit();
  ASSERT_TRUE(QTest::qWaitFor([&] { return closedWith.has_value(); }, 10000));
  EXPECT_EQ(count("SELECT COUNT(*) FROM cafeteria_orders WHERE session_id = ? AND customer_name IS NULL", {s.id}), 1);
}

}  // namespace
}  // namespace orvanta
