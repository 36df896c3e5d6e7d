/*
 * Runs the checkout dialog against the real repository and database, from the choices a cashier
 * makes to the stored sale. A recording wrapper stands between the use case and that repository:
 * it keeps each request and can hold back an answer, so tests see both what was sent and what was
 * saved. Tests fill a cart, open the dialog over a host widget, act on it, and wait for it to
 * delete itself, which is how success shows; a refused sale leaves it open. The callback's
 * outcomes gather in `results`. The last two tests go through the whole screen instead.
 */
#include "core/database/tables/loyalty_entries_table.h"
#include "core/database/tables/settings_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/di/service_registry.h"
#include "core/error/future_result.h"
#include "core/utils/clock.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/cash_received_field.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/retail_shell.h"
#include "core/widgets/split_tender_controller.h"
#include "features/customers/domain/services/approval_scopes.h"
#include "features/customers/domain/services/loyalty_settings_keys.h"
#include "features/customers/data/customers_data_registration.h"
#include "features/customers/presentation/customers_presentation_registration.h"
#include "features/customers/presentation/widgets/connected_customer_picker.h"
#include "features/customers/presentation/widgets/loyalty_checkout.h"
#include "features/customers/presentation/widgets/loyalty_widgets.h"
#include "features/pos/data/repositories/pos_repository_impl.h"
#include "features/pos/domain/usecases/pos_usecases.h"
#include "features/pos/presentation/pages/pos_screen.h"
#include "features/pos/presentation/widgets/process_sale_dialog.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/data/services/escpos_printer_adapter.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"
#include "core/widgets/active_session_picker.h"

#include "features/pos/presentation/pos_screen_fixture.h"
#include "features/receipts/support/printer_fixture.h"
#include "support/customer_screens_registry.h"
#include "support/dialog_screenshot.h"
#include "support/fake_sign_in.h"
#include "support/list_parts.h"
#include "support/registry_scope.h"
#include "support/screenshot.h"
#include "support/seeded_users.h"
#include "support/settled.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QPromise>
#include <QTest>

#include <optional>

namespace orvanta {
namespace {

using testing::await;

// The real point-of-sale repository, keeping every sale request; while `hold` is set the answer
// waits until the test releases it.
class RecordingPosRepository : public POSRepository {
 public:
  explicit RecordingPosRepository(std::shared_ptr<POSRepository> real) : real_(std::move(real)) {}

  // The request is recorded before anything else, so `sales` also counts refused sales and those
  // still unanswered.
  Future<Sale> processSale(const ProcessSaleParams& params) override {
    sales.push_back(params);
    if (!hold) return real_->processSale(params);
    held = std::make_shared<QPromise<Result<Sale>>>();
    held->start();
    // Even when held, the real sale starts at once; only its answer is kept back. The caller gets
    // a future that has started but not finished, which keeps the dialog in its processing state.
    heldAnswer = real_->processSale(params);
    return held->future();
  }
  // Needs a processSale made while `hold` was set, as that is what creates `held`. It blocks until
  // the real answer is there, then adds the result before finishing, since a future that finishes
  // without a result would leave its reader with nothing to take. `hold` itself stays as it was.
  void release() {
    heldAnswer.waitForFinished();
    held->addResult(heldAnswer.result());
    held->finish();
  }
  Future<ProcessedReturn> processReturn(const ProcessReturnParams& p, bool allow) override {
    return real_->processReturn(p, allow);
  }
  Future<ReturnQuote> quoteReturn(const std::vector<SaleItem>& items, const QString& id) override {
    return real_->quoteReturn(items, id);
  }
  Future<Sale> getSaleById(const QString& id) override { return real_->getSaleById(id); }
  Future<std::vector<Sale>> getSalesHistory(const DateTime& a, const DateTime& b) override {
    return real_->getSalesHistory(a, b);
  }

  // In the order of sending, so index 0 is the first attempt.
  std::vector<ProcessSaleParams> sales;
  bool hold = false;
  std::shared_ptr<QPromise<Result<Sale>>> held;
  Future<Sale> heldAnswer;

 private:
  std::shared_ptr<POSRepository> real_;
};

class ProcessSaleDialogTest : public testing::PosScreenFixture {
 protected:
  // The base fixture comes first because the registry and the repository are built on its database
  // and clock. The dialog finds its customer and loyalty parts through that registry.
  void SetUp() override {
    PosScreenFixture::SetUp();
    ServiceRegistry& r = testing::startCustomerScreens(registry_, db, clock);
    registerLoyaltyPresentationDependencies(r);
    // The last two dependencies are the print jobs and the receipt dispatcher. They are null here,
    // so these sales print nothing; the receipt test builds its own repository with both.
    pos = std::make_shared<RecordingPosRepository>(
        std::make_shared<POSRepositoryImpl>(POSRepositoryImpl::Dependencies{db, stock, clock, nullptr, nullptr, nullptr}));
    // Puts the recording repository behind the sale use case. A test that wants another repository
    // has to replace both `pos` and `processSale` before it makes a cubit.
    processSale = std::make_shared<ProcessSale>(pos);
    host = std::make_unique<QWidget>();
    host->setLayoutDirection(Qt::RightToLeft);
    testing::showAndSettle(host.get(), {1366, 768});
  }

