/*
 * Drives the cafeteria screen, its cubit and its dialogs over the fixture's repositories and
 * database, and checks both what is shown and what is stored. CafeteriaScreenTest puts the screen
 * in one window; a test seeds its orders first, calls showScreen, then works the widgets it finds
 * by object name. CafeteriaCompletionTest adds a filled service registry for the customer and
 * approval parts of the completion dialog. Results arrive through the event loop, so the tests
 * poll with a time limit, and they drain the database before asserting that something did not
 * happen. Range, label and long-history checks run without the fixture.
 */
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/theme/app_icons.h"
#include "core/widgets/app_menu.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/numeric_text.h"
#include "core/widgets/page_header.h"
#include "core/utils/money_entry_limit.h"
#include "features/cafeteria/presentation/cubit/cafeteria_cubit.h"
#include "features/cafeteria/presentation/screens/cafeteria_screen.h"
#include "features/cafeteria/presentation/widgets/cafeteria_order_parts.h"
#include "features/cafeteria/presentation/widgets/complete_order_dialog.h"
#include "features/cafeteria/presentation/widgets/create_order_dialog.h"
#include "features/cafeteria/presentation/widgets/link_order_dialog.h"
#include "features/cafeteria/presentation/widgets/order_history_view.h"
#include "core/di/service_registry.h"
#include "features/customers/data/customers_data_registration.h"
#include "features/customers/presentation/customers_presentation_registration.h"
#include "features/customers/presentation/widgets/checkout_customer_credit.h"
#include "features/customers/presentation/widgets/connected_customer_picker.h"
#include "features/audit/data/audit_data_registration.h"
#include "features/users/data/users_data_registration.h"
#include "features/users/presentation/users_presentation_registration.h"
#include "features/inventory/data/repositories/inventory_repository_impl.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "features/sessions/domain/services/active_sessions_source.h"
#include "features/sessions/domain/usecases/session_usecases.h"
#include "core/widgets/active_session_picker.h"

#include "features/cafeteria/data/cafeteria_fixture.h"
#include "support/dialog_screenshot.h"
#include "support/list_parts.h"
#include "support/drain.h"
#include "support/registry_scope.h"
#include "support/screenshot.h"
#include "support/settled.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <optional>

namespace orvanta {
namespace {

using testing::await;
using testing::saveScreenshot;

// Holds the one window that the screen and the dialogs are created on. Orders and sessions come
// from the base fixture, and showScreen then builds a screen over the same repositories, so a
// write made through either side is seen by the other after a load.
class CafeteriaScreenTest : public testing::CafeteriaFixture {
 protected:
  void SetUp() override {
    CafeteriaFixture::SetUp();
    // Taken after the base SetUp has run, so that the cubits read sessions through the same
    // repository the tests write them with.
    sessionsRepository = repository;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(1100, 720);
    window.show();
  }

  // Each call makes a separate cubit with its own state, so a test can use one without a screen.
  // All of them share the fixture's repositories and its clock, which a test may advance.
  std::shared_ptr<CafeteriaCubit> newCubit() {
    return std::make_shared<CafeteriaCubit>(
        CafeteriaCubit::UseCases{std::make_shared<CompleteOrder>(cafeteria), std::make_shared<GetActiveOrders>(cafeteria),
                                 std::make_shared<ActiveSessionsSource>(std::make_shared<GetActiveSessions>(sessionsRepository),
                                                                        std::make_shared<GetAllResources>(sessionsRepository)),
                                 std::make_shared<GetOrderHistory>(cafeteria),
                                 std::make_shared<LinkOrderToSession>(cafeteria),
                                 std::make_shared<UpdateOrderStatus>(cafeteria)},
        clock);
  }

  // The user exists in memory only. The username stays the cashier's whatever the role, so a test
  // that needs an admin passes both the admin's id and the role.
  User signedIn(const QString& id, UserRole role = UserRole::employee) {
    User user;
    user.id = id;
    user.username = QStringLiteral("cashier");
    user.role = role;
    return user;
  }

  // Seed orders before calling this: it returns once the first load is over, so they are already
  // in the list. The width chooses between the wide and the narrow layout, and without a user the
  // fixture's employee is signed in.
  CafeteriaScreen* showScreen(int width = 1100, std::optional<User> user = std::nullopt) {
    window.resize(width, 720);
    CafeteriaScreen::Inputs inputs;
    inputs.user = user ? user : std::optional<User>(signedIn(employee));
    inputs.createOrder = std::make_shared<CreateCafeteriaOrder>(cafeteria);
    // Turns the fraction into basis points. Adding 0.5 before the cut to int rounds to the
    // nearest, so 0.14 gives 1400 even if the product comes out a hair below it. The fraction is
    // read at each call, so a later change of it is seen.
    inputs.readTaxRateBps = [this] { return int(taxFraction * 10000 + 0.5); };
    // The listener is connected before the screen exists, so the start of the first load cannot be
    // missed. It captures a raw pointer because a shared one, stored in the cubit's own
    // connection, would keep the cubit alive.
    auto cubit = newCubit();
    // The first load starts after the screen is set up.
    QObject::connect(cubit.get(), &CubitSignals::stateChanged, &window, [this, c = cubit.get()] {
      if (c->state().isLoading) ++loadsAsked;
    });
    screen = new CafeteriaScreen(cubit, inputs, &window);
    screen->setGeometry(window.rect());
    screen->show();
    // isLoading is false both before the first load and after it. Asking for loadsAsked above zero
    // as well tells the two apart.
    EXPECT_TRUE(testing::waitUntilDrawn(&window, [&] { return loadsAsked > 0 && !screen->cubit().state().isLoading; }));
    return screen;
  }

  // The status of an active order in the screen's state, once no load is running.
  std::optional<OrderStatus> shownStatus(const QString& orderId) {
    const CafeteriaState& s = screen->cubit().state();
    // During a load the list may still be the old one, so no status is given. An order that is not
    // listed gives the same answer, and a caller that polls simply tries again.
    if (s.isLoading) return std::nullopt;
    for (const CafeteriaOrder& o : s.orders) {
      if (o.id == orderId) return o.status;
    }
    return std::nullopt;
  }

  // Matches both the type and the object name among the screen's descendants and gives null when
  // there is no such widget, which the tests also use to show that a part is absent. Dialogs
  // created on the window are searched through their own pointer.
  template <class W>
  W* find(const QString& key) {
    return screen->findChild<W*>(key);
  }

  // click() does nothing on a disabled button, so the effect has to be checked by the caller. The
  // assertion leaves only this helper, and the test goes on after a missing button.
  void press(const QString& key) {
    auto* button = find<QAbstractButton>(key);
    ASSERT_NE(button, nullptr) << key.toStdString();
    button->click();
  }

  // Hidden texts are included, unlike in textsOf of the completion tests.
  QStringList textsUnder(QWidget* root) {
    QStringList out;
    for (AppText* t : root->findChildren<AppText*>()) out << t->text();
    return out;
  }

