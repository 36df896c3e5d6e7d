/*
 * Drives the loyalty widgets and their cubit against the fixture's database, from the profile
 * panel to the checkout block. Rows are written first, a load is awaited or polled for, and the
 * tests then read the drawn text, the cubit state or the requests handed to a callback. Dialogs
 * are driven through their fields and `save()`, with lambdas standing in for the repository where
 * the answer has to be controlled. Money is held in hundredths of a pound, so a bill of 4990 is
 * 49.90, while texts on screen use Arabic digits.
 */
#include "core/di/service_registry.h"
#include "core/theme/app_icons.h"
#include "core/utils/bidi_text.h"
#include "core/utils/clock.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/stat_strip.h"
#include "core/widgets/status_badge.h"
#include "features/customers/data/repositories/loyalty_repository_impl.h"
#include "features/customers/presentation/cubit/loyalty_cubit.h"
#include "features/customers/data/customers_data_registration.h"
#include "features/customers/presentation/customers_presentation_registration.h"
#include "features/customers/presentation/screens/customer_profile_dialog.h"
#include "features/customers/presentation/widgets/loyalty_checkout.h"
#include "features/customers/presentation/widgets/customer_widget_sources.h"
#include "features/customers/presentation/widgets/loyalty_widgets.h"

#include "../customers_fixture.h"
#include "support/customer_screens_registry.h"
#include "support/await_future.h"
#include "support/registry_scope.h"
#include "support/screenshot.h"
#include "support/settled.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPromise>
#include <QTest>

#include <optional>

namespace orvanta {
namespace {

using testing::await;
using testing::kCustomerDay;
using testing::newId;
using testing::saveScreenshot;
using testing::showAndSettle;
using testing::typeText;

// GoogleTest builds a new instance for each test, so every test starts with its own window, seeded
// customer and registry scope.
class LoyaltyScreens : public testing::CustomersTest {
 protected:
  void SetUp() override {
    CustomersTest::SetUp();
    // The base set-up has to come first, since the registry is started on its database and clock.
    // The loyalty registrations then go into the registry this call returns.
    ServiceRegistry& r = testing::startCustomerScreens(registry_, db, clock);
    registerLoyaltyPresentationDependencies(r);
    window.resize(1366, 768);
    window.show();
  }
  // Ends the registry scope while the window, the customer id and the base fixture's members still
  // exist, rather than leaving it to member destruction.
  void TearDown() override {
    registry_.reset();
  }
  CustomerProfileDialog::Inputs profileInputs() { return customerProfileInputs(registry_->registry()); }
  // Replaces the row by key, so it can be called whether or not the setting is already stored. The
  // flag is stored as the text "true" or "false".
  void programme(bool on) {
    sql("INSERT OR REPLACE INTO settings (key, value, data_type, updated_at) VALUES ('loyalty_enabled', ?, 'bool', ?)",
        {on ? QStringLiteral("true") : QStringLiteral("false"), kCustomerDay});
  }
  // `minute` places the entry that many minutes after `kCustomerDay`. Entries in one test need
  // different minutes for newest-first order to be well defined.
  void addEntry(const QString& customer, const char* kind, int64_t points, int minute,
                std::optional<QString> reason = std::nullopt) {
    sync([&](AppDatabase& d) {
      auto e = LoyaltyEntriesCompanion::insert(newId(), customer, QString::fromLatin1(kind), points, newId(),
                                               kCustomerDay.addSeconds(60 * minute));
      e.reason = reason;
      d.loyaltyEntriesDao().insertEntry(e);
    });
  }
  std::shared_ptr<LoyaltyCubit> cubit() { return ServiceRegistry::instance().get<LoyaltyCubit>(); }
  // Gathers the text of every `AppText` at any depth, captions and figures alike, so callers check
  // with `contains` and not by position.
  static QStringList cellsOf(QWidget* strip) {
    QStringList out;
    for (auto* text : strip->findChildren<AppText*>()) out << text->text();
    return out;
  }
  // Runs the event loop for up to ten seconds until the condition holds. A timeout is recorded as
  // a failure but the test goes on, so code after it can still meet an unmet condition.
  static void settleUntil(const std::function<bool()>& done) { EXPECT_TRUE(QTest::qWaitFor(done, 10000)); }

