/*
 * Tests the pricing screen with its tabs, and the two cubits behind it, over a real test database.
 * The tests seed activities and options, set the administrator's grants, open the screen at a
 * chosen width and look its widgets up by object names that contain the row ids. Seeding and
 * signing in come before opening, because the screen loads its data then. The last tests use the
 * cubits without a screen, to check what their changes answer, even after the cubit itself has
 * been destroyed.
 */
#include "features/resources/presentation/screens/pricing_plans_screen.h"

#include "core/navigation/app_router.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "core/utils/permission_checker.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_menu.h"
#include "core/widgets/app_text.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/status_badge.h"
#include "core/database/tables/package_definitions_table.h"
#include "core/di/service_registry.h"
#include "features/customers/data/repositories/package_repository_impl.h"
#include "features/customers/presentation/customers_presentation_registration.h"
#include "features/resources/presentation/cubit/pricing_plans_cubit.h"
#include "features/resources/presentation/widgets/packages_tab.h"

#include "features/resources/data/resources_test_fixture.h"
#include "support/fake_platform_channels.h"
#include "support/fake_sign_in.h"
#include "support/menu_entries.h"
#include "support/screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <future>

namespace orvanta {
namespace {

class PricingPlansScreenTest : public testing::ResourcesTest {
 protected:
  void TearDown() override {
    // The registry and the remembered grants are shared by the whole process, so both are cleared
    // to keep one test's setup out of the next.
    ServiceRegistry::resetInstanceForTesting();
    PermissionChecker::forgetGrants(admin);
    testing::ResourcesTest::TearDown();
  }

  // Builds new cubits on each call, so plansCubit and activitiesCubit belong to the screen opened
  // last. With packages left null the screen shows two tabs.
  std::unique_ptr<PricingPlansScreen> open(int width, std::shared_ptr<PackagesTabSource> packages = nullptr) {
    plansCubit = std::make_shared<PricingPlansCubit>(
        std::make_shared<GetPricingPlans>(plans), std::make_shared<CreatePricingPlan>(plans),
        std::make_shared<UpdatePricingPlan>(plans), std::make_shared<DeletePricingPlan>(plans));
    activitiesCubit = std::make_shared<ActivitiesCubit>(
        std::make_shared<GetActivities>(activities), std::make_shared<CreateActivity>(activities),
        std::make_shared<RenameActivity>(activities), std::make_shared<ArchiveActivity>(activities));
    auto screen = std::make_unique<PricingPlansScreen>(router.get(), plansCubit, activitiesCubit, std::move(packages));
    testing::showAndSettle(screen.get(), QSize(width, 640));
    // Data counts as loaded when both cubits are done. EXPECT is used because the function has to
    // return the screen.
    EXPECT_TRUE(QTest::qWaitFor([&] {
      return plansCubit->state().status == PricingPlansLoadStatus::success && !activitiesCubit->state().loading;
    }));
    QCoreApplication::processEvents();
    // processEvents leaves deleteLater requests alone, so they are carried out here. Otherwise
    // findChild could return a row of a replaced body that has the same object name as the current
    // one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // bodies replaced on the way
    return screen;
  }

  // The grants override the administrator's defaults: {managePricing, false} takes that right
  // away, and an empty set changes nothing. Call it before open.
  void signInAdmin(const PermissionGrants& grants = {}) {
    PermissionChecker::rememberGrants(admin, grants);
    signIn.signIn(testing::userWith(admin, UserRole::admin));
  }