  std::shared_ptr<SessionRepositoryImpl> sessionsRepository;
  QWidget window;
  // Null until showScreen has run; find, press and shownStatus use it without a check.
  CafeteriaScreen* screen = nullptr;
  // Counts state changes seen while loading, not separate loads. Only whether it is above zero
  // matters.
  int loadsAsked = 0;
};

TEST(CafeteriaState, theHistoryRangeRunsFromMidnightOfTheFirstDayToTheEndOfToday) {
  const DateTime now = DateTime::local(2026, 3, 10, 15, 45);
  const auto [from, to] = CafeteriaCubit::historyRange(CafeteriaHistoryPeriod::last7Days, now);
  // Today counts as one of the seven days, so the range starts six days before 10 March.
  EXPECT_EQ(from, DateTime::local(2026, 3, 4));
  // The range ends with the day's last millisecond rather than at 15:45, so an order made later
  // the same day still falls in it.
  EXPECT_EQ(to, DateTime::local(2026, 3, 10, 23, 59, 59, 999));
  EXPECT_EQ(CafeteriaCubit::historyRange(CafeteriaHistoryPeriod::today, now).first, DateTime::local(2026, 3, 10));
}

TEST(CafeteriaState, labelsTellTheRelationAndThePaymentOfAnOrder) {
  CafeteriaOrder o;
  o.id = QStringLiteral("0123456789abcdef");
  // The reference is a hash sign and the first eight characters of the id.
  EXPECT_EQ(orderReference(o), "#01234567");
  // An order on a session is paid through the session's account unless it is cancelled, and then
  // it shows no payment. A walk-in order shows the method of its sale, or nothing while it has
  // none. The empty name in the third row must count as no name, giving the label of a direct
  // order and not a blank.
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
    // One order object is reused for every row, so all four fields are set each time and nothing
    // carries over from the row before.
    o.customerName = c.name;
    o.sessionId = c.session;
    o.status = c.status;
    o.salePaymentMethod = c.method;
    EXPECT_EQ(orderRelationLabel(o), c.relation);
    EXPECT_EQ(orderPaymentLabel(o), c.payment);
  }
}

TEST_F(CafeteriaScreenTest, theCubitKeepsOnlyTheNewestPeriodAndACompletionCode) {
  // The order is made 20 days back: outside the last seven days, inside the last thirty. Only the
  // answer for thirty days can therefore contain it.
  clock->advanceSeconds(-20 * 86400);
  const CafeteriaOrder old = order({line(cola, 1, 1000)});
  clock->advanceSeconds(20 * 86400);
  auto cubit = newCubit();
  // Both periods are asked for with no wait between them, so two answers are under way at once. If
  // the one for seven days won, the list would be empty.
  cubit->selectHistoryPeriod(CafeteriaHistoryPeriod::last7Days);
  cubit->selectHistoryPeriod(CafeteriaHistoryPeriod::last30Days);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return !cubit->state().isHistoryLoading && cubit->state().historyOrders.size() == 1;
  }, 10000));
  testing::drainDatabase(*db);  // the answer for seven days, asked first, does not replace it
  ASSERT_EQ(cubit->state().historyOrders.size(), 1u);
  EXPECT_EQ(cubit->state().historyOrders[0].id, old.id);

  // No open shift: the cash completion fails and its code stays until cleared.
  const CafeteriaOrder walkIn = order({line(tea, 1, 1000)});
  EXPECT_FALSE(await(cubit->completeOrderById(walkIn.id, employee, PaymentMethodKind::cash, std::nullopt,
                                              std::nullopt, std::nullopt)));
  // The code is kept apart from the message, so a caller can tell the reason without reading the
  // text.
  EXPECT_EQ(cubit->state().errorCode, "NO_OPEN_SHIFT");
  EXPECT_TRUE(cubit->state().error->startsWith(QStringLiteral("فشل إكمال الطلب: ")));
  cubit->clearError();
  EXPECT_EQ(cubit->state().errorCode, std::nullopt);
}

// Follows two orders at different steps through the wide list: the texts of their rows, the step
// each button offers, the entries of the menu, then one real step and the filter.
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
  // The items are joined into one text, with the quantities 2 and 1 in Arabic-Indic digits.
  EXPECT_TRUE(textsUnder(walkInRow).contains(QStringLiteral("كولا ×٢، شاي ×١")));
  EXPECT_TRUE(textsUnder(tabRow).contains(QStringLiteral("طلب جلسة · مرتبط بجلسة")));
  // The button offers the step that follows the order's own status: a new order starts its
  // preparation, a ready one is completed.
  EXPECT_EQ(find<QAbstractButton>(QStringLiteral("order-action-") + walkIn.id)->text(), QStringLiteral("بدء التحضير"));
  EXPECT_EQ(find<QAbstractButton>(QStringLiteral("order-action-") + tab.id)->text(), QStringLiteral("إكمال"));
  EXPECT_EQ(find<ActionPill>(QStringLiteral("order-action-") + walkIn.id)->appIcon(), AppIcons::restaurant);
  EXPECT_EQ(find<ActionPill>(QStringLiteral("order-action-") + tab.id)->appIcon(), AppIcons::checkCircle);
  // The "more" menu links only a walk-in order; cancelling is always there, in the danger colour.
  const auto menuEntries = [&](const QString& id) {
    QStringList texts;
    auto* menu = find<QAbstractButton>(QStringLiteral("order-more-") + id)->findChild<AppMenu*>();
    for (const QAction* action : menu->actions()) {
      // An exclamation mark is added to an entry in the danger colour, so one comparison of lists
      // covers the texts, their order and the colour.
      texts << action->text() + (AppMenu::isDanger(action) ? QStringLiteral("!") : QString());
    }
    return texts;
  };
  EXPECT_EQ(menuEntries(walkIn.id), QStringList({QStringLiteral("ربط بجلسة"), QStringLiteral("إلغاء الطلب!")}));
  EXPECT_EQ(menuEntries(tab.id), QStringList({QStringLiteral("إلغاء الطلب!")}));
  saveScreenshot(&window, QStringLiteral("cafeteria_screen_wide"));

  press(QStringLiteral("order-action-") + walkIn.id);
  // The stored status is reached before the screen has loaded it again. The test waits for the
  // database here and for the screen's state next, so that the filter is applied to the new list.
  ASSERT_TRUE(QTest::qWaitFor([&] { return statusOf(walkIn.id) == "preparing"; }, 10000));

  // The ready filter shows the tab order alone; the counts stay.
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] { return shownStatus(walkIn.id) == OrderStatus::preparing; }));
  press(QStringLiteral("cafeteria-filter-ready"));
  EXPECT_TRUE(testing::waitUntilDrawn(&window, [&] { return find<QWidget>(QStringLiteral("order-") + walkIn.id) == nullptr; }));
  EXPECT_NE(find<QWidget>(QStringLiteral("order-") + tab.id), nullptr);
  // The filter hides the walk-in order, yet the figure for all orders still includes it.
  EXPECT_EQ(find<QAbstractButton>(QStringLiteral("cafeteria-filter-all"))->text(), QStringLiteral("الكل ٢"));
}

