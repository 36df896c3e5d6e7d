/*
 * Drives the dialogs that void a line of an open session's bill or correct a settlement, from
 * clicks and typed text down to the rows and stock in a test database. The fixture puts its
 * database, clock, stock and repositories into a registry, and the dialog tests open their dialogs
 * from it on a shown host widget. Confirming finishes later on the event loop, so a test then
 * waits for the callback, an error text or a changed bill. Two plain tests in between check the
 * form's figures without a widget. The last tests reach the same dialogs from the end-session
 * dialog and the settlement history. Seeding comes before the summary is read, since the dialog
 * works on the summary it is handed.
 */
#include "core/di/service_registry.h"
#include "core/services/sync_queue.h"
#include "core/utils/tax_policy.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/message_bar.h"
#include "features/cafeteria/data/cafeteria_data_registration.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/data/services/escpos_printer_adapter.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"
#include "features/sessions/data/repositories/session_tab_repository_impl.h"
#include "features/sessions/domain/usecases/settlement_correction_usecases.h"
#include "features/sessions/domain/usecases/void_session_charge.h"
#include "features/sessions/presentation/cubit/settlement_correction_form.h"
#include "features/sessions/presentation/widgets/settlement_correction_dialog.h"
#include "features/sessions/presentation/widgets/tab_void_dialog.h"
#include "core/widgets/dense_list.h"
#include "features/resources/data/resources_data_registration.h"
#include "features/resources/presentation/resources_presentation_registration.h"
#include "features/sessions/data/sessions_data_registration.h"
#include "features/sessions/domain/usecases/session_usecases.h"
#include "features/sessions/presentation/cubit/sessions_cubit.h"
#include "features/sessions/presentation/sessions_presentation_registration.h"
#include "features/sessions/presentation/widgets/end_session_dialog.h"
#include "features/sessions/presentation/widgets/session_dialogs.h"
#include "features/sessions/presentation/widgets/settlement_history_dialog.h"

#include "features/receipts/support/printer_fixture.h"
#include "features/sessions/data/correction_fixture.h"
#include "support/dialog_screenshot.h"
#include "support/fake_sign_in.h"
#include "support/list_parts.h"
#include "support/registry_scope.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace orvanta {
namespace {

using testing::newId;

// Base of the dialog tests: it joins the seeded data of CorrectionFixture to a registry, so that a
// dialog under test and the test's own checks look at the same database and stock.
class CorrectionDialogs : public testing::CorrectionFixture {
 protected:
  void SetUp() override {
    // Runs first because db, clock, stock, taxPolicy, audit and corrections, all used below, come
    // from the base fixture.
    CorrectionFixture::SetUp();
    registry_.emplace(testing::RegistryScope::Start::empty);
    ServiceRegistry& r = registry_->registry();
    r.registerSingleton<AppDatabase>(db);
    // The cast registers the clock under the Clock interface, the type it is looked up by, instead
    // of under the fixture's own clock type.
    r.registerSingleton<Clock>(std::static_pointer_cast<Clock>(clock));
    r.registerSingleton<StockMutationPort>(stock);
    r.registerSingleton<TaxPolicy>(taxPolicy);
    r.registerSingleton<SyncQueue>(std::make_shared<SyncQueue>([] { return false; }));
    registerSessionsDataDependencies(r);
    registerCafeteriaDataDependencies(r);
    registerSessionsPresentationDependencies(r);
    tab = std::make_shared<SessionTabRepositoryImpl>(db, audit, stock, nullptr, clock);
    // These replacements come after the feature registrations, so the use cases that stay are the
    // ones over the fixture's repositories. Registered the other way round, a void or correction
    // could run on objects the test does not hold.
    registry_->replace<VoidSessionCharge>(std::make_shared<VoidSessionCharge>(tab));
    registry_->replace<ReverseSettlement>(std::make_shared<ReverseSettlement>(corrections));
    registry_->replace<IssueSettlementCreditNote>(std::make_shared<IssueSettlementCreditNote>(corrections));
    host.resize(1366, 768);
    host.show();
  }
  // Ends the registry scope while the host widget and the repositories still exist, and leaves
  // nothing registered for the next test.
  void TearDown() override { registry_.reset(); }

  // Asks the registry again on each call, so a test that replaces a use case has to do so before
  // it calls this for the dialog it opens.
  SessionDialogSources dialogs() { return sessionDialogSources(registry_->registry()); }

  std::optional<testing::RegistryScope> registry_;