  QWidget window;
  // Seeded by the member initializer, before `SetUp()` runs, so it can rely only on what the base
  // constructor has prepared.
  QString customer = seedCustomer(QStringLiteral("سارة محمود"), QStringLiteral("01012345678"));
  std::optional<testing::RegistryScope> registry_;
};

TEST_F(LoyaltyScreens, ThePanelShowsAShortageAndTheNewestTwentyEntriesWithTheirRunningBalance) {
  // One entry of -7 makes the balance -7. The strip shows that as a shortage of 7 beside a figure
  // of 0, not as a negative balance.
  addEntry(customer, "adjust", -7, 0, QStringLiteral("تصحيح رصيد"));
  auto holder = cubit();
  EXPECT_TRUE(await(holder->load(admin, customer, true, false)));
  LoyaltyProfilePanel shortage(holder, true, [] {});
  const QStringList cells = cellsOf(shortage.findChild<StatStrip*>(QStringLiteral("loyalty-balance-strip")));
  EXPECT_TRUE(cells.contains(QStringLiteral("عجز نقاط الولاء")));
  EXPECT_TRUE(cells.contains(QStringLiteral("٧ نقطة")));
  EXPECT_TRUE(cells.contains(QStringLiteral("٠ نقطة")));
  // A deduction and a balance below zero read "-٧" inside the Arabic line, never "٧-".
  const QString minusSeven = leftToRightIsolate(QStringLiteral("-٧"));
  auto* shortageList = shortage.findChild<DenseListPanel*>(QStringLiteral("loyalty-history-panel"));
  ASSERT_TRUE(shortageList);
  ASSERT_EQ(shortageList->rowCount(), 1);
  // Only the end of the title is compared. With a single entry its points and the running balance
  // after it are the same figure, -7.
  EXPECT_TRUE(shortageList->view()->model()->row(0).title.endsWith(
      QStringLiteral(" · ") + minusSeven + QStringLiteral(" نقطة · الرصيد ") + minusSeven));
  saveScreenshot(&shortage, QStringLiteral("loyalty_profile_panel_shortage"), {760, 400});

  // The earned points add up to 300, and the earlier -7 brings the balance to 293. Entry 24 is the
  // newest because `i` is also its minute.
  for (int i = 1; i <= 24; ++i) addEntry(customer, "earn", i, i);  // 25 entries, balance 293
  EXPECT_TRUE(await(holder->load(admin, customer, true, false)));
  LoyaltyProfilePanel panel(holder, true, [] {});
  auto* list = panel.findChild<DenseListPanel*>(QStringLiteral("loyalty-history-panel"));
  ASSERT_TRUE(list);
  // The five oldest entries, the -7 and the earnings of 1 to 4, fall off the list but still count
  // in the running balances.
  ASSERT_EQ(list->rowCount(), 20);
  auto title = [&](int i) { return list->view()->model()->row(i).title; };
  // Signed figures stay left to right inside the Arabic line: "-٧", never "٧-".
  const auto ltr = [](const char* figure) { return leftToRightIsolate(QString::fromUtf8(figure)); };
  EXPECT_EQ(title(0), QStringLiteral("اكتساب · ") + ltr("+٢٤") + QStringLiteral(" نقطة · الرصيد ٢٩٣"));
  // Each row shows the balance just after its own entry, so the second row is 293 - 24 = 269.
  EXPECT_EQ(title(1), QStringLiteral("اكتساب · ") + ltr("+٢٣") + QStringLiteral(" نقطة · الرصيد ٢٦٩"));
  saveScreenshot(&panel, QStringLiteral("loyalty_profile_panel"), {760, 900});

  // With the second argument false the balance strip stays and the history list is not built at
  // all, even though the cubit has loaded the entries.
  LoyaltyProfilePanel withoutMoney(holder, false, [] {});
  EXPECT_TRUE(withoutMoney.findChild<StatStrip*>());
  EXPECT_EQ(withoutMoney.findChild<DenseListPanel*>(), nullptr);
}

// A UUID whose first group is all digits joins the Arabic around it unless it is isolated where
// it is drawn; the stored id carries no marks.
TEST_F(LoyaltyScreens, AnIdInAHistoryLineStaysOneLeftToRightRun) {
  const QString clerk = QStringLiteral("20260314-abcd-4ef0-8000-0000000000aa");
  sync([&](AppDatabase& d) {
    // The history line takes the employee's name from this user row; the entry itself holds only
    // the id.
    d.users().insert(UsersCompanion::insert(clerk, QStringLiteral("clerk"), QStringLiteral("hash"),
                                            QStringLiteral("employee"), kCustomerDay, kCustomerDay));
    auto e = LoyaltyEntriesCompanion::insert(newId(), customer, QStringLiteral("adjust"), 5, newId(), kCustomerDay);
    e.reason = QStringLiteral("تصحيح رصيد");
    e.employeeId = clerk;
    d.loyaltyEntriesDao().insertEntry(e);
  });
  auto holder = cubit();
  EXPECT_TRUE(await(holder->load(admin, customer, true, false)));
  LoyaltyProfilePanel panel(holder, true, [] {});
  auto* list = panel.findChild<DenseListPanel*>(QStringLiteral("loyalty-history-panel"));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->rowCount(), 1);
  const QString subtitle = list->view()->model()->row(0).subtitle;
  // The employee reads by his name, not his id, and the Latin name stays one run.
  EXPECT_TRUE(subtitle.endsWith(QStringLiteral("الموظف ") + leftToRightIsolate(QStringLiteral("clerk")))) << subtitle.toStdString();
  EXPECT_FALSE(subtitle.contains(clerk));
  // Reads the column straight from the table, to show that the name and the direction marks belong
  // to the display and the stored id is unchanged.
  EXPECT_EQ(sync([&](AppDatabase& d) {
              return d.selectOne("SELECT employee_id FROM loyalty_entries WHERE customer_id = ?", {customer})->at(0).toText();
            }),
            clerk);
  saveScreenshot(&panel, QStringLiteral("loyalty_history_id_isolated"), {760, 300});
}

TEST_F(LoyaltyScreens, TheAdjustDialogChecksItsInputAndRetriesWithOneRequestId) {
  std::vector<LoyaltyAdjustmentRequest> sent;
  auto* dialog = new LoyaltyAdjustDialog([&](const LoyaltyAdjustmentRequest& r) {
    sent.push_back(r);
    // The size is tested after the push, so the first request is answered with an error text and
    // any later one with an empty optional, which means success.
    return QtFuture::makeReadyFuture(sent.size() == 1 ? std::optional(QStringLiteral("برنامج الولاء غير مفعّل"))
                                                      : std::optional<QString>());
  }, &window);
  // Returns without waiting for the dialog to close, so the test can go on to fill in the fields.
  dialog->openModal(false);
  auto* reason = dialog->reasonField();
  auto* points = dialog->pointsField();
  struct Case {
    const char* points;
    const char* reason;
    const char* error;
  };
  // The first three cases fail on the points: zero, not a number, empty. The last has valid points
  // but a reason of blanks only, which counts as missing.
  for (const Case& c : {Case{"0", "هدية", "عدد النقاط المطلوب غير صالح"}, Case{"abc", "هدية", "عدد النقاط المطلوب غير صالح"},
                        Case{"", "هدية", "عدد النقاط المطلوب غير صالح"}, Case{"5", "  ", "سبب تعديل النقاط مطلوب"}}) {
    points->setText(QString::fromUtf8(c.points));
    reason->setText(QString::fromUtf8(c.reason));
    dialog->save();
    // The reason field carries the error for both inputs, so a points error is read from there
    // too.
    EXPECT_EQ(reason->errorText(), QString::fromUtf8(c.error)) << c.points << " / " << c.reason;
  }
  EXPECT_TRUE(sent.empty());
  points->setText(QStringLiteral("-15"));
  // The figure reads left to right in the field: the minus stands before the digits.
  QLineEdit* edit = points->lineEdit();
  // Gives the caret's horizontal position on screen for a position in the text, which exposes the
  // visual order of the characters rather than their stored order.
  const auto caretAt = [&](int position) {
    edit->setCursorPosition(position);
    return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
  };
  // In "-15", position 0 is before the minus, 1 is after it and 3 is the end. Growing x values
  // mean the minus is drawn to the left of the digits.
  EXPECT_LT(caretAt(0), caretAt(1));
  EXPECT_LT(caretAt(1), caretAt(3));
  // The blanks around the reason are there to be trimmed: the request checked below carries the
  // text without them.
  reason->setText(QStringLiteral(" خصم تعويض "));
  dialog->save();
  ASSERT_TRUE(QTest::qWaitFor([&] { return reason->errorText() == QStringLiteral("برنامج الولاء غير مفعّل"); }, 10000));
  EXPECT_EQ(reason->errorText(), QStringLiteral("برنامج الولاء غير مفعّل"));
  saveScreenshot(dialog, QStringLiteral("loyalty_adjust_dialog_failure"), dialog->size());
  // Saves again with the fields untouched, as a user would after a failure. The request id must
  // stay the same, or the retry would look like a second, separate adjustment.
  dialog->save();
  settleUntil([&] { return dialog->resultValue().has_value(); });
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].points, -15);
  EXPECT_EQ(sent[0].reason, QStringLiteral("خصم تعويض"));
  EXPECT_EQ(sent[0].requestId, sent[1].requestId);
  EXPECT_EQ(dialog->resultValue()->toBool(), true);
  // The save callback refers to the local `sent`, so the dialog is removed here and not left to
  // its parent window, which outlives that vector.
  delete dialog;
}

