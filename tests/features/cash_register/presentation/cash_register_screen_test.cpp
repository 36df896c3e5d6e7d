/*
 * Drives the cash register screen and its three dialogs through a real repository and test
 * database, with a settable clock, and checks what the cashier sees against what is written. A
 * test usually seeds rows first, then shows the screen, whose new state holder loads them, and
 * then types and clicks as a user would. Commands run asynchronously, so a test waits for the
 * dialog, the state or the drawn window before it reads a result. Money is kept in hundredths:
 * 15050 is 150.50 on screen.
 */
#include "core/database/app_database.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/sessions_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/services/sync_queue.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/numeric_text.h"
#include "core/widgets/status_badge.h"
#include "features/cash_register/data/repositories/cash_register_repository_impl.h"
#include "features/cash_register/domain/usecases/cash_register_usecases.h"
#include "features/cash_register/presentation/cubit/cash_register_cubit.h"
#include "features/cash_register/presentation/screens/cash_register_screen.h"
#include "features/cash_register/presentation/widgets/cash_register_dialogs.h"

#include "support/await_future.h"
#include "support/dao_fixture.h"
#include "support/fake_clock.h"
#include "support/list_parts.h"
#include "support/screenshot.h"
#include "support/settled.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

namespace orvanta {
namespace {

using testing::await;
using testing::newId;
using testing::saveScreenshot;
using testing::typeText;

// Base instant for the time-dependent rows. A shift opens here, cash rows are stamped 600 seconds
// later and the clock then stands at 3600 seconds, so movements fall between the opening and the
// present.
const QDateTime kOpenedAt(QDate(2026, 3, 14), QTime(9, 30));

// Holds one window, one repository and one clock per test. Rows that the screen should show at its
// first load must be written before showScreen(); a row written later by a helper bypasses the
// screen's state holder, which one test uses on purpose to get a stale screen.
class CashRegisterScreenTest : public testing::DaoTest {
 protected:
  // The user must exist before anything else, since shifts and cash rows carry its id. The layout
  // is right-to-left because the placement test expects the summary card at the larger x.
  void SetUp() override {
    user = seedUser();
    repository = std::make_shared<CashRegisterRepositoryImpl>(db, std::make_shared<SyncQueue>([] { return false; }),
                                                              clock, nullptr);
    window.resize(1100, 720);
    window.setLayoutDirection(Qt::RightToLeft);
    window.show();
  }

  // Builds a fresh state holder over the shared repository on each call. Its state starts over,
  // while the rows already in the database remain, so a test can show a second screen against the
  // same shift.
  std::shared_ptr<CashRegisterCubit> newCubit() {
    return std::make_shared<CashRegisterCubit>(CashRegisterCubit::UseCases{
        std::make_shared<OpenShift>(repository), std::make_shared<CloseShift>(repository),
        std::make_shared<RecordExpense>(repository), std::make_shared<GetShiftSummary>(repository),
        std::make_shared<GetCashRegisterBalance>(repository), std::make_shared<GetCurrentShift>(repository)});
  }

  // The screen in the window at `width`, after its first load.
  CashRegisterScreen* showScreen(int width = 1100, std::optional<QString> signedIn = std::nullopt) {
    window.resize(width, 720);
    // Leaving out `signedIn` means the seeded user. To test a screen with nobody signed in, a
    // caller has to pass a value explicitly, because nullopt falls back to that user.
    screen = new CashRegisterScreen(newCubit(), signedIn ? signedIn : std::optional<QString>(user), nullptr, &window);
    // No layout manages the screen inside the window, so its size is set by hand here, and again
    // by any test that resizes the window.
    screen->setGeometry(window.rect());
    screen->show();
    settle();
    return screen;
  }

  // Waits for the load that the screen started, drawn.
  void settle() {
    // Waiting for !isLoading alone could also accept a state in which nothing has been loaded yet,
    // so a balance or an error is required too. After a later command the previous balance may
    // still be there and end this wait early; tests therefore wait for the specific change first
    // and call settle() afterwards.
    EXPECT_TRUE(testing::waitUntilDrawn(&window, [&] {
      const CashRegisterState& s = screen->cubit().state();
      return !s.isLoading && (s.currentBalance || s.error);
    }));
  }

  // Waits until the screen shows the refusal of the last command.
  CompactErrorMessage* shownError() {
    // A timeout records a failure but does not stop the method, so the returned pointer can be
    // null.
    EXPECT_TRUE(testing::waitUntilDrawn(&window, [&] { return find<CompactErrorMessage>("cash-register-error") != nullptr; }));
    return find<CompactErrorMessage>("cash-register-error");
  }

  // Opens the shift through the use case, not through the screen's state holder, so a screen that
  // is already shown is not told. The clock is moved on an hour afterwards so that later work
  // happens after the opening. A failed ASSERT here leaves this helper only, not the calling test.
  void openShift(int64_t balance) {
    clock->set(kOpenedAt);
    ASSERT_TRUE(await(OpenShift(repository).call({user, balance})).isOk());
    clock->set(kOpenedAt.addSecs(3600));
  }

