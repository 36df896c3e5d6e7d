/*
 * Drives the start, end and void session dialogs as real widgets and checks what the user sees
 * against what is sent to the store. Each test opens a dialog over a shared host window, waits for
 * its data to be drawn, then types, presses keys or calls the dialog's own commands. Results are
 * read from the widgets, from the cubit's state and from the requests that the steered repository
 * recorded. Failures for the end request are queued before the command that uses them up, one per
 * request.
 */
#include "core/error/storage_error.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/cash_received_field.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/split_tender_controller.h"
#include "features/sessions/presentation/cubit/session_pricing_cubit.h"
#include "features/sessions/presentation/widgets/end_session_dialog.h"
#include "features/sessions/presentation/widgets/session_dialogs.h"
#include "features/sessions/presentation/widgets/start_session_dialog.h"
#include "features/sessions/presentation/widgets/void_session_dialog.h"

#include "features/sessions/presentation/sessions_screen_fixture.h"
#include "support/dialog_screenshot.h"
#include "support/screenshot.h"
#include "support/settled.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QPlainTextEdit>

namespace orvanta {
namespace {

using testing::await;

class SessionDialogsTest : public testing::SessionsScreenFixture {
 protected:
  // The base goes first because newCubit() takes its cubit from the registry that the base fills.
  // The load is awaited here since resources() copies whatever the cubit last loaded; without it
  // the dialogs would be handed an empty list.
  void SetUp() override {
    SessionsScreenFixture::SetUp();
    host = std::make_unique<QWidget>();
    host->setLayoutDirection(Qt::RightToLeft);
    testing::showAndSettle(host.get(), {1366, 768});
    cubit = newCubit();
    await(cubit->loadSessionsData());
  }

  // A copy of the last loaded list. A test that changes resource rows with sql() has to load the
  // cubit again before it calls this.
  std::vector<Resource> resources() { return cubit->state().resources; }

  // Looks a child up by object name and type, and gives null when there is no such child. Tests
  // use the null as proof that a widget was not built, so a misspelled key would make such a check
  // pass for nothing.
  template <class T = QWidget>
  static T* find(QWidget* dialog, const QString& key) {
    return dialog->findChild<T*>(key);
  }

  std::unique_ptr<QWidget> host;
  std::shared_ptr<SessionsCubit> cubit;
};

TEST_F(SessionDialogsTest, EnterStartsAWalkInOnTheOnlyOptionOfTheChosenResource) {
  auto* dialog = static_cast<StartSessionDialog*>(showStartSessionDialog(
      host.get(), cubit, dialogs(), resources(), userOf(employee, UserRole::employee), resource, emptyCustomerSearch));
  // The plan arrives through the pricing cubit after the dialog is shown. Enter is pressed only
  // once a plan is selected, because the request checked below must carry it.
  ASSERT_TRUE(testing::waitUntilDrawn(dialog, [&] {
    return dialog->pricing()->state().selected() != nullptr && find<AppText>(dialog, "session-pricing-summary");
  }));
  testing::saveDialogScreenshot(dialog, QStringLiteral("start_session_dialog"));
  EXPECT_EQ(find<QWidget>(dialog, "session-pricing-" + resource), nullptr);  // one option: no drop-down
  EXPECT_NE(find<AppText>(dialog, "session-pricing-summary"), nullptr);

  // Starting the session may close and delete the dialog. QPointer turns null on deletion, so the
  // wait below can ask about the dialog without touching a freed object.
  QPointer<StartSessionDialog> alive(dialog);
  QTest::keyClick(dialog, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull() || !alive->isVisible(); }));
  // An assertion that stops the test, since the next lines read starts[0].
  ASSERT_EQ(steered->starts.size(), 1u);
  // No name or phone was typed: the name falls back to the walk-in word and the phone stays unset
  // instead of becoming an empty string.
  EXPECT_EQ(steered->starts[0].customerName, QStringLiteral("زائر"));
  EXPECT_EQ(steered->starts[0].customerPhone, std::nullopt);
  EXPECT_EQ(steered->starts[0].pricingPlanId, plan);
  EXPECT_EQ(steered->starts[0].employeeId, employee);
  // The running list is filled after the request has been answered, so it is polled instead of
  // read at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return cubit->state().activeSessions.size() == 1; }));
}

