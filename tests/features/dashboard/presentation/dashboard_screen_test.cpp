/*
 * Renders the dashboard and checks what a user would see and reach: cells, notice, device chips,
 * alerts, loading, error and refresh. DashboardScreenTest places the screen alone in a window and
 * looks widgets up by object name after waiting for drawing to settle. DashboardShellTest reuses
 * those helpers but reaches the page through the router, over a seeded day and the real profit
 * report. Waiting matters throughout, because loads finish asynchronously and widgets may appear
 * only after the state has changed. Several tests also save screenshots.
 */
#include "core/database/tables/transaction_items_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/di/service_registry.h"
#include "core/edition/app_edition.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/utils/arabic_format.h"
#include "core/utils/bidi_text.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/feedback.h"
#include "core/widgets/page_header.h"
#include "core/widgets/status_badge.h"
#include "features/dashboard/presentation/dashboard_presentation_registration.h"
#include "features/dashboard/presentation/screens/dashboard_screen.h"
#include "features/dashboard/presentation/widgets/alerts_list.h"
#include "features/dashboard/presentation/widgets/device_overview_panel.h"
#include "features/reports/data/repositories/reports_repository_impl.h"

#include "features/dashboard/presentation/dashboard_fixture.h"
#include "support/fake_platform_channels.h"
#include "support/fake_sign_in.h"
#include "support/registry_scope.h"
#include "support/screenshot.h"
#include "support/settled.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <optional>

namespace orvanta {
namespace {

using testing::RecordingProfitReport;

class DashboardScreenTest : public testing::DashboardFixture {
 protected:
  void SetUp() override {
    DashboardFixture::SetUp();
    window.setLayoutDirection(Qt::RightToLeft);
  }

  // The user is kept in two places: `signedIn` decides what the cubit loads, and `fake` is what
  // the screen watches. Both are set here so that they cannot disagree.
  void as(const std::optional<User>& user) {
    signedIn = user;
    fake.set([&](SignInState& s) { s.user = user; });
  }
  void asAdmin() { as(userOf(admin, QStringLiteral("owner"), UserRole::admin)); }
  void asEmployee() { as(userOf(employee, QStringLiteral("cashier"), UserRole::employee)); }

  // The window is the screen's parent and deletes it. `screen` has to be assigned before settle(),
  // which reads its cubit. Navigation is only recorded in `visited`, so the dashboard stays in
  // place after a click.
  DashboardScreen* show(int width, int height = 768) {
    window.resize(width, height);
    screen = new DashboardScreen(newCubit(), &fake, clock, [this](const QString& route) { visited << route; }, &window);
    screen->setGeometry(0, 0, width, height);
    window.show();
    screen->show();
    settle();
    return screen;
  }
  void resizeTo(int width, int height = 768) {
    window.resize(width, height);
    // No layout manages the screen inside the window, so its geometry has to follow by hand.
    screen->setGeometry(0, 0, width, height);
    EXPECT_TRUE(testing::waitUntilDrawn(&window));
  }
  // Waits for the first load drawn (the loaded column or the error block).
  void settle() {
    // Checks both the state and the widgets, since the cubit can have finished loading before the
    // column or the error block is built.
    EXPECT_TRUE(testing::waitUntilDrawn(&window, [&] {
      return !screen->cubit().state().isLoading && (find<QWidget>("dashboard-scroll") || find<QWidget>("dashboard-error"));
    }));
  }

