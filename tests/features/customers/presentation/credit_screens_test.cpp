/*
 * Runs the credit and membership screens over a real registry and the fixture's database, with a
 * few dialogs given plain callbacks in place of a repository. Tests seed customers and charges,
 * then load a cubit or act on a widget, wait for the asynchronous result and read the painted
 * texts, badges and errors. Due dates and memberships are set relative to the fixture's clock,
 * which keeps day limits exact. The last tests cover answers that arrive out of order and an
 * approval that may be used once.
 */
#include "core/database/tables/audit_logs_table.h"
#include "core/di/service_registry.h"
#include "core/utils/clock.h"
#include "core/utils/money_entry_limit.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/status_badge.h"
#include "features/customers/data/repositories/credit_due_dates_repository_impl.h"
#include "features/customers/presentation/cubit/credit_cubits.h"
#include "features/customers/presentation/cubit/customer_membership_cubit.h"
#include "features/customers/data/customers_data_registration.h"
#include "features/customers/presentation/customers_presentation_registration.h"
#include "features/customers/presentation/screens/customer_profile_dialog.h"
#include "features/customers/presentation/screens/customers_screen.h"
#include "features/customers/presentation/widgets/credit_dialogs.h"
#include "features/customers/presentation/widgets/credit_panels.h"
#include "core/widgets/dense_list_view.h"
#include "support/list_parts.h"
#include "features/customers/domain/services/credit_guard.h"
#include "features/customers/presentation/widgets/customer_credit_checkout.h"
#include "features/customers/presentation/widgets/customer_widget_sources.h"
#include "features/customers/presentation/widgets/customer_membership_panel.h"
#include "features/customers/presentation/widgets/customers_list_view.h"

#include "../customers_fixture.h"
#include "support/await_future.h"
#include "support/customer_screens_registry.h"
#include "support/dialog_screenshot.h"
#include "support/registry_scope.h"
#include "support/screenshot.h"
#include "support/settled.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QProgressBar>
#include <QPromise>
#include <QTest>
#include <QTimer>

#include <optional>