  // Finds a descendant by its object name. A wrong key is recorded as a failure with its name, but
  // the null still goes back to the caller, because a fatal assertion cannot be used in a function
  // that returns a value. Where absence is the expected outcome, the tests call findChild
  // directly, as this helper would report it as a failure.
  template <class T = QWidget>
  static T* find(QWidget* root, const QString& key) {
    T* w = root->findChild<T*>(key);
    EXPECT_NE(w, nullptr) << key.toStdString();
    return w;
  }

  // Inserts at the cursor and does not clear the field, so two calls on one field add up: three
  // spaces followed by a word leave the spaces in front.
  static void typeReason(QWidget* root, const QString& key, const QString& text) {
    auto* edit = find<QPlainTextEdit>(root, key);
    edit->setFocus();
    edit->insertPlainText(text);  // Arabic text is beyond the test library's key table
  }

  // Qt ignores click() on a disabled button, so the state is asserted first; otherwise a test
  // would go on and fail later at a wait. The assertion leaves this helper only, not the test that
  // called it.
  static void click(QWidget* root, const QString& key) {
    auto* button = find<QAbstractButton>(root, key);
    ASSERT_TRUE(button->isEnabled()) << key.toStdString();
    button->click();
  }

  // Keeps the event loop running until the condition holds, for at most 10 seconds, which is what
  // lets the dialogs' pending work finish. A timeout is recorded without stopping the test, so
  // tests that go on to read a result assert it where they need to.
  template <class Done>
  static void waitFor(Done done) {
    EXPECT_TRUE(QTest::qWaitFor(done, 10000));
  }

  // Parent of the dialogs. SetUp shows it because Qt reports a child as visible only while its
  // ancestors are shown, and several tests check isVisible().
  QWidget host;
  std::shared_ptr<SessionTabRepositoryImpl> tab;
};

// ---- Tab voids ----

TEST_F(CorrectionDialogs, aPointOfSaleLineIsVoidedOnceAReasonIsTyped) {
  const QString session = start().id;
  const QString cola = seedProduct(QStringLiteral("كولا"), 5, 500);
  seedCharge(session, {{cola, 1, 1500, 100}});
  // The bill line is made by hand with an empty item list, which is why the dialog offers no
  // choice of scope below.
  BillLine line{QStringLiteral("مشتريات نقطة البيع"), 1, 1500, 1500, BillLineSource::posCharge, lastChargeId, {}};

  std::optional<bool> answer;
  TabVoidDialog* dialog =
      showTabVoidDialog(&host, dialogs().newTab(), admin, line, [&](bool voided) { answer = voided; });
  EXPECT_EQ(find<AppText>(dialog, QStringLiteral("tab-void-sentence"))->text(),
            QStringLiteral("سيتم حذف «مشتريات نقطة البيع» من فاتورة الجلسة المفتوحة."));
  EXPECT_EQ(dialog->findChild<QRadioButton*>(), nullptr);
  EXPECT_FALSE(find<QAbstractButton>(dialog, QStringLiteral("tab-void-confirm"))->isEnabled());
  // Spaces alone do not count as a reason, so confirm has to stay disabled here just as it was
  // with an empty field.
  typeReason(dialog, QStringLiteral("tab-void-reason"), QStringLiteral("   "));
  EXPECT_FALSE(find<QAbstractButton>(dialog, QStringLiteral("tab-void-confirm"))->isEnabled());
  typeReason(dialog, QStringLiteral("tab-void-reason"), QStringLiteral("أضيف بالخطأ"));
  testing::saveDialogScreenshot(dialog, QStringLiteral("tab_void_pos_line"));
  click(dialog, QStringLiteral("tab-void-confirm"));
  waitFor([&] { return answer.has_value(); });
  EXPECT_EQ(answer, true);
  // Seeding a charge leaves the seeded stock of 5 as it is, so the one unit given back by the void
  // makes 6.
  EXPECT_EQ(stockOf(cola), 6);
}

TEST_F(CorrectionDialogs, aCafeteriaOrderOfSeveralItemsOffersTheWholeOrderOrOneItem) {
  const QString session = start().id;
  const QString order = seedCafeteriaOrder(session, {1000, 500, 700});
  const auto items = sync([&](AppDatabase& d) { return d.cafeteriaOrderItemsDao().getItemsByOrderId(order); });
  // The line's total is that of the three items: 1000 + 500 + 700 = 2200.
  BillLine line = cafeteriaOrderBillLine(order, 2200);
  for (const auto& item : items) line.items.push_back({item.id, item.productName, item.quantity, item.total});

  std::optional<bool> answer;
  TabVoidDialog* dialog =
      showTabVoidDialog(&host, dialogs().newTab(), admin, line, [&](bool voided) { answer = voided; });
  EXPECT_TRUE(find<QRadioButton>(dialog, QStringLiteral("tab-void-scope-all"))->isChecked());
  // One button for the whole order and one for each of the three items.
  EXPECT_EQ(dialog->findChildren<QRadioButton*>().size(), 4);
  // The 2 belongs to the product's name and is printed as stored, while the quantity of 1 is
  // written with an Arabic digit. The index relies on the items coming back in the order they were
  // seeded.
  EXPECT_EQ(find<QRadioButton>(dialog, QStringLiteral("tab-void-scope-item-") + items[1].id)->text(),
            QStringLiteral("إلغاء هذا البند فقط: صنف 2 × ١"));
  find<QRadioButton>(dialog, QStringLiteral("tab-void-scope-item-") + items[1].id)->click();
  EXPECT_EQ(dialog->selectedItemId(), items[1].id);
  EXPECT_EQ(find<AppText>(dialog, QStringLiteral("tab-void-sentence"))->text(),
            QStringLiteral("سيتم حذف «صنف 2» من فاتورة الجلسة المفتوحة."));
  typeReason(dialog, QStringLiteral("tab-void-reason"), QStringLiteral("نفد الصنف"));
  testing::saveDialogScreenshot(dialog, QStringLiteral("tab_void_cafeteria_item"));
  click(dialog, QStringLiteral("tab-void-confirm"));
  waitFor([&] { return answer.has_value(); });
  EXPECT_EQ(answer, true);
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.cafeteriaOrders().lookup("WHERE id = ?", {order})->status; }),
            QStringLiteral("cancelled"));
}

