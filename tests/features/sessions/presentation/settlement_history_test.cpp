/*
 * Checks the paged list of completed sessions and their settlement corrections, first through its
 * cubit alone and then through the dialog drawn on screen. Sessions are started by the base
 * fixture, closed by SQL at chosen end times and read back latest first. The service registry gets
 * the ordinary registrations and is then pointed at the fixture's own objects, so the cubit and
 * the dialog read what a test has written. The dialog passes a chosen settlement to a corrector
 * callback, which the tests use to record what was picked.
 */
#include "features/sessions/presentation/widgets/settlement_history_dialog.h"

#include "core/di/service_registry.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "features/sessions/domain/usecases/session_usecases.h"
#include "features/sessions/domain/usecases/settlement_correction_usecases.h"
#include "features/sessions/presentation/cubit/settlement_history_cubit.h"
#include "features/sessions/data/sessions_data_registration.h"
#include "features/sessions/presentation/sessions_presentation_registration.h"

#include "features/sessions/data/correction_fixture.h"
#include "support/await_future.h"
#include "support/dialog_screenshot.h"
#include "support/registry_scope.h"
#include "support/screenshot.h"
#include "support/list_parts.h"
#include "support/settled.h"

#include <gtest/gtest.h>

#include <optional>

#include <QTest>

namespace orvanta {
namespace {

class SettlementHistoryTest : public testing::CorrectionFixture {
 protected:
  void SetUp() override {
    // Runs first because db, clock, repository and corrections, used below, belong to the base
    // fixture.
    CorrectionFixture::SetUp();
    registry_.emplace(testing::RegistryScope::Start::empty);
    ServiceRegistry& r = registry_->registry();
    r.registerSingleton<AppDatabase>(db);
    r.registerSingleton<Clock>(std::static_pointer_cast<Clock>(clock));
    registerSessionsDataDependencies(r);
    registerSessionsPresentationDependencies(r);
    // The replacements come after both registrations, since they swap entries those have made.
    // Without them the dialog would work on other instances than the ones the tests call directly.
    registry_->replace<SessionRepository>(std::static_pointer_cast<SessionRepository>(repository));
    registry_->replace<GetSettlementCorrectionSummary>(std::make_shared<GetSettlementCorrectionSummary>(corrections));
    registry_->replace<GetSettlementCorrectionSummaries>(std::make_shared<GetSettlementCorrectionSummaries>(corrections));
    host = std::make_unique<QWidget>();
    testing::showAndSettle(host.get(), {1366, 768});
  }
  void TearDown() override { registry_.reset(); }

  std::optional<testing::RegistryScope> registry_;

  // A completed card settlement of `amount`, ended `minutes` after the clock's start.
  QString settled(int64_t amount, int minutes, const QString& name) {
    // Each call moves the clock on by 60 seconds and counts the end time from there. With
    // `minutes` also rising by one per call, neighbouring sessions therefore end two minutes
    // apart, never at the same moment, so their order is fixed.
    const Session s = start(name);
    clock->advanceSeconds(60);
    sql("UPDATE sessions SET status = 'completed', end_time = ?, total_cost = ? WHERE id = ?",
        {DateTime::fromQDateTime(clock->now()).addSeconds(minutes * 60).toStorageText(), amount, s.id});
    // The session is closed by SQL alone, so the resource's status has to be set by hand as well.
    sql("UPDATE resources SET status = 'available' WHERE id = ?", {resource});
    seedSettlement(s.id, amount, 0, QStringLiteral("card"), std::nullopt);
    return s.id;
  }

  // Returns only after the list exists, or after 20 seconds. The check is an EXPECT because ASSERT
  // macros need a void function; on a timeout the test is marked failed but still gets the dialog.
  SettlementHistoryDialog* open(SettlementCorrector corrector = {}) {
    auto* dialog = showSettlementHistoryDialog(
        host.get(), sessionDialogSources(registry_->registry()).newSettlementHistory(), admin, std::move(corrector));
    EXPECT_TRUE(testing::waitUntilDrawn(dialog, [&] { return dialog->list() != nullptr; }, 20000));
    return dialog;
  }

