/*
 * Opens the monitoring screen on seeded rows and works it like a user: scrolling, opening details,
 * setting filters, picking days and exporting. The cubit loads asynchronously, so tests call
 * `settle` after an action before they look at the widgets. Clock and documents folder are
 * injected, which fixes the latest selectable day and the export's file name. Screenshots are
 * saved along the way, while the assertions read texts, list parts and cubit state.
 */
#include "features/audit/presentation/screens/monitoring_screen.h"

#include "core/database/app_database.h"
#include "core/database/tables/audit_logs_table.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/bidi_text.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_header.h"
#include "core/widgets/status_badge.h"
#include "features/audit/data/repositories/audit_repository_impl.h"
#include "features/audit/presentation/cubit/monitoring_cubit.h"
#include "support/admin_screen_fixture.h"
#include "support/calendar_checks.h"
#include "support/dialog_screenshot.h"
#include "support/list_parts.h"
#include "support/screenshot.h"
#include "support/seeded_users.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

class MonitoringScreenTest : public testing::AdminScreenFixture {
 protected:
  // `newValue` comes before `oldValue` here. Both are optional strings, so swapped arguments would
  // still compile.
  void insert(const QString& id, const QString& action, const QString& entityType, const DateTime& at,
              std::optional<QString> entityId = {}, std::optional<QString> newValue = {},
              std::optional<QString> oldValue = {}, bool withUser = false) {
    testing::onWorker(*db_, [&](AppDatabase& d) {
      AuditLogsCompanion row = AuditLogsCompanion::insert(id, action, entityType, at);
      if (withUser) row.userId = adminId_;
      row.entityId = entityId;
      row.newValue = newValue;
      row.oldValue = oldValue;
      (void)d.auditLogs().insert(row);
    });
  }

  std::unique_ptr<MonitoringScreen> open(int width) {
    auto getAuditLogs = std::make_shared<GetAuditLogs>(std::make_shared<AuditRepositoryImpl>(*db_),
                                                       std::make_shared<ActorAuthorizer>(*db_));
    // A local copy for the lambda, so the cubit's actor function does not refer back to the
    // fixture.
    const QString actor = adminId_;
    auto cubit = std::make_shared<MonitoringCubit>(getAuditLogs, [actor] { return std::optional<QString>(actor); });
    MonitoringScreen::Environment environment;
    environment.documentsFolder = [folder = folder_.file(QStringLiteral("Documents"))] { return folder; };
    // Serves as today for the screen: it limits the day picker to 3 February 2026 and names the
    // export `20260203_101112`.
    environment.now = [] { return DateTime::local(2026, 2, 3, 10, 11, 12); };
    auto screen = std::make_unique<MonitoringScreen>(cubit, environment);
    // Taken before the move below, since `screen` is empty afterwards; the object itself stays at
    // the same address.
    MonitoringScreen* raw = screen.get();
    return shown(std::move(screen), width, [raw] { return busy(*raw); });
  }

  // Covers the first load and the loading of further pages, which have separate flags; checking
  // one alone would let a test go on too early.
  static bool busy(MonitoringScreen& screen) {
    return screen.cubit().state().isLoading || screen.cubit().state().isLoadingMore;
  }

  static void settle(MonitoringScreen& screen) {
    // The qualification is needed: this method hides the base method of the same name.
    AdminScreenFixture::settle([&] { return busy(screen); });
  }

  static QString subtitle(MonitoringScreen& screen) {
    return screen.findChild<PageHeader*>()->subtitleText()->text();
  }
};