TEST_F(CorrectionDialogs, aRefusedVoidKeepsTheDialogOpenWithTheReasonAndTheMessage) {
  const QString session = start().id;
  const QString cola = seedProduct(QStringLiteral("كولا"), 5, 500);
  seedCharge(session, {{cola, 1, 1500, 100}});
  // Ends the session directly in the database while the bill line still describes an open one. The
  // dialog opens all the same, and the refusal comes when confirm is clicked.
  sql("UPDATE sessions SET status = 'completed' WHERE id = ?", {session});
  BillLine line{QStringLiteral("مشتريات نقطة البيع"), 1, 1500, 1500, BillLineSource::posCharge, lastChargeId, {}};
  std::optional<bool> answer;
  TabVoidDialog* dialog =
      showTabVoidDialog(&host, dialogs().newTab(), admin, line, [&](bool voided) { answer = voided; });
  typeReason(dialog, QStringLiteral("tab-void-reason"), QStringLiteral("خطأ"));
  click(dialog, QStringLiteral("tab-void-confirm"));
  auto* error = find<AppText>(dialog, QStringLiteral("tab-void-error"));
  waitFor([&] { return !error->text().isEmpty(); });
  EXPECT_EQ(error->text(), QStringLiteral("لا يمكن إلغاء بند من جلسة منتهية أو غير موجودة"));
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(find<QPlainTextEdit>(dialog, QStringLiteral("tab-void-reason"))->toPlainText(), QStringLiteral("خطأ"));
  // A refusal does not count as an answer: the callback stays silent, so the user can try again or
  // cancel. Cancel then answers false at once, which is why no wait follows it.
  EXPECT_FALSE(answer.has_value());
  testing::saveDialogScreenshot(dialog, QStringLiteral("tab_void_refused"));
  click(dialog, QStringLiteral("tab-void-cancel"));
  EXPECT_EQ(answer, false);
}

// ---- Settlement corrections: the form ----

SettlementCorrectionSummary summaryOf(const QString& method, int64_t amount, int64_t tax) {
  SettlementCorrectionSummary s;
  s.sessionId = QStringLiteral("s");
  s.settlementId = QStringLiteral("t");
  s.amount = amount;
  s.tax = tax;
  s.paymentMethod = method;
  return s;
}

