/*
 * Drives the cubit behind the monitoring list and checks its state after each completed call. Two
 * tests use the database-backed repository for paging, search, filters and refusal. The other
 * swaps in a repository that holds its answers back, so the test decides which read finishes
 * first. Calls on the cubit return futures, and state is read only after the matching future was
 * awaited.
 */
#include "features/audit/presentation/cubit/monitoring_cubit.h"

#include "core/database/app_database.h"
#include "core/database/tables/audit_logs_table.h"
#include "core/error/future_result.h"
#include "core/security/actor_authorizer.h"
#include "features/audit/data/repositories/audit_repository_impl.h"
#include "support/await_future.h"
#include "support/seeded_users.h"
#include "support/temp_data_folder.h"

#include <QPromise>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::await;

// Answers each page read only when the test says so, to let answers arrive out of order.
class HeldAuditRepository : public AuditRepositoryImpl {
 public:
  using AuditRepositoryImpl::AuditRepositoryImpl;

  // Records the query and returns a future that stays open until `answer` is called with the same
  // index. The position is ignored and the database is not touched.
  Future<AuditLogPage> getAuditLogs(const AuditLogQuery& query, const std::optional<AuditLogPosition>&) override {
    queries.push_back(query);
    promises.push_back(std::make_shared<QPromise<Result<AuditLogPage>>>());
    promises.back()->start();
    return promises.back()->future();
  }
  // Builds a page with just these ids and a total equal to their number. `at` throws when no read
  // with that index has arrived yet.
  void answer(size_t index, std::vector<QString> ids) {
    AuditLogPage page;
    for (const QString& id : ids) {
      AuditLog entry;
      entry.id = id;
      entry.userId = QStringLiteral("system");
      page.entries.push_back(entry);
    }
    page.total = static_cast<int64_t>(ids.size());
    promises.at(index)->addResult(Result<AuditLogPage>(page));
    // Adding the result is not enough: the future counts as finished only after this call, and
    // `await` depends on that.
    promises.at(index)->finish();
  }

  std::vector<AuditLogQuery> queries;
  // Entry i belongs to the read in `queries[i]`. Shared pointers are needed because a QPromise
  // cannot be copied.
  std::vector<std::shared_ptr<QPromise<Result<AuditLogPage>>>> promises;
};

class MonitoringCubitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = folder_.openDatabase();
    adminId_ = testing::seedUser(*db_, {.username = QStringLiteral("owner"), .role = QStringLiteral("admin")});
  }

  // The actor is handed over as a function that returns a fixed value; an empty optional stands
  // for nobody signed in.
  std::unique_ptr<MonitoringCubit> cubit(std::shared_ptr<AuditRepository> repository, std::optional<QString> actor) {
    auto getAuditLogs = std::make_shared<GetAuditLogs>(std::move(repository), std::make_shared<ActorAuthorizer>(*db_));
    return std::make_unique<MonitoringCubit>(getAuditLogs, [actor] { return actor; });
  }

  // Ids are the type followed by a number, such as "product0", so use each type once per test or
  // the ids repeat.
  void insertRows(int count, const QString& entityType) {
    testing::onWorker(*db_, [&](AppDatabase& d) {
      d.transaction([&] {
        for (int i = 0; i < count; ++i) {
          (void)d.auditLogs().insert(AuditLogsCompanion::insert(entityType + QString::number(i), QStringLiteral("update"),
                                                                entityType, DateTime::local(2025, 1, 1).addSeconds(i)));
        }
      });
    });
  }

  testing::TempDataFolder folder_;
  std::shared_ptr<AppDatabase> db_;
  QString adminId_;
};

TEST_F(MonitoringCubitTest, PagesThroughEveryMatchingEntryAndCountsThemAll) {
  insertRows(150, QStringLiteral("product"));
  insertRows(20, QStringLiteral("session"));
  auto monitoring = cubit(std::make_shared<AuditRepositoryImpl>(*db_), adminId_);
  await(monitoring->loadAuditLogs());
  EXPECT_EQ(monitoring->state().filteredLogs.size(), 100u);
  EXPECT_EQ(monitoring->state().totalCount, 170);
  EXPECT_TRUE(monitoring->state().hasMore);
  await(monitoring->loadMore());
  // The second page is appended to the first: 100 + 70 entries.
  EXPECT_EQ(monitoring->state().filteredLogs.size(), 170u);
  EXPECT_FALSE(monitoring->state().hasMore);
  // The count from the first page has to be kept, because a later page brings none of its own.
  EXPECT_EQ(monitoring->state().totalCount, 170);

  // The search is answered by the database, over every entry, and keeps the filters.
  await(monitoring->searchLogs(QStringLiteral("SESS")));
  EXPECT_EQ(monitoring->state().filteredLogs.size(), 20u);
  EXPECT_EQ(monitoring->state().totalCount, 20);
  await(monitoring->filterByEntityType(QStringLiteral("Session")));  // exact match: nothing
  EXPECT_TRUE(monitoring->state().filteredLogs.empty());
  // Clears the search text along with the entity type, which brings the count back to all 170.
  await(monitoring->clearFilters());
  EXPECT_EQ(monitoring->state().searchQuery, QString());
  EXPECT_FALSE(monitoring->state().hasFilters());
  EXPECT_EQ(monitoring->state().totalCount, 170);
}

TEST_F(MonitoringCubitTest, AnAnswerOlderThanTheOneShownIsDropped) {
  auto repository = std::make_shared<HeldAuditRepository>(*db_);
  auto monitoring = cubit(repository, adminId_);
  auto older = monitoring->filterByEntityType(QStringLiteral("s"));
  // Started without waiting for the first call, so two reads are open at the same time.
  auto newer = monitoring->filterByEntityType(QStringLiteral("se"));
  // Both reads must have reached the repository before they can be answered by index. In call
  // order, 0 belongs to "s" and 1 to "se".
  ASSERT_TRUE(QTest::qWaitFor([&] { return repository->promises.size() == 2; }));
  repository->answer(1, {QStringLiteral("newest")});
  await(newer);
  // The older read answers last, with two entries, so a state that took it over would show a size
  // of 2 instead of 1.
  repository->answer(0, {QStringLiteral("stale-1"), QStringLiteral("stale-2")});
  await(older);
  ASSERT_EQ(monitoring->state().filteredLogs.size(), 1u);
  EXPECT_EQ(monitoring->state().filteredLogs[0].id, QStringLiteral("newest"));
  EXPECT_EQ(monitoring->state().selectedEntityType, QStringLiteral("se"));
  // Dropping the late answer must not leave the loading flag set.
  EXPECT_FALSE(monitoring->state().isLoading);
}

TEST_F(MonitoringCubitTest, ARefusedReaderSeesTheFailureWithItsPrefix) {
  const QString employee = testing::seedUser(*db_, {.username = QStringLiteral("cashier")});
  auto monitoring = cubit(std::make_shared<AuditRepositoryImpl>(*db_), employee);
  await(monitoring->loadAuditLogs());
  // The cubit puts its own loading text in front of the message from the permission check.
  EXPECT_EQ(monitoring->state().error, QStringLiteral("فشل تحميل السجلات: ليس لديك صلاحية للقيام بهذا الإجراء"));
  monitoring->clearError();
  EXPECT_FALSE(monitoring->state().error);
}

}  // namespace
}  // namespace orvanta