TEST_F(CafeteriaScreenTest, aNarrowListDropsTheHeaderRowAndAnEmptyFilterSaysSo) {
  order({line(cola, 1, 1500, QStringLiteral("كولا"))});
  // 560 is narrow enough for the layout without a header row.
  showScreen(560);
  EXPECT_EQ(find<QWidget>(QStringLiteral("cafeteria-orders-header")), nullptr);
  saveScreenshot(&window, QStringLiteral("cafeteria_screen_narrow"));
  // The one order is new and not ready, so this filter leaves nothing to list. The message must
  // speak of this status and not claim that there are no orders.
  press(QStringLiteral("cafeteria-filter-ready"));
  EXPECT_TRUE(testing::waitUntilDrawn(&window, [&] { return find<EmptyState>(QStringLiteral("cafeteria-empty")) != nullptr; }));
  auto* empty = find<EmptyState>(QStringLiteral("cafeteria-empty"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->messageText()->text(), QStringLiteral("لا توجد طلبات بهذه الحالة"));
}

// An order on a tab is part of the session's bill, so cancelling it has to go through the void of
// a bill line. The test replaces the launcher of that void and checks which line it is given.
TEST_F(CafeteriaScreenTest, cancellingATabOrderGoesToTheTabVoidAndNeverSendsAStatusChange) {
  const Session s = start();
  const CafeteriaOrder tab = order({line(cake, 1, 2500)}, s.id);
  std::optional<BillLine> opened;
  // Takes the place of the void's own dialog: it records the line and answers false at once
  // through a finished future.
  setCafeteriaTabVoidLauncher([&](QWidget*, const QString&, const BillLine& line) {
    opened = line;
    return QtFuture::makeReadyFuture(false);
  });
  showScreen(1100, signedIn(admin, UserRole::admin));
  screen->updateOrderStatus(tab.id, OrderStatus::cancelled);
  ASSERT_TRUE(QTest::qWaitFor([&] { return opened.has_value(); }));
  testing::drainDatabase(*db);  // and no status change follows
  EXPECT_EQ(opened->sourceId, tab.id);
  EXPECT_EQ(opened->total, 2500);
  // The void names the order as the session's bill does.
  EXPECT_EQ(opened->label, QStringLiteral("طلب كافتيريا ") + tab.id);
  // The label is compared with the bill read from the repository, so a change of wording on one
  // side alone fails here.
  const SessionBill bill = ok(repository->getSessionBill(s.id));
  ASSERT_EQ(bill.lines.size(), 1u);
  EXPECT_EQ(bill.lines[0].label, opened->label);
  // The replaced launcher voided nothing, so the order must still have its first status.
  EXPECT_EQ(statusOf(tab.id), "pending");
  // The launcher is set through a free function and holds a reference to the local `opened`, so it
  // is taken out before the test returns.
  setCafeteriaTabVoidLauncher({});
}

TEST_F(CafeteriaScreenTest, theLinkDialogPutsAWalkInOrderOnTheChosenSessionsTab) {
  const Session s = start();
  const CafeteriaOrder walkIn = order({line(cola, 1, 1500)});
  showScreen(1100);
  screen->showLinkToSessionDialog(walkIn.id);
  // The dialog need not exist when the call above returns, so the test polls for it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->linkDialog() != nullptr; }, 10000));
  auto* dialog = static_cast<LinkOrderToSessionDialog*>(screen->linkDialog());
  auto* confirm = dialog->findChild<QAbstractButton*>(QStringLiteral("link-order-confirm"));
  // With no session chosen there is nothing to link to, and the button opens only after choose.
  EXPECT_FALSE(confirm->isEnabled());
  dialog->choose(s.id);
  EXPECT_TRUE(confirm->isEnabled());
  testing::saveDialogScreenshot(dialog, QStringLiteral("cafeteria_link_dialog"));
  confirm->click();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // Order and session are matched in one query, so a link to some other session does not count.
    return count("SELECT COUNT(*) FROM cafeteria_orders WHERE id = ? AND session_id = ?", {walkIn.id, s.id}) == 1;
  }, 10000));
}

TEST_F(CafeteriaScreenTest, completingAWalkInOrderShowsTheTaxedQuoteAndCollectsIt) {
  // A cash completion needs an open shift; without one it fails with NO_OPEN_SHIFT, as the cubit
  // test above shows.
  openShift();
  const CafeteriaOrder walkIn = order({line(cola, 1, 10000, QStringLiteral("كولا"))});
  ASSERT_TRUE(move(walkIn.id, OrderStatus::ready).isOk());
  showScreen(1100);
  AppDialog* dialog = screen->showCompleteOrderDialog(walkIn.id);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleText()->text(), QStringLiteral("إكمال الطلب وتحصيله"));
  // The order is taxed, so the quote must have a tax line.
  EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("quote-tax")), nullptr);
  testing::saveDialogScreenshot(dialog, QStringLiteral("cafeteria_complete_dialog"));
  dialog->findChild<QAbstractButton*>(QStringLiteral("cafeteria-complete-confirm"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return statusOf(walkIn.id) == "completed"; }, 10000));
  // The key built from the order's id finds the sale of this order. Its amount is 10000 plus 14 %
  // tax, 1400, which makes 11400.
  EXPECT_EQ(count("SELECT amount FROM transactions WHERE idempotency_key = ?", {QStringLiteral("cafeteria-order:") + walkIn.id}),
            11400);
}

// One order is completed and one left open, so the payment column has to show both a method and
// its absence. The same rows are then read again in the narrow layout.
TEST_F(CafeteriaScreenTest, theHistoryHalfListsThePeriodsOrdersWithTheirPayment) {
  openShift();
  const CafeteriaOrder paid = order({line(cola, 1, 1000, QStringLiteral("كولا"))});
  ASSERT_TRUE(complete(paid.id).isOk());
  const CafeteriaOrder open = order({line(tea, 2, 500, QStringLiteral("شاي"))});
  showScreen(1100);
  screen->cubit().selectView(CafeteriaView::history);
  // The history paints its rows, so there is no label widget to read. The helper looks up the
  // painted part by its key and gives no value while that part is not found.
  const auto partText = [&](const QString& key) {
    const std::optional<testing::ListPartFound> found = testing::listPart(&window, key);
    return found ? std::optional<QString>(found->hit.text) : std::nullopt;
  };
  // The end of the load alone is not enough, because a part can be found only after its row has
  // been painted.
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] {
    return !screen->cubit().state().isHistoryLoading && partText(QStringLiteral("history-order-payment-") + paid.id);
  }));
  EXPECT_EQ(partText(QStringLiteral("history-order-payment-") + paid.id), QStringLiteral("نقدي"));
  // An order that is not completed has no sale, and a dash stands in the payment's place.
  EXPECT_EQ(partText(QStringLiteral("history-order-payment-") + open.id), QStringLiteral("—"));
  EXPECT_NE(find<QWidget>(QStringLiteral("cafeteria-history-header")), nullptr);
  saveScreenshot(&window, QStringLiteral("cafeteria_history_wide"));

  // Narrow: the same order as a block with its payment next to the total.
  window.resize(560, 720);
  // The screen is placed by hand and not by a layout, so each resize of the window must be
  // followed by this call.
  screen->setGeometry(window.rect());
  EXPECT_TRUE(testing::waitUntilDrawn(&window, [&] { return !find<QWidget>(QStringLiteral("cafeteria-history-header")); }));
  // The header goes before the new rows are known to be painted, so the block's items are waited
  // for separately.
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] { return partText(QStringLiteral("history-order-items-") + paid.id).has_value(); }));
  EXPECT_EQ(partText(QStringLiteral("history-order-payment-") + paid.id), QStringLiteral("نقدي"));
  EXPECT_EQ(partText(QStringLiteral("history-order-items-") + paid.id), QStringLiteral("كولا ×١"));
  saveScreenshot(&window, QStringLiteral("cafeteria_history_narrow"));
}