  void TearDown() override {
    // The dialogs and screens are children of the host and are deleted with it, while the registry
    // and the database they use still exist.
    host.reset();
    registry_.reset();
    PosScreenFixture::TearDown();
  }

  // A loaded holder whose cart holds `quantity` units of one product priced `price`.
  std::shared_ptr<PosCubit> cartOf(int64_t price, int64_t quantity = 1, double taxFraction = 0) {
    // 20 in stock is more than any test here sells. Each pass of the loop adds one unit, so a
    // quantity of 2 at 2500 gives a subtotal of 5000. The id is left in `productId` for checks on
    // stock.
    const QString id = seed({.name = QStringLiteral("قهوة تركي"), .price = price, .quantity = 20});
    auto cubit = loadedCubit(taxFraction);
    for (int64_t i = 0; i < quantity; ++i) cubit->addToCart(byName(cubit->state(), QStringLiteral("قهوة تركي")));
    productId = id;
    return cubit;
  }

  // Opens the checkout over the host and returns it once drawn. With no user given an employee is
  // signed in; pass `signedIn` as false to open it with nobody. Results of an earlier dialog are
  // cleared here, so read them before opening the next one.
  ProcessSaleDialog* open(std::shared_ptr<PosCubit> cubit, std::optional<User> user = std::nullopt,
                          bool signedIn = true) {
    results.clear();
    if (!user && signedIn) user = testing::userWith(employee, UserRole::employee);
    // The callback adds one entry when the dialog ends: the completed checkout, or nullopt when it
    // was left without a sale.
    auto* dialog = static_cast<ProcessSaleDialog*>(showProcessSaleDialog(
        host.get(), std::move(cubit), user, [this](std::optional<CompletedCheckout> result) { results.push_back(result); }));
    EXPECT_TRUE(testing::waitUntilDrawn(dialog));
    return dialog;
  }

  // Waits until the request in flight has been answered.
  static void settle(ProcessSaleDialog* dialog) {
    // The dialog may delete itself while this waits, so it is watched through a QPointer, and
    // being gone counts as answered. If it is still there, its redraw is awaited too, so that
    // messages and buttons are up to date.
    QPointer<ProcessSaleDialog> alive(dialog);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alive || !alive->dialogState().processing; }, 10000));
    if (alive) {
      EXPECT_TRUE(testing::waitUntilDrawn(alive));
    }
  }

  // The limit is in piastres, like the prices; 2000 is 20.00.
  QString seedCreditCustomer(int64_t limit) {
    const QString id = seedCustomer(QStringLiteral("منى سالم"), QStringLiteral("01011112222"));
    sql("UPDATE customers SET credit_enabled = 1, credit_limit = ? WHERE id = ?", {limit, id});
    return id;
  }

  // Writes the loyalty settings and gives the customer `points` as an opening entry in the loyalty
  // table. `pointValue` is what one point takes off, in piastres. Call it before opening the
  // dialog and only once in a test, since it inserts the settings and does not update them.
  void enableLoyalty(const QString& customerId, int64_t points, int64_t pointValue) {
    sync([&](AppDatabase& d) {
      const DateTime now = DateTime::now();
      d.settings().insert(SettingsCompanion::insert(loyalty_keys::enabled, QStringLiteral("true"), QStringLiteral("bool"), now));
      d.settings().insert(SettingsCompanion::insert(loyalty_keys::pointsPerUnit, QStringLiteral("1"), QStringLiteral("int"), now));
      d.settings().insert(SettingsCompanion::insert(loyalty_keys::unitPiastres, QStringLiteral("100"), QStringLiteral("int"), now));
      d.settings().insert(SettingsCompanion::insert(loyalty_keys::pointValuePiastres, QString::number(pointValue),
                                                    QStringLiteral("int"), now));
      auto entry = LoyaltyEntriesCompanion::insert(testing::newId(), customerId, QStringLiteral("adjust"), points,
                                                   QStringLiteral("seed:") + customerId, now);
      entry.reason = QStringLiteral("رصيد افتتاحي");
      d.loyaltyEntries().insert(entry);
    });
  }

  // The id must belong to a stored product, because the row is read without a check.
  int64_t stockOf(const QString& id) {
    return sync([&](AppDatabase& d) { return d.products().lookup("WHERE id = ?", {id})->quantity; });
  }

  // Empty text when the anchor has no message. The anchor matters: refusals appear on the dialog,
  // while the outcome of a finished sale appears on the host.
  static QString messageText(QWidget* anchor) {
    MessageBar* bar = MessageBar::current(anchor);
    return bar ? bar->text() : QString();
  }

  // The screen over `host` with one tea (5.00, 5 in stock) put in its cart by a click on its card,
  // and the checkout opened by the screen's checkout button; the dialog is null when it did not open.
  struct ScreenCheckout {
    // The host owns the screen. The dialog is held weakly because it deletes itself after a sale.
    PosScreen* screen = nullptr;
    QPointer<ProcessSaleDialog> dialog;
  };
  // Pass a dispatcher to let the screen hear about receipts; without one its input stays null.
  ScreenCheckout checkoutOneTea(std::shared_ptr<ReceiptPrintDispatcher> receipts = nullptr) {
    const QString tea = seed({.name = QStringLiteral("شاي"), .price = 500, .quantity = 5});
    PosScreen::Inputs inputs;
    inputs.user = testing::userWith(employee, UserRole::employee);
    inputs.openCheckout = openPosCheckout;
    inputs.receipts = std::move(receipts);
    auto* screen = new PosScreen(newCubit(), inputs, host.get());
    screen->setGeometry(host->rect());
    screen->show();
    // Waits for the loaded product and also for its painted card, because the click below is aimed
    // at the place where the card is drawn.
    EXPECT_TRUE(testing::waitUntilDrawn(host.get(), [&] {
      return screen->cubit().state().products.size() == 1 &&
             testing::listPart(host.get(), QStringLiteral("product-card-") + tea).has_value();
    }));
    EXPECT_TRUE(testing::clickListPart(host.get(), QStringLiteral("product-card-") + tea));
    // The dialog is looked up right after the click, with no wait between, so the button has to
    // open it within the click itself.
    host->findChild<QAbstractButton*>(QStringLiteral("pos-checkout-button"))->click();
    return {screen, host->findChild<ProcessSaleDialog*>()};
  }

  std::shared_ptr<RecordingPosRepository> pos;
  std::unique_ptr<QWidget> host;
  std::vector<std::optional<CompletedCheckout>> results;
  QString productId;
  std::optional<testing::RegistryScope> registry_;
};

