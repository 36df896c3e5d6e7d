/*
 * Checks reading and writing of audit entries through the repository and its use cases, on a
 * database in a temporary folder. Most tests put rows straight into the table to control id, time
 * and stored text, then read them back by page, filter or search. Paging works by position: the
 * end of one page is passed to the next read. The last test writes through the logging path
 * instead, to show what is kept and what is dropped.
 */
#include "core/utils/ordered_json.h"
#include "features/audit/data/repositories/audit_repository_impl.h"
#include "features/audit/domain/usecases/audit_usecases.h"

#include "core/database/app_database.h"
#include "core/database/tables/audit_logs_table.h"
#include "core/security/actor_authorizer.h"
#include "support/seeded_users.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

class AuditQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = folder_.openDatabase();
    repository_ = std::make_shared<AuditRepositoryImpl>(*db_);
    adminId_ = testing::seedUser(*db_, {.username = QStringLiteral("owner"), .role = QStringLiteral("admin")});
  }

  // The entity type is fixed to "product"; a row without `userId` is stored without a user, which
  // the reads report as "system".
  void insertRow(const QString& id, const DateTime& at, const QString& action = QStringLiteral("update"),
                 std::optional<QString> userId = std::nullopt, std::optional<QString> newValue = std::nullopt) {
    testing::onWorker(*db_, [&](AppDatabase& d) {
      AuditLogsCompanion row = AuditLogsCompanion::insert(id, action, QStringLiteral("product"), at);
      row.userId = userId;
      row.newValue = newValue;
      (void)d.auditLogs().insert(row);
    });
  }

  // Returns the entries of the first page only, so at most 100, and passes a failure on unchanged.
  // Tests that need more rows page by themselves.
  Result<std::vector<AuditLog>> query(AuditLogQuery q = {}) {
    auto page = repository_->getAuditLogs(q).result();
    if (page.isFailure()) return page.failure();
    return page.value().entries;
  }

  // Row i lies i seconds after `base`, so the highest number is the newest. Zero padding keeps the
  // text order of the ids equal to their number order, and one transaction covers the whole batch.
  void insertNumbered(int count, const DateTime& base, const QString& action = QStringLiteral("create")) {
    testing::onWorker(*db_, [&](AppDatabase& d) {
      d.transaction([&] {
        for (int i = 0; i < count; ++i) {
          (void)d.auditLogs().insert(AuditLogsCompanion::insert(QStringLiteral("row-%1").arg(i, 3, 10, QLatin1Char('0')),
                                                                action, QStringLiteral("product"), base.addSeconds(i)));
        }
      });
    });
  }

  testing::TempDataFolder folder_;
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<AuditRepositoryImpl> repository_;
  QString adminId_;
};

TEST_F(AuditQueriesTest, PagesReachEveryRowNewestFirstWithoutRepeatsWhenRowsArriveMeanwhile) {
  const DateTime base = DateTime::local(2025, 3, 1, 8);
  insertNumbered(150, base);
  const AuditLogPage first = repository_->getAuditLogs({}).result().value();
  // 150 rows sorted newest first: the first page takes 149 down to 050 and leaves 50 for the next.
  ASSERT_EQ(first.entries.size(), 100u);
  EXPECT_EQ(first.entries.front().id, QStringLiteral("row-149"));
  EXPECT_EQ(first.entries.back().id, QStringLiteral("row-050"));
  EXPECT_TRUE(first.hasMore);
  EXPECT_EQ(first.total, 150);

  // A row written between two reads shows on a new first page, not on the next one.
  insertRow(QStringLiteral("newer"), base.addSeconds(1000));
  // The read resumes after the position of row-050. Counting rows to skip would go wrong here:
  // with "newer" on top, skipping 100 would return row-050 a second time.
  const AuditLogPage second = repository_->getAuditLogs({}, first.end()).result().value();
  ASSERT_EQ(second.entries.size(), 50u);
  EXPECT_EQ(second.entries.front().id, QStringLiteral("row-049"));
  EXPECT_EQ(second.entries.back().id, QStringLiteral("row-000"));
  EXPECT_FALSE(second.hasMore);
  // `total` is optional and this checks its absence, not a zero: the count comes with the first
  // page and is left out when a position is given.
  EXPECT_FALSE(second.total);
}