  template <class W>
  W* find(const char* key, QWidget* in = nullptr) {
    // Searches below `in`, or below `root` when none is given, and returns null when no widget of
    // that type has the name.
    return (in ? in : root)->findChild<W*>(QString::fromUtf8(key));
  }
  QStringList cellLabels() {
    QStringList labels;
    // The labels come back in child order, so comparing the list checks the order of the cells as
    // well as their presence.
    for (AppText* t : find<QWidget>("dashboard-stats")->findChildren<AppText*>(QStringLiteral("stat-label"))) {
      labels << t->text();
    }
    return labels;
  }
  QString valueOfCell(const QString& label) {
    for (QWidget* cell : find<QWidget>("dashboard-stats")->findChildren<QWidget*>()) {
      // Only direct children are considered. Otherwise an outer container would also match and
      // pair the first label with the first value of the whole strip.
      auto* l = cell->findChild<AppText*>(QStringLiteral("stat-label"), Qt::FindDirectChildrenOnly);
      auto* v = cell->findChild<AppText*>(QStringLiteral("stat-value"), Qt::FindDirectChildrenOnly);
      if (l && v && l->text() == label) return v->text();
    }
    // An unknown label gives an empty string, which fails the comparison in the caller instead of
    // crashing.
    return {};
  }
  QStringList noticeLines() {
    QStringList lines;
    // No notice on screen gives an empty list.
    if (auto* notice = find<QWidget>("dashboard-profit-notice")) {
      for (AppText* t : notice->findChildren<AppText*>(QStringLiteral("dashboard-profit-reason"))) lines << t->text();
    }
    return lines;
  }
  DashboardDeviceChip* chipOf(const QString& resourceId) {
    for (DashboardDeviceChip* chip : screen->devicePanel()->chips()) {
      if (chip->resource().id == resourceId) return chip;
    }
    return nullptr;
  }

  // Declared before the window, so it is destroyed after it and outlives the screen that holds a
  // pointer to it.
  testing::FakeSignIn fake;
  QWidget window;
  QWidget* root = &window;  // where the keyed widgets are looked for
  DashboardScreen* screen = nullptr;
  QStringList visited;
};

const QStringList kAdminCells = {QStringLiteral("إيراد اليوم"), QStringLiteral("جلسات نشطة"), QStringLiteral("أجهزة متاحة"),
                                 QStringLiteral("طلبات كافتيريا"), QStringLiteral("مخزون منخفض")};
// The same cells without the first one, today's revenue.
const QStringList kEmployeeCells = kAdminCells.mid(1);

TEST_F(DashboardScreenTest, MoneyCellsAndTheNoticeFollowWhoIsSignedIn) {
  // 1234550 hundredths appear as 12,345.50 in Arabic digits, and the 2 and the 1 become the two
  // lines of the notice.
  profit->answer = RecordingProfitReport::report(1234550, 2, 1);
  asAdmin();
  show(1366);
  EXPECT_EQ(cellLabels(), kAdminCells);
  EXPECT_EQ(valueOfCell(QStringLiteral("إيراد اليوم")), QStringLiteral("١٢٬٣٤٥٫٥٠ ج.م"));
  EXPECT_EQ(noticeLines(), (QStringList{QStringLiteral("بنود بتكلفة غير معروفة: ٢"),
                                        QStringLiteral("مشكلات سلامة أرباح وخسائر الجرد: ١")}));
  EXPECT_EQ(screen->header()->subtitleText()->text(), leftToRightIsolate(QStringLiteral("owner")) + QStringLiteral(" · السبت ١٤ مارس ٢٠٢٦"));
  testing::saveScreenshot(&window, QStringLiteral("dashboard_admin_incomplete_profit"), QSize(1366, 768));

  // Signing in as another user changes the strip at once, before any load.
  asEmployee();
  // No refresh is requested here; the cells have to change because of the sign-in alone.
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] { return cellLabels() == kEmployeeCells; }));
  EXPECT_EQ(find<QWidget>("dashboard-profit-notice"), nullptr);
  EXPECT_EQ(screen->header()->subtitleText()->text(), leftToRightIsolate(QStringLiteral("cashier")) + QStringLiteral(" · السبت ١٤ مارس ٢٠٢٦"));

  // With nobody signed in the strip is the employee's, and a general form of address stands where
  // the user name was.
  as(std::nullopt);
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] { return cellLabels() == kEmployeeCells; }));
  EXPECT_TRUE(screen->header()->subtitleText()->text().startsWith(QStringLiteral("كابتن · ")));
}

TEST_F(DashboardScreenTest, AnAdministratorWithAFullyCostedDaySeesFiveCellsAndNoNotice) {
  // Unknown costs and integrity issues default to 0, and with both at zero there is nothing to
  // warn about.
  profit->answer = RecordingProfitReport::report(50000);
  asAdmin();
  show(1366);
  EXPECT_EQ(cellLabels(), kAdminCells);
  EXPECT_EQ(find<QWidget>("dashboard-profit-notice"), nullptr);
}