// Each case sets partial mode and a typed amount and asks whether cash would leave the drawer. For
// a mixed payment this depends on a cash part taking a share, and for an account payment on how
// much is credited beyond the customer's debt.
TEST(SettlementCorrectionFormDrawer, followsTheCashThatWouldLeaveTheDrawer) {
  struct Case {
    const char* name;
    SettlementCorrectionSummary summary;
    QString amountText;
    bool drawer;
  };
  SettlementCorrectionSummary mixed = summaryOf(QStringLiteral("mixed"), 1000, 0);
  mixed.tenderParts = {{0, QStringLiteral("card"), 700, 0}, {1, QStringLiteral("cash"), 300, 0}};
  SettlementCorrectionSummary mixedCardOnly = mixed;
  mixedCardOnly.tenderParts = {{0, QStringLiteral("card"), 700, 0}, {1, QStringLiteral("eWallet"), 300, 0}};
  SettlementCorrectionSummary owes2000 = summaryOf(QStringLiteral("on_account"), 3000, 420);
  // Typing 30 credits 3000. Against a debt of 2000 that leaves 1000 to be paid out in cash, while
  // a debt of 5000 takes it all and the drawer is not touched.
  owes2000.customerDebt = 2000;
  SettlementCorrectionSummary owes5000 = owes2000;
  owes5000.customerDebt = 5000;
  const Case cases[] = {
      {"cash", summaryOf(QStringLiteral("cash"), 1000, 0), QStringLiteral("5"), true},
      {"card", summaryOf(QStringLiteral("card"), 1000, 0), QStringLiteral("5"), false},
      {"mixed with a cash part", mixed, QStringLiteral("10"), true},
      {"mixed without cash", mixedCardOnly, QStringLiteral("10"), false},
      {"on account above the debt", owes2000, QStringLiteral("30"), true},
      {"on account within the debt", owes5000, QStringLiteral("30"), false},
      {"nothing typed", summaryOf(QStringLiteral("cash"), 1000, 0), QStringLiteral("abc"), false},
  };
  for (const Case& c : cases) {
    SettlementCorrectionForm form;
    form.summary = c.summary;
    form.mode = SettlementCorrectionForm::Mode::partial;
    form.amountText = c.amountText;
    EXPECT_EQ(form.drawerAffected(), c.drawer) << c.name;
  }
}

TEST(SettlementCorrectionFormFigures, amountTaxValidityAndTheSpreadOfAMixedPayment) {
  SettlementCorrectionForm form;
  form.summary = summaryOf(QStringLiteral("mixed"), 5000, 700);
  form.summary.tenderParts = {{0, QStringLiteral("card"), 3000, 0}, {1, QStringLiteral("cash"), 2000, 0}};
  form.mode = SettlementCorrectionForm::Mode::partial;
  // 12.5 is read as 1250. Its tax is 1250 x 700 / 5000 = 175, what remains is 5000 - 1250 = 3750,
  // and the parts of 3000 and 2000 share it 3 to 2, as 750 and 500.
  form.amountText = QStringLiteral("12.5");
  EXPECT_EQ(form.amount(), 1250);
  EXPECT_EQ(form.tax(), 175);
  EXPECT_TRUE(form.valid());
  EXPECT_EQ(form.remainingAfter(), 3750);
  EXPECT_EQ(form.allocation(), (std::map<int64_t, int64_t>{{0, 750}, {1, 500}}));
  EXPECT_EQ(form.allocationError(), std::nullopt);

  // A hand-made spread stays when the amount changes, until it is reset.
  form.editAllocation(0, 1000);
  form.amountText = QStringLiteral("20");
  EXPECT_EQ(form.allocation(), (std::map<int64_t, int64_t>{{0, 1000}, {1, 500}}));
  EXPECT_TRUE(form.allocationError().has_value());
  form.reason = QStringLiteral("خطأ");
  EXPECT_FALSE(form.canConfirm());
  // The reset goes back to the proposed split, now worked out for 2000: three fifths is 1200 and
  // two fifths is 800. The reason was already given, so the form can be confirmed again.
  form.resetAllocation();
  EXPECT_EQ(form.allocation(), (std::map<int64_t, int64_t>{{0, 1200}, {1, 800}}));
  EXPECT_TRUE(form.canConfirm());

  // More than is left: nothing can be proposed, nothing confirmed.
  form.amountText = QStringLiteral("60");
  EXPECT_FALSE(form.valid());
  EXPECT_TRUE(form.allocation().empty());
  EXPECT_EQ(form.remainingAfter(), std::nullopt);
  EXPECT_FALSE(form.canConfirm());
  form.amountText = QStringLiteral("abc");
  // Text that is not a number counts as an amount of zero, and zero cannot be confirmed.
  EXPECT_EQ(form.amount(), 0);
  EXPECT_FALSE(form.canConfirm());
}

// ---- Settlement corrections: the dialog ----