  // Inserts the transaction row directly, skipping the checks of the use cases. The amount is
  // stored with the sign given: the tests pass returns as negative (-200), but expenses and
  // package refunds as positive (150, 600).
  void addCash(const QString& type, int64_t amount, std::optional<QString> notes = std::nullopt) {
    sync([&](AppDatabase& d) {
      const DateTime at = DateTime::fromQDateTime(kOpenedAt.addSecs(600));
      TransactionsCompanion row = TransactionsCompanion::insert(newId(), type, amount, "cash", user, at, at);
      if (notes) row.notes = notes;
      if (type == QStringLiteral("debt_collection") || type.startsWith(QStringLiteral("package_"))) {
        // A collection and a package's sale or refund are always a customer's.
        const QString customer = newId();
        // A new customer is made for each such row and inserted before the transaction that refers
        // to it.
        d.customers().insert(CustomersCompanion::insert(customer, QStringLiteral("منى السيد"), at, at));
        row.customerId = std::optional<QString>(customer);
      }
      d.transactions().insert(row);
    });
  }

  // Reads the first column of the first row without checking that there is one, so the query must
  // yield a row, as a COUNT(*) without grouping does.
  int64_t countOf(const char* sql) {
    return sync([&](AppDatabase& d) { return d.selectOne(sql)->at(0).toInt(); });
  }

  // Searches all descendants by object name and by type, and gives null when either does not
  // match. Tests rely on that null to show that a widget is absent. Pass `in` to limit the search
  // to one dialog.
  template <class W>
  W* find(const QString& key, QWidget* in = nullptr) {
    return (in ? in : static_cast<QWidget*>(&window))->findChild<W*>(key);
  }

  // Dereferences the label directly, so it must exist in `in`.
  QString textOf(const QString& key, QWidget* in) { return find<AppText>(key, in)->text(); }

  // A piece of a painted list row in the window (a movement's row or amount).
  bool listed(const QString& key) { return testing::listPart(&window, key).has_value(); }
  // A missing row gives an empty string, so comparing with the expected text fails the check
  // instead of crashing.
  QString listedText(const QString& key) {
    const auto found = testing::listPart(&window, key);
    return found ? found->hit.text : QString();
  }

  // Clears the old content first so that the outcome does not depend on the previous case. Only
  // the cast that fits the widget takes effect, since the target is either a one-line or a
  // multi-line editor. Passing an empty text leaves the field empty.
  void typeInto(QWidget* target, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(target)) edit->clear();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(target)) edit->clear();
    target->setFocus();
    typeText(target, text);
  }

  // Sends a real mouse click, so a disabled button ignores it just as it would for a user. The
  // null check returns from this helper only.
  void press(AppButton* button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // Shared with the repository, so moving the clock in a test changes the time the repository
  // works with.
  std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>(kOpenedAt);
  std::shared_ptr<CashRegisterRepositoryImpl> repository;
  QString user;
  QWidget window;
  // Owned by the window through Qt parenting. A test that deletes the screen early sets this to
  // null so that no helper uses the old pointer.
  CashRegisterScreen* screen = nullptr;
};

// Goes from no shift to an open one: the closed badge and the invitation come first, then three
// refused floats, then an accepted one that changes the screen.
TEST_F(CashRegisterScreenTest, WithoutAnOpenShiftItInvitesToOpenOneAndTheDialogChecksTheFloat) {
  showScreen();
  auto* badge = find<StatusBadge>("cash-register-badge");
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->label(), QStringLiteral("وردية مغلقة"));
  EXPECT_EQ(badge->tone(), StatusTone::neutral);
  EXPECT_NE(find<AppButton>("cash-register-open"), nullptr);
  EXPECT_EQ(find<AppButton>("cash-register-close"), nullptr);
  auto* empty = find<EmptyState>("cash-register-empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->titleText()->text(), QStringLiteral("لا توجد وردية مفتوحة"));
  saveScreenshot(&window, "cash_register_no_shift");

  CashRegisterDialog* dialog = screen->showOpenShiftDialog();
  auto* field = static_cast<OpenShiftDialog*>(dialog)->balanceField();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(dialog->focusWidget(), field->lineEdit());
  // Each input meets a different rule: blank, not a number, below zero. The dialog has to stay
  // open through all three, because the same field is used again for the next case.
  struct Case {
    const char* typed;
    const char* error;
  };
  for (const Case& c : {Case{"  ", "الرجاء إدخال رصيد الافتتاح"}, Case{"abc", "رقم غير صالح"},
                        Case{"-5", "الرصيد يجب أن يكون موجباً أو صفر"}}) {
    typeInto(field->lineEdit(), QString::fromUtf8(c.typed));
    press(dialog->primaryButton());
    EXPECT_EQ(field->errorText(), QString::fromUtf8(c.error)) << c.typed;
  }
  saveScreenshot(dialog, "cash_register_open_dialog_error");
  // Arabic-Indic digits with the Arabic decimal separator, that is 150.5. It must be stored as
  // 15050, which shows that both the digits and the single decimal place are understood.
  typeInto(field->lineEdit(), QStringLiteral("١٥٠٫٥"));
  // Closing may delete the dialog, so it is watched through a QPointer. Either a null pointer or a
  // hidden dialog counts as closed.
  QPointer<CashRegisterDialog> watched(dialog);
  press(dialog->primaryButton());
  ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull() || !watched->isVisible(); }, 10000));
  // The dialog can be gone before the reload has finished. The first load left no summary, so its
  // arrival marks the new state; settle() alone could pass on the old balance.
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->cubit().state().shiftSummary.has_value(); }, 10000));
  settle();
  EXPECT_EQ(screen->cubit().state().currentShift->openingBalance, 15050);
  ASSERT_NE(MessageBar::current(&window), nullptr);
  EXPECT_EQ(MessageBar::current(&window)->text(), QStringLiteral("تم فتح الوردية بنجاح"));
  EXPECT_EQ(find<StatusBadge>("cash-register-badge")->label(), QStringLiteral("وردية مفتوحة"));
}