TEST_F(LoyaltyScreens, TheSettingsDialogReadsPoundsAndRefusesRatesBelowOne) {
  std::vector<LoyaltySettings> saved;
  auto* dialog = new LoyaltySettingsDialog(LoyaltySettings{}, [&](const LoyaltySettings& s) {
    saved.push_back(s);
    return QtFuture::makeReadyFuture(std::optional<QString>());
  }, &window);
  dialog->openModal(false);
  // Default settings hold 1000 and 50 hundredths, shown in the fields as pounds with two decimals.
  EXPECT_EQ(dialog->unitField()->text(), QStringLiteral("10.00"));
  EXPECT_EQ(dialog->pointValueField()->text(), QStringLiteral("0.50"));
  // Two inputs are wrong at once, the unit and the points. The amount error is reported first, and
  // the rate error shows only after the unit is corrected.
  dialog->unitField()->setText(QStringLiteral("ten"));
  dialog->pointsField()->setText(QStringLiteral("0"));
  dialog->save();
  EXPECT_EQ(dialog->pointValueField()->errorText(), QStringLiteral("أدخل مبالغ صحيحة بالجنيه حتى منزلتين عشريتين"));
  dialog->unitField()->setText(QStringLiteral("10"));
  dialog->save();
  EXPECT_EQ(dialog->pointValueField()->errorText(), QStringLiteral("معدلات الولاء يجب أن تكون أعداداً صحيحة موجبة"));
  saveScreenshot(dialog, QStringLiteral("loyalty_settings_dialog_error"), dialog->size());
  // An Arabic digit is accepted and read as 2, and "0.5" with one decimal becomes 50 hundredths.
  dialog->pointsField()->setText(QStringLiteral("٢"));
  dialog->pointValueField()->setText(QStringLiteral("0.5"));
  dialog->enabledSwitch()->setChecked(true);
  dialog->save();
  settleUntil([&] { return dialog->resultValue().has_value(); });
  // Exactly one element also proves that the two refused saves never reached the callback.
  EXPECT_EQ(saved, (std::vector<LoyaltySettings>{{true, 2, 1000, 50}}));
  delete dialog;
}