TEST_F(MonitoringScreenTest, RowsFollowTheWidthRuleAndTheListPagesOnScrolling) {
  for (int i = 0; i < 130; ++i) {
    // Even numbers are "delete", odd ones "login", and every third row has a user. r129 is
    // therefore a login with a user.
    insert(QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0')), i % 2 ? QStringLiteral("login") : QStringLiteral("delete"),
           QStringLiteral("session"), DateTime::local(2026, 1, 5, 9).addSeconds(i), QStringLiteral("s-%1").arg(i),
           std::nullopt, std::nullopt, i % 3 == 0);
  }
  auto screen = open(1000);
  // 100 of 130: one page is loaded, while the total already counts the rest.
  EXPECT_EQ(subtitle(*screen), "عرض ١٠٠ من ١٣٠ سجل");
  testing::saveScreenshot(screen.get(), QStringLiteral("monitoring_wide"), QSize(1000, 520));
  // Rows are painted by the list and are not widgets of their own, so their text is looked up by
  // part key. A part that is absent gives an empty optional, which the narrow layout relies on
  // below.
  const auto text = [](QWidget* root, const char* key) {
    const std::optional<testing::ListPartFound> found = testing::listPart(root, QString::fromLatin1(key));
    return found ? std::optional<QString>(found->hit.text) : std::nullopt;
  };
  ASSERT_TRUE(testing::listPart(screen.get(), QStringLiteral("audit-row-r129")).has_value());
  EXPECT_EQ(text(screen.get(), "audit-type-r129"), QStringLiteral("جلسة"));
  EXPECT_EQ(text(screen.get(), "audit-user-r129"), adminId_ + " · s-129");  // 129 is a multiple of 3: a user
  EXPECT_EQ(text(screen.get(), "audit-action-r129"), "تسجيل دخول");
  EXPECT_TRUE(find(screen.get(), "audit-more-progress")->isVisible());
  // Only the rows in view are drawn.
  auto* list = find<DenseListView>(screen.get(), "monitoring-list");
  ASSERT_NE(list, nullptr);
  // The first page holds 100 rows, so a list that painted everything loaded would exceed this
  // limit.
  EXPECT_LT(list->paintedRows().second - list->paintedRows().first, 30);

  QScrollBar* bar = list->verticalScrollBar();
  // Reaching the end of the list is what asks for the next page; no button is pressed.
  bar->setValue(bar->maximum());
  settle(*screen);
  EXPECT_EQ(subtitle(*screen), "عرض ١٣٠ من ١٣٠ سجل");
  // The first page ends at r030, so r000 can only be here once the second page has arrived.
  EXPECT_TRUE(testing::listPart(screen.get(), QStringLiteral("audit-row-r000")).has_value());
  EXPECT_FALSE(find(screen.get(), "audit-more-progress")->isVisible());
  testing::saveScreenshot(screen.get(), QStringLiteral("monitoring_wide_end"), QSize(1000, 520));

  // The details button of a row opens that entry's details.
  ASSERT_TRUE(testing::clickListPart(screen.get(), QStringLiteral("audit-details-r000")));
  AppDialog* opened = nullptr;
  // The dialog may not be up right after the click, so the lookup is repeated until one exists and
  // is visible.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    opened = screen->findChild<AppDialog*>();
    return opened && opened->isVisible();
  }));
  EXPECT_EQ(find(opened, "audit-detail-entityId")->findChild<AppText*>("audit-detail-value")->text(), "s-0");
  opened->dismiss();

  auto narrow = open(759);
  EXPECT_FALSE(narrow->isWide());
  testing::saveScreenshot(narrow.get(), QStringLiteral("monitoring_narrow"), QSize(759, 520));
  // The narrow layout has no type part; the type moves to the front of the user text instead, as
  // the next check shows.
  EXPECT_EQ(text(narrow.get(), "audit-type-r129"), std::nullopt);
  EXPECT_EQ(text(narrow.get(), "audit-user-r129"), QStringLiteral("جلسة · ") + adminId_ + " · s-129");
  // 128 is not a multiple of 3, so the row has no user and shows "system".
  EXPECT_EQ(text(narrow.get(), "audit-user-r128"), QStringLiteral("جلسة · system · s-128"));
}