TEST_F(DashboardScreenTest, TheHeaderDateNamesTheArabicWeekdayAndMonth) {
  const char* const weekdays[] = {"الاثنين", "الثلاثاء", "الأربعاء", "الخميس", "الجمعة", "السبت", "الأحد"};
  for (int i = 0; i < 7; ++i) {  // 14 December 2026 is a Monday
    EXPECT_EQ(dashboardDateText(QDate(2026, 12, 14 + i)),
              QString::fromUtf8(weekdays[i]) + QStringLiteral(" ") + toArabicDigits(QString::number(14 + i)) +
                  QStringLiteral(" ديسمبر ٢٠٢٦"));
  }
  const char* const months[] = {"يناير", "فبراير", "مارس", "أبريل", "مايو", "يونيو",
                                "يوليو", "أغسطس", "سبتمبر", "أكتوبر", "نوفمبر", "ديسمبر"};
  for (int m = 1; m <= 12; ++m) {
    // Split at spaces, the text has the weekday at 0, the day at 1, the month at 2 and the year at
    // 3.
    EXPECT_EQ(dashboardDateText(QDate(2031, m, 3)).section(QLatin1Char(' '), 2, 2), QString::fromUtf8(months[m - 1]));
  }
  // A five-digit year must be written in full and without grouping.
  EXPECT_EQ(dashboardDateText(QDate(12026, 1, 5)).section(QLatin1Char(' '), 3), QStringLiteral("١٢٠٢٦"));
}

TEST_F(DashboardScreenTest, TheZonesStandSideBySideFromExactly1200) {
  (void)resource(QStringLiteral("PS5 - 1"));
  show(1200);
  auto* devices = find<QWidget>("dashboard-devices");
  auto* alerts = find<QWidget>("dashboard-alerts");
  ASSERT_TRUE(devices && alerts);
  EXPECT_TRUE(screen->isSideBySide());
  // Both positions are mapped into the window, because y() alone is relative to each widget's own
  // parent.
  EXPECT_EQ(devices->mapTo(&window, QPoint()).y(), alerts->mapTo(&window, QPoint()).y());
  EXPECT_GT(devices->x(), alerts->x());  // the device panel first, at the right
  // The widths are shared 3 to 2; the tolerance leaves room for whole-pixel rounding.
  EXPECT_NEAR(double(devices->width()) / alerts->width(), 1.5, 0.05);

  resizeTo(1199);
  // Looked up again after the resize, so the test does not rely on the old widgets surviving the
  // change of layout.
  devices = find<QWidget>("dashboard-devices");
  alerts = find<QWidget>("dashboard-alerts");
  EXPECT_FALSE(screen->isSideBySide());
  EXPECT_GT(alerts->mapTo(&window, QPoint()).y(), devices->mapTo(&window, QPoint()).y());
}

TEST_F(DashboardScreenTest, WithoutResourcesThePanelShowsZerosAPlainBarAndTheEmptyText) {
  show(1366);
  auto* count = find<StatusBadge>("dashboard-devices-count");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->label(), QStringLiteral("٠"));
  EXPECT_TRUE(find<DashboardAvailabilityBar>("dashboard-availability-bar")->segments().empty());
  // Each legend entry has a count with the same object name, so the search is limited to one entry
  // at a time.
  for (const char* key : {"dashboard-legend-available", "dashboard-legend-busy", "dashboard-legend-reserved"}) {
    EXPECT_EQ(find<AppText>("dashboard-legend-count", find<QWidget>(key))->text(), QStringLiteral("٠")) << key;
  }
  EXPECT_NE(find<QWidget>("dashboard-devices-empty"), nullptr);
  EXPECT_FALSE(screen->devicePanel()->isTicking());
}

