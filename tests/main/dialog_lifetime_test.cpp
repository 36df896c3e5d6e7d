/*
 * Runs the whole program in-process and checks that dialogs do not outlive what they were opened
 * on: they go on the inactivity sign-out, when the route changes and on a sign-out by hand. The
 * fixture first runs the startup sequence and seeds the manager; a test then calls start() for the
 * window and showScreen() to sign in, navigate and get the screen. The service registry, the open
 * dialogs and the instance lock are process-wide, so TearDown has to clear them between tests.
 */
#include "core/backup/app_instance_lock.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/di/core_registrations.h"
#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/widgets/app_dialog.h"
#include "features/cafeteria/presentation/screens/cafeteria_screen.h"
#include "features/cash_register/presentation/screens/cash_register_screen.h"
#include "features/cash_register/presentation/widgets/cash_register_dialogs.h"
#include "features/customers/presentation/screens/customers_screen.h"
#include "features/inventory/presentation/pages/inventory_screen.h"
#include "features/pos/presentation/pages/pos_screen.h"
#include "features/resources/domain/entities/pricing_plan.h"
#include "features/resources/domain/entities/resource.h"
#include "features/resources/presentation/screens/pricing_plans_screen.h"
#include "features/resources/presentation/screens/resource_management_screen.h"
#include "features/sessions/presentation/screens/sessions_screen.h"
#include "features/users/presentation/cubit/auth_cubit.h"
#include "features/users/presentation/screens/users_screen.h"
#include "main/orvanta_app.h"
#include "main/startup_sequence.h"

#include "support/await_future.h"
#include "support/fake_platform_channels.h"
#include "support/seeded_users.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>

namespace orvanta {
namespace {

using namespace std::chrono_literals;

// The whole program over a real data folder, signed in as a manager, with a short inactivity
// period so a test can wait for the sign-out.
class DialogLifetime : public ::testing::Test {
 protected:
  // The registry is emptied before the sequence runs, and the user is seeded only after
  // StartupReady, because the database is fetched from the registry the sequence fills. The backup
  // scheduler and the package expiry are replaced by stubs that do nothing, so neither works on
  // the folder during a test.
  void SetUp() override {
    folder_ = std::make_unique<testing::TempDataFolder>();
    ServiceRegistry::resetInstanceForTesting();
    forgetApplicationSupportForTesting();
    StartupGates gates = StartupGates::standard();
    gates.resolveDataFolder = [this] { return folder_->path(); };
    gates.openPreferences = [this] { return QtFuture::makeReadyFuture(std::make_shared<PreferencesStore>(preferences_)); };
    gates.startBackupScheduler = [] {};
    gates.expireDuePackages = [] { return QtFuture::makeReadyFuture(Result<void>::ok()); };
    StartupSequence sequence({}, gates);
    ASSERT_TRUE(std::holds_alternative<StartupReady>(testing::await(sequence.run())));
    testing::seedUser(*ServiceRegistry::instance().get<AppDatabase>(), {QStringLiteral("manager"), QStringLiteral("admin")});
  }

  // Dialogs go first, then the window, then the objects waiting in deleteLater(), whose events
  // have to be sent by hand since no event loop runs here. Only after that are the lock and the
  // services dropped, so widgets are destroyed while the services they use still exist. folder_
  // lives on until the fixture itself is destroyed.
  void TearDown() override {
    AppDialog::closeAll();
    app_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppInstanceLock::releaseForTesting();
    ServiceRegistry::resetInstanceForTesting();
    forgetApplicationSupportForTesting();
  }

  OrvantaApp& start(std::chrono::milliseconds inactivity) {
    app_ = std::make_unique<OrvantaApp>(inactivity);
    app_->resize(1366, 768);
    app_->show();
    return *app_;
  }

  void signIn() {
    auto auth = ServiceRegistry::instance().get<AuthCubit>();
    testing::await(auth->login(QStringLiteral("manager"), testing::kSeedPassword));
    ASSERT_TRUE(auth->currentUserId().has_value());
  }

  // Signs in, shows `route` and waits for its screen of type S.
  template <class S>
  S* showScreen(const QString& route) {
    signIn();
    // The countdown starts again from here: what the test does next is the cashier's last act.
    app_->autoLogoutService().resetTimer();
    app_->router().go(route);
    S* screen = nullptr;
    // EXPECT is used because an ASSERT cannot return from a function with a result. After a
    // timeout the last find is returned, which may be null, so callers check it before use.
    EXPECT_TRUE(QTest::qWaitFor([&] {
      screen = app_->findChild<S*>();
      return screen && screen->isVisible();
    }, 10000)) << route.toStdString();
    return screen;
  }

  // Every dialog of ours or of the toolkit that is on display.
  static int openDialogs() {
    int open = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<QDialog*>(w) && w->isVisible()) ++open;
    }
    return open;
  }

  std::unique_ptr<testing::TempDataFolder> folder_;
  std::shared_ptr<testing::InMemoryPreferencesChannel> preferences_ = std::make_shared<testing::InMemoryPreferencesChannel>();
  std::unique_ptr<OrvantaApp> app_;
};

struct ScreenCase {
  const char* name;
  // Shows the screen and opens one of its dialogs.
  std::function<void(DialogLifetime&)> open;
};