TEST_F(CorrectionDialogs, aFullReversalNeedsAReasonAndTheAcknowledgementAndReturnsTheChosenUnits) {
  const QString session = completedSession();
  // The settlement was paid in cash, so its reversal needs an open shift whose drawer the money
  // leaves.
  openShift();
  const QString cola = seedProduct(QStringLiteral("كولا"), 10, 3000);
  const QString ref = seedCharge(session, {{cola, 2, 1000, 600}}).front();
  SettlementAllocations snapshot;
  // The snapshot has to add up to the settlement: 2000 + 280 for the time and 1000 + 140 for the
  // line make 3420, of which 280 + 140 = 420 is tax.
  snapshot.timeNet = 2000;
  snapshot.timeTax = 280;
  snapshot.lines = {line(ref, cola, QStringLiteral("كولا"), 2, 1000, 140)};
  const QString settlement = seedSettlement(session, 3420, 420, QStringLiteral("cash"), snapshot);
  const SettlementCorrectionSummary summary = done(corrections->getSummary(session));

  // The outer optional tells whether the callback has run, the inner one whether it brought a
  // result. A single optional could not tell a dialog still at work from one closed without a
  // correction.
  std::optional<std::optional<SettlementCorrectionResult>> answer;
  SettlementCorrectionDialog* dialog = showSettlementCorrectionDialog(
      &host, dialogs().newSettlementCorrection(), admin, session, summary, [&](auto r) { answer = r; });
  auto* confirm = find<QAbstractButton>(dialog, QStringLiteral("correction-confirm"));
  EXPECT_FALSE(confirm->isEnabled());
  EXPECT_FALSE(find<QAbstractButton>(dialog, QStringLiteral("correction-line-") + ref + QStringLiteral("-minus"))->isEnabled());
  // The count starts at 0 with minus disabled. Two steps up reach the 2 units sold, where plus is
  // disabled, and one step down leaves 1, the figure the preview and the stock are checked
  // against.
  click(dialog, QStringLiteral("correction-line-") + ref + QStringLiteral("-plus"));
  click(dialog, QStringLiteral("correction-line-") + ref + QStringLiteral("-plus"));
  EXPECT_FALSE(find<QAbstractButton>(dialog, QStringLiteral("correction-line-") + ref + QStringLiteral("-plus"))->isEnabled());
  click(dialog, QStringLiteral("correction-line-") + ref + QStringLiteral("-minus"));
  typeReason(dialog, QStringLiteral("correction-reason"), QStringLiteral("الجهاز كان معطلاً"));
  EXPECT_FALSE(confirm->isEnabled());
  find<QCheckBox>(dialog, QStringLiteral("correction-acknowledge"))->click();
  EXPECT_TRUE(confirm->isEnabled());
  // Joins all the texts of the preview panel, so the checks depend on what is said and not on
  // which label says it.
  const QString preview = [&] {
    QStringList texts;
    for (AppText* t : find(dialog, QStringLiteral("correction-preview"))->findChildren<AppText*>()) texts << t->text();
    return texts.join(QLatin1Char('\n'));
  }();
  EXPECT_TRUE(preview.contains(QStringLiteral("يخرج المبلغ من درج الوردية الحالية")));
  EXPECT_TRUE(preview.contains(QStringLiteral("كولا × ١")));
  testing::saveDialogScreenshot(dialog, QStringLiteral("settlement_correction_reversal"));

  confirm->click();
  confirm->click();  // a second click while the first runs sends nothing
  waitFor([&] { return answer.has_value(); });
  ASSERT_TRUE(answer->has_value());
  EXPECT_EQ((*answer)->correction.kind, SettlementCorrectionKind::reversal);
  EXPECT_EQ((*answer)->correction.amount, 3420);
  // A single row shows that the second click recorded nothing. Stock goes from 10 to 11 because
  // one of the two units was chosen for return, although the whole amount was reversed.
  EXPECT_EQ(returnRows(settlement).size(), 1u);
  EXPECT_EQ(stockOf(cola), 11);
}