// Follows four devices through their first drawing, a tick of the clock, hiding and showing, and
// the pause of the last running session.
TEST_F(DashboardScreenTest, ChipsShowTheirToneAndTheTickerRunsOnlyWhileASessionIsActive) {
  const QString playing = resource(QStringLiteral("PS5 - 1"), "busy");
  const QString paused = resource(QStringLiteral("PS5 - 2"), "busy");
  const QString broken = resource(QStringLiteral("بلياردو بطاولة طويلة الاسم جداً"), "maintenance");
  const QString free = resource(QStringLiteral("PS4"));
  (void)session(playing, "active", 65);
  (void)session(paused, "paused", 20);
  show(1366);

  struct Expect {
    QString id;
    ResourceStatus status;
    StatusTone tone;
    bool dimmed;
    QString time;
  };
  // The session decides over the stored status: both played devices are stored as busy, but the
  // paused one appears as Reserved. 65 minutes read 01:05:00 and 20 minutes 00:20:00. Devices
  // without a session show no time, and only the one under maintenance is dimmed.
  const Expect expected[] = {
      {playing, ResourceStatus::Busy, StatusTone::info, false, QStringLiteral("٠١:٠٥:٠٠")},
      {paused, ResourceStatus::Reserved, StatusTone::warning, false, QStringLiteral("٠٠:٢٠:٠٠")},
      {broken, ResourceStatus::Maintenance, StatusTone::error, true, QString()},
      {free, ResourceStatus::Available, StatusTone::success, false, QString()},
  };
  for (const Expect& e : expected) {
    DashboardDeviceChip* chip = chipOf(e.id);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->status(), e.status) << chip->resource().name.toStdString();
    EXPECT_EQ(chip->tone(), e.tone) << chip->resource().name.toStdString();
    EXPECT_EQ(chip->isDimmed(), e.dimmed) << chip->resource().name.toStdString();
    EXPECT_EQ(chip->timeText(), e.time) << chip->resource().name.toStdString();
  }
  EXPECT_EQ(chipOf(paused)->timeColor(), QColor(0x6B, 0x69, 0x64));
  auto* ticker = find<QTimer>("dashboard-device-ticker");
  ASSERT_NE(ticker, nullptr);
  EXPECT_TRUE(ticker->isActive());
  EXPECT_EQ(ticker->interval(), 1000);

  // The fake clock moves only when told to, while the ticker is a real one-second timer. The new
  // time therefore appears at the next tick, and the wait allows up to five seconds for it.
  clock->advanceSeconds(3);
  ASSERT_TRUE(QTest::qWaitFor([&] { return chipOf(playing)->timeText() == QStringLiteral("٠١:٠٥:٠٣"); }, 5000));
  // A paused time comes from the stored seconds, so moving the clock must not change it.
  EXPECT_EQ(chipOf(paused)->timeText(), QStringLiteral("٠٠:٢٠:٠٠"));
  testing::saveScreenshot(&window, QStringLiteral("dashboard_devices_1366"), QSize(1366, 768));

  // Hidden, the panel stops; with only a paused session, no timer runs at all.
  screen->hide();
  EXPECT_FALSE(ticker->isActive());
  screen->show();
  EXPECT_TRUE(ticker->isActive());
  // Written behind the screen's back, so the chip changes only after the refresh that follows.
  sql("UPDATE sessions SET status = 'paused' WHERE resource_id = ?", {playing});
  (void)screen->cubit().refresh();
  settle();
  // The chip may be missing for a moment while the panel is updated, hence the null check before
  // its status is read.
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] { return chipOf(playing) && chipOf(playing)->status() == ResourceStatus::Reserved; }));
  EXPECT_FALSE(screen->devicePanel()->isTicking());
}

