/*
 * Follows a new owner through the running program in the lounge and the retail edition. In the
 * lounge the wizard opens setup pages over itself and reads its progress again on return; in the
 * shop the name is set in the settings and must reach the receipts, with no lounge features on
 * offer. Each test calls start() first, which runs the startup sequence, seeds the owner, opens
 * the window and signs in; later steps poll the widget tree by key until the screen has caught up.
 * The two aliases give one fixture two suite names.
 */
#include "core/backup/app_instance_lock.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/di/core_registrations.h"
#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/platform/platform_channels.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_page_frame.h"
#include "core/widgets/app_text.h"
#include "core/widgets/page_header.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/domain/entities/receipt.h"
#include "features/settings/presentation/screens/settings_screen.h"
#include "features/users/presentation/cubit/auth_cubit.h"
#include "main/orvanta_app.h"
#include "main/startup_sequence.h"

#include "support/await_future.h"
#include "support/fake_platform_channels.h"
#include "support/memory_key_store.h"
#include "support/screenshot.h"
#include "support/seeded_users.h"
#include "support/table_fixture.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace orvanta {
namespace {

// The whole program over a fresh data folder, as a new owner meets it: one administrator and
// the wizard still pending, in the edition the test chooses.
class FirstHour : public ::testing::Test {
 protected:
  // A plain method rather than SetUp, because the edition gate has to be in place before the
  // sequence runs and only the test knows which edition it needs. The registry is emptied first so
  // that no service of an earlier test is reused.
  void start(AppEdition edition) {
    folder_ = std::make_unique<testing::TempDataFolder>();
    ServiceRegistry::resetInstanceForTesting();
    forgetApplicationSupportForTesting();
    // The settings save writes the delivery credentials through the key store.
    PlatformChannels::instance().installForTesting(std::make_shared<testing::MemorySecureStorageChannel>());
    StartupGates gates = StartupGates::standard();
    gates.resolveDataFolder = [this] { return folder_->path(); };
    gates.resolveEdition = [edition] { return edition; };
    gates.openPreferences = [this] { return QtFuture::makeReadyFuture(std::make_shared<PreferencesStore>(preferences_)); };
    gates.startBackupScheduler = [] {};
    gates.expireDuePackages = [] { return QtFuture::makeReadyFuture(Result<void>::ok()); };
    StartupSequence sequence({}, gates);
    ASSERT_TRUE(std::holds_alternative<StartupReady>(testing::await(sequence.run())));
    ServiceRegistry& registry = ServiceRegistry::instance();
    testing::seedUser(*registry.get<AppDatabase>(), {QStringLiteral("owner"), QStringLiteral("admin")});
    (void)registry.get<PreferencesStore>()->setBool(QStringLiteral("setup_wizard_pending"), true);
    // Built last: the user and the pending flag are stored before the window exists and before the
    // sign-in decides where to go. The flag is set in both editions, yet the shop opens on the
    // point of sale.
    app_ = std::make_unique<OrvantaApp>();
    app_->resize(1366, 768);
    app_->show();
    auto auth = registry.get<AuthCubit>();
    testing::await(auth->login(QStringLiteral("owner"), testing::kSeedPassword));
    ASSERT_TRUE(auth->currentUserId().has_value());
  }

  // Dialogs and window go before the services they use. The DeferredDelete events are sent in
  // between by hand, because no event loop runs here to carry out pending deleteLater() calls.
  void TearDown() override {
    AppDialog::closeAll();
    app_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppInstanceLock::releaseForTesting();
    ServiceRegistry::resetInstanceForTesting();
    forgetApplicationSupportForTesting();
  }