TEST_F(ProcessSaleDialogTest, TheConfirmButtonFollowsTheCashTheSplitAndTheRequestInFlight) {
  openShift();
  // Two units at 2500 make 5000, and 14% of that is 700, so 5700 is due. The shift is open, as
  // cash is refused without one.
  auto cubit = cartOf(2500, 2, 0.14);  // 5000 + 700 tax
  ProcessSaleDialog* dialog = open(cubit);
  testing::saveDialogScreenshot(dialog, QStringLiteral("process_sale_dialog"));
  EXPECT_EQ(dialog->amountDue(), 5700);
  ASSERT_NE(dialog->findChild<QWidget*>(QStringLiteral("sale-bill-tax")), nullptr);
  EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("sale-bill-loyalty")), nullptr);
  EXPECT_TRUE(dialog->confirmButton()->isEnabled());  // an empty cash field is exact payment

  const struct {
    const char* received;
    bool enabled;
  } cash[] = {{"56.50", false}, {"57", true}, {"100", true}, {"abc", false}, {"", true}};
  // The `edited` signal is sent by hand after setting the text, so that the dialog works out its
  // button again as it would after typing. Against 57.00 due, "56.50" is short, "57" is exact, and
  // "100" leaves change.
  for (const auto& c : cash) {
    dialog->cashField()->setText(QString::fromUtf8(c.received));
    emit dialog->cashField()->edited(QString::fromUtf8(c.received));
    EXPECT_EQ(dialog->confirmButton()->isEnabled(), c.enabled) << c.received;
  }

  dialog->findChild<QAbstractButton*>(QStringLiteral("split-payment-toggle"))->click();
  ASSERT_TRUE(dialog->dialogState().splitMode);
  EXPECT_FALSE(dialog->cashField()->isVisible());
  SplitTenderController* split = dialog->splitController();
  // 57 + 0 adds up to the amount due, yet a part of zero is refused. 40 + 15 = 55 leaves 2.00
  // open, and 40 + 17 = 57 closes the bill.
  split->setAmountText(0, QStringLiteral("57"));
  split->setAmountText(1, QStringLiteral("0"));
  EXPECT_FALSE(dialog->confirmButton()->isEnabled());  // a part of 0
  split->setAmountText(0, QStringLiteral("40"));
  split->setAmountText(1, QStringLiteral("15"));
  EXPECT_FALSE(dialog->confirmButton()->isEnabled());  // 2.00 remains
  split->setAmountText(1, QStringLiteral("17"));
  EXPECT_TRUE(dialog->confirmButton()->isEnabled());
  // Scrolls to the end so that the screenshot catches the lower sections.
  QScrollArea* scroll = dialog->sections();
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  testing::saveDialogScreenshot(dialog, QStringLiteral("process_sale_dialog_split"));

  // While the request is in flight nothing can be sent again and Escape does not close.
  pos->hold = true;
  // Return confirms. The request is recorded within the key press, so the count can be checked
  // straight after it.
  QTest::keyClick(dialog, Qt::Key_Return);
  ASSERT_EQ(pos->sales.size(), 1u);
  EXPECT_TRUE(dialog->dialogState().processing);
  EXPECT_FALSE(dialog->confirmButton()->isEnabled());
  EXPECT_FALSE(dialog->cancelButton()->isEnabled());
  // With the first request still unanswered, Return must not send a second one, and Escape must
  // not close the dialog and lose the outcome.
  QTest::keyClick(dialog, Qt::Key_Return);
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_EQ(pos->sales.size(), 1u);
  EXPECT_TRUE(dialog->isVisible());

  QPointer<ProcessSaleDialog> alive(dialog);
  pos->release();
  // A finished sale makes the dialog delete itself, so from here on the test reads the recorded
  // request and the results.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !alive; }, 10000));
  const ProcessSaleParams& sent = pos->sales[0];
  EXPECT_EQ(sent.paymentMethod, PaymentMethodKind::mixed);
  EXPECT_EQ(sent.total, 5700);
  ASSERT_TRUE(sent.tenderParts);
  // The typed 40 and 17 go out as 4000 and 1700 piastres, in the order of the split rows.
  EXPECT_EQ(*sent.tenderParts, (std::vector<TenderPart>{{QStringLiteral("cash"), 4000, std::nullopt},
                                                         {QStringLiteral("card"), 1700, std::nullopt}}));
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0]);
  EXPECT_EQ(results[0]->paymentMethod, PaymentMethodKind::mixed);
  EXPECT_EQ(results[0]->sale.total, 5700);
  EXPECT_TRUE(cubit->state().cartItems.empty());
  // 20 in stock less the 2 sold.
  EXPECT_EQ(stockOf(productId), 18);
  EXPECT_EQ(messageText(host.get()), QStringLiteral("تم إتمام البيع بنجاح - المبلغ: ٥٧٫٠٠ ج.م"));
}