TEST_F(DashboardScreenTest, AlertsAndButtonsLeadToTheirScreens) {
  // Stock of 3 and of 0 are both at or below the reorder level, which makes the 2 in the alert and
  // in the cell.
  product(QStringLiteral("كولا"), 3);
  product(QStringLiteral("مياه"), 0);
  cafeteriaOrder(DateTime::local(2026, 3, 14, 9, 15));
  const QString ps = resource(QStringLiteral("PS5 - 1"), "busy");
  (void)session(ps);
  show(1366);

  auto* stock = find<DenseRow>("dashboard-alert-stock");
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(stock->titleText()->text(), QStringLiteral("منتجات منخفضة المخزون"));
  EXPECT_EQ(stock->subtitleText()->text(), QStringLiteral("يوجد ٢ منتج يقل عن حد إعادة الطلب"));
  EXPECT_TRUE(stock->isTappable());
  EXPECT_EQ(find<DenseRow>("dashboard-alert-orders")->subtitleText()->text(), QStringLiteral("١ طلبات مسجلة اليوم"));
  EXPECT_EQ(find<DenseRow>("dashboard-alert-shift")->subtitleText()->text(), QStringLiteral("مفتوحة • نشاط تشغيلي مستمر"));
  EXPECT_EQ(valueOfCell(QStringLiteral("جلسات نشطة")), QStringLiteral("١ / ١"));
  EXPECT_EQ(valueOfCell(QStringLiteral("مخزون منخفض")), QStringLiteral("٢"));

  QTest::mouseClick(stock, Qt::LeftButton);
  QTest::mouseClick(find<AppButton>("dashboard-start-session"), Qt::LeftButton);
  QTest::mouseClick(find<AppButton>("dashboard-open-sessions"), Qt::LeftButton);
  // The order of the clicks: the stock row opens the inventory, and both buttons lead to the
  // sessions.
  EXPECT_EQ(visited, (QStringList{QStringLiteral("/inventory"), QStringLiteral("/sessions"), QStringLiteral("/sessions")}));

  // Nothing low, nothing ordered, nothing running: the quiet texts, and the stock row leads nowhere.
  const std::vector<DashboardAlert> quiet = dashboardAlerts(0, 0, 0);
  ASSERT_EQ(quiet.size(), 3u);
  EXPECT_EQ(quiet[0].title, QStringLiteral("حالة المخزون ممتازة"));
  EXPECT_FALSE(quiet[0].opensInventory);
  EXPECT_EQ(quiet[1].subtitle, QStringLiteral("لا توجد طلبات قيد التجهيز"));
  EXPECT_EQ(quiet[2].subtitle, QStringLiteral("بانتظار النشاط"));
  EXPECT_EQ(quiet[2].badgeTone, StatusTone::neutral);
}

// Fails its first count with an error that is no database refusal, then counts for real.
class FailingOnceDayCount final : public CafeteriaOrderDayCount {
 public:
  // Takes the working count to pass later calls on to.
  explicit FailingOnceDayCount(std::shared_ptr<CafeteriaOrderDayCount> real) : real_(std::move(real)) {}
  QFuture<int> countCreatedOn(const DateTime& day) override {
    if (failed_) return real_->countCreatedOn(day);
    // Set before the failing future is returned, so the next call, such as the one from a retry,
    // already reaches the real count.
    failed_ = true;
    QPromise<int> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(std::runtime_error("disk on fire")));
    promise.finish();
    return promise.future();
  }

 private:
  std::shared_ptr<CafeteriaOrderDayCount> real_;
  bool failed_ = false;
};

TEST_F(DashboardScreenTest, LoadingShowsTheShimmerAFailedLoadOffersARetryAndPullingRefreshes) {
  // The wrapper receives the old `dayCount` before the member is replaced, and all this has to
  // happen before newCubit() picks it up.
  dayCount = std::make_shared<FailingOnceDayCount>(dayCount);
  asAdmin();
  profit->hold = true;
  window.resize(1366, 768);
  // Built by hand because show() waits for the load to end, and the held report keeps this one
  // loading. The route callback is empty, as nothing is clicked that navigates.
  screen = new DashboardScreen(newCubit(), &fake, clock, {}, &window);
  screen->setGeometry(0, 0, 1366, 768);
  window.show();
  // One held call means that the load has reached the report and stays there, so the shimmer can
  // be checked without a race.
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] { return profit->held.size() == 1; }));
  EXPECT_NE(find<ShimmerLoading>("dashboard-loading"), nullptr);
  testing::saveScreenshot(&window, QStringLiteral("dashboard_loading"), QSize(1366, 768));
  // Cleared before the release, so that the retry's own report call is answered at once instead of
  // waiting too.
  profit->hold = false;
  profit->release(RecordingProfitReport::report(100));
  settle();
  // The report itself succeeded; the error comes from the day count, whose exception text is in
  // the message.
  auto* error = find<CompactErrorMessage>("dashboard-error");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(screen->cubit().state().error, QStringLiteral("حدث خطأ: disk on fire"));
  ASSERT_NE(error->retryButton(), nullptr);
  EXPECT_EQ(error->retryButton()->toolTip(), QStringLiteral("إعادة المحاولة"));
  testing::saveScreenshot(&window, QStringLiteral("dashboard_error"), QSize(1366, 768));

  QTest::mouseClick(error->retryButton(), Qt::LeftButton);
  ASSERT_TRUE(testing::waitUntilDrawn(&window, [&] { return find<QWidget>("dashboard-scroll") != nullptr; }));
  // The report was asked once by the failed load and once by the retry.
  EXPECT_EQ(profit->calls.size(), 2u);

  // Two wheel notches up past the top of the column start another load.
  auto* scroll = find<QAbstractScrollArea>("dashboard-scroll");
  for (int i = 0; i < 2; ++i) {
    // An angle delta of 120 is one wheel notch, and positive means up. The column is already at
    // its top, so the movement goes past the edge.
    QWheelEvent wheel(QPointF(100, 100), scroll->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent straight to the viewport, so the real mouse position plays no part.
    QApplication::sendEvent(scroll->viewport(), &wheel);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return profit->calls.size() == 3u; }));
}