TEST_F(CorrectionDialogs, aCreditNoteRefusedForWantOfAShiftIsSentAgainUnderTheSameRequest) {
  const QString session = completedSession();
  // No shift is open at this point, which is what makes the first attempt at a cash refund fail.
  const QString settlement = seedSettlement(session, 5000, 700, QStringLiteral("cash"), std::nullopt);
  const SettlementCorrectionSummary summary = done(corrections->getSummary(session));
  std::optional<std::optional<SettlementCorrectionResult>> answer;
  SettlementCorrectionDialog* dialog = showSettlementCorrectionDialog(
      &host, dialogs().newSettlementCorrection(), admin, session, summary, [&](auto r) { answer = r; });
  click(dialog, QStringLiteral("correction-mode-partial"));
  // The acknowledgement belongs to a full reversal, so in partial mode it is hidden and confirm
  // depends on the amount and the reason.
  EXPECT_FALSE(find(dialog, QStringLiteral("correction-acknowledge"))->isVisible());
  auto* amount = find<QLineEdit>(dialog, QStringLiteral("correction-amount"));
  amount->setFocus();
  QTest::keyClicks(amount, QStringLiteral("abc"));
  typeReason(dialog, QStringLiteral("correction-reason"), QStringLiteral("تعويض عن انقطاع"));
  EXPECT_FALSE(find<QAbstractButton>(dialog, QStringLiteral("correction-confirm"))->isEnabled());
  // Typed keys are added to what is in the field, so it is emptied before the valid amount goes
  // in.
  amount->clear();
  QTest::keyClicks(amount, QStringLiteral("12.5"));
  EXPECT_EQ(dialog->form().amount(), 1250);
  click(dialog, QStringLiteral("correction-confirm"));
  auto* error = find<AppText>(dialog, QStringLiteral("correction-error"));
  waitFor([&] { return !error->text().isEmpty(); });
  EXPECT_EQ(error->text(), QStringLiteral("لا توجد وردية مفتوحة. افتح وردية أولاً لأن الرد نقدي"));
  EXPECT_FALSE(answer.has_value());
  testing::saveDialogScreenshot(dialog, QStringLiteral("settlement_correction_no_shift"));

  // The dialog closes itself on success: its request id is read while it is still open.
  const QString requestId = dialog->form().requestId;
  openShift();
  // The amount and the reason are still in the form after the refusal, so opening a shift and
  // clicking again is enough.
  click(dialog, QStringLiteral("correction-confirm"));
  waitFor([&] { return answer.has_value(); });
  ASSERT_TRUE(answer->has_value());
  const std::vector<TransactionModel> rows = returnRows(settlement);
  ASSERT_EQ(rows.size(), 1u);
  // Money given back is stored as a negative amount. The key holds the request id the form had
  // after the refusal, so the retry did not go out under a new one.
  EXPECT_EQ(rows[0].amount, -1250);
  EXPECT_EQ(rows[0].idempotencyKey, QStringLiteral("settlement-credit-note:%1:%2").arg(settlement, requestId));
}

TEST_F(CorrectionDialogs, aMixedSettlementShowsItsSpreadAndAReversalOnlySettlementNoModeChoice) {
  const QString session = completedSession();
  const QString settlement = seedSettlement(session, 5000, 700, QStringLiteral("mixed"), std::nullopt);
  sync([&](AppDatabase& d) {
    // The parts are written before getSummary is called below, because the dialog takes its spread
    // from the summary. A credit of 2000 over 3000 by card and 2000 in cash splits into 1200 and
    // 800.
    d.transactionTendersDao().insertParts(
        settlement, {{QStringLiteral("card"), 3000, std::nullopt}, {QStringLiteral("cash"), 2000, std::nullopt}}, DateTime::now());
  });
  SettlementCorrectionDialog* dialog = showSettlementCorrectionDialog(
      &host, dialogs().newSettlementCorrection(), admin, session, done(corrections->getSummary(session)));
  click(dialog, QStringLiteral("correction-mode-partial"));
  auto* amount = find<QLineEdit>(dialog, QStringLiteral("correction-amount"));
  amount->setFocus();
  QTest::keyClicks(amount, QStringLiteral("20"));
  EXPECT_TRUE(find(dialog, QStringLiteral("correction-allocation"))->isVisible());
  EXPECT_EQ(dialog->form().allocation(), (std::map<int64_t, int64_t>{{0, 1200}, {1, 800}}));
  testing::saveDialogScreenshot(dialog, QStringLiteral("settlement_correction_mixed"));
  dialog->dismiss();

  const QString free = completedSession();
  // A settlement of zero that redeemed loyalty points has no amount to credit in part, so only a
  // reversal is possible. The dialog then has no mode choice, and a reason with the
  // acknowledgement is enough to confirm.
  SettlementAllocations snapshot;
  snapshot.loyaltyRedeemEntryId = newId();
  seedSettlement(free, 0, 0, QStringLiteral("cash"), snapshot);
  SettlementCorrectionDialog* only = showSettlementCorrectionDialog(
      &host, dialogs().newSettlementCorrection(), admin, free, done(corrections->getSummary(free)));
  EXPECT_EQ(only->findChild<QWidget*>(QStringLiteral("correction-mode")), nullptr);
  typeReason(only, QStringLiteral("correction-reason"), QStringLiteral("رد النقاط"));
  find<QCheckBox>(only, QStringLiteral("correction-acknowledge"))->click();
  EXPECT_TRUE(find<QAbstractButton>(only, QStringLiteral("correction-confirm"))->isEnabled());
  only->dismiss();
}


