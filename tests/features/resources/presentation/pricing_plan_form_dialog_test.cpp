/*
 * Tests the pricing option form on two levels. The table test feeds raw field texts to
 * readPricingPlanForm and compares the amounts or the refusal it returns. The widget tests open
 * the dialog, mostly through the pricing screen, type and click as a user would, and then read the
 * stored plans back through the repository. Saving is asynchronous, so those tests wait for a
 * visible sign of the answer before they look at the dialog or the database again.
 */
#include "features/resources/presentation/widgets/pricing_plan_form_dialog.h"

#include "core/navigation/app_router.h"
#include "core/utils/permission_checker.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/message_bar.h"
#include "features/resources/presentation/cubit/pricing_plans_cubit.h"
#include "features/resources/presentation/screens/pricing_plans_screen.h"

#include "features/resources/data/resources_test_fixture.h"
#include "support/fake_platform_channels.h"
#include "support/fake_sign_in.h"
#include "support/screenshot.h"
#include "support/settled.h"

#include <QComboBox>
#include <QPointer>
#include <QTest>

namespace orvanta {

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads stay in orvanta and
// outside the unnamed namespace. With them a failed comparison shows the amounts by name.
void PrintTo(const PricingPlanFormAmounts& a, std::ostream* os) {
  *os << "{rate " << a.hourlyRate << ", fixed " << (a.fixedPrice ? std::to_string(*a.fixedPrice) : "none")
      << ", minimum " << a.minimumCharge << ", rounding " << a.roundingIncrementMinutes << "}";
}
void PrintTo(const PricingPlanFormRefusal& r, std::ostream* os) {
  *os << (r.onSessionPrice ? "price field: " : "form: ") << r.message.toStdString();
}

namespace {

using Reading = std::variant<PricingPlanFormAmounts, PricingPlanFormRefusal>;

TEST(PricingPlanFormReading, AmountsAreReadInAnyDigitSetAndRefusedWithTheRightMessage) {
  // The flag in front decides where the message goes: true puts it under the session price field,
  // false at the bottom of the form.
  const PricingPlanFormRefusal sessionPrice{true, QStringLiteral("أدخل سعر الجلسة أكبر من صفر")};
  const PricingPlanFormRefusal invalid{false, QStringLiteral("قيم التعرفة غير صالحة")};
  struct Case {
    const char* what;
    PricingPlanFormTexts texts;
    Reading expected;
  };
  // Passes a fixed price of "40" in each hourly case. The expected amounts hold nullopt there,
  // which proves that text left in the hidden price field is not sent.
  const auto hourly = [](QString rate, QString minimum = "0", QString rounding = "1") {
    return PricingPlanFormTexts{PricingBillingMode::Hourly, rate, QStringLiteral("40"), minimum, rounding};
  };
  // The mirror of hourly: a leftover rate of "12" is passed, and the expected rate is 0.
  const auto fixed = [](QString price) {
    return PricingPlanFormTexts{PricingBillingMode::Fixed, QStringLiteral("12"), price, QStringLiteral("0"),
                                QStringLiteral("1")};
  };
  // Money is expected in hundredths, rounded at the third decimal: 12.5 gives 1250, 12.345 gives
  // 1235 and 12.344 gives 1234. Rounding minutes must be whole: blanks around the digits and a
  // plus sign are accepted, while a blank inside, a NUL or a fraction is refused. The NUL texts
  // are joined from a QChar because a plain C string would end there. 9223372036854775808 is one
  // more than a signed 64-bit integer can hold.
  const Case cases[] = {
      {"Arabic-Indic twelve point five", hourly(QStringLiteral("١٢٫٥")), PricingPlanFormAmounts{1250, std::nullopt, 0, 1}},
      {"third decimal rounds up", hourly("12.345"), PricingPlanFormAmounts{1235, std::nullopt, 0, 1}},
      {"third decimal rounds down", hourly("12.344"), PricingPlanFormAmounts{1234, std::nullopt, 0, 1}},
      {"Persian rounding digits", hourly("10", QStringLiteral("٥"), QStringLiteral(" ۱۵ ")),
       PricingPlanFormAmounts{1000, std::nullopt, 500, 15}},
      {"empty hourly rate", hourly(""), invalid},
      {"unreadable minimum", hourly("10", "abc"), invalid},
      {"fractional rounding", hourly("10", "0", "1.5"), invalid},
      {"rounding cut by a NUL", hourly("10", "0", QStringLiteral("1") + QChar(0) + QStringLiteral(":92")), invalid},
      {"rounding with a trailing NUL", hourly("10", "0", QStringLiteral("5") + QChar(0)), invalid},
      {"rounding of a sign alone", hourly("10", "0", "-"), invalid},
      {"rounding with a blank inside", hourly("10", "0", "1 5"), invalid},
      {"rounding beyond 64 bits", hourly("10", "0", "9223372036854775808"), invalid},
      {"rounding with a plus sign", hourly("10", "0", "+5"), PricingPlanFormAmounts{1000, std::nullopt, 0, 5}},
      {"fixed sends rate zero", fixed("30"), PricingPlanFormAmounts{0, 3000, 0, 1}},
      {"fixed zero", fixed("0"), sessionPrice},
      {"fixed empty", fixed(""), sessionPrice},
      {"fixed negative", fixed("-5"), sessionPrice},
  };
  for (const Case& c : cases) {
    // Names the row in the failure output, since all cases share one EXPECT.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readPricingPlanForm(c.texts), c.expected);
  }
}

// Runs the real screen, cubits and repositories over the test database with admin signed in. Only
// the sign-in is a fake, so a saved form ends as a row that the test can read.
class PricingPlanFormTest : public testing::ResourcesTest {
 protected:
  void SetUp() override {
    // Comes first because the base seeds admin, whose id the lines below use as actor, grant key
    // and signed-in user.
    testing::ResourcesTest::SetUp();
    consoles = testing::await(activities->createActivity(QStringLiteral("بلايستيشن"), admin)).value();
    // An empty set of grants leaves admin with the rights of the role alone.
    PermissionChecker::rememberGrants(admin, {});
    signIn.signIn(testing::userWith(admin, UserRole::admin));
    // The cubit works on the fixture's own plans repository, so what the dialog saves can be read
    // back through plans.
    plansCubit = std::make_shared<PricingPlansCubit>(
        std::make_shared<GetPricingPlans>(plans), std::make_shared<CreatePricingPlan>(plans),
        std::make_shared<UpdatePricingPlan>(plans), std::make_shared<DeletePricingPlan>(plans));
    activitiesCubit = std::make_shared<ActivitiesCubit>(
        std::make_shared<GetActivities>(activities), std::make_shared<CreateActivity>(activities),
        std::make_shared<RenameActivity>(activities), std::make_shared<ArchiveActivity>(activities));
  }