TEST_F(SessionDialogsTest, EnterWithoutAResourceAsksForOneAndAOneLetterNameIsRefused) {
  auto* dialog = static_cast<StartSessionDialog*>(showStartSessionDialog(
      host.get(), cubit, dialogs(), resources(), userOf(employee, UserRole::employee), std::nullopt, emptyCustomerSearch));
  // Key_Enter is the keypad key and Key_Return the main one; this test presses both, and each must
  // submit the form.
  QTest::keyClick(dialog, Qt::Key_Enter);
  ASSERT_NE(MessageBar::current(dialog), nullptr);
  EXPECT_EQ(MessageBar::current(dialog)->text(), QStringLiteral("الرجاء اختيار مورد"));
  EXPECT_FALSE(find<QWidget>(dialog, "start-pricing-section")->isVisible());

  // The resource and its plan are settled before the second attempt, so the one-letter name is the
  // only thing left to refuse. The refusal shows on the field itself, not in the message bar.
  dialog->nameField()->setText(QStringLiteral("م"));
  dialog->chooseResource(resource);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->pricing()->state().selected() != nullptr; }));
  QTest::keyClick(dialog, Qt::Key_Return);
  EXPECT_EQ(dialog->nameField()->errorText(),
            QStringLiteral("اسم العميل يجب أن يكون حرفين على الأقل"));
  // Covers both attempts: neither the missing resource nor the short name let a request through to
  // the repository.
  EXPECT_TRUE(steered->starts.empty());
  dialog->dismiss();
}

TEST_F(SessionDialogsTest, LongNamesStayInsideTheDialogAndAStoreRefusalReadsInArabicWithTheFormKept) {
  // A long name whose end carries the table's number: the cut falls in its middle.
  const QString longResource = QString(300, QChar(0x0637)) + QStringLiteral(" رقم 12");
  sql("UPDATE resources SET name = ? WHERE id = ?", {longResource, resource});
  // The row was renamed behind the cubit's back, so it is loaded again before resources() is
  // passed on.
  await(cubit->loadSessionsData());
  auto* dialog = static_cast<StartSessionDialog*>(showStartSessionDialog(
      host.get(), cubit, dialogs(), resources(), userOf(employee, UserRole::employee), resource, emptyCustomerSearch));
  ASSERT_TRUE(testing::waitUntilDrawn(dialog, [&] { return dialog->pricing()->state().selected() != nullptr; }));
  auto* tile = find<QRadioButton>(dialog, "start-resource-" + resource);
  ASSERT_NE(tile, nullptr);
  EXPECT_LE(dialog->width(), host->width());
  // Both edges of the tile are mapped into the dialog's coordinates: the left one may not fall
  // below 0, nor the right one pass the dialog's width. A 300-letter name that widened the tile
  // would break one of them.
  EXPECT_LE(tile->mapTo(dialog, QPoint(tile->width(), 0)).x(), dialog->width());
  EXPECT_GE(tile->mapTo(dialog, QPoint(0, 0)).x(), 0);
  EXPECT_TRUE(tile->text().contains(QStringLiteral("…")));
  // The ending survives the cut, so names that differ only in their number can still be told
  // apart; the tooltip keeps the full text.
  EXPECT_TRUE(tile->text().endsWith(QStringLiteral(" رقم 12"))) << tile->text().toStdString();
  EXPECT_EQ(tile->toolTip(), longResource);
  // The long name must not push the type label out: it keeps some width and is not shortened.
  auto* type = find<AppText>(dialog, "start-resource-type-" + resource);
  ASSERT_NE(type, nullptr);
  EXPECT_FALSE(type->isElided());
  EXPECT_GT(type->width(), 0);

  // The walk-in name stops at the session row's stored limit (pasted as one edit).
  const QString typed = QString(250, QChar(0x0645));
  // Goes through the inner line edit because insert() counts as one edit, as a paste does. Of the
  // 250 letters the first 200 stay.
  dialog->nameField()->lineEdit()->insert(typed);
  EXPECT_EQ(dialog->nameField()->text(), typed.left(200));
  testing::saveDialogScreenshot(dialog, QStringLiteral("start_session_dialog_long_names"));

  // Makes the database itself refuse every new session row, so the form passes its own checks and
  // the failure comes from the store. The trigger's text 'refused' is a marker that must not
  // appear in the message shown.
  sql("CREATE TRIGGER refuse_session_rows BEFORE INSERT ON sessions BEGIN SELECT RAISE(ABORT, 'refused'); END", {});
  dialog->startSession();
  // Both conditions are needed: the bar carries the answer, and the end of submitting shows that
  // the dialog has finished handling it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isSubmitting() && MessageBar::current(dialog) != nullptr; }));
  const QString shown = MessageBar::current(dialog)->text();
  EXPECT_TRUE(shown.contains(kRefusedValueMessage)) << shown.toStdString();
  EXPECT_FALSE(shown.contains(QStringLiteral("refused")));
  EXPECT_FALSE(shown.contains(QStringLiteral("Sorry")));
  // A refusal keeps the dialog open with the typed name in place, and no session is listed as
  // running.
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->nameField()->text(), typed.left(200));
  EXPECT_TRUE(cubit->state().activeSessions.empty());
  dialog->dismiss();

  // A name past the column's limit that reaches the store some other way reads the same.
  sql("DROP TRIGGER refuse_session_rows", {});
  StartSessionParams params;
  params.resourceId = resource;
  // All 250 letters, 50 more than the field lets through. Calling the cubit directly goes round
  // the field, so the store has to refuse the value.
  params.customerName = typed;
  params.pricingPlanId = plan;
  params.employeeId = employee;
  EXPECT_FALSE(await(cubit->startSession(params)));
  // With no error set this becomes an empty string, which fails the check below instead of reading
  // an empty optional.
  const QString error = cubit->state().error.value_or(QString());
  EXPECT_TRUE(error.contains(kRefusedValueMessage)) << error.toStdString();
  EXPECT_FALSE(error.contains(QStringLiteral("Sorry")));
}