// Covers a stale screen: the refusal comes from the stored shift, not from what the screen
// believes. The dialog must stay visible, not busy and with its button enabled, so that the
// cashier can act on the message.
TEST_F(CashRegisterScreenTest, ASecondOpenKeepsTheDialogOpenAndTheScreenShowsTheRefusal) {
  showScreen();  // loaded before the other open: the screen still offers "فتح وردية"
  openShift(1000);
  CashRegisterDialog* dialog = screen->showOpenShiftDialog();
  typeInto(static_cast<OpenShiftDialog*>(dialog)->balanceField()->lineEdit(), QStringLiteral("50"));
  press(dialog->primaryButton());
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->cubit().state().error.has_value(); }, 10000));
  auto* error = shownError();
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->isBusy());
  EXPECT_TRUE(dialog->primaryButton()->isEnabled());
  EXPECT_EQ(error->messageText()->text(),
            QStringLiteral("فشل فتح الوردية: يوجد وردية مفتوحة بالفعل. يجب إغلاق الوردية الحالية أولاً"));
  saveScreenshot(&window, "cash_register_second_open_refused");
  // The refused attempt must not leave a second row behind the first shift.
  EXPECT_EQ(sync([](AppDatabase& d) { return d.selectOne("SELECT COUNT(*) FROM shifts")->at(0).toInt(); }), 1);
  dialog->closeWith(false);
}

// Follows a reconciliation from an empty count to the stored result. The expected cash is 10000 +
// 500 = 10500, shown as 105.00, and the difference is the count minus that figure.
TEST_F(CashRegisterScreenTest, TheCloseDialogReconcilesAsTheCashierTypesAndNeedsAReasonForADifference) {
  openShift(10000);
  addCash("sale", 500);
  showScreen();
  CashRegisterDialog* dialog = screen->showCloseShiftDialog();
  auto* close = static_cast<CloseShiftDialog*>(dialog);
  ASSERT_TRUE(QTest::qWaitFor([&] { return textOf("close-shift-expected", dialog) == QStringLiteral("١٠٥٫٠٠ ج.م"); }));
  // Until something is typed there is no count and no difference, shown as dashes. The button is
  // enabled even so; it is a known difference without a reason that disables it.
  EXPECT_EQ(textOf("close-shift-counted", dialog), QStringLiteral("---"));
  EXPECT_EQ(textOf("close-shift-difference", dialog), QStringLiteral("---"));
  EXPECT_TRUE(dialog->primaryButton()->isEnabled());

  struct Case {
    const char* counted;
    const char* note;
    const char* differenceNote;
    const char* label;
    bool enabled;
  };
  // With 105 expected, a count of 105 matches and needs no note, 100 is a shortage and 110 a
  // surplus. A note of spaces does not count as a reason. The last case must stay last: the checks
  // and the press below use its count of 100 and its note.
  for (const Case& c : {Case{"105", "", "الرصيد مطابق", "ملاحظات", true},
                        Case{"100", "", "نقص في النقدية", "سبب الفرق (مطلوب)", false},
                        Case{"110", "", "زيادة في النقدية", "سبب الفرق (مطلوب)", false},
                        Case{"100", "   ", "نقص في النقدية", "سبب الفرق (مطلوب)", false},
                        Case{"100", "عد خاطئ", "نقص في النقدية", "ملاحظات", true}}) {
    typeInto(close->actualField()->lineEdit(), QString::fromUtf8(c.counted));
    typeInto(close->notesEdit(), QString::fromUtf8(c.note));
    EXPECT_EQ(textOf("close-shift-difference-note", dialog), QString::fromUtf8(c.differenceNote)) << c.counted;
    EXPECT_EQ(textOf("close-shift-notes-label", dialog), QString::fromUtf8(c.label)) << c.counted << c.note;
    EXPECT_EQ(dialog->primaryButton()->isEnabled(), c.enabled) << c.counted << c.note;
    if (QString::fromUtf8(c.counted) == "110") saveScreenshot(dialog, "cash_register_close_dialog_reason_needed");
  }
  EXPECT_EQ(textOf("close-shift-difference", dialog), QStringLiteral("-٥٫٠٠ ج.م"));
  saveScreenshot(dialog, "cash_register_close_dialog_reason_given");

  QPointer<CashRegisterDialog> watched(dialog);
  press(dialog->primaryButton());
  ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull() || !watched->isVisible(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return find<EmptyState>("cash-register-empty") != nullptr; }, 10000));
  EXPECT_EQ(MessageBar::current(&window)->text(), QStringLiteral("تم إغلاق الوردية بنجاح"));
  // The stored difference keeps its sign: 10000 counted less 10500 expected is -500. The reason is
  // stored with it.
  const auto row = sync([](AppDatabase& d) { return d.selectOne("SELECT difference, notes FROM shifts"); });
  EXPECT_EQ(row->at(0).toInt(), -500);
  EXPECT_EQ(row->at(1).toText(), QStringLiteral("عد خاطئ"));
}