namespace orvanta {
namespace {

using testing::await;
using testing::newId;
using testing::saveDialogScreenshot;
using testing::saveScreenshot;
using testing::showAndSettle;
using testing::typeText;

class CreditScreens : public testing::CustomersTest {
 protected:
  // The registry is started over db and clock, so the base SetUp has to come first.
  void SetUp() override {
    CustomersTest::SetUp();
    testing::startCustomerScreens(registry_, db, clock);
  }
  // Ends the registry while the fixture's db and clock still exist, since its services were
  // started over them.
  void TearDown() override {
    registry_.reset();
  }
  CustomersScreen::Inputs pageOf(const User& u) { return customersScreenInputs(registry_->registry(), u); }
  DateTime now() { return DateTime::fromQDateTime(clock->now()).toLocal(); }
  // Seeds an ordinary customer and then switches credit on by SQL, so the tests don't depend on
  // the settings dialog for it. The limit is in hundredths of a pound: 200000 is shown as
  // 2,000.00.
  QString creditCustomer(const QString& name, int64_t limit) {
    const QString id = seedCustomer(name, QStringLiteral("01012345678"));
    sql("UPDATE customers SET credit_enabled = 1, credit_limit = ? WHERE id = ?", {limit, id});
    return id;
  }
  // A charge is an on-account sale whose due date is written in a second step. Passing nullopt
  // leaves the date NULL, which makes a charge that is open but not overdue.
  QString charge(const QString& customer, int64_t amount, std::optional<DateTime> due, DateTime at) {
    const QString id = addTransaction(customer, "sale", amount, "on_account", at);
    sql("UPDATE transactions SET due_at = ? WHERE id = ?", {due, id});
    return id;
  }
  // Builds a User in memory without reading the database. The name is "manager" whatever the role,
  // and the override prompt test relies on that.
  User user(const QString& id, UserRole role) {
    User u;
    u.id = id;
    u.username = QStringLiteral("manager");
    u.role = role;
    return u;
  }
  template <class T>
  T* find(QWidget* root, const QString& key) {
    return root->findChild<T*>(key);
  }
  // Processes events while it waits, for up to ten seconds. A timeout marks the test as failed but
  // lets it go on, so a line after it must not count on the condition.
  static void settleUntil(const std::function<bool()>& done) { EXPECT_TRUE(QTest::qWaitFor(done, 10000)); }
  std::optional<testing::RegistryScope> registry_;
};

TEST_F(CreditScreens, TheCreditHolderKeepsTheFiguresWhenOnlyTheHistoryFails) {
  const QString c = creditCustomer(QStringLiteral("منى"), 50000);
  charge(c, 12000, std::nullopt, testing::kCustomerDay);
  auto cubit = ServiceRegistry::instance().get<CustomerCreditCubit>();
  // The load returns true although part of it was refused. The employee may see the figures, so
  // they are kept beside the failure of the history.
  EXPECT_TRUE(await(cubit->load(employee, c, true)));
  // The last figure is what is left to spend: 50000 - 12000 = 38000.
  EXPECT_EQ(cubit->state().figures, (CustomerCreditFigures{c, true, 50000, 12000, 38000}));
  ASSERT_TRUE(cubit->state().failure);
  EXPECT_EQ(cubit->state().failure->code(), QStringLiteral("PERMISSION_DENIED"));
  EXPECT_FALSE(cubit->state().history);
  // Loading again as an administrator on the same cubit must clear the earlier failure as well as
  // fill in the history.
  EXPECT_TRUE(await(cubit->load(admin, c, true)));
  EXPECT_FALSE(cubit->state().failure);
  EXPECT_EQ(cubit->state().history->size(), 1u);
}

TEST_F(CreditScreens, TheCollectDialogChecksTheAmountAndRepeatsItsRequestAfterAFailure) {
  std::vector<DebtCollectionRequest> sent;
  bool fail = true;
  // The callback stands in for the repository: a text means the collection failed with that
  // message, and nullopt means it succeeded. fail is captured by reference, so the test can change
  // the outcome while the dialog stays open.
  CollectDebtDialog dialog(150000, [&](const DebtCollectionRequest& r) {
    sent.push_back(r);
    return QtFuture::makeReadyFuture(fail ? std::optional<QString>(QStringLiteral("لا توجد وردية مفتوحة. افتح وردية قبل أي حركة نقدية"))
                                          : std::nullopt);
  });
  showAndSettle(&dialog);
  dialog.submit();
  EXPECT_EQ(dialog.amountField()->errorText(), QStringLiteral("مبلغ التحصيل يجب أن يكون أكبر من صفر"));
  // Typing clears the old error at once, even though "abc" is no amount. The error comes back at
  // the next submit.
  typeText(dialog.amountField()->lineEdit(), QStringLiteral("abc"));
  EXPECT_TRUE(dialog.amountField()->errorText().isEmpty());
  dialog.submit();
  EXPECT_EQ(dialog.amountField()->errorText(), QStringLiteral("مبلغ التحصيل يجب أن يكون أكبر من صفر"));
  // 1500.01 is 150001, one unit more than the 150000 owed, so this tests the very edge of the
  // upper limit.
  dialog.amountField()->setText(QStringLiteral("1500.01"));
  dialog.submit();
  EXPECT_EQ(dialog.amountField()->errorText(), QStringLiteral("مبلغ التحصيل أكبر من المستحق على العميل"));
  // The three refused attempts were stopped in the dialog and did not reach the callback.
  EXPECT_TRUE(sent.empty());

  dialog.fillFullAmount();
  EXPECT_EQ(dialog.amountField()->text(), QStringLiteral("1500.00"));
  dialog.chooseMethod(PaymentMethodKind::card);
  dialog.submit();
  // Waits for the dialog to be idle as well as for the request, because the failure text is set
  // once the answer has been handled.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sent.empty() && !dialog.isBusy(); }, 10000));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].amount, 150000);
  EXPECT_EQ(sent[0].method, PaymentMethodKind::card);
  EXPECT_FALSE(dialog.isBusy());
  saveDialogScreenshot(&dialog, QStringLiteral("collect_debt_failure"));
  // Beside "كامل المبلغ" the failure wraps to two lines, and both show whole.
  AppText* note = nullptr;
  for (auto* text : dialog.amountField()->findChildren<AppText*>()) {
    if (text->text() == dialog.amountField()->errorText()) note = text;
  }
  ASSERT_NE(note, nullptr);
  // The height needed at this width is more than one line, so the text wraps. The next check makes
  // sure that the label was given that height and is not cut off.
  EXPECT_GT(note->heightForWidth(note->width()), note->style().lineHeightPixels());
  EXPECT_GE(note->height(), note->heightForWidth(note->width()));
  fail = false;
  dialog.submit();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.resultValue().has_value(); }, 10000));
  ASSERT_EQ(sent.size(), 2u);
  // The retry carries the id of the failed attempt. A new id would make it look like a second
  // collection if the first one had gone through after all.
  EXPECT_EQ(sent[1].requestId, sent[0].requestId);
  EXPECT_EQ(dialog.resultValue(), std::optional<QVariant>(true));
}