  std::unique_ptr<QWidget> host;
};

TEST_F(SettlementHistoryTest, ListsTheCompletedSessionsLatestFirstAPageAtATimeWithoutVoidedOnes) {
  const QString earliest = settled(1000, 0, QStringLiteral("الأول"));
  // With the earliest one this makes 51 completed sessions: one full page of 50 and a single
  // session left for the second page.
  for (int i = 1; i <= 50; ++i) settled(1000, i, QStringLiteral("عميل %1").arg(i));
  const Session voided = start(QStringLiteral("ملغاة"));
  ok(repository->voidSession(admin, QStringLiteral("تجربة"), voided.id));

  auto cubit = ServiceRegistry::instance().get<SettlementHistoryCubit>();
  testing::await(cubit->load(), 60000);
  ASSERT_EQ(cubit->state().sessions.size(), SettlementHistoryCubit::kPage);
  EXPECT_TRUE(cubit->state().hasMore);
  // The session made with i = 50 has the latest end time. The page runs down to i = 1, which
  // leaves out only the earliest.
  EXPECT_EQ(cubit->state().sessions.front().customerName, QStringLiteral("عميل 50"));
  for (const Session& s : cubit->state().sessions) EXPECT_NE(s.id, earliest);
  EXPECT_EQ(cubit->state().summaries.size(), 50u);

  // A session ending meanwhile moves no page: the next one holds only the earliest.
  const QString latest = settled(1000, 100, QStringLiteral("الأخير"));
  testing::await(cubit->loadMore(), 60000);
  // Ordered by end time there are now 52: the new one, 50 to 1, and the earliest. Skipping 50 rows
  // would return number 1 again along with the earliest, giving 52 entries; 51 shows that reading
  // goes on after the last session shown.
  ASSERT_EQ(cubit->state().sessions.size(), 51u);
  EXPECT_EQ(cubit->state().sessions.back().id, earliest);
  EXPECT_FALSE(cubit->state().hasMore);
  EXPECT_EQ(cubit->state().summaries.size(), 51u);
  for (const Session& s : cubit->state().sessions) EXPECT_NE(s.id, voided.id);
  testing::await(cubit->loadMore(), 1000);  // nothing follows: nothing is read
  EXPECT_EQ(cubit->state().sessions.size(), 51u);

  // A reload reads as many as were shown, the latest first.
  testing::await(cubit->load(), 60000);
  ASSERT_EQ(cubit->state().sessions.size(), 51u);
  EXPECT_EQ(cubit->state().sessions.front().id, latest);
  // 52 sessions are stored and 51 were read, so the earliest is once more waiting behind the last
  // row.
  EXPECT_TRUE(cubit->state().hasMore);
}

TEST_F(SettlementHistoryTest, ShowsEachSettlementsStatusAndOffersTheCorrectionUnlessFullyReversed) {
  openShift();
  const QString reversed = settled(1140, 1, QStringLiteral("منى"));
  const QString untouched = settled(500, 2, QStringLiteral("كريم"));
  ASSERT_TRUE(testing::await(corrections->reverseSettlement(admin, std::nullopt, QStringLiteral("خطأ"), {}, reversed)).isOk());

  // The corrector captures this by reference, so the count can be checked after the click.
  int opened = 0;
  SettlementHistoryDialog* dialog = open([&](QWidget*, const QString&, const QString& sessionId,
                                             const SettlementCorrectionSummary&, auto done) {
    ++opened;
    EXPECT_EQ(sessionId, untouched);
    done(std::nullopt);  // cancelled: nothing reloads
  });
  testing::saveDialogScreenshot(dialog, QStringLiteral("settlement_history_dialog"));
  // A part that isn't in the list yields a text naming its key, so a failed comparison tells which
  // part was absent instead of reading an empty optional.
  const auto textOf = [&](const QString& key) {
    const std::optional<testing::ListPartFound> found = testing::listPart(dialog, key);
    return found ? found->hit.text : QStringLiteral("<none: %1>").arg(key);
  };
  EXPECT_EQ(textOf("settlement-status-" + reversed), QStringLiteral("معكوسة بالكامل"));
  // A fully reversed settlement has no correction part at all, rather than a disabled one.
  EXPECT_FALSE(testing::listPart(dialog, "settlement-correct-" + reversed));
  EXPECT_EQ(textOf("settlement-status-" + untouched), QStringLiteral("بدون تصحيح"));
  EXPECT_EQ(textOf("settlement-correct-" + untouched), QStringLiteral("تصحيح التسوية"));
  // From here on this name hides the fixture's member of the same name, which was used above to
  // make the reversal.
  const auto& corrections = dialog->cubit()->state().summaries.at(reversed).corrections;
  ASSERT_EQ(corrections.size(), 1u);
  const QString id = corrections.front().id;
  // Amounts are stored in hundredths: the 1140 settled above is shown as 11.40 in Arabic digits.
  EXPECT_EQ(textOf("settlement-correction-title-" + id), QStringLiteral("عكس كامل · ١١٫٤٠ ج.م"));
  // Only the start and the end of the subtitle are compared; the text between them is left open.
  EXPECT_TRUE(textOf("settlement-correction-subtitle-" + id).startsWith(QStringLiteral("بطاقة · ")));
  EXPECT_TRUE(textOf("settlement-correction-subtitle-" + id).endsWith(QStringLiteral(" · manager · خطأ")));
  // Two sessions fit on one page, so nothing more is offered.
  EXPECT_FALSE(dialog->findChild<QWidget*>(QStringLiteral("settlement-history-more"))->isVisible());
  ASSERT_TRUE(testing::clickListPart(dialog, "settlement-correct-" + untouched));
  EXPECT_EQ(opened, 1);
  dialog->dismiss();
}

// Past the first page: the list reads the older pages as it nears its end, and the settlement of
// the session that ended first is reached with the keyboard and with the pointer.
TEST_F(SettlementHistoryTest, ASettlementBeyondTheFirstPageIsReachedByKeyboardAndPointer) {
  const QString earliest = settled(1000, 0, QStringLiteral("الأول"));
  const QString second = settled(1000, 1, QStringLiteral("الثاني"));
  // i runs from 2 to 129, which makes 130 sessions with the two above: pages of 50, 50 and 30.
  for (int i = 2; i < 130; ++i) settled(1000, i, QStringLiteral("عميل %1").arg(i));
  std::vector<QString> opened;
  SettlementHistoryDialog* dialog = open([&](QWidget*, const QString&, const QString& sessionId,
                                             const SettlementCorrectionSummary&, auto done) {
    opened.push_back(sessionId);
    done(std::nullopt);
  });
  ASSERT_EQ(dialog->cubit()->state().sessions.size(), SettlementHistoryCubit::kPage);
  EXPECT_TRUE(dialog->findChild<QWidget*>(QStringLiteral("settlement-history-more"))->isVisible());
  DenseListView* view = dialog->list()->view();
  ASSERT_NE(view, nullptr);
  // Without the focus the view would not count as the keyboard's target, so the wait below
  // confirms it before a key is sent.
  view->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }));
  // End, again as each page arrives, until the last row is the earliest session's.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QTest::keyClick(view, Qt::Key_End);
        // The row is looked up only once no page is left and none is being read. Before that the
        // last row is merely the last one loaded so far.
        return !dialog->cubit()->state().hasMore && !dialog->cubit()->state().isLoadingMore &&
               dialog->rows()->row(view->currentRow()).id == earliest;
      },
      30000));
  EXPECT_EQ(dialog->cubit()->state().sessions.size(), 130u);
  EXPECT_FALSE(dialog->findChild<QWidget*>(QStringLiteral("settlement-history-more"))->isVisible());
  // Return acts on the current row, which the wait has just proved to be the earliest session's.
  QTest::keyClick(view, Qt::Key_Return);
  ASSERT_TRUE(testing::clickListPart(dialog, "settlement-correct-" + second));
  // The order matters: the keyboard's choice comes first, then the pointer's.
  EXPECT_EQ(opened, (std::vector<QString>{earliest, second}));
  dialog->dismiss();
}

}  // namespace
}  // namespace orvanta