// The whole application's frame: the lounge shell around the page of "/dashboard", over a file
// with a day of play, sales and cafeteria orders and the real profit-and-loss report.
class DashboardShellTest : public DashboardScreenTest {
 protected:
  // The base fixture comes first, since seeding needs its users and database. The dashboard's own
  // registrations must be in place before the cubit factory among them is replaced.
  void SetUp() override {
    DashboardScreenTest::SetUp();
    seedDay();
    registry_.emplace(testing::RegistryScope::Start::empty);
    ServiceRegistry& r = registry_->registry();
    r.registerSingleton<AppEdition>(std::make_shared<AppEdition>(AppEdition::lounge));
    // Registered under the Clock interface, so whoever asks the registry for a Clock gets the fake
    // one.
    r.registerSingleton<Clock>(std::static_pointer_cast<Clock>(clock));
    registerDashboardPresentationDependencies(r);
    auto report = std::make_shared<GenerateProfitLossReport>(
        std::make_shared<ReportsRepositoryImpl>(db, nullptr, nullptr, clock));
    // Differs from newCubit() in two ways: the report is the real one over the seeded database,
    // and the user is read from the sign-in service that the router uses as well.
    registry_->replaceFactory<DashboardCubit>([this, report](ServiceRegistry&) {
      return std::make_shared<DashboardCubit>(DashboardCubit::Sources{
          std::make_shared<GetActiveSessions>(sessions), std::make_shared<GetAllResources>(sessions),
          std::make_shared<CountCafeteriaOrdersOnDay>(dayCount), std::make_shared<GetLowStockProducts>(inventory),
          report, [this] { return fake.signInState().user; }, clock});
    });
  }
  void TearDown() override {
    // Taken down in reverse: the view refers to the router, and pages may still use registered
    // services, so the registry goes after both and the database fixture last.
    view.reset();
    router.reset();
    registry_.reset();
    DashboardScreenTest::TearDown();
  }

  // Fills the day with eight devices, three sessions, five orders, two products and six sales. The
  // shell test expects exactly 8 resources and 5 orders, so changes here must be matched there.
  void seedDay() {
    const char* names[] = {"PS5 - 1", "PS5 - 2", "PS5 - 3", "PS4 - 1", "PS4 - 2", "بلياردو", "بينج بونج", "VR"};
    const char* statuses[] = {"busy", "busy", "busy", "available", "available", "maintenance", "available", "reserved"};
    std::vector<QString> ids;
    for (int i = 0; i < 8; ++i) ids.push_back(resource(QString::fromUtf8(names[i]), statuses[i]));
    (void)session(ids[0], "active", 95);
    (void)session(ids[1], "active", 12);
    (void)session(ids[2], "paused", 40);
    // The orders run from 08:10 to 12:10. Those after the clock's 10:00 count too, because the
    // whole calendar day is read.
    for (int i = 0; i < 5; ++i) cafeteriaOrder(DateTime::local(2026, 3, 14, 8 + i, 10));
    const QString cola = product(QStringLiteral("كولا"), 4);
    (void)product(QStringLiteral("مياه معدنية"), 60);
    // Sales at 08:30 to 08:35 rise from 2500 to 7500 in steps of 1000, 30000 in all.
    for (int i = 0; i < 6; ++i) {
      const DateTime at = DateTime::local(2026, 3, 14, 8, 30 + i);
      const QString sale = testing::newId();
      // The item names its sale, so the transaction is inserted before it.
      sync([&](AppDatabase& d) {
        d.transactions().insert(TransactionsCompanion::insert(sale, QStringLiteral("sale"), 2500 + 1000 * i,
                                                              QStringLiteral("cash"), employee, at, at));
        d.transactionItems().insert(TransactionItemsCompanion::insert(testing::newId(), sale, cola, QStringLiteral("كولا"), 1,
                                                                      2500 + 1000 * i, 2500 + 1000 * i, at));
      });
    }
  }