  // The visible widget keyed `key`, waiting until it shows.
  template <class W = QWidget>
  W* visible(const QString& key) {
    W* found = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
      found = nullptr;
      // Several widgets may carry the same key with some of them hidden, so all are looked at and
      // the last visible one is taken; findChild() would give the first whether it shows or not.
      for (W* w : app_->findChildren<W*>(key)) {
        if (w->isVisible()) found = w;
      }
      return found != nullptr;
    }, 10000)) << key.toStdString();
    return found;
  }

  QString location() { return app_->router().location(); }

  void waitFor(const QString& where) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return location() == where; }, 10000)) << where.toStdString();
  }

  // The wizard's status line of a step, once the read after a return has answered.
  bool stepReads(const QString& step, const QString& status) {
    // Records no failure itself, so the caller decides between ASSERT and EXPECT. The key is put
    // together from the step: "products" looks for "setup-products-status". The text must match
    // whole, on a label that shows.
    return QTest::qWaitFor([&] {
      for (AppText* text : app_->findChildren<AppText*>("setup-" + step + "-status")) {
        if (text->isVisible() && text->text() == status) return true;
      }
      return false;
    }, 10000);
  }

  // The page pushed over the wizard, with the back arrow at its start and no menu.
  AppPageFrame* pushedPage(const QString& key) {
    auto* page = visible<AppPageFrame>(key);
    if (!page) return nullptr;
    EXPECT_NE(page->backButton(), nullptr) << key.toStdString();
    if (page->backButton()) {
      EXPECT_TRUE(page->backButton()->isVisible()) << key.toStdString();
    }
    // The menu button exists on a pushed page too and is merely hidden, so it is its visibility
    // that counts.
    EXPECT_FALSE(page->menuButton()->isVisible()) << key.toStdString();
    return page;
  }

  void execute(const std::string& sql, const SqlArgs& args) {
    testing::onWorker(*ServiceRegistry::instance().get<AppDatabase>(), [&](AppDatabase& db) { db.execute(sql, args); });
  }

  std::unique_ptr<testing::TempDataFolder> folder_;
  std::shared_ptr<testing::InMemoryPreferencesChannel> preferences_ = std::make_shared<testing::InMemoryPreferencesChannel>();
  std::unique_ptr<OrvantaApp> app_;
};

using LoungeFirstHour = FirstHour;
using ShopFirstHour = FirstHour;

// Each step the wizard opens is pushed over it: the page starts with the back arrow, closes with
// it, with Escape or with Alt+Left, and the wizard reads its progress again on return.
TEST_F(LoungeFirstHour, TheWizardsStepsComeBackToTheWizardWhichReadsItsProgressAgain) {
  start(AppEdition::lounge);
  waitFor(AppRoutes::setupWizard);
  // The pending state is checked before anything is done; without it the finished state read later
  // could have been there from the start.
  ASSERT_TRUE(stepReads(QStringLiteral("products"), QStringLiteral("بانتظار الإعداد")));

  QTest::mouseClick(visible<AppButton>(QStringLiteral("setup-products-open")), Qt::LeftButton);
  waitFor(AppRoutes::inventory);
  AppPageFrame* inventory = pushedPage(QStringLiteral("page-inventory"));
  ASSERT_NE(inventory, nullptr);
  testing::saveScreenshot(app_.get(), QStringLiteral("first_hour_pushed_inventory_1366"), QSize(1366, 768));
  // The product is written straight to the database while the wizard lies under the inventory
  // page, so the step can turn to done only if the wizard looks again. The three arguments fill
  // id, created_at and updated_at in that order; the category is whichever one the subquery finds.
  execute("INSERT INTO products (id, name, category_id, price, cost_price, created_at, updated_at) "
          "VALUES (?, 'قهوة', (SELECT id FROM categories LIMIT 1), 100, 50, ?, ?)",
          {testing::testId(3), QStringLiteral("2026-03-14T10:00:00.000 +02:00"), QStringLiteral("2026-03-14T10:00:00.000 +02:00")});
  QTest::mouseClick(inventory->backButton(), Qt::LeftButton);
  waitFor(AppRoutes::setupWizard);
  EXPECT_TRUE(stepReads(QStringLiteral("products"), QStringLiteral("مكتمل")));

  // The users page shows its title once, in its own header, behind the back arrow.
  QTest::mouseClick(visible<AppButton>(QStringLiteral("setup-staff-open")), Qt::LeftButton);
  waitFor(AppRoutes::users);
  AppPageFrame* users = pushedPage(QStringLiteral("page-users"));
  ASSERT_NE(users, nullptr);
  int titles = 0;
  // Counts titles over the whole page: a title in the frame as well as in the header would make 2.
  for (AppText* text : users->findChildren<AppText*>()) {
    if (text->isVisible() && text->text() == QStringLiteral("المستخدمين")) ++titles;
  }
  EXPECT_EQ(titles, 1);
  ASSERT_NE(users->findChild<PageHeader*>(), nullptr);
  EXPECT_EQ(users->findChild<PageHeader*>()->leading(), users->backButton());
  testing::saveScreenshot(app_.get(), QStringLiteral("first_hour_pushed_users_1024"), QSize(1024, 768));
  users->setFocus();  // Escape in the search field would only end the typing there
  QTest::keyClick(users, Qt::Key_Escape);
  waitFor(AppRoutes::setupWizard);

  QTest::mouseClick(visible<AppButton>(QStringLiteral("setup-resources-open")), Qt::LeftButton);
  waitFor(AppRoutes::resourceManagement);
  ASSERT_NE(visible(QStringLiteral("page-resourceManagement")), nullptr);
  QWidget* resources = visible(QStringLiteral("resource-management-screen"));
  resources->setFocus();
  QTest::keyClick(resources, Qt::Key_Left, Qt::AltModifier);
  waitFor(AppRoutes::setupWizard);

  // On the wizard itself nothing is left to close: the keys leave the owner where he is.
  QWidget* wizard = visible(QStringLiteral("setup-wizard-screen"));
  wizard->setFocus();
  QTest::keyClick(wizard, Qt::Key_Escape);
  QTest::keyClick(wizard, Qt::Key_Left, Qt::AltModifier);
  // Nothing is expected to change, so there is no condition to wait for; the queued events are run
  // once to let a wrong navigation show itself.
  QCoreApplication::processEvents();
  EXPECT_EQ(location(), AppRoutes::setupWizard);
}