// Follows one dialog through a refused and a repeated sale, then a second dialog. The idempotency
// key marks attempts as the same sale, so it has to survive the retry and must not pass on to the
// next sale.
TEST_F(ProcessSaleDialogTest, ARetryAfterAFailureSendsTheSameKeyAndANewDialogANewOne) {
  auto cubit = cartOf(1500);
  ProcessSaleDialog* dialog = open(cubit);
  dialog->notesField()->setText(QStringLiteral("  بدون سكر  "));
  dialog->confirm();  // cash without an open shift is refused
  settle(dialog);
  ASSERT_EQ(pos->sales.size(), 1u);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(messageText(dialog).isEmpty());
  // A refusal takes nothing from the cashier: the cart still has its line, and the notes stay just
  // as typed, blanks included. They are trimmed for the request alone.
  EXPECT_EQ(cubit->state().cartItems.size(), 1u);
  EXPECT_EQ(dialog->notesField()->text(), QStringLiteral("  بدون سكر  "));

  // Takes away the reason for the refusal, so the same dialog can now go through.
  openShift();
  QPointer<ProcessSaleDialog> alive(dialog);
  // Enter in the notes field confirms like anywhere else.
  dialog->notesField()->textEdit()->setFocus();
  QTest::keyClick(dialog->notesField()->textEdit(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !alive; }, 10000));
  ASSERT_EQ(pos->sales.size(), 2u);
  ASSERT_TRUE(pos->sales[0].idempotencyKey);
  EXPECT_EQ(pos->sales[1].idempotencyKey, pos->sales[0].idempotencyKey);
  EXPECT_EQ(pos->sales[1].notes, QStringLiteral("بدون سكر"));
  EXPECT_EQ(pos->sales[1].paymentMethod, PaymentMethodKind::cash);
  EXPECT_TRUE(cubit->state().cartItems.empty());

  // Cancelled dialogs and new ones start over with a key of their own.
  cubit->addToCart(byName(cubit->state(), QStringLiteral("قهوة تركي")));
  // The sale emptied the cart, so a unit was put back above; an empty cart cannot be confirmed.
  ProcessSaleDialog* next = open(cubit);
  next->choosePaymentMethod(PaymentMethodKind::card);
  QPointer<ProcessSaleDialog> nextAlive(next);
  next->confirm();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !nextAlive; }, 10000));
  ASSERT_EQ(pos->sales.size(), 3u);
  EXPECT_NE(pos->sales[2].idempotencyKey, pos->sales[0].idempotencyKey);
  EXPECT_EQ(pos->sales[2].paymentMethod, PaymentMethodKind::card);
}