TEST_F(CreditScreens, TheSettingsDialogChoosesItsTermsAndRefusesBadDaysBeforeAnyCall) {
  int saves = 0;
  std::optional<bool> savedEnabled;
  std::vector<std::optional<int64_t>> termCalls;
  auto onSave = [&](bool enabled, int64_t) {
    ++saves;
    savedEnabled = enabled;
    return QtFuture::makeReadyFuture(std::optional<QString>());
  };
  auto onTerms = [&](std::optional<int64_t> days) {
    termCalls.push_back(days);
    return QtFuture::makeReadyFuture(std::optional<QString>());
  };
  // 45 days is not among the preset choices, so the dialog must open with the custom chip selected
  // and the number filled in.
  CreditSettingsDialog custom(true, 250000, onSave, 45, onTerms);
  showAndSettle(&custom);
  EXPECT_TRUE(custom.isCustom());
  EXPECT_EQ(custom.customDaysField()->text(), QStringLiteral("45"));
  EXPECT_TRUE(find<AppChoiceChip>(&custom, QStringLiteral("terms-custom"))->isSelected());
  EXPECT_EQ(custom.customDaysField()->lineEdit()->inputMethodHints(), Qt::ImhDigitsOnly);
  saveDialogScreenshot(&custom, QStringLiteral("credit_settings_custom_terms"));
  // Days run from 1 to 365. 0 falls below the range and 400 above it, and the count of saves
  // checked later shows that neither reached a callback.
  for (const char* bad : {"0", "400"}) {
    custom.customDaysField()->setText(QString::fromLatin1(bad));
    custom.save();
    EXPECT_EQ(custom.customDaysField()->errorText(), QStringLiteral("مدة السداد من ١ إلى ٣٦٥ يوماً")) << bad;
  }
  // Arabic digits must be read as a number: ٩٠ arrives in the terms callback as 90.
  custom.customDaysField()->setText(QStringLiteral("٩٠"));
  custom.save();
  ASSERT_TRUE(QTest::qWaitFor([&] { return custom.resultValue().has_value(); }, 10000));  // the terms go after the switch and limit
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(termCalls, (std::vector<std::optional<int64_t>>{90}));

  CreditSettingsDialog preset(false, 0, onSave, 30, onTerms);
  EXPECT_FALSE(preset.isCustom());
  EXPECT_TRUE(find<AppChoiceChip>(&preset, QStringLiteral("terms-30"))->isSelected());
  preset.limitField()->setText(QStringLiteral("-5"));
  preset.save();
  EXPECT_EQ(preset.limitField()->errorText(), QStringLiteral("حد الآجل لا يمكن أن يكون سالباً"));
  preset.limitField()->setText(QStringLiteral("100"));
  find<AppSwitch>(&preset, QStringLiteral("credit-enabled"))->click();
  preset.save();  // the days did not change: only the switch and limit are saved
  ASSERT_TRUE(QTest::qWaitFor([&] { return preset.resultValue().has_value(); }, 10000));
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(savedEnabled, std::optional<bool>(true));
  // Still the one call from the first dialog, so saving with unchanged days sends no terms.
  EXPECT_EQ(termCalls.size(), 1u);

  // Built without a terms callback, the dialog has nowhere to send the days and leaves that
  // section out.
  CreditSettingsDialog noTerms(true, 1000, onSave);
  EXPECT_EQ(find<QWidget>(&noTerms, QStringLiteral("terms-note")), nullptr);
}