  void TearDown() override {
    // The screen goes first, while the cubits, the router and the database it works with still
    // exist.
    screen.reset();
    // Grants are remembered statically, outside the fixture, and would otherwise carry over into
    // the next test.
    PermissionChecker::forgetGrants(admin);
    testing::ResourcesTest::TearDown();
  }

  // Plans and activities load separately, so both cubits are waited for before a test looks for
  // rows or buttons. A failed ASSERT leaves only this helper; the calling test goes on.
  void openScreen() {
    screen = std::make_unique<PricingPlansScreen>(router.get(), plansCubit, activitiesCubit);
    testing::showAndSettle(screen.get(), QSize(900, 640));
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return plansCubit->state().status == PricingPlansLoadStatus::success && !activitiesCubit->state().loading;
    }));
  }

  // Searches from the window and skips hidden dialogs, polling until one is visible. On a timeout
  // it returns nullptr, so callers assert the result before using it.
  PricingPlanFormDialog* openedDialog() {
    PricingPlanFormDialog* found = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
      for (auto* d : screen->window()->findChildren<PricingPlanFormDialog*>()) {
        if (d->isVisible()) found = d;
      }
      return found != nullptr;
    }));
    return found;
  }

  // Looks a widget up by type and object name together; a widget of the right name but another
  // type counts as missing. The failure prints the name that was asked for.
  template <class W>
  W* key(QWidget* root, const QString& name) {
    W* found = root->findChild<W*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }

  // Index 0 is the hourly mode and 1 the fixed one. Clicking the button, rather than setting a
  // value, runs the same path as a user's choice.
  void chooseMode(PricingPlanFormDialog* dialog, int index) {
    key<AppSegmentedControl>(dialog, "pricing-plan-mode")->buttons().at(index)->click();
  }

  Activity consoles;
  testing::FakeSignIn signIn;
  // Built from signIn, which therefore has to be declared above it.
  std::unique_ptr<AppRouter> router = std::make_unique<AppRouter>(AppEdition::lounge, signIn, testing::memoryPreferences());
  std::shared_ptr<PricingPlansCubit> plansCubit;
  std::shared_ptr<ActivitiesCubit> activitiesCubit;
  // Declared last so that it is destroyed before the cubits and the router, even if TearDown has
  // not reset it.
  std::unique_ptr<PricingPlansScreen> screen;
};