// A month of a busy kitchen is thousands of orders: the history paints them rather than building
// a widget for each, so opening it costs the same at any length.
TEST(OrderHistoryViewTest, aLongHistoryBuildsNoWidgetPerOrder) {
  CafeteriaState state;
  state.view = CafeteriaView::history;
  std::vector<CafeteriaOrder> orders;
  for (int i = 0; i < 3000; ++i) {
    CafeteriaOrder o;
    o.id = QStringLiteral("order-%1").arg(i);
    // Every tenth order is cancelled, 300 of the 3000, so both kinds of row are in the list.
    o.status = i % 10 == 0 ? OrderStatus::cancelled : OrderStatus::completed;
    o.total = 1000 + i;
    // The orders lie one minute apart, newest first. The last is 2999 minutes before noon on 30
    // January, at 10:01 on 28 January, so the rows cover more than one date.
    o.createdAt = DateTime::local(2025, 1, 30, 12).addSeconds(-60 * i);
    o.items.push_back(OrderItem{});
    o.items.back().productName = QStringLiteral("شاي");
    o.items.back().quantity = 2;
    orders.push_back(o);
  }
  state.historyOrders = orders;
  for (const int width : {1100, 560}) {
    // The view needs only a state and a width. The callbacks are empty because nothing here
    // selects a period or asks for more.
    OrderHistoryView view(state, width, [](CafeteriaHistoryPeriod) {}, [] {});
    view.resize(width, 700);
    view.show();
    auto* rows = view.findChild<DenseListView*>(QStringLiteral("cafeteria-history-rows"));
    ASSERT_NE(rows, nullptr) << width;
    EXPECT_EQ(rows->model()->rowCount(), 3000) << width;
    // The limit covers the view's fixed parts and stands far below the row count: one widget for
    // each order would already make 3000.
    EXPECT_LT(view.findChildren<QWidget*>().size(), 60) << width;
    // order-0 is the first in the list, so its total is painted without scrolling.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->findPart(QStringLiteral("history-order-total-order-0")).has_value(); }))
        << width;
  }
}

// The request id lets a retry be recognised as the same order. It must stay the same while the
// contents do and change once they change, or a new order would be taken for a retry of the old
// one.
TEST_F(CafeteriaScreenTest, theNewOrderDialogKeepsItsRequestIdAcrossAFailedRetry) {
  showScreen(1100);
  auto getProducts = std::make_shared<GetProducts>(
      std::make_shared<InventoryRepositoryImpl>(db, audit, stock, nullptr));
  auto* dialog = new CreateOrderDialog(screen->cubit(), signedIn(employee), getProducts,
                                       std::make_shared<CreateCafeteriaOrder>(cafeteria), 1400, &window);
  // A value here means that the dialog has closed, and its content tells whether an order was
  // made.
  std::optional<QVariant> closedWith;
  dialog->openModal(false, [&](std::optional<QVariant> value) { closedWith = value; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->productsLoaded(); }, 10000));
  // Built by hand with an id, a name and a price only. The shortage is found against the stored
  // stock when the order is created.
  Product scarce;
  scarce.id = cola;
  scarce.name = QStringLiteral("كولا");
  scarce.price = 1500;
  dialog->addLine(scarce, 11);  // one more than the stock
  dialog->findChild<QLineEdit*>(QStringLiteral("create-order-name"))->setText(QStringLiteral("منى"));
  EXPECT_TRUE(dialog->summaryBesideForm());
  dialog->submit();
  // While it is sent the button shows a spinner in place of its text.
  auto* submitButton = dialog->findChild<AppButton*>(QStringLiteral("create-order-submit"));
  // The answer may already be there, so the spinner is checked only while the sending still runs.
  if (dialog->isSubmitting()) {
    EXPECT_TRUE(dialog->findChild<QWidget*>(QStringLiteral("create-order-submit-spinner"))->isVisible());
    EXPECT_EQ(submitButton->text(), QString());
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isSubmitting(); }, 10000));
  EXPECT_FALSE(dialog->findChild<QWidget*>(QStringLiteral("create-order-submit-spinner"))->isVisible());
  EXPECT_EQ(submitButton->text(), QStringLiteral("إنشاء الطلب"));
  // Kept to compare after the retry. Had the first attempt been stored and only its answer lost,
  // the same id would find that order again.
  const std::optional<QString> first = dialog->requestId();
  ASSERT_TRUE(first.has_value());
  // The refused order must leave no row behind.
  EXPECT_EQ(rows("cafeteria_orders"), 0);
  // Sent again with nothing changed, so the order fails for the same reason and keeps its id.
  dialog->submit();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isSubmitting(); }, 10000));
  EXPECT_EQ(dialog->requestId(), first);

  // From here the contents differ: two lines of 2 and 1 pieces, which the stock covers.
  dialog->removeLine(0);
  dialog->addLine(scarce, 2);
  dialog->addLine(scarce, 1);
  EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("create-order-tax-note")), nullptr);
  testing::saveDialogScreenshot(dialog, QStringLiteral("cafeteria_create_order_dialog"));
  // Narrower than the two panes: the summary stands under the form, and beside it again when wide.
  window.resize(520, 720);
  // The dialog is laid over the window again after each resize, so that it takes its arrangement
  // from the new width.
  dialog->placeOver(&window);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->summaryBesideForm(); }));
  saveScreenshot(dialog, QStringLiteral("cafeteria_create_order_dialog_narrow"), dialog->size());
  window.resize(1100, 720);
  dialog->placeOver(&window);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->summaryBesideForm(); }));
  dialog->submit();
  ASSERT_TRUE(QTest::qWaitFor([&] { return closedWith.has_value(); }, 10000));
  EXPECT_TRUE(closedWith->toBool());
  EXPECT_NE(dialog->requestId(), first);  // other contents, another request
  EXPECT_EQ(rows("cafeteria_orders"), 1);
  // The stock of 10 less the 3 pieces sold. The two refused attempts for 11 took nothing.
  EXPECT_EQ(stockOf(cola), 7);
}

}  // namespace
}  // namespace orvanta

namespace orvanta {
namespace {

// The add step's drop-down lists every product with its thumbnail; a quantity in Arabic-Indic
// digits adds that many pieces, an unreadable one a single piece, and the same product twice
// makes two lines.
TEST_F(CafeteriaScreenTest, theAddStepListsTheProductsAndAddsTheTypedQuantity) {
  // Seeded before the dialog loads its products, so all 400 appear in the drop-down.
  for (int i = 0; i < 400; ++i) seedProduct(QStringLiteral("صنف رقم %1 بطعم الفانيليا والكراميل").arg(i), 5);
  showScreen(1100);
  auto getProducts = std::make_shared<GetProducts>(std::make_shared<InventoryRepositoryImpl>(db, audit, stock, nullptr));
  auto* dialog = new CreateOrderDialog(screen->cubit(), signedIn(employee), getProducts,
                                       std::make_shared<CreateCafeteriaOrder>(cafeteria), 0, &window);
  dialog->openModal(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->productsLoaded(); }, 10000));
  // Runs one whole add step: open it, choose the product, type the quantity, confirm. It answers
  // false if the step does not open or no product begins with the name.
  const auto addOne = [&](const QString& name, const QString& quantity) {
    AppDialog* step = dialog->showAddProductDialog();
    if (!step) return false;
    auto* choice = step->findChild<QComboBox*>(QStringLiteral("add-product-choice"));
    auto* confirm = step->findChild<QAbstractButton*>(QStringLiteral("add-product-confirm"));
    // One empty entry, the 400 products seeded above and three from the fixture make 404.
    EXPECT_EQ(choice->count(), 404);  // the empty entry and every product
    EXPECT_FALSE(confirm->isEnabled());
    const int at = choice->findText(name, Qt::MatchStartsWith);
    // findText gives -1 when nothing matches, and index 0 is the empty entry, so neither is a
    // product.
    if (at <= 0) return false;
    choice->setCurrentIndex(at);
    EXPECT_TRUE(confirm->isEnabled());
    auto* field = step->findChild<QLineEdit*>(QStringLiteral("add-product-quantity"));
    field->setText(quantity);
    if (name == QStringLiteral("شاي")) {
      choice->showPopup();
      // The list of a combo box opens in a window of its own, which is reached through the view
      // and saved separately from the dialog.
      QWidget* popup = choice->view()->window();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(popup));
      saveScreenshot(popup, QStringLiteral("cafeteria_add_product_choices"), popup->size());
      choice->hidePopup();
    }
    confirm->click();
    return true;
  };
  ASSERT_TRUE(addOne(QStringLiteral("شاي"), QStringLiteral("٣")));
  // The text is the Arabic word for "many", which cannot be read as a number.
  ASSERT_TRUE(addOne(QStringLiteral("شاي"), QStringLiteral("كثير")));
  ASSERT_EQ(dialog->lines().size(), 2u);
  EXPECT_EQ(dialog->lines()[0].quantity, 3);
  EXPECT_EQ(dialog->lines()[1].quantity, 1);
  // The count adds up pieces and not lines: 3 + 1 = 4.
  EXPECT_EQ(dialog->findChild<AppText*>(QStringLiteral("create-order-count"))->text(), QStringLiteral("٤"));
  dialog->dismiss();
}