TEST_F(AuditQueriesTest, RowsOfOneInstantArePagedByIdAndTheSearchCoversEveryRow) {
  // All 120 rows get this one time, so the time alone cannot order them or mark where a page
  // ended; the id has to break the tie.
  const DateTime at = DateTime::local(2025, 3, 1, 8);
  testing::onWorker(*db_, [&](AppDatabase& d) {
    d.transaction([&] {
      for (int i = 0; i < 120; ++i) {
        AuditLogsCompanion row = AuditLogsCompanion::insert(QStringLiteral("same-%1").arg(i, 3, 10, QLatin1Char('0')),
                                                            QStringLiteral("update"),
                                                            i % 2 ? QStringLiteral("Session") : QStringLiteral("product"), at);
        // Every third row has a user: 40 with one, 80 without. Odd numbers are "Session", which
        // makes 60.
        if (i % 3 == 0) row.userId = adminId_;
        (void)d.auditLogs().insert(row);
      }
    });
  });
  std::vector<QString> ids;
  std::optional<AuditLogPosition> after;
  do {
    const AuditLogPage page = repository_->getAuditLogs({}, after).result().value();
    for (const AuditLog& entry : page.entries) ids.push_back(entry.id);
    // An empty position would read the first page again, so it also serves as the end mark: the
    // loop stops once `hasMore` is false.
    after = page.hasMore ? page.end() : std::nullopt;
  } while (after);
  ASSERT_EQ(ids.size(), 120u);
  // Within one instant the ids run downwards, from 119 to 000.
  EXPECT_EQ(ids.front(), QStringLiteral("same-119"));
  EXPECT_EQ(ids.back(), QStringLiteral("same-000"));

  // The search ignores letter case, and a row without a user is found as "system".
  EXPECT_EQ(repository_->getAuditLogs({.search = QStringLiteral("SESS")}).result().value().total, 60);
  EXPECT_EQ(repository_->getAuditLogs({.search = QStringLiteral("system")}).result().value().total, 80);
  // The first eight characters of the id in upper case find the 40 admin rows, so user ids match
  // on a part and regardless of case.
  EXPECT_EQ(repository_->getAuditLogs({.search = adminId_.left(8).toUpper()}).result().value().total, 40);
}

TEST_F(AuditQueriesTest, AFullReadHandsEveryRowOverPageByPage) {
  insertNumbered(250, DateTime::local(2025, 3, 1, 8), QStringLiteral("login"));
  // Stored with the default action "update", so the login filter leaves it out although it is the
  // newest row.
  insertRow(QStringLiteral("other"), DateTime::local(2025, 3, 2, 8));
  std::vector<size_t> sizes;
  QString last;
  const auto read = repository_
                        ->forEachAuditLogPage({.action = AuditAction::login},
                                              [&](const std::vector<AuditLog>& page) {
                                                sizes.push_back(page.size());
                                                // Overwritten on each page, so it ends as the oldest
                                                // row. `back()` needs a page that is not empty.
                                                last = page.back().id;
                                              })
                        .result();
  // The result is the number of entries handed over, 100 + 100 + 50.
  EXPECT_EQ(read.value(), 250);
  EXPECT_EQ(sizes, (std::vector<size_t>{100, 100, 50}));
  EXPECT_EQ(last, QStringLiteral("row-000"));
}

TEST_F(AuditQueriesTest, BoundsAreInclusiveAndStoredFormsReadLeniently) {
  const DateTime end = DateTime::local(2025, 3, 1, 12);
  // Sits exactly on the end bound and carries an action name that matches no known action, no
  // user, and JSON keys out of alphabetical order.
  insertRow(QStringLiteral("at-end"), end, QStringLiteral("noSuchAction"), std::nullopt, QStringLiteral("{\"b\":1,\"a\":2}"));
  // Bounds compare instants through julianday, which resolves a few microseconds: a millisecond
  // past the end is outside.
  insertRow(QStringLiteral("after-end"), end.addMicroseconds(1000), QStringLiteral("login"), adminId_);
  // The query below starts 3600 seconds before `end`, so this row misses the range by one second.
  insertRow(QStringLiteral("before-start"), end.addSeconds(-3601), QStringLiteral("login"), adminId_);

  const auto rows = query({.startDate = end.addSeconds(-3600), .endDate = end}).value();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, QStringLiteral("at-end"));
  // An unknown action name is read as `create` instead of failing the query.
  EXPECT_EQ(rows[0].action, AuditAction::create);
  EXPECT_EQ(rows[0].userId, QStringLiteral("system"));
  ASSERT_TRUE(rows[0].newValue);
  // The keys come back as stored, "b" before "a".
  EXPECT_EQ(rows[0].newValue->dump(), "{\"b\":1,\"a\":2}");

  // Without bounds both login rows are found; the row with the unknown action is not among them.
  EXPECT_EQ(query({.action = AuditAction::login}).value().size(), 2u);
}