TEST_F(MonitoringScreenTest, FiltersShowTheirTextAndTheDetailsShowOnlyWhatIsPresent) {
  insert(QStringLiteral("with-values"), QStringLiteral("update"), QStringLiteral("product"),
         DateTime::local(2026, 1, 10, 8, 30, 5), QStringLiteral("p-1"), QStringLiteral(R"({"price":1500,"name":"قهوة"})"),
         QStringLiteral(R"({"price":1200})"), true);
  insert(QStringLiteral("bare"), QStringLiteral("login"), QStringLiteral("navigation"), DateTime::local(2026, 1, 12, 9));
  auto screen = open(1000);

  // The list runs newest first: `back()` is "with-values" from 10 January and `front()` is "bare"
  // from 12 January.
  AppDialog* details = screen->openDetails(screen->cubit().state().filteredLogs.back());
  EXPECT_EQ(details->titleText()->text(), "تحديث");
  EXPECT_EQ(find(details, "audit-detail-entityId")->findChild<AppText*>("audit-detail-value")->text(), "p-1");
  EXPECT_EQ(find<AppText>(details, "audit-detail-old")->text(), "{price: 1200}");
  EXPECT_EQ(find<AppText>(details, "audit-detail-new")->text(), "{price: 1500, name: قهوة}");
  // No address was stored, so the line is missing altogether instead of being shown empty.
  EXPECT_EQ(find(details, "audit-detail-ip"), nullptr);
  testing::saveDialogScreenshot(details, QStringLiteral("monitoring_details"));
  details->dismiss();
  AppDialog* bare = screen->openDetails(screen->cubit().state().filteredLogs.front());
  // "bare" has neither entity id nor values, so the headings of the value sections must be gone
  // too.
  EXPECT_EQ(find(bare, "audit-detail-entityId"), nullptr);
  EXPECT_EQ(find(bare, "audit-detail-old-heading"), nullptr);
  EXPECT_EQ(find(bare, "audit-detail-new-heading"), nullptr);
  bare->dismiss();

  AppDialog* filters = screen->openFilters();
  auto* action = find<QComboBox>(filters, "audit-filter-action");
  action->setCurrentIndex(action->findText(QStringLiteral("تحديث")));
  // QComboBox emits `activated` only for a choice made by the user, not for `setCurrentIndex`, so
  // the test sends it by hand.
  emit action->activated(action->currentIndex());
  settle(*screen);
  (void)screen->cubit().setDateRange(DateTime::local(2026, 1, 10), DateTime::local(2026, 1, 10).addDays(1).addMicroseconds(-1));
  settle(*screen);
  // The range ends one microsecond before midnight of 11 January, so both ends print as the same
  // day. The entry of 08:30:05 on the 10th lies within it.
  EXPECT_EQ(find<StatusBadge>(screen.get(), "monitoring-active-filters")->label(),
            "الفلاتر النشطة: الإجراء: تحديث | التاريخ: ٢٠٢٦/٠١/١٠ - ٢٠٢٦/٠١/١٠");
  EXPECT_EQ(screen->cubit().state().filteredLogs.size(), 1u);
  testing::saveDialogScreenshot(filters, QStringLiteral("monitoring_filters"));
  testing::saveScreenshot(screen.get(), QStringLiteral("monitoring_filtered"), QSize(1000, 400));
  // Index 0 takes the action filter away. The date range has to stay, as the shorter badge text
  // shows.
  action->setCurrentIndex(0);
  emit action->activated(0);
  settle(*screen);
  EXPECT_EQ(find<StatusBadge>(screen.get(), "monitoring-active-filters")->label(),
            "الفلاتر النشطة: التاريخ: ٢٠٢٦/٠١/١٠ - ٢٠٢٦/٠١/١٠");
  filters->dismiss();
}

// Places `dialog` over a window `width`×768 and writes its screenshot; the faults of `calendar`
// there, if any.
QStringList calendarFaultsOver(AppDialog* dialog, QCalendarWidget* calendar, int width, const QString& name) {
  QWidget host;
  host.setLayoutDirection(Qt::RightToLeft);
  testing::showAndSettle(&host, QSize(width, 768));
  dialog->placeOver(&host);
  // The size is read after placing, so the picture has the dimensions the dialog took over this
  // window.
  testing::saveScreenshot(dialog, name, dialog->size());
  return testing::calendarFaults(calendar, dialog);
}