TEST_F(PricingPlanFormTest, ANewOptionNeedsAnActivityAndIsSavedFromArabicDigits) {
  openScreen();
  key<AppButton>(screen.get(), "pricing-add")->click();
  PricingPlanFormDialog* dialog = openedDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleText()->text(), "إضافة خيار تسعير");
  AppButton* save = key<AppButton>(dialog, "pricing-plan-save");
  // Without an activity the button is disabled, so this gap is blocked up front while wrong
  // amounts are reported after a click.
  EXPECT_FALSE(save->isEnabled());
  // The note about new sessions belongs to editing; a new option has no sessions yet.
  EXPECT_EQ(dialog->findChild<AppText*>("pricing-plan-note"), nullptr);
  // Index 0 has to be consoles, since the stored activityId is compared with consoles.id at the
  // end.
  key<QComboBox>(dialog, "pricing-plan-activity")->setCurrentIndex(0);
  EXPECT_TRUE(save->isEnabled());

  save->click();  // the hourly rate is still empty
  EXPECT_EQ(key<AppText>(dialog, "pricing-plan-error")->text(), "قيم التعرفة غير صالحة");

  chooseMode(dialog, 1);
  // Zero is readable as a number but not allowed as a session price, so the message appears under
  // the field and not at the bottom.
  key<QLineEdit>(dialog, "pricing-plan-fixed-price")->setText("0");
  save->click();
  EXPECT_EQ(key<AppTextField>(dialog, "pricing-plan-fixed-price-field")->errorText(), "أدخل سعر الجلسة أكبر من صفر");
  testing::saveScreenshot(dialog, QStringLiteral("pricing_plan_form_fixed_error"),
                          {dialogWidth(AppDialogSize::sm), dialog->sizeHint().height()});
  // Going back to hourly must clear the price error, or it would be waiting there on the next
  // switch to fixed.
  chooseMode(dialog, 0);
  EXPECT_EQ(key<AppTextField>(dialog, "pricing-plan-fixed-price-field")->errorText(), QString());
  EXPECT_FALSE(key<AppTextField>(dialog, "pricing-plan-rate-field")->isHidden());

  // The blanks around the name are there to be trimmed: the stored name below has none.
  key<QLineEdit>(dialog, "pricing-plan-name")->setText(QStringLiteral(" ساعة عادية "));
  key<QLineEdit>(dialog, "pricing-plan-rate")->setText(QStringLiteral("١٢٫٥"));
  // Money takes a decimal keyboard, the rounding minutes a whole-number one.
  EXPECT_EQ(key<QLineEdit>(dialog, "pricing-plan-rate")->inputMethodHints(), Qt::ImhFormattedNumbersOnly);
  EXPECT_EQ(key<QLineEdit>(dialog, "pricing-plan-rounding")->inputMethodHints(), Qt::ImhDigitsOnly);
  key<QLineEdit>(dialog, "pricing-plan-rounding")->setText(QStringLiteral("١٥"));
  testing::saveScreenshot(dialog, QStringLiteral("pricing_plan_form_new"),
                          {dialogWidth(AppDialogSize::sm), dialog->sizeHint().height()});
  save->click();
  // The click returns before the write is done; the confirmation bar is the sign that the plan can
  // be read.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    MessageBar* bar = MessageBar::current(screen.get());
    return bar && bar->text() == QStringLiteral("تم الحفظ");
  }));
  const auto stored = testing::await(plans->getPlans(false)).value();
  // Exactly one plan also shows that the two refused clicks before wrote nothing.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored.front().name, QStringLiteral("ساعة عادية"));
  // "١٢٫٥" was typed with Arabic digits and the Arabic decimal sign: 12.5 times 100 gives 1250.
  EXPECT_EQ(stored.front().hourlyRate, 1250);
  EXPECT_EQ(stored.front().roundingIncrementMinutes, 15);
  EXPECT_EQ(stored.front().fixedPrice, std::nullopt);
  EXPECT_EQ(stored.front().activityId, consoles.id);
}