// An opening balance past what a day's totals can add is refused at the door; a drawer that got
// one anyway (before the limit) cannot add its figures after one sale, and the screen says so in
// Arabic while keeping its actions, so the shift is never a dead end.
// A float near the entry limit and a count far below it: each of the three figures shows its
// whole amount, none is cut mid-figure.
TEST_F(CashRegisterScreenTest, TheCloseDialogShowsLargeFiguresWhole) {
  // 999,999,999.99, one hundredth below the entry limit of 1,000,000,000.00, so it is about the
  // widest figure that the dialog has to fit.
  openShift(99999999999);
  showScreen();
  auto* close = static_cast<CloseShiftDialog*>(screen->showCloseShiftDialog());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return textOf("close-shift-expected", close) == QStringLiteral("٩٩٩٬٩٩٩٬٩٩٩٫٩٩ ج.م"); }));
  // A count of 1.00 against 999,999,999.99 leaves -999,999,998.99, which is as wide as the
  // expected figure and has a minus sign as well.
  typeInto(close->actualField()->lineEdit(), QStringLiteral("1"));
  EXPECT_EQ(textOf("close-shift-difference", close), QStringLiteral("-٩٩٩٬٩٩٩٬٩٩٨٫٩٩ ج.م"));
  saveScreenshot(close, "cash_register_close_dialog_large_figures");
  for (const char* key : {"close-shift-expected", "close-shift-counted", "close-shift-difference"}) {
    EXPECT_FALSE(find<AppText>(QString::fromLatin1(key), close)->isElided()) << key;
  }
}

// Has two halves. The use case refuses an opening balance over the limit and writes nothing; then
// the same balance is put in through the repository, and the screen has to stay usable although
// its totals cannot be computed.
TEST_F(CashRegisterScreenTest, TotalsThatCannotBeAddedLeaveTheActionsAndAnArabicReason) {
  const Result<Shift> refused = await(OpenShift(repository).call({user, 9223372036854775800}));
  ASSERT_TRUE(refused.isFailure());
  EXPECT_EQ(refused.failure().code(), QStringLiteral("MONEY_ENTRY_TOO_LARGE"));
  EXPECT_EQ(refused.failure().message(), QStringLiteral("المبلغ أكبر من الحد المسموح (١٬٠٠٠٬٠٠٠٬٠٠٠٫٠٠ ج.م)"));
  EXPECT_EQ(sync([](AppDatabase& d) { return d.selectOne("SELECT COUNT(*) FROM shifts"); })->at(0).toInt(), 0);

  clock->set(kOpenedAt);
  // Calls the repository itself because the limit is enforced by the use case. The largest 64-bit
  // signed value is 9223372036854775807, so this balance leaves room for 7 more, and the sale of
  // 1500 added below makes the sum overflow.
  ASSERT_TRUE(await(repository->openShift(user, 9223372036854775800)).isOk());
  clock->set(kOpenedAt.addSecs(3600));
  addCash("sale", 1500);
  showScreen();
  const QString reason = shownError()->messageText()->text();
  // Any Latin letter would mean that untranslated technical text had reached the cashier.
  EXPECT_FALSE(reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << reason.toStdString();
  EXPECT_TRUE(reason.contains(QStringLiteral("تعذر حساب الإجماليات"))) << reason.toStdString();
  EXPECT_NE(find<QWidget>("cash-register-expense"), nullptr);
  auto* close = find<QWidget>("cash-register-close");
  ASSERT_NE(close, nullptr);
  saveScreenshot(&window, "cash_register_totals_failed", QSize(1100, 720));
  // The close action has to work, not merely be present: the dialog must open even though there is
  // no total to compare with.
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] {
    auto* dialog = window.findChild<CloseShiftDialog*>();
    return dialog != nullptr && dialog->isVisible();
  }));
  if (auto* dialog = window.findChild<CloseShiftDialog*>()) dialog->dismiss();
}