  testing::FakeSignIn signIn;
  std::unique_ptr<AppRouter> router = std::make_unique<AppRouter>(AppEdition::lounge, signIn, testing::memoryPreferences());
  std::shared_ptr<PricingPlansCubit> plansCubit;
  std::shared_ptr<ActivitiesCubit> activitiesCubit;
};

TEST_F(PricingPlansScreenTest, GroupsOptionsByActivityAndListsArchivedOnesApart) {
  signInAdmin();
  const QString billiards = seedActivity(QStringLiteral("بلياردو الدور الثاني"));
  const QString old = seedActivity(QStringLiteral("قديم"));
  seedActivity(QStringLiteral("بدون خيارات"));
  const QString hourly = seedPlan(1250, billiards);
  // The false seeds the option as inactive, which the badge further down must show.
  const QString retired = seedPlan(1234, old, false);
  // Follows the seeding of the option, so that an archived activity still has one to list under
  // the archived heading.
  ASSERT_TRUE(testing::await(activities->archiveActivity(old, admin)).isOk());

  // 760 is the narrowest width that still counts as wide; the second screen below uses 759 to
  // check the other side of the limit.
  auto screen = open(760);
  EXPECT_TRUE(screen->isWide());
  testing::saveScreenshot(screen.get(), QStringLiteral("pricing_plans_wide"), QSize(900, 520));
  ASSERT_EQ(screen->tabs()->count(), 2);
  EXPECT_EQ(screen->tabs()->tabText(0), "خيارات التسعير");
  EXPECT_NE(screen->findChild<AppText*>("pricing-activity-" + billiards), nullptr);
  EXPECT_NE(screen->findChild<AppText*>("pricing-archived-heading"), nullptr);
  // Later lookups start from this row because names such as pricing-price repeat in other rows.
  QWidget* row = screen->findChild<QWidget*>("pricing-row-" + hourly);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->findChild<AppText*>("pricing-price")->text(),
            formatMoney(Money::fromPiastres(1250)) + QStringLiteral(" ج.م/ساعة"));
  QWidget* retiredRow = screen->findChild<QWidget*>("pricing-row-" + retired);
  ASSERT_NE(retiredRow, nullptr);
  EXPECT_EQ(retiredRow->findChild<StatusBadge*>("pricing-status")->label(), "معطلة");
  EXPECT_EQ(retiredRow->findChild<StatusBadge*>("pricing-status")->tone(), StatusTone::neutral);

  // The first screen is still open here, but the cubit members now serve this one.
  auto narrow = open(759);
  EXPECT_FALSE(narrow->isWide());
  testing::saveScreenshot(narrow.get(), QStringLiteral("pricing_plans_narrow"), QSize(759, 520));
  QWidget* narrowRow = narrow->findChild<QWidget*>("pricing-row-" + hourly);
  // The narrow row has no separate cell for the minimum; it moves into the second line together
  // with the rounding.
  EXPECT_EQ(narrowRow->findChild<AppText*>("pricing-minimum"), nullptr);
  // The option was seeded without a minimum or rounding, so the line shows zero money and a
  // rounding of 1 minute.
  EXPECT_EQ(narrowRow->findChild<AppText*>("pricing-second-line")->text(),
            QStringLiteral("حد أدنى ") + formatMoney(Money::zero()) + QStringLiteral(" ج.م • تقريب ") +
                formatNumber(1) + QStringLiteral(" د"));