// The customer may owe up to 2000 and the cart comes to 5000, so a sale on account goes over the
// limit and is refused until a manager's approval is sent along.
TEST_F(ProcessSaleDialogTest, ACreditLimitRefusalAsksTheManagerAndResendsWithTheApproval) {
  const QString customer = seedCreditCustomer(2000);
  auto cubit = cartOf(5000);
  ProcessSaleDialog* dialog = open(cubit);
  dialog->customerPicker()->select(CustomerPickItem{customer, QStringLiteral("منى سالم"), QStringLiteral("01011112222")});
  // The credit figures arrive some time after the customer is chosen. Until they do, choosing
  // on-account falls back to cash, and so the test waits for them first.
  ASSERT_TRUE(testing::waitUntilDrawn(dialog, [&] { return dialog->dialogState().creditFigures.has_value(); }));
  dialog->choosePaymentMethod(PaymentMethodKind::onAccount);
  ASSERT_EQ(dialog->dialogState().paymentMethod, PaymentMethodKind::onAccount);
  EXPECT_FALSE(dialog->cashField()->isVisible());
  testing::saveDialogScreenshot(dialog, QStringLiteral("process_sale_dialog_on_account"));

  std::vector<int64_t> asked;
  std::optional<CreditOverride> answer;  // the first approval is cancelled
  // Stands in for the approval dialog. It captures `answer` by reference, so giving `answer` a
  // value later changes what the second confirm receives.
  dialog->requestOverride = [&](QWidget*, int64_t amount, const std::optional<User>& user,
                                const CustomerCreditFigures& figures) {
    asked.push_back(amount);
    EXPECT_EQ(user->id, employee);
    EXPECT_EQ(figures.customerId, customer);
    return answer;
  };
  dialog->confirm();
  settle(dialog);
  ASSERT_EQ(asked.size(), 1u);
  // The approval is asked for the 5000 of the sale and not for the 3000 above the limit. Since it
  // was cancelled, nothing is sent again, and the dialog stays open and ready for another try.
  EXPECT_EQ(asked[0], 5000);
  EXPECT_EQ(pos->sales.size(), 1u);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->dialogState().processing);

  // What the approval dialog gives: the approver with the grant his password check issued.
  answer = CreditOverride{admin, QStringLiteral("عميل دائم"),
                          testing::seededApprovalGrant(db, admin, creditOverrideScope(customer, 5000))};
  QPointer<ProcessSaleDialog> alive(dialog);
  dialog->confirm();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !alive; }, 10000));
  // Three requests: the first confirm, refused and then cancelled; the second confirm, sent
  // without approval and refused again; and its resend with the approval. All three carry one key,
  // as they are attempts at a single sale.
  ASSERT_EQ(pos->sales.size(), 3u);
  EXPECT_EQ(pos->sales[1].creditOverride, std::nullopt);
  EXPECT_EQ(pos->sales[2].creditOverride, answer);
  EXPECT_EQ(pos->sales[2].customerId, customer);
  EXPECT_EQ(pos->sales[2].paymentMethod, PaymentMethodKind::onAccount);
  EXPECT_EQ(pos->sales[2].idempotencyKey, pos->sales[0].idempotencyKey);
  EXPECT_EQ(pos->sales[1].idempotencyKey, pos->sales[0].idempotencyKey);
}

TEST_F(ProcessSaleDialogTest, LoyaltyPointsLowerTheAmountDueButTheRequestCarriesTheWholeTotal) {
  const QString customer = seedCustomer(QStringLiteral("سارة"), QStringLiteral("01033334444"));
  // 500 points at 100 piastres each, so the balance is well above what the test redeems.
  enableLoyalty(customer, 500, 100);
  auto cubit = cartOf(10000);
  ProcessSaleDialog* dialog = open(cubit);
  dialog->customerPicker()->select(CustomerPickItem{customer, QStringLiteral("سارة"), QStringLiteral("01033334444")});
  // The loyalty field appears only after the customer's points have been loaded, hence the wait
  // before reaching into it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->loyalty() && dialog->loyalty()->field(); }, 10000));
  AppTextField* points = dialog->loyalty()->field()->pointsField();
  // Whatever the field holds is cleared, so that typing 30 gives 30. The points reach the dialog's
  // state a little later, which the next wait allows for.
  points->lineEdit()->clear();
  testing::typeText(points->lineEdit(), QStringLiteral("30"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->dialogState().loyaltyRedemption.points == 30; }));
  // 30 points x 100 = 3000 off 10000.
  EXPECT_EQ(dialog->amountDue(), 7000);
  auto* discount = dialog->findChild<QWidget*>(QStringLiteral("sale-bill-loyalty"));
  ASSERT_NE(discount, nullptr);
  EXPECT_EQ(discount->findChild<AppText*>(QStringLiteral("sale-bill-amount"))->text(), QStringLiteral("-٣٠٫٠٠ ج.م"));
  testing::saveDialogScreenshot(dialog, QStringLiteral("process_sale_dialog_loyalty"));

  // Paid by card, which needs no open shift here.
  dialog->choosePaymentMethod(PaymentMethodKind::card);
  QPointer<ProcessSaleDialog> alive(dialog);
  dialog->confirm();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !alive; }, 10000));
  ASSERT_EQ(pos->sales.size(), 1u);
  EXPECT_EQ(pos->sales[0].redeemPoints, 30);
  // The request carries the full 10000 with the 30 points beside it, and the stored sale comes to
  // 7000. If the dialog sent the reduced total, the points would be taken off twice.
  EXPECT_EQ(pos->sales[0].total, 10000);
  EXPECT_EQ(pos->sales[0].customerId, customer);
  ASSERT_TRUE(results.at(0));
  EXPECT_EQ(results[0]->sale.total, 7000);
}