// A 60-character product name is cut inside the add-product step: the picker, its arrow and the
// quantity stay within the dialog.
TEST_F(CafeteriaScreenTest, aLongProductNameStaysInsideTheAddProductStep) {
  const QString longName = QStringLiteral("مشروب طاقة بنكهة التوت الأزرق والليمون الحامض عبوة كبيرة جدا");
  // Guards the test's own data, since a shorter name might fit without being cut and the checks
  // below would prove nothing.
  ASSERT_GE(longName.size(), 60);
  // The new name is stored before the dialog loads its products, so the drop-down receives it.
  sync([&](AppDatabase& d) { d.execute("UPDATE products SET name = ? WHERE id = ?", {longName, cola}); });
  showScreen(1366);
  auto getProducts = std::make_shared<GetProducts>(std::make_shared<InventoryRepositoryImpl>(db, audit, stock, nullptr));
  auto* dialog = new CreateOrderDialog(screen->cubit(), signedIn(employee), getProducts,
                                       std::make_shared<CreateCafeteriaOrder>(cafeteria), 1400, &window);
  dialog->openModal(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->productsLoaded(); }, 10000));
  AppDialog* step = dialog->showAddProductDialog();
  ASSERT_NE(step, nullptr);
  auto* choice = step->findChild<QComboBox*>(QStringLiteral("add-product-choice"));
  ASSERT_NE(choice, nullptr);
  // Index 0 is the empty entry, so this chooses the first product.
  choice->setCurrentIndex(1);
  ASSERT_TRUE(testing::waitUntilDrawn(step));
  // The part's corner is mapped into the step's coordinates, because a widget's own position is
  // relative to its parent. QRect's right edge is left + width - 1, so a part that ends exactly at
  // the border still passes.
  const auto inside = [step](QWidget* part) {
    const QRect r(part->mapTo(step, QPoint(0, 0)), part->size());
    return r.left() >= 0 && r.right() < step->width();
  };
  EXPECT_TRUE(inside(choice));
  EXPECT_TRUE(inside(step->findChild<QWidget*>(QStringLiteral("add-product-quantity"))));
  // A step stretched by the long name would still contain its parts and pass the checks above, so
  // its width is limited as well.
  EXPECT_LE(step->width(), 420);
  testing::saveDialogScreenshot(step, QStringLiteral("cafeteria_add_product_long_name"));
  step->dismiss();
}

TEST_F(CafeteriaScreenTest, theNewOrderDialogPutsAnOrderOnTheChosenSessionsTab) {
  const Session s = start();
  showScreen(1100);
  // The sessions are loaded first, so that the picker has them when one is chosen.
  await(screen->cubit().loadSessionOptions());
  auto getProducts = std::make_shared<GetProducts>(std::make_shared<InventoryRepositoryImpl>(db, audit, stock, nullptr));
  auto* dialog = new CreateOrderDialog(screen->cubit(), signedIn(employee), getProducts,
                                       std::make_shared<CreateCafeteriaOrder>(cafeteria), 0, &window);
  std::optional<QVariant> closedWith;
  dialog->openModal(false, [&](std::optional<QVariant> value) { closedWith = value; });
  // This local hides the fixture's id of the same name, which is why the next line reads it
  // through `this`.
  Product tea;
  tea.id = this->tea;
  tea.name = QStringLiteral("شاي");
  tea.price = 500;
  dialog->addLine(tea, 2);
  dialog->setLinkedToSession(true);
  dialog->submit();  // no session chosen yet
  // isHidden reads the label's own flag, so the result does not depend on whether the windows
  // around it are visible.
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return !dialog->findChild<QWidget*>(QStringLiteral("create-order-session-error"))->isHidden();
  }));
  // The missing session stops the submit inside the dialog, and no order is written.
  EXPECT_EQ(rows("cafeteria_orders"), 0);
  dialog->sessionPicker()->choose(s.id);
  testing::saveDialogScreenshot(dialog, QStringLiteral("cafeteria_create_tab_order_dialog"));
  dialog->submit();
  ASSERT_TRUE(QTest::qWaitFor([&] { return closedWith.has_value(); }, 10000));
  // No name was entered, and the column must hold NULL for that. The session says whose order it
  // is.
  EXPECT_EQ(count("SELECT COUNT(*) FROM cafeteria_orders WHERE session_id = ? AND customer_name IS NULL", {s.id}), 1);
}