  narrow->tabs()->setCurrentIndex(1);
  testing::saveScreenshot(narrow.get(), QStringLiteral("pricing_activities_tab"), QSize(759, 520));
}

// A fresh file holds the built-in activities and no option: the empty tab asks for an option,
// and for an activity only when none is left.
TEST_F(PricingPlansScreenTest, TheEmptyOptionsTabSaysWhatIsReallyMissing) {
  signInAdmin();
  auto seeded = open(1024);
  // Guards the premise: without activities in the file, the message tested below would be the
  // other one.
  ASSERT_FALSE(activitiesCubit->state().activities.empty());
  auto* empty = seeded->findChild<QWidget*>("pricing-empty");
  ASSERT_NE(empty, nullptr);
  // static_cast checks nothing at run time, so the widget named pricing-empty has to be an
  // EmptyState.
  const QString asked = static_cast<EmptyState*>(empty)->messageText()->text();
  EXPECT_TRUE(asked.contains(QStringLiteral("إضافة تعرفة"))) << asked.toStdString();
  EXPECT_FALSE(asked.contains(QStringLiteral("أضف نشاطًا"))) << asked.toStdString();
  testing::saveScreenshot(seeded.get(), QStringLiteral("pricing_plans_empty_with_activities_1024"), QSize(1024, 640));

  const std::vector<Activity> seededActivities = testing::await(activities->getActivities(true)).value();
  // Archives every activity returned, so that the next screen has none left to offer.
  for (const Activity& a : seededActivities) {
    ASSERT_TRUE(testing::await(activities->archiveActivity(a.id, admin)).isOk());
  }
  // Opened anew because the archiving went straight to the repository, past the cubit of the first
  // screen.
  auto bare = open(1024);
  ASSERT_NE(bare->findChild<QWidget*>("pricing-empty"), nullptr);
  EXPECT_EQ(static_cast<EmptyState*>(bare->findChild<QWidget*>("pricing-empty"))->messageText()->text(),
            QStringLiteral("أضف نشاطًا من تبويب الأنشطة ثم أضف خيارات تسعيره"));
}

TEST_F(PricingPlansScreenTest, RightsGateTheChangesAndTheActivitiesTab) {
  struct Case {
    PermissionGrants grants;
    bool pricing;
    bool activities;
  };
  // The rights are not independent: losing manageResources closes the activities alone, while
  // losing managePricing closes both.
  const Case cases[] = {
      {{}, true, true},
      {{{Permission::manageResources, false}}, true, false},
      {{{Permission::managePricing, false}}, false, false},
  };
  const QString consoles = seedActivity(QStringLiteral("بلايستيشن"));
  const QString plan = seedPlan(2000, consoles);
  for (const Case& c : cases) {
    // Signs in again before each open, so that the screen is built under the grants of this case.
    signInAdmin(c.grants);
    auto screen = open(900);
    EXPECT_EQ(screen->canManagePricing(), c.pricing);
    EXPECT_EQ(screen->canManageActivities(), c.activities);
    // A missing right shows in two ways: the row menu and the add button stay but are disabled,
    // while the edit button of an activity is not there at all.
    EXPECT_EQ(screen->findChild<QWidget*>("pricing-more-" + plan)->isEnabled(), c.pricing);
    EXPECT_EQ(screen->findChild<ActionPill*>("activities-add")->isEnabled(), c.activities);
    EXPECT_EQ(screen->findChild<QWidget*>("activity-edit-" + consoles) != nullptr, c.activities);
  }
}

TEST_F(PricingPlansScreenTest, TheRowMenuDrawsArchiveInTheDangerColour) {
  signInAdmin();
  const QString plan = seedPlan(2000, seedActivity(QStringLiteral("بلايستيشن")));
  auto screen = open(900);
  const testing::MenuEntries menu = testing::menuOpenedBy(screen->findChild<QAbstractButton*>("pricing-more-" + plan),
                                                          QStringLiteral("pricing_plans_row_menu"));
  // The option is active, so the menu offers to disable it. The comparison covers the order of the
  // entries as well.
  EXPECT_EQ(menu.all, (QStringList{QStringLiteral("تعطيل"), QStringLiteral("أرشفة")}));
  // Archive alone is drawn as dangerous; disabling can be undone from the same menu.
  EXPECT_EQ(menu.danger, QStringList{QStringLiteral("أرشفة")});
}

TEST_F(PricingPlansScreenTest, ToggleSendsOnlyTheActiveFlagAndArchiveKeepsTheOptionListed) {
  signInAdmin();
  const QString consoles = seedActivity(QStringLiteral("بلايستيشن"));
  const QString id = seedPlan(2000, consoles);
  auto screen = open(900);
  PricingPlan plan = plansCubit->state().plans.at(0);
  // The action is called delete, but the option stays in the list and merely loses its active
  // flag.
  screen->handleAction(plan, QStringLiteral("delete"));
  // The list is tested for emptiness first, as the predicate runs repeatedly while the cubit
  // reloads and must not index an empty list.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !plansCubit->state().plans.empty() && !plansCubit->state().plans[0].isActive; }));
  // Read again after the reload, so that the toggle starts from a plan that is inactive; the
  // earlier copy still says active.
  plan = plansCubit->state().plans.at(0);
  // The price has to survive both actions, as neither is meant to touch more than the flag.
  EXPECT_EQ(plan.hourlyRate, 2000);
  screen->handleAction(plan, QStringLiteral("toggle"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return plansCubit->state().plans[0].isActive; }));
  EXPECT_TRUE(QTest::qWaitFor([&] {
    auto* bar = MessageBar::current(screen.get());
    return bar && bar->text() == "تم التحديث";
  }));
  EXPECT_EQ(plansCubit->state().plans[0].id, id);
}