TEST_F(LoyaltyScreens, EnterInARateSavesTheSettingsOnceWhileTheSaveRuns) {
  std::vector<LoyaltySettings> saved;
  // The save stays pending until this promise is finished, which gives the test a moment to press
  // Enter again while it runs.
  QPromise<std::optional<QString>> answer;
  auto* dialog = new LoyaltySettingsDialog(LoyaltySettings{}, [&](const LoyaltySettings& s) {
    saved.push_back(s);
    answer.start();
    return answer.future();
  }, &window);
  dialog->openModal(false);
  QLineEdit* points = dialog->pointsField()->lineEdit();
  points->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == points; }));
  // Selecting the existing text makes the typed 3 replace it instead of being added to it.
  points->selectAll();
  typeText(points, QStringLiteral("3"));
  QTest::keyClick(points, Qt::Key_Return);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].pointsPerUnit, 3);
  // A second Enter, wherever the focus went while the save runs, saves nothing more.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : points, Qt::Key_Return);
  EXPECT_EQ(saved.size(), 1u);
  // An empty optional reports success. Only then does the dialog get its result, and the count is
  // checked once more after that.
  answer.addResult(std::nullopt);
  answer.finish();
  settleUntil([&] { return dialog->resultValue().has_value(); });
  EXPECT_EQ(saved.size(), 1u);
  delete dialog;
}