// An order of as many pieces at the largest price a field takes as a 64-bit total holds: its
// total shows whole at full size in the list and the history at 1366 and 1024 wide, and in the
// new-order dialog, whose figure is what the order stores; a second such line is refused there,
// and two such orders show no wrapped sum in the header.
TEST_F(CafeteriaScreenTest, theLargestTotalShowsWholeInTheListTheHistoryAndTheNewOrderDialog) {
  constexpr int64_t kPieces = 92'233'720;  // × 1,000,000,000.00 still fits 64 bits, twice does not
  // In minor units this is 92,233,720 × 100,000,000,000 = 9,223,372,000,000,000,000. The 64-bit
  // limit is 9,223,372,036,854,775,807, so a single piece more would pass it.
  const int64_t largest = kPieces * kMoneyEntryLimit;
  // Stock for three such orders: two are made here and the dialog makes the third.
  const QString coffee = seedProduct(QStringLiteral("قهوة تركي محوجة بالهيل - فنجان كبير"), 3 * kPieces, 0);
  const QString name = QStringLiteral("قهوة تركي محوجة بالهيل - فنجان كبير");
  const CafeteriaOrder first = order({line(coffee, kPieces, kMoneyEntryLimit, name)});
  const CafeteriaOrder second = order({line(coffee, kPieces, kMoneyEntryLimit, name)});
  // The totals checked below mean something only if the order was stored with the full amount.
  ASSERT_EQ(first.total, largest);
  const CafeteriaOrder small = order({line(tea, 1, 500, QStringLiteral("شاي"))});
  // The amount shows at its full size and uncut in the row keyed `key`.
  const auto wholeIn = [&](const QString& key) {
    // The answer is an assertion result and not a bool, so a failure names the row and gives the
    // scale and widths it was drawn with.
    QWidget* row = find<QWidget>(key);
    if (row == nullptr) return ::testing::AssertionFailure() << "no row " << key.toStdString();
    auto* amount = row->findChild<AppMoneyText*>();
    if (amount == nullptr) return ::testing::AssertionFailure() << "no amount in " << key.toStdString();
    // A scale below 1 means that the text was shrunk to fit. The width may fall one pixel short of
    // the size hint.
    if (amount->fitScale() < 1 || amount->width() < amount->sizeHint().width() - 1) {
      return ::testing::AssertionFailure() << key.toStdString() << " drawn at " << amount->fitScale() << ", "
                                           << amount->width() << " of " << amount->sizeHint().width();
    }
    return ::testing::AssertionSuccess();
  };
  showScreen(1366);
  // The two large totals together exceed 64 bits, so the header ends with a dash in place of a
  // sum.
  EXPECT_TRUE(screen->findChild<PageHeader*>()->subtitleText()->text().endsWith(QStringLiteral("الإجمالي —")));
  for (const int width : {1366, 1024}) {
    SCOPED_TRACE(width);
    window.resize(width, 768);
    screen->setGeometry(window.rect());
    ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] { return find<QWidget>(QStringLiteral("cafeteria-orders-header")); }));
    // The second order has the same total and name as the first, so one large row and one small
    // row are enough.
    for (const CafeteriaOrder& o : {first, small}) EXPECT_TRUE(wholeIn(QStringLiteral("order-") + o.id));
    EXPECT_EQ(find<QWidget>(QStringLiteral("order-") + first.id)->findChild<AppMoneyText*>()->amountText(),
              QStringLiteral("٩٢٬٢٣٣٬٧٢٠٬٠٠٠٬٠٠٠٬٠٠٠٫٠٠"));
    saveScreenshot(&window, QStringLiteral("cafeteria_largest_total_%1").arg(width));
  }
  screen->cubit().selectView(CafeteriaView::history);
  // Starts at 1024, the width at which the loop over the list ended.
  for (const int width : {1024, 1366}) {
    SCOPED_TRACE(width);
    window.resize(width, 768);
    screen->setGeometry(window.rect());
    // The history paints its rows: each total is drawn whole, not elided.
    const auto totalOf = [&](const CafeteriaOrder& o) {
      return testing::listPart(&window, QStringLiteral("history-order-total-") + o.id);
    };
    ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] {
      return !screen->cubit().state().isHistoryLoading && totalOf(second) &&
             find<QWidget>(QStringLiteral("cafeteria-history-header"));
    }));
    for (const CafeteriaOrder& o : {first, second, small}) {
      const std::optional<testing::ListPartFound> total = totalOf(o);
      ASSERT_TRUE(total.has_value());
      // A painted total has no widget to measure as in the list, so the part itself reports
      // whether its text was cut.
      EXPECT_FALSE(total->hit.elided) << total->hit.text.toStdString();
    }
    EXPECT_TRUE(totalOf(first)->hit.text.contains(QStringLiteral("٩٢٬٢٣٣٬٧٢٠٬٠٠٠٬٠٠٠٬٠٠٠٫٠٠")));
    saveScreenshot(&window, QStringLiteral("cafeteria_history_largest_total_%1").arg(width));
  }

  auto getProducts = std::make_shared<GetProducts>(std::make_shared<InventoryRepositoryImpl>(db, audit, stock, nullptr));
  auto* dialog = new CreateOrderDialog(screen->cubit(), signedIn(employee), getProducts,
                                       std::make_shared<CreateCafeteriaOrder>(cafeteria), 1400, &window);
  std::optional<QVariant> closedWith;
  dialog->openModal(false, [&](std::optional<QVariant> value) { closedWith = value; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->productsLoaded(); }, 10000));
  Product dear;
  dear.id = coffee;
  dear.name = name;
  dear.price = kMoneyEntryLimit;
  // addLine answers whether it took the line. This one brings the total just under the limit.
  ASSERT_TRUE(dialog->addLine(dear, kPieces));
  dialog->findChild<QLineEdit*>(QStringLiteral("create-order-name"))->setText(QStringLiteral("منى"));
  ASSERT_TRUE(testing::waitUntilDrawn(dialog));
  auto* total = dialog->findChild<AppText*>(QStringLiteral("create-order-total"));
  EXPECT_EQ(total->text(), QStringLiteral("٩٢٬٢٣٣٬٧٢٠٬٠٠٠٬٠٠٠٬٠٠٠٫٠٠ ج.م"));
  // The total, the line total, the price and the quantity share the width of the summary, so each
  // of them is checked for being cut.
  for (const char* key : {"create-order-total", "create-order-line-total-0", "create-order-line-price-0",
                          "create-order-line-quantity-0"}) {
    auto* text = dialog->findChild<AppText*>(QString::fromLatin1(key));
    ASSERT_NE(text, nullptr) << key;
    EXPECT_FALSE(text->isElided()) << key << " " << text->text().toStdString();
  }
  EXPECT_TRUE(dialog->summaryBesideForm());
  testing::saveDialogScreenshot(dialog, QStringLiteral("cafeteria_create_order_largest_total"));

  // One more such line would take the total past 64 bits: refused, and nothing changes.
  EXPECT_FALSE(dialog->addLine(dear, kPieces));
  // The refusal must leave both the lines and the displayed total as they were before.
  EXPECT_EQ(dialog->lines().size(), 1u);
  EXPECT_EQ(total->text(), QStringLiteral("٩٢٬٢٣٣٬٧٢٠٬٠٠٠٬٠٠٠٬٠٠٠٫٠٠ ج.م"));
  // The user is told that the amount is too large to calculate and asked to check quantity and
  // price. The message must appear on the dialog itself.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    MessageBar* bar = MessageBar::current(dialog);
    return bar && bar->text() == QStringLiteral("المبلغ الناتج أكبر من أن يُحسب، راجع الكمية والسعر");
  }));

  dialog->submit();
  ASSERT_TRUE(QTest::qWaitFor([&] { return closedWith.has_value(); }, 10000));
  EXPECT_TRUE(closedWith->toBool());
  // The customer name singles out the dialog's order, because the two orders made earlier have the
  // same total.
  EXPECT_EQ(count("SELECT COUNT(*) FROM cafeteria_orders WHERE total = ? AND customer_name = ?", {largest, QStringLiteral("منى")}), 1);
}

}  // namespace
}  // namespace orvanta

namespace orvanta {
namespace {

// The completion dialog over the registry the application fills: the customer picker and the
// credit strip load through the customers' state holders, the approval checks the login.
class CafeteriaCompletionTest : public CafeteriaScreenTest {
 protected:
  void SetUp() override {
    CafeteriaScreenTest::SetUp();
    // The registry starts empty, so the dialog can resolve only what is registered below.
    registry_.emplace(testing::RegistryScope::Start::empty);
    ServiceRegistry& r = registry_->registry();
    // The registry gets the fixture's own database and clock, so the users and customers it reads
    // are the ones the test seeded.
    r.registerSingleton<AppDatabase>(db);
    r.registerSingleton<Clock>(std::static_pointer_cast<Clock>(clock));
    registerUsersDataDependencies(r);
    registerAuditDataDependencies(r);
    registerUsersPresentationDependencies(r);
    registerCustomersDataDependencies(r);
    registerCustomersPresentationDependencies(r);
  }
  // The registry goes before the base fixture is torn down, because its services share the
  // fixture's database.
  void TearDown() override {
    registry_.reset();
    CafeteriaScreenTest::TearDown();
  }