// The packages tab as the application registers it: the customers' package screens over the
// same file.
TEST_F(PricingPlansScreenTest, AHolderOfManagePackagesDefinesAPackageInItsTabAndNoOneElseSeesTheTab) {
  // Starts from an empty registry, so that registrations left by other code in the process cannot
  // take part.
  ServiceRegistry::resetInstanceForTesting();
  ServiceRegistry& registry = ServiceRegistry::instance();
  // Uses the fixture's db and clock, so the package form can offer the option seeded below and the
  // test can read the saved package.
  registry.registerSingleton<PackageRepository>(std::make_shared<PackageRepositoryImpl>(db, clock));
  registerPackagePresentationDependencies(registry);
  const QString consoles = seedActivity(QStringLiteral("بلايستيشن"));
  const QString plan = seedPlan(2000, consoles);

  signInAdmin({{Permission::managePackages, false}});
  {
    // The source is passed in here as well, so it is the missing right, not a missing source, that
    // hides the tab. The inner scope closes this screen before the administrator signs in again.
    auto screen = open(900, registry.get<PackagesTabSource>());
    EXPECT_EQ(screen->tabs()->count(), 2);
    EXPECT_EQ(screen->findChild<QWidget*>("pricing-tab-packages"), nullptr);
  }

  signInAdmin();
  auto screen = open(1366, registry.get<PackagesTabSource>());
  ASSERT_EQ(screen->tabs()->count(), 3);
  EXPECT_EQ(screen->tabs()->tabText(2), QStringLiteral("الباقات"));
  screen->tabs()->setCurrentIndex(2);
  auto* add = screen->findChild<QAbstractButton*>("package-definition-add");
  ASSERT_NE(add, nullptr);
  // The button exists before its page is shown, so the wait is for visibility and not just
  // presence.
  ASSERT_TRUE(QTest::qWaitFor([&] { return add->isVisible(); }));
  testing::saveScreenshot(screen.get(), QStringLiteral("pricing_packages_tab"), QSize(1366, 768));
  add->click();
  QWidget* dialog = nullptr;
  // The assignment inside the condition keeps the widget found by the last poll for use after the
  // wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = screen->findChild<QWidget*>("package-definition-dialog")) != nullptr; }));
  auto* option = dialog->findChild<QComboBox*>("package-definition-option");
  ASSERT_EQ(option->count(), 2);  // none, and the one active option
  option->setCurrentIndex(1);
  dialog->findChild<QLineEdit*>("package-definition-name")->setText(QStringLiteral("باقة عشر ساعات"));
  dialog->findChild<QLineEdit*>("package-definition-hours")->setText(QStringLiteral("10"));
  dialog->findChild<QLineEdit*>("package-definition-price")->setText(QStringLiteral("150"));
  dialog->findChild<QAbstractButton*>("package-definition-save")->click();

  std::vector<PackageDefinitionModel> stored;
  // Polls the table, because the save finishes some time after the click. The filter is the name
  // just typed.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    stored = sync([&](AppDatabase& d) { return d.packageDefinitions().list("WHERE name = ?", {QStringLiteral("باقة عشر ساعات")}); });
    return !stored.empty();
  }));
  EXPECT_EQ(stored[0].pricingPlanId, plan);
  // Hours are stored as minutes, 10 times 60 being 600, and the price in hundredths, 150 times 100
  // being 15000.
  EXPECT_EQ(stored[0].minutes, 600);
  EXPECT_EQ(stored[0].price, 15000);
  EXPECT_TRUE(QTest::qWaitFor([&] { return screen->findChild<QWidget*>("package-definition-" + stored[0].id) != nullptr; }));
}