// A taxed split sale with 20 points (10.00) redeemed: the bill shows the discount and tax the sale
// stores, the points taken out of net and tax in proportion, not the cart's tax beside the points.
TEST_F(ProcessSaleDialogTest, TheBillShowsTheDiscountAndTaxTheSaleStores) {
  openShift();
  const QString customer = seedCustomer(QStringLiteral("سارة"), QStringLiteral("01033334444"));
  enableLoyalty(customer, 100, 50);
  auto cubit = cartOf(2500, 2, 0.14);  // 5000 + 700 tax
  ProcessSaleDialog* dialog = open(cubit);
  dialog->customerPicker()->select(CustomerPickItem{customer, QStringLiteral("سارة"), QStringLiteral("01033334444")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->loyalty() && dialog->loyalty()->field(); }, 10000));
  AppTextField* points = dialog->loyalty()->field()->pointsField();
  points->lineEdit()->clear();
  testing::typeText(points->lineEdit(), QStringLiteral("20"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->dialogState().loyaltyRedemption.points == 20; }));
  dialog->findChild<QAbstractButton*>(QStringLiteral("split-payment-toggle"))->click();
  // 20 points x 50 = 1000 off 5700 leaves 4700, and 30 + 17 = 47.00 pays just that.
  dialog->splitController()->setAmountText(0, QStringLiteral("30"));
  dialog->splitController()->setAmountText(1, QStringLiteral("17"));
  ASSERT_TRUE(testing::waitUntilDrawn(dialog));

  // The amount text of one bill row, or empty text when the row does not exist.
  const auto shown = [&](const char* row) {
    auto* line = dialog->findChild<QWidget*>(QString::fromUtf8(row));
    return line ? line->findChild<AppText*>(QStringLiteral("sale-bill-amount"))->text() : QString();
  };
  // The 1000 of points is shared by weight: 1000 x 5000 / 5700 is 877 from the price, and the
  // other 123 come off the tax, 700 - 123 = 577. The bill still adds up: 5000 - 877 + 577 = 4700.
  EXPECT_EQ(dialog->quote(), (CheckoutQuote{5000, 877, 577, 4700}));
  EXPECT_EQ(shown("sale-bill-subtotal"), QStringLiteral("٥٠٫٠٠ ج.م"));
  EXPECT_EQ(shown("sale-bill-tax"), QStringLiteral("٥٫٧٧ ج.م"));
  EXPECT_TRUE(shown("sale-bill-loyalty").contains(QStringLiteral("٨٫٧٧ ج.م"))) << shown("sale-bill-loyalty").toStdString();
  EXPECT_EQ(shown("sale-bill-due"), QStringLiteral("٤٧٫٠٠ ج.م"));
  // The points' help line says what their 10.00 becomes: the bill's discount and less tax.
  EXPECT_EQ(points->helperText(),
            QStringLiteral("حتى ١٠٠ نقطة · الخصم ١٠٫٠٠ ج.م (٨٫٧٧ ج.م من السعر و١٫٢٣ ج.م من الضريبة)"));
  testing::saveDialogScreenshot(dialog, QStringLiteral("process_sale_dialog_loyalty_taxed"));
  ASSERT_TRUE(dialog->confirmButton()->isEnabled());

  QPointer<ProcessSaleDialog> alive(dialog);
  dialog->confirm();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !alive; }, 10000));
  ASSERT_TRUE(results.at(0));
  const Sale& sale = results[0]->sale;
  // Reads the stored row as well as the returned sale, so that the bill, the answer and the
  // database are held to the same figures.
  const auto row = sync([&](AppDatabase& d) { return d.transactions().lookup("WHERE id = ?", {sale.id}); });
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->discount, 877);
  EXPECT_EQ(row->tax, 577);
  EXPECT_EQ(row->amount, 4700);
  EXPECT_EQ(sale.discount, 877);
  EXPECT_EQ(sale.tax, 577);
}