  // The users and the sign-in are set before the router is built, so it starts with the right
  // user. The view is shown and settled before the route is opened.
  void open(const User& user, QSize size) {
    fake.answerHasUsers(true);
    as(user);
    router = std::make_unique<AppRouter>(AppEdition::lounge, fake, testing::memoryPreferences());
    view = std::make_unique<RouterView>(*router);
    testing::showAndSettle(view.get(), size);
    router->go(AppRoutes::dashboard);
    // Points find() and the cell helpers at the application's frame instead of the bare window.
    // `screen` stays null in these tests, so settle(), resizeTo() and chipOf() cannot be used
    // here.
    root = view.get();
    // The page is searched for on each check, as the router creates it. A failed ASSERT leaves
    // only this function, not the calling test, which therefore has to check for itself what it
    // goes on to use.
    ASSERT_TRUE(testing::waitUntilDrawn(view.get(), [&] {
      auto* shown = view->findChild<DashboardScreen*>();
      return shown && shown->isVisible() && !shown->cubit().state().isLoading &&
             view->findChild<QWidget*>(QStringLiteral("dashboard-scroll"));
    }));
  }

  // Optional so that SetUp() and TearDown() decide exactly when the registry scope begins and
  // ends.
  std::optional<testing::RegistryScope> registry_;
  std::unique_ptr<AppRouter> router;
  std::unique_ptr<RouterView> view;
};

TEST_F(DashboardShellTest, TheDashboardIsThePageOfItsRouteInEveryShell) {
  open(userOf(admin, QStringLiteral("owner"), UserRole::admin), QSize(1366, 768));
  auto* shown = view->findChild<DashboardScreen*>();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->cubit().state().totalResources, 8);
  EXPECT_EQ(shown->cubit().state().todaySalesCount, 5);
  // Only a positive value is expected, which shows that the seeded sales went through the real
  // report.
  EXPECT_GT(shown->cubit().state().todayRevenue, 0);
  EXPECT_EQ(cellLabels(), kAdminCells);
  EXPECT_EQ(shown->header()->subtitleText()->text(),
            leftToRightIsolate(QStringLiteral("owner")) + QStringLiteral(" · السبت ١٤ مارس ٢٠٢٦"));
  EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("page-dashboard")), nullptr);
  // The same page is captured at four widths, from desktop down to phone size.
  testing::saveScreenshot(view.get(), QStringLiteral("dashboard_shell_admin_1366"), QSize(1366, 768));
  testing::saveScreenshot(view.get(), QStringLiteral("dashboard_shell_admin_390"), QSize(390, 844));
  testing::saveScreenshot(view.get(), QStringLiteral("dashboard_shell_admin_800"), QSize(800, 700));
  testing::saveScreenshot(view.get(), QStringLiteral("dashboard_shell_admin_640"), QSize(640, 700));
}

TEST_F(DashboardShellTest, AnEmployeeSeesTheDashboardWithoutMoney) {
  // The same sales are in the database, so the missing revenue cell is due to the role and not to
  // an empty day.
  open(userOf(employee, QStringLiteral("cashier"), UserRole::employee), QSize(1366, 768));
  EXPECT_EQ(cellLabels(), kEmployeeCells);
  testing::saveScreenshot(view.get(), QStringLiteral("dashboard_shell_employee_1366"), QSize(1366, 768));
  testing::saveScreenshot(view.get(), QStringLiteral("dashboard_shell_employee_390"), QSize(390, 844));
}

}  // namespace
}  // namespace orvanta