class EndDialogTest : public SessionDialogsTest {
 protected:
  // A running session whose bill is exactly `total` piastres (a fixed price, no tax).
  Session sessionBilled(int64_t total) {
    // Tax and price are set before the session starts, so nothing is added to the fixed price and
    // the bill equals `total`.
    taxFraction = 0;
    sql("UPDATE pricing_plans SET billing_mode = 'fixed', fixed_price = ? WHERE id = ?", {total, plan});
    Session session = start(QStringLiteral("كريم"));
    await(cubit->refresh());
    return session;
  }

  // Waits for the bill, since totalToPay() and the end button depend on it. The user's id follows
  // the role, so an admin role never comes with the employee's id. The wait is checked with EXPECT
  // because gtest's ASSERT macros cannot be used in a function that returns a value.
  EndSessionDialog* open(const Session& session, UserRole role = UserRole::employee) {
    auto* dialog = static_cast<EndSessionDialog*>(
        showEndSessionDialog(host.get(), cubit, dialogs(), session,
                             userOf(role == UserRole::admin ? admin : employee, role), clock));
    EXPECT_TRUE(testing::waitUntilDrawn(dialog, [&] { return !dialog->isLoadingBill(); }));
    return dialog;
  }
};

TEST_F(EndDialogTest, CashAndSplitPaymentsGateTheEndButton) {
  const Session session = sessionBilled(1230);
  EndSessionDialog* dialog = open(session);
  testing::saveDialogScreenshot(dialog, QStringLiteral("end_session_dialog"));
  EXPECT_EQ(dialog->totalToPay(), 1230);
  EXPECT_TRUE(dialog->endButton()->isEnabled());  // an empty amount received is exact payment

  // The bill is 12.30. "12" is 0.30 short, "12.30" is exact and "20" is more than enough; text
  // that is no number and a negative amount are refused too.
  const struct {
    QString received;
    bool enabled;
  } cash[] = {{QStringLiteral("abc"), false}, {QStringLiteral("12"), false}, {QStringLiteral("12.30"), true},
              {QStringLiteral("20"), true},   {QStringLiteral("-5"), false}};
  for (const auto& c : cash) {
    dialog->cashField()->setText(c.received);
    emit dialog->cashField()->edited(c.received);  // the dialog redraws at once
    EXPECT_EQ(dialog->endButton()->isEnabled(), c.enabled) << c.received.toStdString();
  }

  auto* splitToggle = find<AppChoiceChip>(dialog, "split-payment-toggle");
  ASSERT_NE(splitToggle, nullptr);
  EXPECT_FALSE(splitToggle->appIcon().isNull());  // the chip carries its split icon
  dialog->setSplit(true);
  SplitTenderController* split = dialog->splitController();
  // The parts add up to the bill, 1230 + 0 = 1230 piastres, and the button still stays off: a
  // matching sum is not enough, each part has to be more than 0.
  split->setAmountText(0, QStringLiteral("12.30"));
  split->setAmountText(1, QStringLiteral("0"));
  EXPECT_FALSE(dialog->endButton()->isEnabled());  // a part of 0
  split->setAmountText(0, QStringLiteral("10"));
  split->setAmountText(1, QStringLiteral("2"));
  EXPECT_FALSE(dialog->endButton()->isEnabled());  // 0.30 remains
  // 1000 + 230 = 1230 piastres: both parts are above 0 and nothing remains, so the session can be
  // ended.
  split->setAmountText(1, QStringLiteral("2.30"));
  EXPECT_TRUE(dialog->endButton()->isEnabled());
  testing::saveDialogScreenshot(dialog, QStringLiteral("end_session_dialog_split"));
  dialog->dismiss();
}