TEST_F(ProcessSaleDialogTest, ASaleOntoARunningSessionSendsNeitherCustomerNorPoints) {
  const QString customer = seedCustomer(QStringLiteral("كريم"), QStringLiteral("01055556666"));
  enableLoyalty(customer, 100, 100);
  const Session session = start(QStringLiteral("كريم"));
  auto cubit = cartOf(1200);
  // The running session has to be loaded into the cubit before the dialog opens, as its session
  // picker offers what the cubit holds.
  await(cubit->loadSessionOptions());
  ProcessSaleDialog* dialog = open(cubit);
  dialog->customerPicker()->select(CustomerPickItem{customer, QStringLiteral("كريم"), QStringLiteral("01055556666")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->loyalty() && dialog->loyalty()->field(); }, 10000));
  // Points and card payment are set first, so that choosing the session has both to take back.
  dialog->setRedemption({.points = 5, .pointValuePiastres = 100});
  dialog->choosePaymentMethod(PaymentMethodKind::card);

  dialog->sessionPicker()->choose(session.id);
  EXPECT_EQ(dialog->dialogState().selectedSessionId, session.id);
  EXPECT_EQ(dialog->dialogState().paymentMethod, PaymentMethodKind::cash);
  // The loyalty part goes away with the choice, the payment section gives way to the session note,
  // and the amount due is the full 1200 again, without the 5 points.
  EXPECT_EQ(dialog->loyalty(), nullptr);
  EXPECT_FALSE(dialog->findChild<QWidget*>(QStringLiteral("sale-payment-section"))->isVisible());
  EXPECT_TRUE(dialog->findChild<QWidget*>(QStringLiteral("sale-session-note"))->isVisible());
  EXPECT_EQ(dialog->amountDue(), 1200);
  testing::saveDialogScreenshot(dialog, QStringLiteral("process_sale_dialog_session"));

  QPointer<ProcessSaleDialog> alive(dialog);
  dialog->confirm();  // no shift needed for a session's tab
  ASSERT_TRUE(QTest::qWaitFor([&] { return !alive; }, 10000));
  ASSERT_EQ(pos->sales.size(), 1u);
  EXPECT_EQ(pos->sales[0].sessionId, session.id);
  // The customer chosen earlier is left out of the request, and the card choice has become cash.
  EXPECT_EQ(pos->sales[0].customerId, std::nullopt);
  EXPECT_EQ(pos->sales[0].redeemPoints, 0);
  EXPECT_EQ(pos->sales[0].paymentMethod, PaymentMethodKind::cash);
  EXPECT_TRUE(cubit->state().cartItems.empty());
}

TEST_F(ProcessSaleDialogTest, WithoutASignedInUserNothingIsSent) {
  auto cubit = cartOf(1000);
  ProcessSaleDialog* dialog = open(cubit, std::nullopt, false);
  // Refused on the spot with a message, before any request is made, so there is nothing to wait
  // for.
  dialog->confirm();
  EXPECT_EQ(messageText(dialog), QStringLiteral("يجب تسجيل الدخول أولاً"));
  EXPECT_FALSE(dialog->dialogState().processing);
  EXPECT_TRUE(pos->sales.empty());
  // As no request is in flight, Escape closes the dialog and reports one result without a sale.
  QTest::keyClick(dialog, Qt::Key_Escape);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], std::nullopt);
}

// The same cart and the same running session are used both times. Only the retail mark on the host
// differs, so the mark alone decides whether the session section exists.
TEST_F(ProcessSaleDialogTest, TheRetailEditionNeverOffersASessionTab) {
  start(QStringLiteral("كريم"));
  auto cubit = cartOf(1000);
  await(cubit->loadSessionOptions());
  EXPECT_NE(open(cubit)->sessionPicker(), nullptr);
  RetailShellScope::mark(host.get());
  ProcessSaleDialog* dialog = open(cubit);
  EXPECT_EQ(dialog->sessionPicker(), nullptr);
  EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("sale-session-section")), nullptr);
}