// A shop has no wizard: it is named in the general settings, and its receipts carry that name.
// Nothing in it offers the wizard, lounge steps or a second navigation list.
TEST_F(ShopFirstHour, TheShopIsNamedInTheGeneralSettingsAndItsReceiptsCarryTheName) {
  start(AppEdition::retail);
  waitFor(AppRoutes::pos);
  app_->router().go(QStringLiteral("/settings?section=printing"));
  waitFor(QStringLiteral("/settings?section=printing"));
  auto* page = visible<AppPageFrame>(QStringLiteral("page-settings"));
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->hasDrawer());
  EXPECT_FALSE(page->menuButton()->isVisible());
  EXPECT_EQ(page->backButton(), nullptr);
  // These look with findChild(), which finds hidden widgets too, so the lounge entries must not
  // exist at all. They come after the settings page is visible; on an unbuilt page they would pass
  // without proving anything.
  EXPECT_EQ(app_->findChild<QWidget*>(QStringLiteral("settings-rail-resources")), nullptr);
  EXPECT_EQ(app_->findChild<QWidget*>(QStringLiteral("settings-resource-management")), nullptr);
  EXPECT_EQ(app_->findChild<QWidget*>(QStringLiteral("settings-pricing-plans")), nullptr);
  EXPECT_EQ(visible<AppText>(QStringLiteral("settings-auto-print-subtitle"))->text(), QStringLiteral("بعد البيع"));

  auto* settings = visible<SettingsScreen>(QStringLiteral("settings-screen"));
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings->hasLoaded(); }, 10000));
  settings->openSection(SettingsScreen::Section::about);
  ASSERT_NE(visible(QStringLiteral("about-setup-name")), nullptr);
  for (const char* absent : {"about-setup-open", "about-setup-resources", "about-setup-pricing"}) {
    EXPECT_EQ(app_->findChild<QWidget*>(QString::fromLatin1(absent)), nullptr) << absent;
  }
  // Goes through the texts of the whole window, not of the section alone, and lets hidden ones
  // pass. The match is by part, so "جلسة" also catches "الجلسة".
  for (AppText* text : app_->findChildren<AppText*>()) {
    for (const char* lounge : {"جلسة", "الباقات", "الأنشطة", "الصالة"}) {
      EXPECT_FALSE(text->isVisible() && text->text().contains(QString::fromUtf8(lounge)))
          << text->text().toStdString();
    }
  }
  testing::saveScreenshot(app_.get(), QStringLiteral("first_hour_shop_about_1366"), QSize(1366, 768));

  // The checklist's name row leads to the general section, where the name is set.
  QTest::mouseClick(visible(QStringLiteral("about-setup-name")), Qt::LeftButton);
  QTest::mouseClick(visible(QStringLiteral("settings-business-name")), Qt::LeftButton);
  auto* field = visible<QLineEdit>(QStringLiteral("settings-business-name-field"));
  ASSERT_NE(field, nullptr);
  auto* save = visible<AppButton>(QStringLiteral("settings-business-name-save"));
  EXPECT_FALSE(save->isEnabled());  // "Orvanta" is no name for a shop
  // The spaces around the name are on purpose: the stored value is compared without them, so the
  // save has to trim.
  testing::typeText(field, QStringLiteral("  بقالة الأمل  "));
  EXPECT_TRUE(save->isEnabled());
  QTest::mouseClick(save, Qt::LeftButton);
  ServiceRegistry& registry = ServiceRegistry::instance();
  // The save may finish later than the click, so its three results are polled one after another:
  // the stored preference, the value in the general section and the status in the checklist. The
  // preference key is cafeName in the shop too.
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return registry.get<PreferencesStore>()->getString(QStringLiteral("cafeName")) == QStringLiteral("بقالة الأمل");
  }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] {
    auto* value = app_->findChild<AppText*>(QStringLiteral("settings-business-name-value"));
    return value && value->text() == QStringLiteral("بقالة الأمل");
  }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] {
    auto* status = app_->findChild<AppText*>(QStringLiteral("about-setup-name-status"));
    return status && status->text() == QStringLiteral("مكتمل");
  }, 10000));
  testing::saveScreenshot(app_.get(), QStringLiteral("first_hour_shop_named_1366"), QSize(1366, 768));

  // Only id, title and time are filled in, so a business name in the payload must have been added
  // while the receipt was queued.
  ReceiptDocument receipt;
  receipt.id = QStringLiteral("sale-1");
  receipt.title = QStringLiteral("Sale Receipt");
  receipt.createdAt = DateTime::now();
  const PrintJobModel job =
      testing::await(registry.get<PrintJobRepository>()->queueReceipt(receipt, QStringLiteral("sale-1"), QStringLiteral("sale")));
  EXPECT_TRUE(job.payload.contains(QStringLiteral("بقالة الأمل"))) << job.payload.toStdString();
  // Finding the new name is not enough: the default must not stand beside it.
  EXPECT_FALSE(job.payload.contains(QStringLiteral("Orvanta"))) << job.payload.toStdString();

  // No page of the shop carries the side drawer's menu.
  for (const char* route : {"/pos", "/inventory", "/cash-register", "/customers", "/purchasing", "/sales-history"}) {
    app_->router().go(QString::fromLatin1(route));
    waitFor(QString::fromLatin1(route));
    // The location can change before the page stands; waiting for a visible frame keeps the checks
    // below from running on an empty window.
    ASSERT_TRUE(QTest::qWaitFor([&] {
      for (AppPageFrame* frame : app_->findChildren<AppPageFrame*>()) {
        if (frame->isVisible()) return true;
      }
      return false;
    }, 10000)) << route;
    // A menu button may exist as long as it stays hidden, while the drawer must not exist at all.
    for (QWidget* menu : app_->findChildren<QWidget*>(QStringLiteral("app-page-frame-menu"))) {
      EXPECT_FALSE(menu->isVisible()) << route;
    }
    EXPECT_EQ(app_->findChild<QWidget*>(QStringLiteral("app-page-frame-drawer")), nullptr) << route;
  }
}

}  // namespace
}  // namespace orvanta