// ---- Reached from the sessions screens ----

// The board's dialogs over the same file: the end dialog and the settlement history.
class SessionsScreensDialogs : public CorrectionDialogs {
 protected:
  // The base SetUp creates the registry, so it runs first. The replacements then put the fixture's
  // session repository and corrections behind the screens, which makes a bill or history read the
  // seeded rows.
  void SetUp() override {
    CorrectionDialogs::SetUp();
    registerResourcesDataDependencies(registry_->registry());
    registerResourcesPresentationDependencies(registry_->registry());
    registry_->replace<SessionRepository>(std::static_pointer_cast<SessionRepository>(repository));
    registry_->replace<GetSettlementCorrectionSummary>(std::make_shared<GetSettlementCorrectionSummary>(corrections));
    registry_->replace<GetSettlementCorrectionSummaries>(std::make_shared<GetSettlementCorrectionSummaries>(corrections));
  }
};

TEST_F(SessionsScreensDialogs, theEndDialogsRemoveButtonVoidsThatTabLineAndReadsTheBillAgain) {
  const Session session = start(QStringLiteral("كريم"));
  const QString cola = seedProduct(QStringLiteral("كولا"), 5, 500);
  seedCharge(session.id, {{cola, 1, 1500, 100}});
  // lastChargeId changes with each seeded charge, so it is copied before the second one is added.
  const QString charge = lastChargeId;
  const QString chips = seedProduct(QStringLiteral("شيبسي"), 5, 300);
  seedCharge(session.id, {{chips, 1, 700, 60}});
  const QString kept = lastChargeId;

  auto cubit = ServiceRegistry::instance().get<SessionsCubit>();
  auto* dialog = static_cast<EndSessionDialog*>(
      showEndSessionDialog(&host, cubit, dialogs(), session, testing::userWith(admin, UserRole::admin), clock));
  // The total means something only once the bill has loaded. The later check compares with this
  // value, so the price of the session time need not be known here.
  waitFor([&] { return !dialog->isLoadingBill(); });
  const int64_t before = dialog->totalToPay();
  find<QAbstractButton>(dialog, QStringLiteral("bill-void-") + charge)->click();

  // The void dialog is opened by the end dialog and not returned to the test, so it is looked up
  // by name under the host.
  auto* voidDialog = host.findChild<TabVoidDialog*>(QStringLiteral("tab-void-dialog"));
  ASSERT_NE(voidDialog, nullptr);
  EXPECT_EQ(find<AppText>(voidDialog, QStringLiteral("tab-void-sentence"))->text(),
            QStringLiteral("سيتم حذف «مشتريات على الحساب ") + charge + QStringLiteral("» من فاتورة الجلسة المفتوحة."));
  typeReason(voidDialog, QStringLiteral("tab-void-reason"), QStringLiteral("أضيف بالخطأ"));
  testing::saveDialogScreenshot(voidDialog, QStringLiteral("end_session_tab_void"));
  click(voidDialog, QStringLiteral("tab-void-confirm"));

  // The voided line leaves the bill read again; the other stays.
  waitFor([&] {
    // Not loading could also be true before the second read has begun, so the wait asks as well
    // that the voided line is gone and the other one is there.
    return !dialog->isLoadingBill() && dialog->findChild<QWidget*>(QStringLiteral("bill-void-") + charge) == nullptr &&
           dialog->findChild<QWidget*>(QStringLiteral("bill-void-") + kept) != nullptr;
  });
  EXPECT_EQ(dialog->totalToPay(), before - 1500);
  EXPECT_EQ(stockOf(cola), 6);
  EXPECT_EQ(stockOf(chips), 5);
  testing::saveDialogScreenshot(dialog, QStringLiteral("end_session_after_tab_void"));
  dialog->dismiss();
}