TEST_F(EndDialogTest, LoyaltyPointsAreCappedAtWhatTheBillCanAbsorb) {
  const Session session = sessionBilled(1230);
  EndSessionDialog* dialog = open(session);
  // 100 points of 50 piastres are worth 5000, more than the bill of 1230. Only whole points that
  // fit are used: 1230 / 50 gives 24 points, which take off 1200 and leave 30 to pay.
  dialog->setRedemption({.points = 100, .pointValuePiastres = 50});
  ASSERT_NE(find<QWidget>(dialog, "bill-loyalty-discount"), nullptr);
  EXPECT_EQ(find<QWidget>(dialog, "bill-loyalty-discount")->findChild<AppText*>("bill-amount")->text(),
            QStringLiteral("١٢٫٠٠ ج.م"));
  EXPECT_EQ(dialog->totalToPay(), 30);
  // The queued failure answers in place of the store, so the session keeps running and the dialog
  // stays open while the recorded request is checked.
  steered->endFailures.push_back(ConflictFailure(QStringLiteral("تغيرت الفاتورة"), QStringLiteral("BILL_CHANGED")));
  dialog->endSession();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isProcessing(); }));
  ASSERT_EQ(steered->ends.size(), 1u);
  // The request carries the 24 points used, not the 100 asked for, and the 30 that the dialog
  // showed as left to pay.
  EXPECT_EQ(steered->ends[0].loyaltyPoints, 24);
  EXPECT_EQ(steered->ends[0].expectedTotal, 30);
  EXPECT_EQ(steered->ends[0].paymentMethod, QStringLiteral("cash"));
  EXPECT_EQ(MessageBar::current(dialog)->text(), QStringLiteral("فشل إنهاء الجلسة: تغيرت الفاتورة"));
  dialog->dismiss();
}

TEST_F(EndDialogTest, ACreditLimitRefusalAsksTheManagerAndSendsTheRequestAgainWithTheApproval) {
  const Session session = sessionBilled(5000);
  EndSessionDialog* dialog = open(session);
  // Figures that allow credit are set before the method is chosen; the end of this test shows that
  // figures without credit turn the choice back to cash.
  dialog->setCreditFigures(CustomerCreditFigures::of(QStringLiteral("c1"), true, 3000, 1000));
  dialog->choosePaymentMethod(EndSessionDialog::Method::onAccount);
  ASSERT_EQ(dialog->paymentMethod(), EndSessionDialog::Method::onAccount);
  int asked = 0;
  int64_t askedAmount = 0;
  // Stands in for the prompt to the manager: it counts the calls, keeps the amount and answers
  // with an approval by the admin.
  dialog->requestOverride = [&](QWidget*, int64_t amount, const std::optional<User>&, const CustomerCreditFigures&) {
    ++asked;
    askedAmount = amount;
    return std::optional<CreditOverride>(CreditOverride{admin, QStringLiteral("عميل دائم")});
  };
  // The first failure answers the first request and brings up the manager's prompt. The second
  // answers the resend, so the dialog is still open for the checks that follow.
  steered->endFailures.push_back(
      ValidationFailure(QStringLiteral("تجاوز حد الآجل"), QStringLiteral("CREDIT_LIMIT_EXCEEDED")));
  steered->endFailures.push_back(ConflictFailure(QStringLiteral("تغيرت الفاتورة"), QStringLiteral("BILL_CHANGED")));
  dialog->endSession();
  // Two recorded requests alone would not do, because the second is recorded before its answer has
  // been handled.
  ASSERT_TRUE(QTest::qWaitFor([&] { return steered->ends.size() == 2 && !dialog->isProcessing(); }));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(askedAmount, 5000);
  EXPECT_EQ(steered->ends[0].paymentMethod, QStringLiteral("on_account"));
  // The first request goes out without an approval; only the resend carries the one the manager
  // gave.
  EXPECT_EQ(steered->ends[0].creditOverride, std::nullopt);
  EXPECT_EQ(steered->ends[1].creditOverride, (CreditOverride{admin, QStringLiteral("عميل دائم")}));

  // Figures without credit fall back to cash.
  dialog->setCreditFigures(CustomerCreditFigures::of(QStringLiteral("c1"), false, 0, 0));
  EXPECT_EQ(dialog->paymentMethod(), EndSessionDialog::Method::cash);
  dialog->dismiss();
}