TEST_F(AuditQueriesTest, AStoredValueThatIsNotJsonFailsTheQuery) {
  // The text is cut-off JSON. One such row makes the whole query fail; it is not skipped or
  // returned without its value.
  insertRow(QStringLiteral("broken"), DateTime::now(), QStringLiteral("update"), adminId_, QStringLiteral("{oops"));
  const auto failure = query().failure();
  EXPECT_TRUE(failure.is(FailureKind::Database));
  // Only the prefix is compared, since the rest of the message carries the details of the
  // underlying error.
  EXPECT_TRUE(failure.message().startsWith(QStringLiteral("Failed to get audit logs: "))) << failure.message().toStdString();
}

TEST_F(AuditQueriesTest, ReadingNeedsTheAuditRightOfASignedInUser) {
  insertRow(QStringLiteral("one"), DateTime::now(), QStringLiteral("update"), adminId_);
  const QString employee = testing::seedUser(*db_, {.username = QStringLiteral("cashier")});
  GetAuditLogs getAuditLogs(repository_, std::make_shared<ActorAuthorizer>(*db_));
  const Failure denied = PermissionFailure(QStringLiteral("ليس لديك صلاحية للقيام بهذا الإجراء"));
  // A user lacking the right and a missing user get the same failure, so the answer does not tell
  // the two cases apart.
  for (const std::optional<QString>& actor : {std::optional<QString>(employee), std::optional<QString>()}) {
    EXPECT_EQ(getAuditLogs.call({.actorUserId = actor}).result().failure(), denied);
  }
  EXPECT_EQ(getAuditLogs.call({.actorUserId = adminId_}).result().value().entries.size(), 1u);
  // The page-by-page read checks the right as well, so it cannot be used to get past the check in
  // `call`.
  EXPECT_EQ(getAuditLogs.forEachPage({.actorUserId = employee}, [](const std::vector<AuditLog>&) {}).result().failure(),
            denied);
}

TEST_F(AuditQueriesTest, LoggedEventsKeepTheirDetailsAndDropMachineFields) {
  LogAuditEvent logAuditEvent(repository_);
  AuditValues details = {{"attempted_route", "/setup-wizard"}, {"result", "permission_denied"}};
  const auto written = logAuditEvent.call({adminId_, AuditAction::permissionDenied, QStringLiteral("navigation"), details})
                           .result();
  ASSERT_TRUE(written.isOk()) << written.failure().message().toStdString();
  // The id is assigned while writing; 36 characters is the length of a UUID with its hyphens.
  EXPECT_EQ(written.value().id.size(), 36);

  // The event carries an address and a device name, yet the write succeeds and the stored row has
  // neither.
  AuditEvent withMachine{.action = AuditAction::login, .entityType = QStringLiteral("user"), .userId = adminId_,
                         .ipAddress = QStringLiteral("10.0.0.9"), .deviceInfo = QStringLiteral("till-2")};
  ASSERT_TRUE(repository_->logAuditEvent(withMachine).result().isOk());

  const auto rows = query().value();
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) {
    EXPECT_FALSE(row.ipAddress);
    EXPECT_FALSE(row.deviceInfo);
  }
  const auto navigation = query({.entityType = QStringLiteral("navigation")}).value();
  ASSERT_EQ(navigation.size(), 1u);
  // Compares the whole value, so both details must survive the trip through the stored JSON.
  EXPECT_EQ(navigation[0].newValue, details);

  // A user id made of blanks is refused as if it were empty, with a validation failure instead of
  // a database one.
  EXPECT_EQ(repository_->logAuditEvent({.entityType = QStringLiteral("user"), .userId = QStringLiteral("   ")})
                .result()
                .failure(),
            ValidationFailure(QStringLiteral("معرف المستخدم لا يمكن أن يكون فارغاً")));
}

}  // namespace
}  // namespace orvanta