TEST_F(LoyaltyScreens, TheSettingsSectionShowsTheRulesAndSavesThroughTheDialog) {
  auto* section = new LoyaltySettingsSection(admin, &window);
  // The section loads its settings asynchronously, so the texts are read only once the cubit holds
  // them.
  settleUntil([&] { return section->cubit()->state().settings.has_value(); });
  EXPECT_EQ(section->findChild<StatusBadge*>(QStringLiteral("loyalty-settings-status"))->label(), QStringLiteral("غير مفعّل"));
  EXPECT_EQ(section->findChild<AppText*>(QStringLiteral("loyalty-settings-rate"))->text(),
            QStringLiteral("١ نقطة لكل ١٠٫٠٠ ج.م مدفوعة"));
  EXPECT_EQ(section->findChild<AppText*>(QStringLiteral("loyalty-settings-point-value-line"))->text(),
            QStringLiteral("قيمة النقطة ٠٫٥٠ ج.م"));
  EXPECT_EQ(section->findChild<ActionPill*>(QStringLiteral("loyalty-settings-edit"))->appIcon(), AppIcons::edit);
  saveScreenshot(section, QStringLiteral("loyalty_settings_section"), {520, 200});
  section->openSettings();
  auto* dialog = window.findChild<LoyaltySettingsDialog*>();
  ASSERT_TRUE(dialog);
  dialog->enabledSwitch()->setChecked(true);
  dialog->save();
  // The badge is looked up anew on each poll and may be null, so the wait does not depend on the
  // old badge surviving a redraw.
  settleUntil([&] {
    auto* status = section->findChild<StatusBadge*>(QStringLiteral("loyalty-settings-status"));
    return status && status->label() == QStringLiteral("مفعّل");
  });
  EXPECT_TRUE(section->cubit()->state().settings && section->cubit()->state().settings->enabled);
  delete section;
}

// Answers the balance reads only when told, to overlap two loads.
class HeldLoyaltyRepository : public LoyaltyRepositoryImpl {
 public:
  using LoyaltyRepositoryImpl::LoyaltyRepositoryImpl;
  // One promise per balance read, in call order, so index 0 belongs to the first load. They are
  // kept here because destroying an unfinished `QPromise` cancels its future.
  std::vector<std::shared_ptr<QPromise<Result<LoyaltyBalance>>>> held;
  Future<LoyaltyBalance> getBalance(const QString&, const QString&) override {
    auto promise = std::make_shared<QPromise<Result<LoyaltyBalance>>>();
    promise->start();
    held.push_back(promise);
    return promise->future();
  }
  // `i` must refer to a read already made, and each read is answered once, since finishing closes
  // its promise.
  void answer(size_t i, int64_t points) {
    held[i]->addResult(Result<LoyaltyBalance>(LoyaltyBalance{points}));
    held[i]->finish();
  }
};