// Combines two cases: a dialog given no summary, and a close refused because a session is
// unfinished. The one session is paused, which shows that paused sessions block closing too.
TEST_F(CashRegisterScreenTest, ClosingWhileSessionsRunShowsTheirCountAndAMissingSummaryExpectsZero) {
  openShift(0);
  const QString resource = seedResource();
  sync([&](AppDatabase& d) {
    const DateTime at = DateTime::fromQDateTime(kOpenedAt);
    d.sessions().insert(SessionsCompanion::insert(newId(), resource, "walk-in", at, "paused", at, at));
  });
  showScreen();
  // Built by hand, since this is how the test can pass nullopt as the summary. The expected figure
  // then falls back to zero, and a count of 0 matches it, so no reason is asked for and the press
  // reaches the refusal.
  auto* dialog = new CloseShiftDialog(screen->cubit(), *screen->cubit().state().currentShift, std::nullopt, user, &window);
  dialog->openModal(false);
  EXPECT_EQ(textOf("close-shift-expected", dialog), QStringLiteral("٠٫٠٠ ج.م"));
  typeInto(dialog->actualField()->lineEdit(), QStringLiteral("0"));
  EXPECT_EQ(textOf("close-shift-difference-note", dialog), QStringLiteral("الرصيد مطابق"));
  press(dialog->primaryButton());
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->cubit().state().error.has_value(); }, 10000));
  CompactErrorMessage* error = shownError();
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(error->messageText()->text(),
            QStringLiteral("فشل إغلاق الوردية: لا يمكن إغلاق الوردية: توجد ١ جلسة قيد التشغيل أو متوقفة مؤقتاً. أنهِ الجلسات أولاً"));
  // First match wins: the refusal stands alone, the shift's actions stay in the header.
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return find<QWidget>("shift-summary-card") == nullptr && find<QWidget>("shift-activity-list") == nullptr;
  }));
  EXPECT_NE(find<QWidget>("cash-register-close"), nullptr);
  dialog->closeWith(false);
  delete dialog;
}