// An amount typed past the entry limit stays as typed beside its refusal, and neither Enter nor
// the dialog's action sends it, even where the figure it is checked against is larger still.
TEST_F(CreditScreens, NoCreditDialogSendsAnAmountThatShowsTheEntryLimitRefusal) {
  // At 100 units to the pound this comes to 9,223,372,036,854,775,800, which still fits in
  // int64_t. The refusal must therefore come from the entry limit and not from a failed
  // conversion.
  const QString typed = QStringLiteral("92233720368547758");
  // Both callbacks add to the same counter, so one check covers either dialog sending something.
  int sent = 0;
  auto onSave = [&](bool, int64_t) {
    ++sent;
    return QtFuture::makeReadyFuture(std::optional<QString>());
  };
  auto onCollect = [&](const DebtCollectionRequest&) {
    ++sent;
    return QtFuture::makeReadyFuture(std::optional<QString>());
  };
  CollectDebtDialog collect(kMoneyEntryLimit * 10, onCollect);
  CreditSettingsDialog settings(true, 1000, onSave);
  const struct {
    const char* form;
    QWidget* dialog;
    AppTextField* field;
    std::function<void()> submit;
  } cases[] = {
      {"debt collection", &collect, collect.amountField(), [&] { collect.submit(); }},
      {"credit limit", &settings, settings.limitField(), [&] { settings.save(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    showAndSettle(c.dialog);
    // Cleared first because the credit limit field opens with its current value, and the typed
    // digits would otherwise join it.
    c.field->setText({});
    typeText(c.field->lineEdit(), typed);
    EXPECT_EQ(c.field->text(), typed);
    EXPECT_EQ(c.field->errorText(), moneyEntryLimitMessage());
    QTest::keyClick(c.field->lineEdit(), Qt::Key_Return);
    c.submit();
    // Lets queued work run before the count is read, so a send that was only posted by Enter or
    // submit would be caught too.
    QCoreApplication::processEvents();
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(c.field->errorText(), moneyEntryLimitMessage()) << "the refusal stays after the attempt";
    c.dialog->hide();
  }
}

TEST_F(CreditScreens, TheAgingPanelBadgesChargesByHowCloseTheyAreAndCapsItsList) {
  const QString c = creditCustomer(QStringLiteral("سارة"), 10000000);
  const DateTime today = now();
  // The four due dates sit at the limits of the badges: 3 days ahead is due soon, 4 is not yet
  // due, 1 day past is late, and 31 days past has the error tone.
  const QString soon = charge(c, 1000, today.addDays(3), today.addDays(-3));
  const QString later = charge(c, 1000, today.addDays(4), today.addDays(-2));
  const QString late = charge(c, 1000, today.addDays(-1), today.addDays(-1));
  const QString veryLate = charge(c, 2000, today.addDays(-31), today.addDays(-40));
  auto cubit = ServiceRegistry::instance().get<DebtAgingCubit>();
  // Shares the cubit with the visible panel but is built with false. It receives the same loaded
  // state and must still show nothing, as checked further down.
  DebtAgingPanel hidden(cubit, false);
  DebtAgingPanel panel(cubit, true);
  EXPECT_TRUE(await(cubit->load(admin, c)));
  showAndSettle(&panel, {760, 640});
  // A charge's badge: its label and its tone, as the painted row holds them.
  const auto agingBadge = [&](const QString& id) -> std::optional<ListPart> {
    auto* list = panel.findChild<DenseListView*>(QStringLiteral("aging-rows"));
    if (!list || !testing::listPart(&panel, QStringLiteral("aging-badge-") + id)) return std::nullopt;
    const DenseListRow row = list->model()->row(list->model()->indexOfId(id));
    for (const ListPart& part : row.trailing) {
      if (part.kind == ListPartKind::badge) return part;
    }
    return std::nullopt;
  };
  EXPECT_EQ(agingBadge(soon)->text, QStringLiteral("يستحق قريباً"));
  EXPECT_EQ(agingBadge(later)->text, QStringLiteral("غير مستحق"));
  EXPECT_EQ(agingBadge(late)->text, QStringLiteral("متأخر ١ يوم"));
  EXPECT_EQ(agingBadge(veryLate)->tone, StatusTone::error);
  EXPECT_EQ(find<AppText>(&panel, QStringLiteral("aging-terms"))->text(), QStringLiteral("بدون مدة سداد"));
  // Only the charges past their date count: 1000 + 2000 = 3000, shown as 30.00. The two that are
  // still ahead are left out.
  EXPECT_EQ(find<AppText>(&panel, QStringLiteral("aging-total-overdue"))->text(), QStringLiteral("إجمالي المتأخر: ٣٠٫٠٠ ج.م"));
  EXPECT_EQ(hidden.findChild<QWidget*>(QStringLiteral("aging-strip")), nullptr);
  saveScreenshot(&panel, QStringLiteral("debt_aging_panel"), {760, 640});

  // 47 more charges and the 4 above make 51, one more than the list shows. They have no due date,
  // so they count as open without being overdue.
  for (int i = 0; i < 47; ++i) charge(c, 100, std::nullopt, today.addDays(-1));
  EXPECT_TRUE(await(cubit->load(admin, c)));
  const QString capNote = QStringLiteral("يظهر أقدم ٥٠ من ٥١ حركة مفتوحة.");
  // The panel redraws after the cubit has its new state, so the note is waited for and not read at
  // once.
  settleUntil([&] {
    auto* note = find<AppText>(&panel, QStringLiteral("aging-cap-note"));
    return note && note->text() == capNote;
  });
  cubit->close();
}

TEST_F(CreditScreens, TheOverdueChipSwapsTheListForTheOverdueCustomersOfAnAdministrator) {
  // 30 and 31 days late stand on either side of the change of tone: the first is a warning and the
  // second an error.
  const QString late = creditCustomer(QStringLiteral("متأخر ثلاثين"), 100000);
  charge(late, 5000, now().addDays(-30), now().addDays(-40));
  const QString later = creditCustomer(QStringLiteral("متأخر واحد وثلاثين"), 100000);
  charge(later, 7000, now().addDays(-31), now().addDays(-40));
  CustomersScreen employeeScreen(pageOf(user(employee, UserRole::employee)));
  // This screen is not shown, and isVisible is false for any child of a hidden window. isVisibleTo
  // asks whether the chip would be visible if the screen were.
  EXPECT_FALSE(employeeScreen.listView()->overdueChip()->isVisibleTo(&employeeScreen));

  CustomersScreen screen(pageOf(user(admin, UserRole::admin)));
  showAndSettle(&screen, {900, 640});
  auto* chip = screen.listView()->overdueChip();
  ASSERT_TRUE(chip->isVisible());
  QTest::mouseClick(chip, Qt::LeftButton);
  // The panel is created by the click and filled by a load, so the test waits for the load to end
  // and for a row to be drawn before it keeps a pointer to the panel.
  ASSERT_TRUE(testing::waitUntilDrawn(&screen, [&] {
    QWidget* shown = screen.listView()->overduePanel();
    return shown && !screen.overdueCubit()->state().loading &&
           testing::listPart(shown, QStringLiteral("overdue-row-") + late).has_value();
  }));
  auto* panel = screen.listView()->overduePanel();
  ASSERT_TRUE(panel);
  // The search belongs to the normal list, so it is disabled while the overdue customers take its
  // place and enabled again after the second click.
  EXPECT_FALSE(screen.listView()->searchField()->isEnabled());
  EXPECT_EQ(find<AppText>(panel, QStringLiteral("overdue-count"))->text(), QStringLiteral("٢"));
  auto* rows = panel->findChild<DenseListView*>(QStringLiteral("overdue-rows"));
  ASSERT_NE(rows, nullptr);
  const auto toneOf = [&](const QString& id) {
    const DenseListRow row = rows->model()->row(rows->model()->indexOfId(id));
    for (const ListPart& part : row.trailing) {
      if (part.kind == ListPartKind::badge) return part.tone;
    }
    // A row without a badge gives neutral, which neither check below accepts, so a missing badge
    // fails the test.
    return StatusTone::neutral;
  };
  ASSERT_TRUE(testing::listPart(panel, QStringLiteral("overdue-row-") + later).has_value());
  EXPECT_EQ(toneOf(late), StatusTone::warning);
  EXPECT_EQ(toneOf(later), StatusTone::error);
  EXPECT_EQ(testing::listPart(panel, QStringLiteral("overdue-badge-") + later)->hit.text, QStringLiteral("متأخر ٣١ يوم"));
  saveScreenshot(&screen, QStringLiteral("customers_overdue_wide"), {900, 640});
  saveScreenshot(&screen, QStringLiteral("customers_overdue_narrow"), {480, 640});

  QTest::mouseClick(screen.listView()->overdueChip(), Qt::LeftButton);
  settleUntil([&] { return screen.listView()->overduePanel() == nullptr; });
  EXPECT_TRUE(screen.listView()->searchField()->isEnabled());
}

// A repository whose overdue reads answer when the test says so.
class HeldOverdueRepository : public CreditDueDatesRepositoryImpl {
 public:
  using CreditDueDatesRepositoryImpl::CreditDueDatesRepositoryImpl;
  // One promise per call, in the order of the calls, so the index given to answer is the number of
  // the read. They are held by pointer because a QPromise cannot be copied.
  std::vector<std::shared_ptr<QPromise<Result<std::vector<OverdueCustomer>>>>> held;
  Future<std::vector<OverdueCustomer>> overdueCustomers(const QString&, const DateTime&) override {
    auto promise = std::make_shared<QPromise<Result<std::vector<OverdueCustomer>>>>();
    // The promise is started before its future is handed out, so the caller holds a running
    // operation until the test answers it.
    promise->start();
    held.push_back(promise);
    return promise->future();
  }
  // Adding the result does not complete the future; finish does, and without it the caller would
  // go on waiting.
  void answer(size_t i, std::vector<OverdueCustomer> rows) {
    held[i]->addResult(Result<std::vector<OverdueCustomer>>(std::move(rows)));
    held[i]->finish();
  }
};

TEST_F(CreditScreens, TheOverdueHolderAppliesOnlyItsNewestLoad) {
  auto repository = std::make_shared<HeldOverdueRepository>(db, clock);
  OverdueCustomersCubit cubit(repository, clock);
  const OverdueCustomer row{newId(), QStringLiteral("عميل"), std::nullopt, 100, now()};
  auto first = cubit.setActive(true, admin);
  (void)cubit.setActive(false, admin);
  // The holder was switched off while this read was under way. Its late rows must be dropped, and
  // the first call reports false because its answer was not applied.
  repository->answer(0, {row});
  EXPECT_FALSE(await(first));
  EXPECT_FALSE(cubit.state().active);
  EXPECT_TRUE(cubit.state().rows.empty());

  // Switching off made no read, so these two calls are reads 1 and 2.
  auto a = cubit.setActive(true, admin);
  auto b = cubit.refreshIfActive(admin);
  // The newer read is answered first, then the older one with no rows. If the last answer simply
  // won, the empty list would wipe out the right one.
  repository->answer(2, {row});
  repository->answer(1, {});
  EXPECT_TRUE(await(b));
  EXPECT_FALSE(await(a));
  EXPECT_EQ(cubit.state().rows, (std::vector<OverdueCustomer>{row}));
}

TEST_F(CreditScreens, TheMembershipPanelGrantsAndRevokesForAnAdministrator) {
  const QString c = seedCustomer(QStringLiteral("عضو مميز"));
  // Ran from 60 to 30 days ago, so the customer has a history but no active membership, and a new
  // one can be granted.
  addMembership(c, now().addDays(-60), now().addDays(-30));
  auto cubit = ServiceRegistry::instance().get<CustomerMembershipCubit>();
  {
    // Built before the first load to catch the loading state. The grant action must be missing
    // until it is known whether a membership is active. The block destroys this panel before the
    // load starts.
    CustomerMembershipPanel loading(cubit, admin, c, true);
    EXPECT_NE(find<QProgressBar>(&loading, QStringLiteral("membership-loading")), nullptr);
    EXPECT_EQ(find<QWidget>(&loading, QStringLiteral("membership-grant-action")), nullptr);
  }
  EXPECT_TRUE(await(cubit->load(admin, c)));
  // The last argument decides whether the panel offers to grant. With false the action is not
  // created at all, even though the cubit is loaded for an administrator.
  CustomerMembershipPanel viewer(cubit, employee, c, false);
  EXPECT_EQ(find<QWidget>(&viewer, QStringLiteral("membership-grant-action")), nullptr);
  CustomerMembershipPanel panel(cubit, admin, c, true);
  showAndSettle(&panel, {640, 480});
  ASSERT_TRUE(find<QWidget>(&panel, QStringLiteral("membership-none")));
  ASSERT_TRUE(find<QWidget>(&panel, QStringLiteral("membership-grant-action"))->isEnabled());

  GrantMembershipDialog grant(cubit, admin, c);
  showAndSettle(&grant);
  // Saving the empty form must show its errors together, not one per attempt. The reason's error
  // is read further down, after the other fields have been filled in.
  grant.save();
  EXPECT_EQ(grant.findChildren<AppTextField*>().at(0)->errorText(), QStringLiteral("أدخل نسبة الخصم"));
  EXPECT_EQ(find<AppText>(&grant, QStringLiteral("membership-expiry-error"))->text(), QStringLiteral("اختر تاريخ انتهاء العضوية"));
  auto* percent = grant.findChildren<AppTextField*>().at(0);
  // The discount runs from 1 to 50, so 51 is refused while it is being typed and 50 is accepted.
  // Both are entered in Arabic digits.
  typeText(percent->lineEdit(), QStringLiteral("٥١"));
  EXPECT_EQ(percent->errorText(), QStringLiteral("النسبة يجب أن تكون رقماً صحيحاً بين 1 و50"));
  percent->setText(QStringLiteral("٥٠"));
  grant.choosePreset(30);
  // A preset counts whole days of 24 hours from now, so the time of day is kept.
  EXPECT_EQ(grant.expiry(), now().addSeconds(30LL * 24 * 3600));
  // A day picked by hand runs to 23:59, so choosing today still gives a time ahead of the clock,
  // which stands on 14 March 2026.
  grant.pickDay(now().toQDateTime().date());
  EXPECT_EQ(grant.expiry(), DateTime::local(2026, 3, 14, 23, 59));
  EXPECT_EQ(percent->lineEdit()->inputMethodHints(), Qt::ImhDigitsOnly);
  auto* grantReason = grant.findChild<AppTextArea*>();
  EXPECT_EQ(grantReason->errorText(), QStringLiteral("سبب منح العضوية مطلوب"));
  typeText(grantReason->textEdit(), QStringLiteral("عميل دائم"));
  EXPECT_TRUE(grantReason->errorText().isEmpty());
  saveDialogScreenshot(&grant, QStringLiteral("grant_membership_dialog"));
  grant.save();
  settleUntil([&] { return grant.resultValue().has_value(); });
  ASSERT_TRUE(cubit->state().active);
  EXPECT_EQ(cubit->state().active->discountPercent, 50);
  // The membership that had run out and the new one.
  EXPECT_EQ(cubit->state().history.size(), 2u);
  settleUntil([&] {
    auto* badge = find<StatusBadge>(&panel, QStringLiteral("membership-active-badge"));
    return badge && badge->label() == QStringLiteral("عضو ٥٠٪");
  });
  // With a membership active the panel replaces the offer to grant with a note that it is blocked.
  EXPECT_TRUE(find<QWidget>(&panel, QStringLiteral("membership-grant-blocked")));
  saveScreenshot(&panel, QStringLiteral("membership_panel_active"), {640, 520});

  RevokeMembershipDialog revoke(cubit, admin, c, *cubit->state().active);
  showAndSettle(&revoke);
  revoke.save();
  auto* revokeReason = revoke.findChild<AppTextArea*>();
  EXPECT_EQ(revokeReason->errorText(), QStringLiteral("سبب الإلغاء مطلوب"));
  typeText(revokeReason->textEdit(), QStringLiteral("طلب العميل"));
  EXPECT_TRUE(revokeReason->errorText().isEmpty());
  saveDialogScreenshot(&revoke, QStringLiteral("revoke_membership_dialog"));
  revoke.save();
  settleUntil([&] { return revoke.resultValue().has_value(); });
  EXPECT_FALSE(cubit->state().active);
  // The history is newest first, so its front is the membership just revoked. Its badge is drawn
  // after the cubit changes, hence the wait.
  settleUntil([&] {
    const auto badge = testing::listPart(&panel, QStringLiteral("membership-row-badge-") + cubit->state().history.front().id);
    return badge && badge->hit.text == QStringLiteral("ملغاة");
  });
  saveScreenshot(&panel, QStringLiteral("membership_panel_revoked"), {640, 520});
  // Days are rounded up: 23 hours read as 1 day, and 30 hours, or 1.25 days, as 2. Half an hour
  // has its own text, which says that it ends today.
  EXPECT_EQ(membershipRemainingText(now().addSeconds(23 * 3600), now()), QStringLiteral("١ يوم"));
  EXPECT_EQ(membershipRemainingText(now().addSeconds(30 * 3600), now()), QStringLiteral("٢ يوم"));
  EXPECT_EQ(membershipRemainingText(now().addSeconds(30 * 60), now()), QStringLiteral("ينتهي اليوم"));
}

TEST_F(CreditScreens, TheCheckoutStripReloadsForANewCustomerAndTheOverrideStartsWithAnApprover) {
  const QString a = creditCustomer(QStringLiteral("أ"), 200000);
  charge(a, 150000, std::nullopt, testing::kCustomerDay);
  const QString b = seedCustomer(QStringLiteral("ب"));
  std::vector<std::optional<CustomerCreditFigures>> reported;
  // The strip starts loading when it is built and reports through the callback, so the number of
  // reports tells the test which load has finished.
  CustomerCreditLookup lookup(admin, a, [&](const std::optional<CustomerCreditFigures>& f) { reported.push_back(f); });
  settleUntil([&] { return reported.size() == 1; });
  EXPECT_EQ(reported[0]->currentDebt, 150000);
  showAndSettle(&lookup, {520, 90});
  saveScreenshot(&lookup, QStringLiteral("credit_lookup_strip"), {520, 90});
  // Changing the customer on the same strip must start a new load. The second report is for a
  // customer without credit, so the strip changes to its disabled form.
  lookup.setCustomerId(b);
  settleUntil([&] { return reported.size() == 2; });
  EXPECT_FALSE(reported[1]->creditEnabled);
  settleUntil([&] { return find<QWidget>(&lookup, QStringLiteral("credit-disabled")) != nullptr; });

  // An override can lift a limit but cannot switch credit on, so the second code must not lead to
  // the approval step.
  EXPECT_TRUE(isCreditLimitFailure(QStringLiteral("CREDIT_LIMIT_EXCEEDED")));
  EXPECT_FALSE(isCreditLimitFailure(QStringLiteral("CREDIT_NOT_ENABLED")));
  const CustomerCreditFigures figures{a, true, 200000, 150000, 50000};
  // The three figures are the debt, the limit and the excess. 150000 + 80000 - 200000 = 30000,
  // shown as 300.00.
  const auto prompt = creditOverridePrompt(80000, user(admin, UserRole::admin), figures);
  EXPECT_EQ(prompt.initialUsername, std::optional<QString>(QStringLiteral("manager")));
  ASSERT_EQ(prompt.figures.size(), 3);
  EXPECT_EQ(prompt.figures[0].value, QStringLiteral("١٬٥٠٠٫٠٠ ج.م"));
  EXPECT_EQ(prompt.figures[1].value, QStringLiteral("٢٬٠٠٠٫٠٠ ج.م"));
  EXPECT_EQ(prompt.figures[2].value, QStringLiteral("٣٠٠٫٠٠ ج.م"));
  // An employee's own name is not offered as the approver, so the field starts empty.
  EXPECT_EQ(creditOverridePrompt(80000, user(employee, UserRole::employee), figures).initialUsername, std::nullopt);
}

// The checkout's approval step over the real sign-in check, and the guard that every on-account
// checkout passes: the approval the dialog gives is good for one write.
TEST_F(CreditScreens, TheCheckoutsApprovalIsTakenOnceByTheGuardAndAnApproverIdAloneIsNot) {
  // The sale further down is 150000 against this limit of 100000, so it cannot pass without an
  // override.
  const QString c = creditCustomer(QStringLiteral("عميل آجل"), 100000);
  const QString username = withSeedPassword(admin);
  // The dialog gets its sign-in check from this hook. The capture is evaluated once, here, and
  // each call returns that same check.
  customerWidgetSources().authenticateUser = [authenticate = authentication()] { return authenticate; };
  QWidget window;
  window.setLayoutDirection(Qt::RightToLeft);
  showAndSettle(&window, {1366, 768});
  // Answers the dialog once it is there; requestCreditOverride waits in its own loop meanwhile.
  QTimer answer;
  answer.setInterval(10);
  QObject::connect(&answer, &QTimer::timeout, &window, [&] {
    auto* dialog = window.findChild<AppDialog*>(QStringLiteral("admin-approval-dialog"));
    // The timer starts before the dialog exists, so early ticks find nothing and leave it running
    // for the next one.
    if (!dialog || !dialog->isVisible()) return;
    // Stopped before typing, so that a tick arriving while the dialog handles its events cannot
    // answer it a second time.
    answer.stop();
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("admin-approval-username"));
    auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("admin-approval-password"));
    auto* reason = dialog->findChild<AppTextArea*>(QStringLiteral("admin-approval-reason-field"));
    // Without its fields the dialog could not be confirmed, and the waiting call below would not
    // return. Closing it lets the test fail with a result.
    if (!name || !password || !reason) return dialog->dismiss();
    typeText(name, username);
    typeText(password, testing::kSeedPassword);
    typeText(reason->textEdit(), QStringLiteral("عميل دائم"));
    dialog->findChild<AppButton*>(QStringLiteral("admin-approval-confirm"))->click();
  });
  // Has to start before the request, because requestCreditOverride returns once the dialog is
  // finished and nothing else here would answer it.
  answer.start();
  const std::optional<CreditOverride> approval =
      requestCreditOverride(&window, 150000, std::nullopt, CustomerCreditFigures::of(c, true, 100000, 0));
  ASSERT_TRUE(approval.has_value());
  EXPECT_EQ(approval->approverId, admin);
  EXPECT_EQ(approval->reason, QStringLiteral("عميل دائم"));

  // Runs one on-account sale of 150000 through the guard, as the employee. The outcome is an empty
  // text on success, or the code and message of the failure.
  const auto write = [&](const CreditOverride& override) {
    return testing::outcomeOf([&] {
      sync([&](AppDatabase& d) { CreditGuard(d, clock).authorizeOnAccount(150000, c, employee, override, newId()); });
    });
  };
  const QString notAuthorized = QStringLiteral("CREDIT_OVERRIDE_NOT_AUTHORIZED: المعتمِد غير مخوّل بتجاوز حد الآجل");
  // Names a real administrator and gives a reason, but carries nothing from the dialog. An id that
  // could be typed in by hand is not an approval.
  EXPECT_EQ(write(CreditOverride{admin, QStringLiteral("عميل دائم")}), notAuthorized);
  // The same approval passes once and is refused the next time, so another sale over the limit
  // needs a new approval.
  EXPECT_EQ(write(*approval), QString());
  EXPECT_EQ(write(*approval), notAuthorized);
  const auto rows = sync([&](AppDatabase& d) { return d.auditLogs().list("WHERE action = 'credit_override'"); });
  // Three attempts leave one audit row, under the administrator who approved and not the employee
  // who sold. The refused ones record no override.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].userId, std::optional(admin));
}

}  // namespace
}  // namespace orvanta