// A bill that changed before the refusal came back is asked for as reloaded: the approval is bound
// to the amount the resend carries, so an approval for the old figure would be refused at the write.
TEST_F(EndDialogTest, TheManagerIsAskedForTheBillAsReloadedAfterTheRefusal) {
  const Session session = start(QStringLiteral("كريم"));  // billed by the hour
  await(cubit->refresh());
  // An hour passes before the dialog opens, so the first total already has time to bill.
  clock->advanceSeconds(3600);
  EndSessionDialog* dialog = open(session);
  const int64_t shown = dialog->totalToPay();
  dialog->setCreditFigures(CustomerCreditFigures::of(QStringLiteral("c1"), true, 3000, 1000));
  dialog->choosePaymentMethod(EndSessionDialog::Method::onAccount);
  int64_t askedAmount = 0;
  dialog->requestOverride = [&](QWidget*, int64_t amount, const std::optional<User>&, const CustomerCreditFigures&) {
    askedAmount = amount;
    // An empty answer means no approval. The amount asked about is what matters here.
    return std::optional<CreditOverride>();
  };
  clock->advanceSeconds(3600);  // the hour the refusal took to come back
  steered->endFailures.push_back(
      ValidationFailure(QStringLiteral("تجاوز حد الآجل"), QStringLiteral("CREDIT_LIMIT_EXCEEDED")));
  dialog->endSession();
  ASSERT_TRUE(QTest::qWaitFor([&] { return askedAmount != 0 && !dialog->isProcessing(); }));
  // The request holds the total on screen when it was sent. The reload after the refusal bills two
  // hours instead of one, and the manager is asked about that larger amount.
  EXPECT_EQ(steered->ends.at(0).expectedTotal, shown);
  EXPECT_GT(dialog->totalToPay(), shown);
  EXPECT_EQ(askedAmount, dialog->totalToPay());
  dialog->dismiss();
}

TEST_F(SessionDialogsTest, AnEmployeePastTheGracePeriodIsToldToAskTheManager) {
  const Session session = start();
  await(cubit->refresh());
  // 600 seconds is past the grace period, so the store refuses a void by an employee.
  clock->advanceSeconds(600);
  auto* dialog = static_cast<VoidSessionDialog*>(
      showVoidSessionDialog(host.get(), cubit, session, userOf(employee, UserRole::employee)));
  // A reason of spaces alone counts as empty and leaves the confirm button off.
  dialog->reasonInput()->setPlainText(QStringLiteral("   "));
  EXPECT_FALSE(dialog->confirmButton()->isEnabled());
  dialog->reasonInput()->setPlainText(QStringLiteral("العميل غادر"));
  EXPECT_TRUE(dialog->confirmButton()->isEnabled());
  dialog->voidSession();
  // The error text is awaited together with the end of the request; the refusal must also leave
  // the typed reason in its box.
  ASSERT_TRUE(testing::waitUntilDrawn(dialog, [&] { return !dialog->isVoiding() && !dialog->errorLabel()->text().isEmpty(); }));
  testing::saveDialogScreenshot(dialog, QStringLiteral("void_session_dialog"));
  EXPECT_EQ(dialog->errorLabel()->text(), QStringLiteral("تجاوزت مهلة الإلغاء. يجب أن يعتمد المدير هذا الإلغاء."));
  EXPECT_EQ(dialog->reasonInput()->toPlainText(), QStringLiteral("العميل غادر"));
  dialog->dismiss();
}

}  // namespace
}  // namespace orvanta