TEST_F(PricingPlanFormTest, EditingShowsStoredAmountsSwitchesModesAndKeepsRefusalsInTheDialog) {
  const PricingPlan fixed = testing::await(plans->createPlan({.name = QStringLiteral("جلسة"),
                                                              .actorUserId = admin,
                                                              .billingMode = PricingBillingMode::Fixed,
                                                              .fixedPrice = 3000,
                                                              .activityId = consoles.id}))
                                .value();
  // A second plan in the list makes sure that the edit button opens, and the save changes, the
  // plan that was meant.
  ASSERT_TRUE(testing::await(plans->createPlan({.name = QStringLiteral("ساعة"), .hourlyRate = 2000, .actorUserId = admin,
                                    .activityId = consoles.id})).isOk());
  openScreen();
  key<QAbstractButton>(screen.get(), "pricing-edit-" + fixed.id)->click();
  PricingPlanFormDialog* dialog = openedDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleText()->text(), "تعديل خيار التسعير");
  // Stored amounts are shown with two decimals: 3000 becomes 30.00, and the unset minimum 0.00.
  EXPECT_EQ(key<QLineEdit>(dialog, "pricing-plan-fixed-price")->text(), "30.00");
  EXPECT_EQ(key<QLineEdit>(dialog, "pricing-plan-minimum")->text(), "0.00");
  EXPECT_TRUE(key<AppTextField>(dialog, "pricing-plan-rate-field")->isHidden());
  EXPECT_EQ(key<AppText>(dialog, "pricing-plan-note")->text(), "التغيير يسري على الجلسات الجديدة فقط");
  testing::saveScreenshot(dialog, QStringLiteral("pricing_plan_form_edit"),
                          {dialogWidth(AppDialogSize::sm), dialog->sizeHint().height()});

  // A blank name is the repository's refusal: shown at the bottom, nothing closes.
  key<QLineEdit>(dialog, "pricing-plan-name")->setText(QStringLiteral("   "));
  key<AppButton>(dialog, "pricing-plan-save")->click();
  // Both conditions are needed: the error text must be showing and the saving state must have
  // ended, so that the form can be corrected and sent again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isSaving() && key<AppText>(dialog, "pricing-plan-error")->isVisible(); }));
  EXPECT_EQ(key<AppText>(dialog, "pricing-plan-error")->text(), "اسم خطة التعرفة مطلوب");
  EXPECT_TRUE(dialog->isVisible());
  // The typed text stays as it was, blanks included, for the user to correct.
  EXPECT_EQ(key<QLineEdit>(dialog, "pricing-plan-name")->text(), QStringLiteral("   "));

  // To hourly: no session price is sent and the stored one is dropped.
  key<QLineEdit>(dialog, "pricing-plan-name")->setText(QStringLiteral("جلسة"));
  chooseMode(dialog, 0);
  key<QLineEdit>(dialog, "pricing-plan-rate")->setText("12.344");
  // A saved dialog closes and deletes itself.
  QPointer<QWidget> open(dialog);
  key<AppButton>(dialog, "pricing-plan-save")->click();
  // QPointer turns null when the dialog is deleted, so the wait ends whether it is already gone or
  // just hidden. The raw dialog pointer must not be used from here on.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); }));
  const auto stored = testing::await(plans->getPlans(false)).value();
  // Looks the plan up by id because the list holds two and its order is not part of the test.
  const auto it = std::find_if(stored.begin(), stored.end(), [&](const PricingPlan& p) { return p.id == fixed.id; });
  ASSERT_NE(it, stored.end());
  EXPECT_EQ(it->billingMode, PricingBillingMode::Hourly);
  // 12.344 is rounded down to 1234 hundredths on the way through the dialog too.
  EXPECT_EQ(it->hourlyRate, 1234);
  EXPECT_EQ(it->fixedPrice, std::nullopt);
  // The form has no say over the active flag, so an edit must leave it set.
  EXPECT_TRUE(it->isActive);
}