// An amount typed past the entry limit stays in the field as typed, beside its refusal; neither
// the primary action nor Enter sends anything, and the dialog stays open with nothing written.
TEST_F(CashRegisterScreenTest, NoDialogSubmitsAnAmountThatShowsTheEntryLimitRefusal) {
  // Times 100 this is 9223372036854775800, which still fits a 64-bit signed integer. The refusal
  // therefore comes from the entry limit and not from a failed conversion.
  const QString typed = QStringLiteral("92233720368547758");
  struct Case {
    const char* name;
    std::function<CashRegisterDialog*(CashRegisterScreen&)> open;
    std::function<AppTextField*(CashRegisterDialog&)> amountField;
  };
  // Order matters. The open-shift case runs while no shift exists; the expense case then opens
  // one, and the close-shift case reuses it.
  const std::vector<Case> cases{
      {"open shift", [](CashRegisterScreen& s) { return s.showOpenShiftDialog(); },
       [](CashRegisterDialog& d) { return static_cast<OpenShiftDialog&>(d).balanceField(); }},
      {"expense", [](CashRegisterScreen& s) { return s.showRecordExpenseDialog(); },
       [](CashRegisterDialog& d) { return static_cast<RecordExpenseDialog&>(d).amountField(); }},
      {"close shift", [](CashRegisterScreen& s) { return s.showCloseShiftDialog(); },
       [](CashRegisterDialog& d) { return static_cast<CloseShiftDialog&>(d).actualField(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (QString::fromLatin1(c.name) == QLatin1String("expense")) openShift(50000);
    showScreen();
    CashRegisterDialog* dialog = c.open(*screen);
    ASSERT_NE(dialog, nullptr);
    // The description is filled in so that the amount is the one thing left that can block the
    // expense.
    if (auto* expense = qobject_cast<RecordExpenseDialog*>(dialog)) typeInto(expense->descriptionEdit(), QStringLiteral("صيانة"));
    AppTextField* field = c.amountField(*dialog);
    typeInto(field->lineEdit(), typed);
    EXPECT_EQ(field->text(), typed);
    EXPECT_EQ(field->errorText(), QStringLiteral("المبلغ أكبر من الحد المسموح (١٬٠٠٠٬٠٠٠٬٠٠٠٫٠٠ ج.م)"));
    EXPECT_FALSE(dialog->primaryButton()->isEnabled());
    // A refused amount is treated as no count at all: no figure is shown and no reason for a
    // difference is demanded.
    if (auto* close = qobject_cast<CloseShiftDialog*>(dialog)) {
      EXPECT_EQ(textOf("close-shift-counted", close), QStringLiteral("---"));
      EXPECT_EQ(textOf("close-shift-notes-label", close), QStringLiteral("ملاحظات"));
    }
    if (QString::fromLatin1(c.name) == QLatin1String("expense")) saveScreenshot(dialog, "cash_register_expense_entry_limit");
    // Counts are taken just before the attempts, because the rows present differ from case to
    // case.
    const int64_t shifts = countOf("SELECT COUNT(*) FROM shifts");
    const int64_t transactions = countOf("SELECT COUNT(*) FROM transactions");
    // Tries three ways in: a click on the disabled button, Enter in the field and a direct
    // submit(). The last one shows that the check does not depend on the button being disabled.
    press(dialog->primaryButton());
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    dialog->submit();  // what a press would run, were the button enabled
    // Every path would have set the dialog busy before anything reached the worker.
    EXPECT_FALSE(dialog->isBusy());
    EXPECT_FALSE(screen->cubit().state().isLoading);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM shifts"), shifts);
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM transactions"), transactions);
    EXPECT_EQ(countOf("SELECT COUNT(*) FROM shifts WHERE closed_at IS NOT NULL"), 0);

    // Back within the limit, the same dialog sends the amount typed.
    typeInto(field->lineEdit(), QStringLiteral("1000000000"));
    EXPECT_EQ(field->errorText(), QString());
    // The close dialog is left out because this count differs from the 500.00 in the drawer, and
    // without a reason its button stays disabled.
    if (!qobject_cast<CloseShiftDialog*>(dialog)) {
      EXPECT_TRUE(dialog->primaryButton()->isEnabled());
    }
    dialog->closeWith(false);
    delete screen;
    screen = nullptr;
  }
}

// Every kind of row that moves the expected cash has its row in the shift's movements, so the
// rows explain the figure above them.
TEST_F(CashRegisterScreenTest, TheMovementsListEveryKindThatMovesTheExpectedCash) {
  // Eight rows go in and seven must be listed. The note's prefix decides how an expense is
  // treated: "supplier_payment|" gets a row kind of its own, while "inventory_purchase|" is left
  // out of both the list and the expected cash.
  openShift(50000);
  addCash("sale", 1500);
  addCash("return", -200);
  addCash("expense", 150, QStringLiteral("صيانة: لمبة"));
  addCash("debt_collection", 400);
  addCash("package_sale", 3000);
  addCash("package_refund", 600);
  addCash("expense", 1000, QStringLiteral("supplier_payment|p1|المورد"));
  addCash("expense", 900, QStringLiteral("inventory_purchase|x"));  // moves no cash: no row
  showScreen(1100);
  ASSERT_TRUE(QTest::qWaitFor([&] { return find<QWidget>("shift-summary-card") != nullptr; }, 10000));
  const ShiftSummary& summary = *screen->cubit().state().shiftSummary;
  // The sum is 52950. The return was stored as -200 and the expense as 150, yet both lower the
  // balance.
  EXPECT_EQ(summary.expectedBalance, 50000 + 1500 - 200 - 150 + 400 + 3000 - 600 - 1000);

  struct Row {
    const char* kind;
    const char* sign;
    const char* amount;
  };
  // The sign is shown apart from the amount, so the return stored as -200 reads as a minus
  // followed by 2.00.
  for (const Row& r : {Row{"sales", "+", "١٥٫٠٠ ج.م"}, Row{"returns", "-", "٢٫٠٠ ج.م"}, Row{"expenses", "-", "١٫٥٠ ج.م"},
                       Row{"debt-collections", "+", "٤٫٠٠ ج.م"}, Row{"package-sales", "+", "٣٠٫٠٠ ج.م"},
                       Row{"package-refunds", "-", "٦٫٠٠ ج.م"}, Row{"supplier-payments", "-", "١٠٫٠٠ ج.م"}}) {
    ASSERT_TRUE(listed(QStringLiteral("shift-activity-") + QString::fromLatin1(r.kind))) << r.kind;
    EXPECT_EQ(listedText(QStringLiteral("shift-activity-amount-") + QString::fromLatin1(r.kind)),
              QString::fromUtf8(r.sign) + QLatin1Char(' ') + QString::fromUtf8(r.amount))
        << r.kind;
  }
  EXPECT_EQ(find<DenseListPanel>("shift-activity-list")->rowCount(), 7);
  EXPECT_EQ(find<AppText>("shift-activity-count")->text(), QStringLiteral("٧ عملية"));
  // Adds the movements up again independently of the summary's own total: they come to 2950, and
  // 50000 + 2950 must equal the expected 52950.
  int64_t moved = 0;
  for (const DrawerMovement& m : summary.movements) moved += m.in ? m.amount : -m.amount;
  EXPECT_EQ(summary.openingBalance + moved, summary.expectedBalance);
  saveScreenshot(&window, "cash_register_every_movement", QSize(1100, 720));
}

// Runs one refused press and one accepted press in the same dialog, then follows the expense into
// the balance, the stored note and the movement list.
TEST_F(CashRegisterScreenTest, TheExpenseDialogChecksItsFieldsAndRecordsUnderTheOpenShift) {
  openShift(5000);
  showScreen();
  auto* dialog = static_cast<RecordExpenseDialog*>(screen->showRecordExpenseDialog());
  EXPECT_EQ(dialog->categoryPicker()->currentText(), QStringLiteral("صيانة"));
  EXPECT_EQ(dialog->categoryPicker()->count(), 6);
  EXPECT_EQ(dialog->focusWidget(), dialog->amountField()->lineEdit());
  // Zero is refused here, although an opening balance may be zero. The description is still empty,
  // so one press must report both errors together.
  typeInto(dialog->amountField()->lineEdit(), QStringLiteral("0"));
  press(dialog->primaryButton());
  EXPECT_EQ(dialog->amountField()->errorText(), QStringLiteral("المبلغ يجب أن يكون أكبر من صفر"));
  EXPECT_EQ(dialog->descriptionError()->text(), QStringLiteral("الرجاء إدخال وصف للمصروف"));
  saveScreenshot(dialog, "cash_register_expense_dialog_errors");
  typeInto(dialog->amountField()->lineEdit(), QStringLiteral("25"));
  typeInto(dialog->descriptionEdit(), QStringLiteral("  مناديل  "));
  // The entry at index 4 supplies the category text that the stored note begins with, so
  // reordering the picker breaks the note check below.
  dialog->categoryPicker()->setCurrentIndex(4);
  QPointer<CashRegisterDialog> watched(dialog);
  press(dialog->primaryButton());
  ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull() || !watched->isVisible(); }, 10000));
  // A summary already exists from the first load, so the wait is for the expense count to reach 1,
  // not for a summary to appear.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto& s = screen->cubit().state().shiftSummary;
    return s && s->expensesCount == 1;
  }, 10000));
  settle();
  // 5000 less the expense of 2500 leaves 2500. The note joins category and description with a
  // colon, and the spaces typed around the description are gone.
  EXPECT_EQ(screen->cubit().state().currentBalance, 2500);
  EXPECT_EQ(sync([](AppDatabase& d) { return d.selectOne("SELECT notes FROM transactions")->at(0).toText(); }),
            QStringLiteral("نظافة: مناديل"));
  EXPECT_TRUE(listed(QStringLiteral("shift-activity-expenses")));
}

