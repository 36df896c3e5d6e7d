/*
 * Tests the sales history cubit with a repository that answers only when told to, and a clock that
 * moves only when told to. Every load or detail request is recorded with an open promise; the test
 * then answers them in the order it wants and waits for the cubit's own future. That makes late
 * and overtaken answers repeatable. The last test checks the date ranges of the presets directly,
 * without a cubit.
 */
#include "features/sales_history/domain/usecases/sales_history_usecases.h"
#include "features/sales_history/presentation/cubit/sales_history_cubit.h"

#include "support/fake_clock.h"

#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

namespace orvanta {
namespace {

// A repository whose answers the test hands out, in any order.
class HeldRepository final : public SalesHistoryRepository {
 public:
  // Keeps what was asked along with the promise, so a test can check the range of a request it
  // never answers.
  struct PageCall {
    DateRange range;
    MoneyEventFilters filters;
    std::shared_ptr<QPromise<Result<MoneyEventPage>>> promise;
  };
  Future<MoneyEventPage> load(const QString&, const MoneyEventFilters& filters, const DateRange& range) override {
    auto promise = std::make_shared<QPromise<Result<MoneyEventPage>>>();
    // Started but not finished, so the future stays pending until answer is called.
    promise->start();
    pages.push_back({range, filters, promise});
    return promise->future();
  }
  Future<MoneyEventDetail> getDetail(const QString&, const QString&) override {
    auto promise = std::make_shared<QPromise<Result<MoneyEventDetail>>>();
    promise->start();
    details.push_back(promise);
    return promise->future();
  }
  // In call order: index 0 is the first request the cubit made.
  std::vector<PageCall> pages;
  std::vector<std::shared_ptr<QPromise<Result<MoneyEventDetail>>>> details;
};

MoneyEventPage pageOf(const QString& id) {
  MoneyEvent e;
  e.id = id;
  e.kind = QStringLiteral("sale");
  e.amount = 100;
  return MoneyEventPage({}, {e});
}

// Resolves one held request. The result has to be added before finish, because a finished promise
// accepts no more results.
template <class T, class V>
void answer(const std::shared_ptr<QPromise<Result<T>>>& promise, V value) {
  promise->addResult(Result<T>(std::move(value)));
  promise->finish();
}

// Spins the event loop so the cubit's continuations can run. A timeout fails the test, but the
// ASSERT leaves only this helper and the caller carries on.
void settle(const QFuture<void>& f) { ASSERT_TRUE(QTest::qWaitFor([&] { return f.isFinished(); }, 5000)); }

class SalesHistoryCubitTest : public ::testing::Test {
 protected:
  std::shared_ptr<HeldRepository> repository = std::make_shared<HeldRepository>();
  std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
  // Declared last because it is built from the repository and the clock above.
  SalesHistoryCubit cubit{std::make_shared<LoadSalesHistory>(repository), std::make_shared<GetSalesHistoryDetail>(repository),
                          clock};
};

TEST_F(SalesHistoryCubitTest, startsOnTodayAndLoadsNothingBeforeLoad) {
  EXPECT_EQ(cubit.state().preset, DatePreset::today);
  EXPECT_EQ(cubit.state().range.start.toQDateTime(), QDateTime(QDate(2026, 3, 14), QTime(0, 0)));
  // The range ends at the clock's present moment, 10:00, and not at the end of the day.
  EXPECT_EQ(cubit.state().range.end.toQDateTime(), QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
  // Before load has named a user, both calls must finish without reaching the repository.
  settle(cubit.setFilters({}));
  settle(cubit.lookupDetail(QStringLiteral("x")));
  EXPECT_TRUE(repository->pages.empty());
  EXPECT_TRUE(repository->details.empty());
}

TEST_F(SalesHistoryCubitTest, onlyTheLatestPageIsShownWhateverOrderTheAnswersArriveIn) {
  const QFuture<void> first = cubit.load(QStringLiteral("u"));
  MoneyEventFilters cards;
  cards.method = QStringLiteral("card");
  const QFuture<void> second = cubit.setFilters(cards);
  ASSERT_EQ(repository->pages.size(), 2u);
  EXPECT_TRUE(cubit.state().isLoading);
  // The newer request is answered first and the older one last, so a cubit that simply kept the
  // latest arrival would end up showing "old".
  answer(repository->pages[1].promise, pageOf(QStringLiteral("new")));
  settle(second);
  answer(repository->pages[0].promise, pageOf(QStringLiteral("old")));
  settle(first);
  ASSERT_TRUE(cubit.state().page.has_value());
  EXPECT_EQ(cubit.state().page->events().at(0).id, "new");
  EXPECT_EQ(cubit.state().filters, cards);
  EXPECT_FALSE(cubit.state().isLoading);
}

TEST_F(SalesHistoryCubitTest, aNewPeriodDropsADetailStillOnItsWay) {
  const QFuture<void> loaded = cubit.load(QStringLiteral("u"));
  answer(repository->pages[0].promise, pageOf(QStringLiteral("a")));
  settle(loaded);
  const QFuture<void> lateDetail = cubit.lookupDetail(QStringLiteral("a"));
  EXPECT_TRUE(cubit.state().isDetailLoading);
  // Changes the period while the detail is pending. The detail then arrives before the new page,
  // and must still be dropped even though its future finishes normally.
  const QFuture<void> reload = cubit.setPreset(DatePreset::thisMonth);
  answer(repository->details[0], MoneyEventDetail{pageOf(QStringLiteral("a")).events()[0], {}});
  answer(repository->pages[1].promise, pageOf(QStringLiteral("b")));
  settle(reload);
  settle(lateDetail);
  EXPECT_FALSE(cubit.state().detail.has_value());
  EXPECT_EQ(cubit.state().range.start.toQDateTime(), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
}

TEST_F(SalesHistoryCubitTest, theRangeIsFixedWhenThePresetIsChosen) {
  (void)cubit.load(QStringLiteral("u"));
  const DateRange opened = cubit.state().range;
  // The clock now reads 11:00, but the retry must ask for the range that ends at 10:00. Working it
  // out again on each request would shift the period under the user.
  clock->advanceSeconds(3600);
  (void)cubit.setFilters({});  // a retry an hour later
  EXPECT_EQ(repository->pages.back().range, opened);
  (void)cubit.setPreset(DatePreset::custom);
  // Custom has no range of its own, so choosing it keeps the current one until setCustomRange is
  // called.
  EXPECT_EQ(cubit.state().preset, DatePreset::custom);
  EXPECT_EQ(cubit.state().range, opened);
  (void)cubit.setPreset(DatePreset::today);
  // Choosing today again does read the clock, so the end moves to 11:00.
  EXPECT_EQ(cubit.state().range.end.toQDateTime(), QDateTime(QDate(2026, 3, 14), QTime(11, 0)));
  const DateRange picked{DateTime::local(2026, 1, 1), DateTime::local(2026, 1, 31)};
  (void)cubit.setCustomRange(picked);
  EXPECT_EQ(repository->pages.back().range, picked);
}

TEST(DatePresetRange, weeksStartOnSunday) {
  const DateTime wednesday = DateTime::local(2026, 3, 18, 15, 0);
  // 18 March 2026 is a Wednesday, so the week goes back three days to Sunday the 15th at midnight.
  // On a Sunday it starts that same day, not a week earlier.
  EXPECT_EQ(datePresetRangeAt(DatePreset::thisWeek, wednesday)->start, DateTime::local(2026, 3, 15));
  const DateTime sunday = DateTime::local(2026, 3, 15, 8, 0);
  EXPECT_EQ(datePresetRangeAt(DatePreset::thisWeek, sunday)->start, DateTime::local(2026, 3, 15));
  // Counts 30 days back and keeps the time of day: 15:00 on 18 March gives 15:00 on 16 February.
  EXPECT_EQ(datePresetRangeAt(DatePreset::last30Days, wednesday)->start, DateTime::local(2026, 2, 16, 15, 0));
  EXPECT_EQ(datePresetRangeAt(DatePreset::custom, wednesday), std::nullopt);
}

}  // namespace
}  // namespace orvanta