// Turns rows with different screen types into one list: row() hides S inside a function that takes
// the fixture alone.
class InactivityWithADialogOpen : public DialogLifetime {
 public:
  template <class S>
  static ScreenCase row(const char* name, QString route, std::function<void(S&)> open) {
    return {name, [route, open](DialogLifetime& t) {
              // showScreen() is protected in DialogLifetime and a derived class may reach it only
              // through its own type, hence the cast. It holds because the test passes *this,
              // which is of a class derived from InactivityWithADialogOpen.
              auto* self = static_cast<InactivityWithADialogOpen*>(&t);
              S* screen = self->template showScreen<S>(route);
              ASSERT_NE(screen, nullptr);
              open(*screen);
            }};
  }
};

TEST_F(InactivityWithADialogOpen, SigningOutClosesTheDialogOfEveryScreen) {
  using namespace AppRoutes;
  const std::vector<ScreenCase> cases{
      row<CashRegisterScreen>("cash register: open shift", cashRegister, [](auto& s) { (void)s.showOpenShiftDialog(); }),
      row<CashRegisterScreen>("cash register: expense", cashRegister, [](auto& s) { (void)s.showRecordExpenseDialog(); }),
      row<CafeteriaScreen>("cafeteria: new order", cafeteria, [](auto& s) { (void)s.showCreateOrderDialog(); }),
      row<CustomersScreen>("customers: new customer", customers, [](auto& s) { s.showCustomerForm(std::nullopt); }),
      row<CustomersScreen>("customers: the profile, and a form over it", customers,
                           [](auto& s) {
                             s.showProfile(QStringLiteral("no-such-customer"));
                             // Waits for the profile so that two dialogs are stacked at the
                             // sign-out; closing just the top one would leave openDialogs() at 1.
                             ASSERT_TRUE(QTest::qWaitFor([&] { return s.openProfile() && s.openProfile()->isVisible(); }));
                             s.showCustomerForm(std::nullopt);
                           }),
      row<InventoryScreen>("inventory: new product", inventory, [](auto& s) { s.openAddProduct(); }),
      row<UsersScreen>("users: new account", users, [](auto& s) { s.openCreateDialog(); }),
      row<ResourceManagementScreen>("resources: new resource", resourceManagement,
                                    [](auto& s) { s.showForm(std::nullopt); }),
      row<PricingPlansScreen>("pricing plans: new plan", pricingPlans, [](auto& s) { s.showPlanDialog(std::nullopt); }),
      row<SessionsScreen>("sessions: settlement history", sessions, [](auto& s) { s.openHistory(); }),
      row<PosScreen>("point of sale: clear the cart", pos, [](auto& s) { s.requestClearCart(); }),
  };
  // One program serves all rows, each signing in again after the sign-out of the row before. The 2
  // s count from resetTimer() in showScreen(), so the screen and its dialog have to be up within
  // them; the 10 s wait for the login page leaves room for the sign-out.
  start(2000ms);
  for (const ScreenCase& c : cases) {
    c.open(*this);
    ASSERT_TRUE(QTest::qWaitFor([] { return AppDialog::topMost() && AppDialog::topMost()->isVisible(); }, 5000)) << c.name;
    // A QPointer, since the sign-out may delete the dialog and a plain pointer would then dangle
    // in the check below.
    QPointer<AppDialog> dialog = AppDialog::topMost();
    // Nobody touches anything: the inactivity sign-out comes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app_->router().location() == AppRoutes::login; }, 10000)) << c.name;
    // No more waiting from here: once the login route is seen, the dialogs must already be closed.
    EXPECT_EQ(AppDialog::topMost(), nullptr) << c.name;
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible()) << c.name;
    EXPECT_EQ(openDialogs(), 0) << c.name;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.name;
  }
}

TEST_F(DialogLifetime, ADialogOfAScreenThatIsReplacedGoesWithIt) {
  // Ten minutes keep the inactivity sign-out away, so only the route change can close the dialog.
  start(10min);
  auto* screen = showScreen<CashRegisterScreen>(AppRoutes::cashRegister);
  ASSERT_NE(screen, nullptr);
  QPointer<CashRegisterDialog> dialog = screen->showOpenShiftDialog();
  ASSERT_FALSE(dialog.isNull());
  app_->router().go(AppRoutes::users);
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->findChild<UsersScreen*>() != nullptr; }, 10000));
  // The new screen may be found before the old one is destroyed, so the deletion gets its own
  // wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000));
  EXPECT_EQ(AppDialog::topMost(), nullptr);
}

TEST_F(DialogLifetime, SigningOutByHandClosesEveryDialogFirst) {
  start(10min);
  auto* screen = showScreen<UsersScreen>(AppRoutes::users);
  ASSERT_NE(screen, nullptr);
  screen->openCreateDialog();
  ASSERT_NE(AppDialog::topMost(), nullptr);
  QPointer<AppDialog> dialog = AppDialog::topMost();
  bool closed = false;
  QObject::connect(dialog, &AppDialog::closedWith, [&] { closed = true; });
  app_->router().signIn().logout();
  EXPECT_TRUE(closed);  // at once, before any other event of the signed-out program
  EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
  EXPECT_EQ(openDialogs(), 0);
}

}  // namespace
}  // namespace orvanta