// The amount is valid, so the missing user is what stops the command. The message is looked up in
// the dialog, not in the window, and the dialog stays open with no shift written.
TEST_F(CashRegisterScreenTest, WithoutASignedInUserTheDialogsWriteNothing) {
  showScreen(1100, QString());
  CashRegisterDialog* dialog = screen->showOpenShiftDialog();
  typeInto(static_cast<OpenShiftDialog*>(dialog)->balanceField()->lineEdit(), QStringLiteral("10"));
  press(dialog->primaryButton());
  ASSERT_TRUE(QTest::qWaitFor([&] { return MessageBar::current(dialog) != nullptr; }));
  EXPECT_EQ(MessageBar::current(dialog)->text(), QStringLiteral("يجب تسجيل الدخول أولاً"));
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(sync([](AppDatabase& d) { return d.selectOne("SELECT COUNT(*) FROM shifts")->at(0).toInt(); }), 0);
  dialog->closeWith(false);
}

// The screen replaced while a dialog is open (a navigation, the inactivity sign-out): the dialog
// goes with it, and one whose state holder went first does nothing when pressed.
TEST_F(CashRegisterScreenTest, ADialogNeverOutlivesItsScreenOrActsOnAGoneHolder) {
  struct Case {
    const char* name;
    std::function<CashRegisterDialog*(CashRegisterScreen&)> open;
    std::function<QWidget*(CashRegisterDialog&)> amountField;
  };
  const std::vector<Case> cases{
      {"open shift", [](CashRegisterScreen& s) { return s.showOpenShiftDialog(); },
       [](CashRegisterDialog& d) -> QWidget* { return static_cast<OpenShiftDialog&>(d).balanceField()->lineEdit(); }},
      {"expense", [](CashRegisterScreen& s) { return s.showRecordExpenseDialog(); },
       [](CashRegisterDialog& d) -> QWidget* { return static_cast<RecordExpenseDialog&>(d).amountField()->lineEdit(); }},
      {"close shift", [](CashRegisterScreen& s) { return s.showCloseShiftDialog(); },
       [](CashRegisterDialog& d) -> QWidget* { return static_cast<CloseShiftDialog&>(d).actualField()->lineEdit(); }},
  };
  // One open shift serves all three cases. The open-shift dialog can be shown as well, because the
  // test calls the screen's method directly.
  openShift(10000);
  for (const Case& c : cases) {
    showScreen();
    QPointer<CashRegisterDialog> dialog = c.open(*screen);
    ASSERT_FALSE(dialog.isNull()) << c.name;
    // The dialog's parent is the window, not the screen, so Qt's parent ownership would not remove
    // it when the screen is deleted. The screen has to see to that itself, which the rest of the
    // loop checks.
    EXPECT_EQ(dialog->parentWidget(), &window) << c.name;
    typeInto(c.amountField(*dialog), QStringLiteral("50"));
    delete screen;
    screen = nullptr;
    // A deletion asked for with deleteLater() waits for the event loop, so pending ones are
    // carried out here before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << c.name;
  }

  // Held straight, without a screen: the holder goes, the press does nothing.
  const int shiftsBefore = sync([](AppDatabase& d) { return d.selectOne("SELECT COUNT(*) FROM shifts")->at(0).toInt(); });
  // The dialog receives a reference, not a share of ownership, so the reset below can destroy the
  // holder while the dialog is still open. The press must then neither make the dialog busy nor
  // write a shift.
  auto cubit = newCubit();
  OpenShiftDialog dialog(*cubit, user, &window);
  dialog.openModal(false);
  typeInto(dialog.balanceField()->lineEdit(), QStringLiteral("75"));
  cubit.reset();
  press(dialog.primaryButton());
  QApplication::processEvents();
  EXPECT_FALSE(dialog.isBusy());
  EXPECT_EQ(sync([](AppDatabase& d) { return d.selectOne("SELECT COUNT(*) FROM shifts")->at(0).toInt(); }), shiftsBefore);
  dialog.dismiss();
}