  // A seeded customer has no credit until this update switches it on. The limit is in minor units:
  // 50000 is 500.00.
  QString creditCustomer(const QString& name, int64_t limit) {
    const QString id = seedCustomer(name, QStringLiteral("01012345678"));
    sql("UPDATE customers SET credit_enabled = 1, credit_limit = ? WHERE id = ?", {limit, id});
    return id;
  }

  // An earlier sale on the customer's account.
  void owe(const QString& customerId, int64_t amount) {
    // Written straight into the table, so the debt needs no order, no shift and no credit check.
    sync([&](AppDatabase& d) {
      const DateTime now = DateTime::now();
      auto row = TransactionsCompanion::insert(testing::newId(), QStringLiteral("sale"), amount, QStringLiteral("on_account"),
                                               employee, now, now);
      // The customer is set apart from the arguments of insert; without it the debt would belong
      // to nobody.
      row.customerId = std::optional<QString>(customerId);
      d.transactions().insert(row);
    });
  }

  // A ready walk-in order of 100.00 (14 % tax: 114.00 collected).
  CafeteriaOrder readyWalkIn() {
    const CafeteriaOrder o = order({line(cola, 1, 10000, QStringLiteral("كولا"))});
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns an order.
    EXPECT_TRUE(move(o.id, OrderStatus::ready).isOk());
    return o;
  }

  // The cast gives null for a dialog of another type as well as for none. The failure is recorded
  // here, but the test goes on, so the caller must check the pointer before using it.
  CompleteOrderDialog* openCompletion(const QString& orderId) {
    auto* dialog = qobject_cast<CompleteOrderDialog*>(screen->showCompleteOrderDialog(orderId));
    EXPECT_NE(dialog, nullptr);
    return dialog;
  }

  // Chooses the customer directly in the picker, with no search. His credit figures load
  // afterwards, so awaitFigures must follow before a test relies on them.
  static void pick(CompleteOrderDialog* dialog, const QString& id, const QString& name) {
    dialog->customerCredit()->picker()->select({id, name, std::nullopt});
  }

  // The assertion leaves only this helper; a test whose figures do not arrive carries on after the
  // call.
  static void awaitFigures(CompleteOrderDialog* dialog) {
    ASSERT_TRUE(testing::waitUntilDrawn(dialog, [&] { return dialog->customerCredit()->figures().has_value(); }));
  }

  // The on-account choice is the second button. value() gives null if there is no such button,
  // where indexing would be out of range.
  static AppSegmentButton* onAccountSegment(CompleteOrderDialog* dialog) {
    return dialog->methodControl()->buttons().value(1);
  }

  // Leaves out texts that are hidden within root, so a notice that exists but is not shown does
  // not count.
  QStringList textsOf(QWidget* root) {
    QStringList out;
    for (AppText* t : root->findChildren<AppText*>()) {
      if (t->isVisibleTo(root)) out << t->text();
    }
    return out;
  }

  // Runs `step` on the approval dialog once it is open (it runs its own event loop, so the test
  // drives it from timers); `step` answers true when it is done with the dialog.
  void driveApproval(std::function<bool(AppDialog*)> step) {
    // The timer belongs to the window, so one that still runs at the end goes away with it.
    auto* timer = new QTimer(&window);
    timer->setInterval(30);
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, step] {
      auto* dialog = window.findChild<AppDialog*>(QStringLiteral("admin-approval-dialog"));
      // The dialog has not opened yet or is already hidden, so the next tick looks again.
      if (!dialog || !dialog->isVisible()) return;
      // Deleted later and not at once, because the timer's own signal is still being handled.
      if (step(dialog)) timer->deleteLater();
    });
    timer->start();
  }
  // Optional, so that SetUp decides when the registry is made and TearDown when it goes.
  std::optional<testing::RegistryScope> registry_;
};

TEST_F(CafeteriaCompletionTest, onAccountOpensOnlyForAChosenCustomerWithCreditAndTheStripShowsHisFigures) {
  // A limit of 500.00 with 120.00 owed leaves 380.00, which covers the 114.00 of this order.
  const QString mona = creditCustomer(QStringLiteral("منى سامي"), 50000);
  owe(mona, 12000);
  // Credit stays off for this customer, who serves as the refused case further down.
  const QString karim = seedCustomer(QStringLiteral("كريم"));
  const CafeteriaOrder walkIn = readyWalkIn();
  showScreen(1100);
  CompleteOrderDialog* dialog = openCompletion(walkIn.id);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->collected(), 11400);

  // No customer: cash only, no strip, and the on-account choice says why.
  EXPECT_EQ(onAccountSegment(dialog)->text(), QStringLiteral("آجل (يتطلب عميلاً مفعّل الآجل)"));
  EXPECT_FALSE(onAccountSegment(dialog)->isEnabled());
  // The choice is made in code, past the disabled button, to show that the dialog refuses it as
  // well.
  dialog->choosePaymentMethod(PaymentMethodKind::onAccount);
  EXPECT_EQ(dialog->paymentMethod(), PaymentMethodKind::cash);
  EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("customer-credit-lookup")), nullptr);

  pick(dialog, mona, QStringLiteral("منى سامي"));
  awaitFigures(dialog);
  const QStringList strip = textsOf(dialog->findChild<QWidget*>(QStringLiteral("customer-credit-lookup")));
  EXPECT_TRUE(strip.contains(QStringLiteral("١٢٠٫٠٠ ج.م"))) << strip.join('|').toStdString();  // debt
  EXPECT_TRUE(strip.contains(QStringLiteral("٥٠٠٫٠٠ ج.م")));                                 // limit
  EXPECT_TRUE(strip.contains(QStringLiteral("٣٨٠٫٠٠ ج.م")));                                 // available
  EXPECT_EQ(onAccountSegment(dialog)->text(), QStringLiteral("آجل"));
  onAccountSegment(dialog)->click();
  EXPECT_EQ(dialog->paymentMethod(), PaymentMethodKind::onAccount);
  testing::saveDialogScreenshot(dialog, QStringLiteral("cafeteria_complete_dialog_on_account"));
  // The quote can lie below the visible part, so a second picture is taken with the dialog
  // scrolled to its end.
  if (auto* scroll = dialog->findChild<QScrollArea*>()) {
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    testing::saveDialogScreenshot(dialog, QStringLiteral("cafeteria_complete_dialog_on_account_quote"));
  }

  // Another customer goes back to cash at once and stays there: his credit is off.
  pick(dialog, karim, QStringLiteral("كريم"));
  // Checked before the new figures arrive. Waiting for them would leave the on-account choice
  // standing for a customer whose credit is not yet known.
  EXPECT_EQ(dialog->paymentMethod(), PaymentMethodKind::cash);
  awaitFigures(dialog);
  EXPECT_TRUE(textsOf(dialog).contains(QStringLiteral("الآجل غير مفعّل لهذا العميل")));
  dialog->choosePaymentMethod(PaymentMethodKind::onAccount);
  EXPECT_EQ(dialog->paymentMethod(), PaymentMethodKind::cash);
  // Falling back to cash does not drop the customer.
  EXPECT_EQ(dialog->choice().customerId, karim);

  // Cancelled and opened again: no customer, cash.
  const QPointer<CompleteOrderDialog> cancelled(dialog);
  dialog->dismiss();
  // The pointer becomes null when the old dialog has been deleted, so what follows is read from a
  // new one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled.isNull(); }));
  dialog = openCompletion(walkIn.id);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->customerCredit()->customer(), std::nullopt);
  EXPECT_EQ(dialog->paymentMethod(), PaymentMethodKind::cash);
  dialog->dismiss();
}