TEST_F(LoyaltyScreens, OnlyTheNewestOfOverlappingLoadsIsShown) {
  auto repository = std::make_shared<HeldLoyaltyRepository>(db, clock);
  LoyaltyCubit holder(repository);
  auto first = holder.load(admin, customer, false, false);
  auto second = holder.load(admin, customer, false, false);
  // The answers come in reverse: the newer load gets 40, then the older one gets 10. The late 10
  // must not overwrite the 40, and the older load resolves to false to show it was superseded.
  repository->answer(1, 40);
  repository->answer(0, 10);
  EXPECT_TRUE(await(second));
  EXPECT_FALSE(await(first));
  EXPECT_EQ(holder.state().balance, (LoyaltyBalance{40}));
  EXPECT_FALSE(holder.state().isLoading);
}

TEST_F(LoyaltyScreens, TheRedeemFieldKeepsTheEntryWithinTheBalanceAndTheBill) {
  std::vector<LoyaltyRedemption> told;
  const LoyaltySettings on{true, 1, 1000, 50};
  // Each point is worth 50, so a bill of 4990 has room for 4990 / 50 = 99 whole points. That is
  // below the balance of 120, so the bill sets the maximum.
  LoyaltyRedeemField field({120}, on, 4990, [&](const LoyaltyRedemption& r) { told.push_back(r); }, true);
  showAndSettle(&field, {520, 220});
  auto* edit = field.pointsField();
  EXPECT_EQ(field.maximum(), 99);
  // Too large an entry is cut to the maximum, not refused, and the error text names the limit. The
  // callback gets the cut value: 99 points at 50 take 4950 off the bill.
  typeText(edit->lineEdit(), QStringLiteral("150"));
  EXPECT_EQ(edit->text(), QStringLiteral("99"));
  EXPECT_EQ(edit->errorText(), QStringLiteral("الحد المتاح لهذه الفاتورة ٩٩ نقطة"));
  EXPECT_EQ(edit->helperText(), QStringLiteral("حتى ٩٩ نقطة · الخصم ٤٩٫٥٠ ج.م"));
  EXPECT_EQ(told.back(), (LoyaltyRedemption{99, 50}));
  EXPECT_EQ(told.back().discountForBill(4990), 4950);
  saveScreenshot(&field, QStringLiteral("loyalty_redeem_field_limit"), {520, 220});

  edit->lineEdit()->clear();
  typeText(edit->lineEdit(), QStringLiteral("٣٠"));
  EXPECT_EQ(field.points(), 30);
  edit->lineEdit()->selectAll();
  // Emptying the field puts "0" back with an error, and the callback hears of 0 points, so the
  // earlier 30 does not linger.
  QTest::keyClick(edit->lineEdit(), Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), QStringLiteral("0"));
  EXPECT_EQ(edit->errorText(), QStringLiteral("عدد النقاط المطلوب غير صالح"));
  EXPECT_EQ(told.back().points, 0);

  typeText(edit->lineEdit(), QStringLiteral("99"));
  const size_t before = told.size();
  // The lower bill allows 2000 / 50 = 40 points, so the entered 99 shrinks at once. The callback
  // follows later from the event loop, which is why the count is compared before and after the
  // wait.
  field.setInputs({120}, on, 2000, true);  // items removed: 40 points fit now
  EXPECT_EQ(field.points(), 40);
  EXPECT_EQ(told.size(), before) << "told only once the new inputs are on screen";
  settleUntil([&] { return told.size() == before + 1; });
  EXPECT_EQ(told.back(), (LoyaltyRedemption{40, 50}));

  // With nothing to pay the maximum is 0 and the field is disabled. A negative balance disables it
  // as well, even on a bill of 5000, and the shortage is spelled out.
  field.setInputs({120}, on, 0, true);
  EXPECT_FALSE(edit->isEnabled());
  LoyaltyRedeemField owing({-5}, on, 5000, {}, true);
  EXPECT_FALSE(owing.pointsField()->isEnabled());
  EXPECT_EQ(owing.findChild<AppText*>(QStringLiteral("loyalty-redeem-shortage"))->text(),
            QStringLiteral("عجز ٥ نقطة · المتاح للاستبدال ٠"));
}