TEST_F(MonitoringScreenTest, BothDayPickersShowAReadableMonthAndSixWholeWeeksAtEitherWindowWidth) {
  auto screen = open(1000);
  AppDialog* filters = screen->openFilters();
  for (const char* key : {"audit-filter-start", "audit-filter-end"}) {
    // The same picker dialog serves both buttons and is searched under the screen, not under the
    // filter dialog.
    QTest::mouseClick(find<QAbstractButton>(filters, key), Qt::LeftButton);
    auto* picker = find<AppDialog>(screen.get(), "audit-day-picker");
    ASSERT_NE(picker, nullptr) << key;
    auto* calendar = find<QCalendarWidget>(picker, "audit-day-calendar");
    // August 2025 fills all six week rows of a week that starts on Sunday: its 31st starts the sixth.
    calendar->setCurrentPage(2025, 8);
    calendar->setSelectedDate(QDate(2025, 8, 31));
    // The calendar does not accept a day outside its range, so getting the 31st back proves that
    // it can be chosen.
    ASSERT_EQ(calendar->selectedDate(), QDate(2025, 8, 31)) << "a day the picker offers";
    for (int width : {1366, 1024}) {
      // The third part of the key goes into the name: "audit-filter-start" at 1366 gives
      // `monitoring_start_calendar_1366`.
      const QString name = QStringLiteral("monitoring_%1_calendar_%2").arg(QString::fromLatin1(key).section('-', 2)).arg(width);
      EXPECT_EQ(calendarFaultsOver(picker, calendar, width, name), QStringList()) << key << " at " << width;
    }
    picker->dismiss();
    // Carries out pending deferred deletions now, so the next round's search by name cannot find a
    // picker that is only waiting to be deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  filters->dismiss();
}

TEST_F(MonitoringScreenTest, TheDayPickerRunsRightToLeftFrom2020ToToday) {
  insert(QStringLiteral("one"), QStringLiteral("login"), QStringLiteral("navigation"), DateTime::local(2026, 1, 12, 9));
  auto screen = open(1000);
  AppDialog* filters = screen->openFilters();
  QTest::mouseClick(find<QAbstractButton>(filters, "audit-filter-start"), Qt::LeftButton);
  auto* picker = find<AppDialog>(screen.get(), "audit-day-picker");
  ASSERT_NE(picker, nullptr);
  auto* calendar = find<QCalendarWidget>(picker, "audit-day-calendar");
  EXPECT_EQ(calendar->layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
  // The last day is the date of the injected clock, not that of the machine running the test.
  EXPECT_EQ(calendar->maximumDate(), QDate(2026, 2, 3));
  testing::saveDialogScreenshot(picker, QStringLiteral("monitoring_day_picker"));
  // Emitting the signal stands for a click on that day, without having to work out where its cell
  // lies.
  emit calendar->clicked(QDate(2026, 1, 12));
  settle(*screen);
  // The chosen day becomes a start bound at local midnight, so the whole day is included.
  EXPECT_EQ(screen->cubit().state().startDate, DateTime::local(2026, 1, 12));
  EXPECT_EQ(find<QAbstractButton>(filters, "audit-filter-start")->text(), "٢٠٢٦/٠١/١٢");
  filters->dismiss();
}

TEST_F(MonitoringScreenTest, ExportWritesTheFileAndReportsItsPath) {
  insert(QStringLiteral("one"), QStringLiteral("login"), QStringLiteral("navigation"), DateTime::local(2026, 1, 12, 9));
  auto screen = open(1000);
  AppDialog* question = screen->openExport();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(find<AppText>(question, "audit-export-count")->text(), "سيتم تصدير ١ سجل");
  testing::saveDialogScreenshot(question, QStringLiteral("monitoring_export_dialog"));
  QTest::mouseClick(find<QAbstractButton>(question, "audit-export-json"), Qt::LeftButton);
  const QString path = folder_.file(QStringLiteral("Documents")) + QStringLiteral("/audit_logs_20260203_101112.json");
  // Waits for a bar of the success kind, so a failure message does not end the wait and the test
  // fails on the timeout.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    MessageBar* bar = MessageBar::current(screen.get());
    return bar && bar->kind() == MessageKind::success;
  }));
  // The path is wrapped in a left-to-right isolate, which keeps its slashes and digits in order
  // within the right-to-left message.
  EXPECT_EQ(MessageBar::current(screen.get())->text(), QStringLiteral("تم تصدير السجلات بنجاح\n") + leftToRightIsolate(path));
  // The path starts a line of its own under the success text.
  auto* shown = MessageBar::current(screen.get())->findChild<AppText*>(QStringLiteral("message-bar-text"));
  ASSERT_NE(shown, nullptr);
  // At a width of 4000 the text has ample room, so a height of two lines comes from the line break
  // before the path and not from wrapping.
  EXPECT_EQ(shown->heightForWidth(4000), 2 * shown->style().lineHeightPixels());
  // The message alone proves nothing about the disk, so the reported path is checked as well.
  EXPECT_TRUE(QFile::exists(path));
  testing::saveScreenshot(screen.get(), QStringLiteral("monitoring_exported"), QSize(1000, 400));
}

}  // namespace
}  // namespace orvanta