TEST_F(CafeteriaCompletionTest, anOverLimitCompletionRefusesTheCashiersOwnApprovalAndResendsWithTheManagers) {
  // The limit of 50.00 is below the 114.00 to be collected, so the completion needs an approval
  // even with no debt.
  const QString mona = creditCustomer(QStringLiteral("منى سامي"), 5000);
  const CafeteriaOrder walkIn = readyWalkIn();
  showScreen(1100);
  CompleteOrderDialog* dialog = openCompletion(walkIn.id);
  ASSERT_NE(dialog, nullptr);
  pick(dialog, mona, QStringLiteral("منى سامي"));
  awaitFigures(dialog);
  dialog->choosePaymentMethod(PaymentMethodKind::onAccount);

  int approvalDialogs = 0;
  QStringList shownFigures;
  QString cashierRefusal;
  // The timer calls the step again and again on the same dialog, so the progress has to be kept
  // outside it: first the cashier's attempt, then the manager's, then nothing more.
  enum { asCashier, asManager, done } stage = asCashier;
  // Set up before the confirm click, because the approval runs its own event loop and holds the
  // test until the dialog is answered.
  driveApproval([&](AppDialog* approval) {
    auto* username = approval->findChild<QLineEdit*>(QStringLiteral("admin-approval-username"));
    auto* password = approval->findChild<QLineEdit*>(QStringLiteral("admin-approval-password"));
    auto* passwordField = approval->findChild<AppTextField*>(QStringLiteral("admin-approval-password-field"));
    auto* reason = approval->findChild<AppTextArea*>(QStringLiteral("admin-approval-reason-field"));
    auto* confirm = approval->findChild<AppButton*>(QStringLiteral("admin-approval-confirm"));
    // The figures are filled on the first call, so while they are empty the form has not been
    // sent. Later calls in this stage only wait for the refusal.
    if (stage == asCashier && shownFigures.isEmpty()) {
      ++approvalDialogs;
      shownFigures = textsOf(approval->findChild<QWidget*>(QStringLiteral("admin-approval-figures")));
      username->setText(QStringLiteral("cashier"));
      password->setText(testing::kSeedPassword);
      reason->textEdit()->setPlainText(QStringLiteral("زبونة دائمة"));
      confirm->click();
      return false;
    }
    if (stage == asCashier) {
      if (passwordField->errorText().isEmpty()) return false;  // the check is still running
      cashierRefusal = passwordField->errorText();
      // The refusal leaves the dialog open with the reason still in it, so only the login is
      // entered again.
      stage = asManager;
      username->setText(QStringLiteral("manager"));
      password->setText(testing::kSeedPassword);
      confirm->click();
      return false;
    }
    stage = done;
    return true;
  });
  dialog->confirmButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return statusOf(walkIn.id) == "completed"; }, 20000));
  // One dialog served both attempts; the cashier's refusal did not open a second.
  EXPECT_EQ(approvalDialogs, 1);
  // The login itself is accepted. What is refused is the cashier's right to go past a credit
  // limit.
  EXPECT_EQ(cashierRefusal, QStringLiteral("المعتمِد غير مخوّل بتجاوز حد الآجل"));
  // Debt 0, limit 50.00, excess 114.00 − 50.00: the taxed amount is what needs approving.
  EXPECT_TRUE(shownFigures.contains(QStringLiteral("٦٤٫٠٠ ج.م"))) << shownFigures.join('|').toStdString();
  EXPECT_EQ(count("SELECT amount FROM transactions WHERE customer_id = ? AND payment_method = 'on_account'", {mona}),
            11400);
  // The override is logged under the manager who approved it and not under the cashier who
  // completed the order.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'credit_override' AND user_id = ?", {admin}), 1);
  // The first refusal left an error in the state, and the successful resend must clear it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->cubit().state().error.has_value(); }, 2000));
}

TEST_F(CafeteriaCompletionTest, aDeclinedApprovalLeavesTheLimitRefusalAndOtherRefusalsNeverAsk) {
  const QString mona = creditCustomer(QStringLiteral("منى سامي"), 5000);
  const CafeteriaOrder walkIn = readyWalkIn();
  const Session s = start();
  const CafeteriaOrder tab = order({line(cake, 1, 2500)}, s.id);
  ASSERT_TRUE(move(tab.id, OrderStatus::ready).isOk());
  showScreen(1100);
  int asked = 0;
  int64_t askedFor = 0;
  // Takes the place of the approval dialog: it counts the request, notes the amount and answers
  // with no override, as a declined approval does.
  screen->requestOverride = [&](QWidget*, int64_t amount, const std::optional<User>&, const CustomerCreditFigures&) {
    ++asked;
    askedFor = amount;
    return std::optional<CreditOverride>();
  };

  CompleteOrderDialog* dialog = openCompletion(walkIn.id);
  ASSERT_NE(dialog, nullptr);
  pick(dialog, mona, QStringLiteral("منى سامي"));
  awaitFigures(dialog);
  dialog->choosePaymentMethod(PaymentMethodKind::onAccount);
  dialog->confirmButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return asked == 1 && screen->cubit().state().error.has_value(); }, 10000));
  // The whole taxed amount is handed over, not the 6400 by which it exceeds the limit.
  EXPECT_EQ(askedFor, 11400);
  EXPECT_EQ(screen->cubit().state().errorCode, "CREDIT_LIMIT_EXCEEDED");
  // The declined order keeps its status, which is why the next step can open it again.
  EXPECT_EQ(statusOf(walkIn.id), "ready");

  // Cash without an open shift: refused, nobody asked.
  screen->cubit().clearError();
  dialog = openCompletion(walkIn.id);
  ASSERT_NE(dialog, nullptr);
  pick(dialog, mona, QStringLiteral("منى سامي"));
  awaitFigures(dialog);
  // The method is still cash, the dialog's first choice, and this test opens no shift.
  dialog->confirmButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->cubit().state().errorCode == "NO_OPEN_SHIFT"; }, 10000));
  testing::drainDatabase(*db);  // and nobody is asked
  // Still the one request from the first part.
  EXPECT_EQ(asked, 1);

  // A session order is only confirmed: no customer, no methods, collected with the bill.
  screen->cubit().clearError();
  dialog = openCompletion(tab.id);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleText()->text(), QStringLiteral("إكمال الطلب"));
  EXPECT_EQ(dialog->customerCredit(), nullptr);
  EXPECT_EQ(dialog->methodControl(), nullptr);
  // Nothing is collected here, so there is no tax to quote.
  EXPECT_EQ(dialog->tax(), 0);
  dialog->confirmButton()->click();
  // This succeeds although no shift is open, because the completion takes no money.
  ASSERT_TRUE(QTest::qWaitFor([&] { return statusOf(tab.id) == "completed"; }, 10000));
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace orvanta