TEST_F(LoyaltyScreens, TheCheckoutBlockShowsOnlyWhenTheProgrammeIsOnAndAHolderIsRegistered) {
  addPoints(customer, 120);
  {
    LoyaltyCheckout off(admin, customer, 5000, {});
    // Waits for the settings to arrive, so that the missing field reflects the programme being off
    // and not a load still under way.
    settleUntil([&] { return off.cubit()->state().settings.has_value(); });
    EXPECT_FALSE(off.isVisibleTo(&window));
    EXPECT_EQ(off.field(), nullptr);
  }
  programme(true);
  auto* block = new LoyaltyCheckout(admin, customer, 4990, {}, true, &window);
  settleUntil([&] { return block->field() != nullptr; });
  EXPECT_EQ(block->field()->maximum(), 99);
  // A changed bill recomputes the limit immediately, without another load: 1000 / 50 = 20 points.
  block->setBill(1000);
  EXPECT_EQ(block->field()->maximum(), 20);
  saveScreenshot(block, QStringLiteral("loyalty_checkout_block"), {520, 220});
  delete block;

  // Without a cubit factory the block has no cubit and stays hidden. This comes last because
  // widgets built earlier in the test need the factory.
  customerWidgetSources().newLoyaltyCubit = {};
  LoyaltyCheckout none(admin, customer, 5000, {});
  EXPECT_EQ(none.cubit(), nullptr);
  EXPECT_FALSE(none.isVisibleTo(&window));
}

TEST_F(LoyaltyScreens, TheProfileCarriesThePanelAndAdjustsForAnAdministrator) {
  programme(true);
  addPoints(customer, 12);
  CustomerProfileDialog profile(customer, admin, UserRole::admin, {}, profileInputs(), &window);
  profile.resize(1000, 760);
  profile.show();
  settleUntil([&] { return profile.view() != nullptr && profile.findChild<StatStrip*>(QStringLiteral("loyalty-balance-strip")); });
  auto actions = profile.currentActions();
  // Checked before the lookup below, because `operator[]` on a missing key would insert an empty
  // action and then call it.
  ASSERT_TRUE(actions.count(CustomerProfileAction::adjustLoyalty));
  actions[CustomerProfileAction::adjustLoyalty]();
  auto* dialog = profile.findChild<LoyaltyAdjustDialog*>();
  ASSERT_TRUE(dialog);
  dialog->pointsField()->setText(QStringLiteral("8"));
  dialog->reasonField()->setText(QStringLiteral("هدية عيد الميلاد"));
  dialog->save();
  // Waits for the whole outcome: the strip reads 12 + 8 = 20 points, the history has the original
  // entry and the adjustment, and the dialog is gone.
  ASSERT_TRUE(testing::waitUntilDrawn(&profile, [&] {
    auto* strip = profile.findChild<StatStrip*>(QStringLiteral("loyalty-balance-strip"));
    auto* history = profile.findChild<DenseListPanel*>(QStringLiteral("loyalty-history-panel"));
    return strip && cellsOf(strip).contains(QStringLiteral("٢٠ نقطة")) && history && history->rowCount() == 2 &&
           profile.findChild<LoyaltyAdjustDialog*>() == nullptr;
  }));
  saveScreenshot(&profile, QStringLiteral("loyalty_customer_profile"), {1000, 760});

  CustomerProfileDialog employeeView(customer, employee, UserRole::employee, {}, profileInputs(), &window);
  employeeView.show();
  // The view has to be loaded first; before that, a missing action would say nothing about the
  // employee's role.
  settleUntil([&] { return employeeView.view() != nullptr; });
  EXPECT_FALSE(employeeView.currentActions().count(CustomerProfileAction::adjustLoyalty));
}

}  // namespace
}  // namespace orvanta