// Checks both layout thresholds on either side: 900 against 899 for the card beside the list, and
// 600 against 599 for the wrapped actions.
TEST_F(CashRegisterScreenTest, TheCardStandsBesideTheListFrom900AndTheActionsWrapBelow600) {
  openShift(10000);
  addCash("sale", 1710);
  addCash("return", -1013);
  showScreen(1100);
  ASSERT_TRUE(QTest::qWaitFor([&] { return find<QWidget>("shift-summary-card") != nullptr; }, 10000));
  // Card and list may have different parents, so both origins are mapped to window coordinates
  // before they are compared.
  const auto placement = [&] {
    QWidget* card = find<QWidget>("shift-summary-card");
    QWidget* list = find<QWidget>("shift-activity-list");
    const QPoint c = card->mapTo(&window, QPoint());
    const QPoint l = list->mapTo(&window, QPoint());
    return std::pair(c, l);
  };
  struct Case {
    int width;
    bool sideBySide;
    bool wrapped;
    const char* shot;
  };
  for (const Case& c : {Case{1100, true, false, "cash_register_wide"}, Case{900, true, false, "cash_register_900"},
                        Case{899, false, false, "cash_register_899"}, Case{600, false, false, "cash_register_600"},
                        Case{599, false, true, "cash_register_narrow"}}) {
    // The same screen is resized throughout, so the layout has to switch live and not just when
    // the screen is built.
    window.resize(c.width, 760);
    screen->setGeometry(window.rect());
    ASSERT_TRUE(testing::waitUntilDrawn(&window)) << c.width;
    EXPECT_EQ(screen->isSideBySide(), c.sideBySide) << c.width;
    const auto [card, list] = placement();
    if (c.sideBySide) {
      EXPECT_EQ(find<QWidget>("shift-summary-card")->width(), CashRegisterScreen::kCardWidth) << c.width;
      EXPECT_EQ(card.y(), list.y()) << c.width;
      EXPECT_GT(card.x(), list.x()) << c.width;  // the start side of a right-to-left page
    } else {
      EXPECT_LT(card.y(), list.y()) << c.width;
    }
    // The wrapped form is recognised by this widget existing at all, so it must be gone, not
    // merely hidden, at the wider sizes.
    EXPECT_EQ(find<QWidget>("cash-register-compact-actions") != nullptr, c.wrapped) << c.width;
    saveScreenshot(&window, c.shot);
  }
  EXPECT_EQ(find<AppText>("shift-activity-count")->text(), QStringLiteral("٢ عملية"));
  // A movement's amount reads as every amount does, its sign before the digits.
  EXPECT_EQ(listedText(QStringLiteral("shift-activity-amount-sales")), QStringLiteral("+ ١٧٫١٠ ج.م"));
  EXPECT_TRUE(listedText(QStringLiteral("shift-activity-amount-returns")).startsWith(QStringLiteral("- ")));
}

// An open shift with a zero float and no cash rows still gets its summary card and its list. The
// list shows zero rows and a count of zero, with its own message in place of the rows.
TEST_F(CashRegisterScreenTest, AShiftWithoutMovementsSaysSoAndCountsZero) {
  openShift(0);
  showScreen(1100);
  ASSERT_TRUE(QTest::qWaitFor([&] { return find<QWidget>("shift-summary-card") != nullptr; }, 10000));
  EXPECT_EQ(find<AppText>("shift-activity-count")->text(), QStringLiteral("٠ عملية"));
  auto* list = find<DenseListPanel>("shift-activity-list");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->rowCount(), 0);
  EXPECT_EQ(static_cast<EmptyState*>(list->emptyStateWidget())->messageText()->text(),
            QStringLiteral("لا توجد حركة مسجلة في هذه الوردية"));
  saveScreenshot(&window, "cash_register_no_movements");
}

}  // namespace
}  // namespace orvanta