// On a front-desk screen 768 high, in both editions and both widths, the checkout opens with the
// amount due and the cash received field in view together.
TEST_F(ProcessSaleDialogTest, TheAmountDueAndTheCashFieldShowTogetherWhenTheDialogOpens) {
  openShift();
  // A running session gives the dialog one more section to fit in above its height limit.
  start(QStringLiteral("كريم"));
  auto cubit = cartOf(2500, 2, 0.14);
  await(cubit->loadSessionOptions());
  // Fitting the dialog's rectangle is not enough, because a scroll area may still clip the part.
  // The visible region leaves out what ancestors clip, so its bounding size equals the part's own
  // size only when no edge is cut.
  const auto wholeInView = [](QWidget* dialog, QWidget* part) {
    if (part == nullptr || !part->isVisible()) return false;
    const QRect inDialog(part->mapTo(dialog, QPoint(0, 0)), part->size());
    return dialog->rect().contains(inDialog) && part->visibleRegion().boundingRect().size() == part->size();
  };
  // Retail comes second because the mark is put on the host and not taken off again between
  // rounds.
  for (const bool retail : {false, true}) {
    if (retail) RetailShellScope::mark(host.get());
    for (const int width : {1366, 1024}) {
      const QString name = QStringLiteral("process_sale_dialog_open_%1_%2").arg(retail ? "retail" : "lounge").arg(width);
      SCOPED_TRACE(name.toStdString());
      // The host is resized before the dialog opens over it, so the dialog lays itself out for
      // this width. Nothing is scrolled or focused here: what counts is the view on opening.
      testing::showAndSettle(host.get(), {width, 768});
      ProcessSaleDialog* dialog = open(cubit);
      QWidget* due = dialog->findChild<QWidget*>(QStringLiteral("sale-bill-due"));
      QWidget* cash = dialog->findChild<QWidget*>(QStringLiteral("sale-cash-received"));
      EXPECT_TRUE(QTest::qWaitFor([&] { return wholeInView(dialog, due) && wholeInView(dialog, cash); }));
      EXPECT_LE(dialog->height(), 768);
      testing::saveScreenshot(dialog, name, dialog->size());
      dialog->dismiss();
    }
  }
}

// Covers the way back from the dialog to the screen: an emptied cart, reloaded products, focus and
// message.
TEST_F(ProcessSaleDialogTest, TheScreensCheckoutButtonOpensTheDialogAndASaleReloadsTheScreen) {
  const ScreenCheckout checkout = checkoutOneTea();
  PosScreen* screen = checkout.screen;
  QPointer<ProcessSaleDialog> dialog = checkout.dialog;
  ASSERT_FALSE(dialog.isNull());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->amountDue(), 500);

  dialog->choosePaymentMethod(PaymentMethodKind::card);
  dialog->confirm();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 10000));
  EXPECT_FALSE(screen->cubit().state().hasItems());
  // The stock falls from 5 to 4 only after the screen has loaded its products again, which may end
  // after the dialog is gone. The focus then returns to the barcode field, ready for the next
  // sale.
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->cubit().state().products.at(0).quantity == 4; }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return host->focusWidget() == screen->barcodeField(); }, 2000));
  EXPECT_EQ(messageText(host.get()), QStringLiteral("تم إتمام البيع بنجاح - المبلغ: ٥٫٠٠ ج.م"));
  testing::saveScreenshot(host.get(), QStringLiteral("pos_screen_after_sale"), {1366, 768});
}

// The sale answers before its receipt prints; when the printer then fails, the point of sale says
// so, with the reason and a reprint at hand.
TEST_F(ProcessSaleDialogTest, ASaleWhoseReceiptFailsIsToldOnTheScreenWithAReprint) {
  testing::PrinterPreferences printer;
  // The printer is set to a local port that is closed, so connecting to it fails and the receipt
  // cannot print.
  printer.use(PrinterConnection::escPosNetwork, QStringLiteral("127.0.0.1:%1").arg(testing::closedPort()));
  auto jobs = std::make_shared<PrintJobRepository>(db, printer.settings);
  auto receipts = std::make_shared<ReceiptPrintDispatcher>(jobs, std::make_shared<EscPosPrinterAdapter>(printer.settings));
  // The repository and the screen share one dispatcher: the repository hands the receipt to it,
  // and the screen learns from it that printing failed. Two separate ones would leave the screen
  // unaware.
  pos = std::make_shared<RecordingPosRepository>(
      std::make_shared<POSRepositoryImpl>(POSRepositoryImpl::Dependencies{db, stock, clock, nullptr, jobs, receipts}));
  processSale = std::make_shared<ProcessSale>(pos);
  QPointer<ProcessSaleDialog> dialog = checkoutOneTea(receipts).dialog;
  ASSERT_FALSE(dialog.isNull());
  dialog->choosePaymentMethod(PaymentMethodKind::card);
  dialog->confirm();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 10000));

  const QString failed = QStringLiteral("تم إتمام البيع، لكن تعذرت طباعة الإيصال");
  // Printing ends after the sale has answered, so the message comes later than the closing of the
  // dialog. Only its beginning is compared, since the reason for the failure follows it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return messageText(host.get()).startsWith(failed); }, 10000))
      << messageText(host.get()).toStdString();
  // A failed receipt does not send the sale again; the reprint button deals with the paper alone.
  EXPECT_EQ(pos->sales.size(), 1u);
  ASSERT_NE(MessageBar::current(host.get())->findChild<QAbstractButton*>(QStringLiteral("receipt-reprint")), nullptr);
  ASSERT_TRUE(testing::waitUntilDrawn(host.get()));
  testing::saveScreenshot(host.get(), QStringLiteral("pos_screen_receipt_failed"), {1366, 768});
}

}  // namespace
}  // namespace orvanta