TEST_F(SessionsScreensDialogs, theHistorysCorrectButtonOpensTheCorrectionDialogOfThatSettlement) {
  const QString session = completedSession();
  const QString cola = seedProduct(QStringLiteral("كولا"), 5, 500);
  const std::vector<QString> refs = seedCharge(session, {{cola, 2, 3000, 200}});
  SettlementAllocations snapshot;
  // Two units at 1500 make the net of 3000, with no tax, which matches the settlement seeded next.
  snapshot.lines.push_back({refs[0], cola, QStringLiteral("كولا"), 2, 1500, 3000, 0, true, std::nullopt});
  seedSettlement(session, 3000, 0, QStringLiteral("card"), snapshot);

  // Wired as the sessions screen wires it.
  SettlementHistoryDialog* history =
      showSettlementHistoryDialog(&host, dialogs().newSettlementHistory(), admin,
                                  correctionDialogCorrector(dialogs().newSettlementCorrection, nullptr));
  waitFor([&] { return testing::listPart(history, QStringLiteral("settlement-correct-") + session).has_value(); });
  ASSERT_TRUE(testing::clickListPart(history, QStringLiteral("settlement-correct-") + session));

  auto* dialog = host.findChild<SettlementCorrectionDialog*>(QStringLiteral("settlement-correction-dialog"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  click(dialog, QStringLiteral("correction-mode-partial"));
  // The session id shows that the clicked row's own settlement was opened, and the one creditable
  // row shows that its snapshot lines came along.
  EXPECT_EQ(dialog->form().summary.sessionId, session);
  ASSERT_EQ(dialog->form().creditableRows().size(), 1u);
  EXPECT_EQ(dialog->form().creditableRows().front().line.name, QStringLiteral("كولا"));
  testing::saveDialogScreenshot(dialog, QStringLiteral("settlement_correction_from_history"));
  dialog->dismiss();
  history->dismiss();
}

// The correction is recorded before its receipt prints; when the printer then fails, the history
// says so in its own words, with the reason and a reprint at hand.
TEST_F(SessionsScreensDialogs, aCorrectionWhoseReceiptFailsIsToldInTheHistoryWithAReprint) {
  const QString session = completedSession();
  seedSettlement(session, 3000, 0, QStringLiteral("card"), std::nullopt);
  testing::PrinterPreferences printer;
  // Nothing listens on a closed port, so the connection fails and the print job with it.
  printer.use(PrinterConnection::escPosNetwork, QStringLiteral("127.0.0.1:%1").arg(testing::closedPort()));
  auto jobs = std::make_shared<PrintJobRepository>(db, printer.settings);
  auto receipts = std::make_shared<ReceiptPrintDispatcher>(jobs, std::make_shared<EscPosPrinterAdapter>(printer.settings));
  rebuildRepository(jobs, receipts);
  // The use cases from SetUp were made with the earlier corrections object, so they are made again
  // after the rebuild. This comes before dialogs() is called, which takes its sources from the
  // registry.
  registry_->replace<ReverseSettlement>(std::make_shared<ReverseSettlement>(corrections));
  registry_->replace<IssueSettlementCreditNote>(std::make_shared<IssueSettlementCreditNote>(corrections));

  SettlementHistoryDialog* history =
      showSettlementHistoryDialog(&host, dialogs().newSettlementHistory(), admin,
                                  correctionDialogCorrector(dialogs().newSettlementCorrection, receipts));
  waitFor([&] { return testing::listPart(history, QStringLiteral("settlement-correct-") + session).has_value(); });
  ASSERT_TRUE(testing::clickListPart(history, QStringLiteral("settlement-correct-") + session));
  auto* dialog = host.findChild<SettlementCorrectionDialog*>(QStringLiteral("settlement-correction-dialog"));
  ASSERT_NE(dialog, nullptr);
  typeReason(dialog, QStringLiteral("correction-reason"), QStringLiteral("تسوية خاطئة"));
  // The dialog opens on a full reversal, which needs the acknowledgement as well as the reason.
  // The payment was by card, so no shift is opened in this test.
  if (auto* acknowledge = dialog->findChild<QCheckBox*>(QStringLiteral("correction-acknowledge"))) acknowledge->click();
  click(dialog, QStringLiteral("correction-confirm"));

  const QString failed = QStringLiteral("تم تسجيل التصحيح، لكن تعذرت طباعة الإيصال");
  // Looks the bar up on each call, because it appears only after printing has failed. Until then
  // the text is empty and the wait goes on.
  const auto shown = [&] {
    MessageBar* bar = MessageBar::current(history);
    return bar ? bar->text() : QString();
  };
  waitFor([&] { return shown().startsWith(failed); });
  EXPECT_TRUE(shown().contains(QStringLiteral("الطابعة غير متصلة"))) << shown().toStdString();
  ASSERT_NE(MessageBar::current(history)->findChild<QAbstractButton*>(QStringLiteral("receipt-reprint")), nullptr);
  testing::saveDialogScreenshot(history, QStringLiteral("settlement_correction_receipt_failed"));
  history->dismiss();
}

}  // namespace
}  // namespace orvanta