// No one signs in for these tests: the acting user is passed to each call by id.
class ActivitiesCubitTest : public testing::ResourcesTest {};

TEST_F(ActivitiesCubitTest, SaveAnswersAfterTheReloadAndRefusalsComeBackAsMessages) {
  ActivitiesCubit cubit(std::make_shared<GetActivities>(activities), std::make_shared<CreateActivity>(activities),
                        std::make_shared<RenameActivity>(activities), std::make_shared<ArchiveActivity>(activities));
  // The first nullopt means there is no existing id, so the activity is created. An empty answer
  // means success and a text is the refusal to show.
  const auto saved = testing::await(cubit.save(admin, std::nullopt, QStringLiteral(" سنوكر ")));
  EXPECT_EQ(saved, std::nullopt);
  // The lambda is called on the spot and reads the state with no further wait, so the new name is
  // found only if the reload ended before save answered. It is found trimmed.
  const auto names = [&] {
    QStringList list;
    for (const Activity& a : cubit.state().activities) list << a.name;
    return list;
  }();
  EXPECT_TRUE(names.contains(QStringLiteral("سنوكر")));
  // The same name without its blanks is refused, so duplicates are judged on the trimmed text.
  EXPECT_EQ(testing::await(cubit.save(admin, std::nullopt, QStringLiteral("سنوكر"))),
            QStringLiteral("اسم النشاط مستخدم بالفعل"));
  // clerk is refused although SetUp grants manageResources to this user.
  EXPECT_EQ(testing::await(cubit.save(clerk, std::nullopt, QStringLiteral("x"))), QStringLiteral("Permission denied"));
}

// A holder that goes with its screen while its change is on the worker: the change still
// answers, its failure message included, and nothing reloads on the holder that is gone.
TEST_F(ActivitiesCubitTest, ChangesAnsweredAfterTheHolderIsGoneStillAnswer) {
  // Seeded before the worker is held, so that the plan is in the file when the removal runs.
  const QString plan = seedPlan(1000, std::nullopt);
  std::promise<void> release;
  // Occupies the worker until release is set, which keeps the changes below waiting behind it. The
  // shared future can be copied, so the lambda that captures it can be as well.
  auto held = db->run([gate = release.get_future().share()](AppDatabase&) { gate.wait(); });
  auto activitiesHolder = std::make_unique<ActivitiesCubit>(
      std::make_shared<GetActivities>(activities), std::make_shared<CreateActivity>(activities),
      std::make_shared<RenameActivity>(activities), std::make_shared<ArchiveActivity>(activities));
  auto plansHolder = std::make_unique<PricingPlansCubit>(
      std::make_shared<GetPricingPlans>(plans), std::make_shared<CreatePricingPlan>(plans),
      std::make_shared<UpdatePricingPlan>(plans), std::make_shared<DeletePricingPlan>(plans));
  // Two saves of the same name are queued in this order: the first must succeed and the second
  // must find the name taken.
  auto saved = activitiesHolder->save(admin, std::nullopt, QStringLiteral("سنوكر"));
  auto taken = activitiesHolder->save(admin, std::nullopt, QStringLiteral("سنوكر"));
  auto removed = plansHolder->remove(plan, admin);
  // Both holders are destroyed while their three changes are still pending. Releasing the worker
  // before this point could let a change finish early, and the test would prove nothing.
  activitiesHolder.reset();
  plansHolder.reset();
  release.set_value();
  // Awaited only after the release; the held job cannot end before it.
  testing::await(held);
  EXPECT_EQ(testing::await(saved), std::nullopt);
  EXPECT_EQ(testing::await(taken), QStringLiteral("اسم النشاط مستخدم بالفعل"));
  EXPECT_EQ(testing::await(removed), std::nullopt);
  // A future whose promise is dropped without a result ends as cancelled, so this confirms that
  // the answers were really delivered.
  for (const auto& answer : {saved, taken, removed}) EXPECT_FALSE(answer.isCanceled());
}

}  // namespace
}  // namespace orvanta