TEST_F(PricingPlanFormTest, AHundredCharacterActivityStaysInsideTheFormAndNamesStopAtTheStoredLimit) {
  // One hundred wide letters without a space cannot wrap, which makes this the hardest text for
  // the layout to hold.
  const Activity wide = testing::await(activities->createActivity(QString(100, QChar(u'ن')), admin)).value();
  openScreen();
  screen->resize(1366, 768);
  key<AppButton>(screen.get(), "pricing-add")->click();
  PricingPlanFormDialog* dialog = openedDialog();
  ASSERT_NE(dialog, nullptr);
  auto* activity = key<QComboBox>(dialog, "pricing-plan-activity");
  // Selects by the id stored with the entry, so the test does not depend on where the long name is
  // sorted.
  activity->setCurrentIndex(activity->findData(wide.id));
  auto* name = key<QLineEdit>(dialog, "pricing-plan-name");
  // 250 characters go in and 100 remain: the field itself cuts the text, before any save.
  name->setText(QString(250, QChar(u'س')));
  EXPECT_EQ(name->text().size(), 100);
  // Positions are read below, so the layout has to be final first.
  ASSERT_TRUE(testing::waitUntilDrawn(dialog));
  testing::saveScreenshot(dialog, QStringLiteral("pricing_plan_form_long_activity"));
  const QRect inside = dialog->rect();
  for (QWidget* field : {static_cast<QWidget*>(activity), static_cast<QWidget*>(name),
                         static_cast<QWidget*>(key<QLineEdit>(dialog, "pricing-plan-rate"))}) {
    // A field's own position is relative to its parent; mapTo turns it into dialog coordinates,
    // where it can be compared with the dialog's rectangle.
    EXPECT_TRUE(inside.contains(QRect(field->mapTo(dialog, QPoint(0, 0)), field->size()))) << field->objectName().toStdString();
  }
}

TEST_F(PricingPlanFormTest, AnOptionOfAnArchivedActivityOpensWithoutOneAndCannotBeSavedUntilChosen) {
  const Activity old = testing::await(activities->createActivity(QStringLiteral("قديم"), admin)).value();
  const PricingPlan plan = testing::await(plans->createPlan(
                                              {.name = QStringLiteral("قديمة"), .hourlyRate = 1000,
                                               .actorUserId = admin, .activityId = old.id}))
                               .value();
  // Archived after the plan is created, which leaves a plan pointing to an activity that is no
  // longer offered.
  ASSERT_TRUE(testing::await(activities->archiveActivity(old.id, admin)).isOk());
  // Built directly, with consoles as the only choice, so the plan's own activity is missing from
  // the list.
  PricingPlanFormDialog dialog({consoles}, plansCubit, admin, plan);
  testing::showAndSettle(&dialog);
  // -1 means no selection. Falling back to the first entry would move the plan to another activity
  // without the user noticing.
  EXPECT_EQ(key<QComboBox>(&dialog, "pricing-plan-activity")->currentIndex(), -1);
  EXPECT_FALSE(key<AppButton>(&dialog, "pricing-plan-save")->isEnabled());
  key<QComboBox>(&dialog, "pricing-plan-activity")->setCurrentIndex(0);
  EXPECT_TRUE(key<AppButton>(&dialog, "pricing-plan-save")->isEnabled());
  // Cancelling answers false and sends nothing.
  std::optional<QVariant> answer;
  // The optional tells a dialog that never answered from one that answered false.
  QObject::connect(&dialog, &AppDialog::closedWith, [&](std::optional<QVariant> v) { answer = v; });
  key<AppButton>(&dialog, "pricing-plan-cancel")->click();
  // There is no wait before this check, so the click must deliver the answer before it returns.
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->toBool());
  // consoles was selected in the form, yet the plan still names old, so the choice was dropped
  // with the cancel.
  EXPECT_EQ(testing::await(plans->getPlans(false)).value().front().activityId, old.id);
}

}  // namespace
}  // namespace orvanta
