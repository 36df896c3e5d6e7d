/*
 * Checks that an audit row is stored together with the action it records, and what happens to that
 * action when the row fails. AuditLogger, built on the repository, gives each operation its action
 * name, entity and JSON values, and one row lands in audit_logs. Within a caller's transaction a
 * failed row has two outcomes: for the end of a session the logger throws and everything is rolled
 * back, while for an update or a deletion it logs the loss and the caller goes on. Rows in
 * settings stand for the caller's own work.
 */
#include "core/database/daos/users_dao.h"
#include "core/database/tables/audit_logs_table.h"
#include "core/database/tables/users_table.h"
#include "core/error/exceptions.h"
#include "core/utils/audit_action.h"
#include "core/utils/audit_logger.h"
#include "core/utils/logger.h"
#include "core/utils/ordered_json.h"
#include "features/audit/data/repositories/audit_repository_impl.h"

#include "support/log_capture.h"
#include "support/table_fixture.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::TableFixture;
using testing::testId;

const QString kActor = testId(1);
const QString kStranger = testId(404);  // names no account: its audit row breaks the foreign key

class Audit : public TableFixture {
 protected:
  // Audit rows refer to a user by foreign key, so kActor needs an account before a test can log in
  // its name.
  void SetUp() override {
    sync([](AppDatabase& d) {
      const DateTime at = DateTime::now();
      d.usersDao().insertUser(UsersCompanion::insert(kActor, "mona", "hash", "admin", at, at));
    });
  }

  // Sorting by rowid gives the rows in the order of their insertion, whatever their ids are.
  std::vector<AuditLogModel> rows() {
    return sync([](AppDatabase& d) { return d.auditLogs().list("ORDER BY rowid"); });
  }
  // Zero after a failure shows that the caller's writes were taken back with the transaction.
  int64_t settingsCount() {
    return sync([](AppDatabase& d) { return d.selectOne("SELECT COUNT(*) FROM settings")->at(0).toInt(); });
  }
  // The caller's own write inside its transaction.
  static void callerWrite(AppDatabase& d, const char* key) {
    d.execute("INSERT INTO settings (key, value, data_type, updated_at) VALUES (?, '1', 'int', ?)", {key, DateTime::now()});
  }

  // The order matters: logger is built from repository, so repository has to be declared first.
  // *db is read while the fixture is constructed, which means the base class must have it ready
  // before SetUp().
  AuditRepositoryImpl repository{*db};
  AuditLogger logger{repository};
};

TEST(AuditActionNames, StoredByNameInDeclarationOrder) {
  ASSERT_EQ(kAuditActionCount, 34);
  // These names are what the rows hold. Renaming one would leave rows already stored with a text
  // that auditActionFromName() no longer knows and answers with nullopt.
  EXPECT_EQ(auditActionName(allAuditActions().front()), "create");
  // delete is a C++ keyword, hence the underscore in the enumerator; it must not reach the stored
  // name.
  EXPECT_EQ(auditActionName(AuditAction::delete_), "delete");
  EXPECT_EQ(auditActionText(AuditAction::sessionCancellation), "AuditAction.sessionCancellation");
  EXPECT_EQ(auditActionName(allAuditActions().back()), "creditTermsChanged");
  // Each name has to lead back to its own action, so no two actions can share one.
  for (AuditAction a : allAuditActions()) EXPECT_EQ(auditActionFromName(auditActionName(a)), a);
  EXPECT_EQ(auditActionFromName(u"process_sale"), std::nullopt);
  // The lookup is case-sensitive: only "create" is known.
  EXPECT_EQ(auditActionFromName(u"Create"), std::nullopt);
}

TEST_F(Audit, TheRepositoryWritesOneRowAndDropsAddressAndDevice) {
  AuditValues details = AuditValues::object();
  details["route"] = "/users";
  const Result<AuditLog> written =
      repository
          .logAuditEvent({.action = AuditAction::permissionDenied, .entityType = "navigation", .userId = kActor,
                          .newValue = details, .ipAddress = QStringLiteral("10.0.0.5"), .deviceInfo = QStringLiteral("pc")})
          .result();
  ASSERT_TRUE(written.isOk()) << written.failure().toString().toStdString();
  const auto stored = rows();
  ASSERT_EQ(stored.size(), 1U);
  const AuditLogModel& row = stored[0];
  EXPECT_EQ(row.id, written.value().id);
  EXPECT_EQ(row.id.size(), 36);
  EXPECT_EQ(row.userId, kActor);
  EXPECT_EQ(row.action, "permissionDenied");
  EXPECT_EQ(row.entityType, "navigation");
  // The event set neither an entity id nor an old value, and what is absent is stored as null, not
  // as empty text.
  EXPECT_EQ(row.entityId, std::nullopt);
  EXPECT_EQ(row.oldValue, std::nullopt);
  EXPECT_EQ(row.newValue, "{\"route\":\"/users\"}");
  EXPECT_EQ(row.ipAddress, std::nullopt);
  EXPECT_EQ(row.deviceInfo, std::nullopt);
  EXPECT_EQ(row.syncedAt, std::nullopt);
  // The time has to survive storage unchanged: it reads back equal to the one returned to the
  // caller, and as a local value.
  EXPECT_EQ(row.createdAt, written.value().timestamp);
  EXPECT_FALSE(row.createdAt.isUtc());
}

TEST_F(Audit, TheRepositoryRefusesBlankIdsAndReportsAFailedInsert) {
  struct Case {
    const char* name;
    AuditEvent event;
    Failure expected;
  };
  // A text made only of spaces counts as blank.
  const Case cases[] = {
      {"blank user", {.entityType = "product", .userId = "  "}, ValidationFailure("معرف المستخدم لا يمكن أن يكون فارغاً")},
      {"blank entity type", {.entityType = " ", .userId = kActor}, ValidationFailure("نوع الكيان لا يمكن أن يكون فارغاً")},
  };
  for (const Case& c : cases) {
    const Result<AuditLog> r = repository.logAuditEvent(c.event).result();
    ASSERT_TRUE(r.isFailure()) << c.name;
    EXPECT_EQ(r.failure(), c.expected) << c.name;
  }
  // This id passes the blank check and fails only at the insert. The repository hands that back as
  // a failed Result and does not throw, unlike logSessionEnd() further down.
  const Result<AuditLog> r = repository.logAuditEvent({.entityType = "product", .userId = kStranger}).result();
  ASSERT_TRUE(r.isFailure());
  EXPECT_EQ(r.failure().kind(), FailureKind::Database);
  EXPECT_EQ(r.failure().code(), "DATABASE_ERROR");
  EXPECT_TRUE(r.failure().message().startsWith("Failed to create audit log: ")) << r.failure().message().toStdString();
  EXPECT_TRUE(r.failure().message().contains("FOREIGN KEY")) << r.failure().message().toStdString();
  // Covers all three attempts: none of them left a row.
  EXPECT_TRUE(rows().empty());
}

TEST_F(Audit, EachOperationWritesItsActionEntityAndValuesInKeyOrder) {
  // OrderedJson writes keys in the order they were added, so the expected texts below can be
  // compared character by character.
  OrderedJson items = OrderedJson::array();
  items.push_back({{"product_id", "p1"}, {"product_name", "شاي"}, {"quantity", 2}, {"total", 1000}});
  OrderedJson lines = OrderedJson::array();
  lines.push_back({{"source_line_ref", "l1"}, {"product_id", "p1"}, {"quantity", 1}, {"restocked", true}});
  AuditValues edited = AuditValues::object();
  edited["name"] = "قهوة";

  // log makes one logger call, and the other fields describe the row it must leave. A nullptr
  // value means a null column, which differs from "{}", the text of an empty object.
  struct Case {
    const char* name;
    std::function<void()> log;
    const char* action;
    const char* entityType;
    const char* entityId;
    const char* oldValue;  // nullptr: none
    const char* newValue;
  };
  // The action column does not always tell the whole story: the start of a reservation's session
  // is an update of the reservation, and the end of a session an update of the session. The
  // "action" key inside the new value tells such rows from plain edits.
  const Case cases[] = {
      {"update", [&] { logger.logUpdate({"product", "p1", AuditValues::object(), edited, kActor}); }, "update", "product", "p1",
       "{}", "{\"name\":\"قهوة\"}"},
      {"deletion", [&] { logger.logDeletion({"p1", AuditValues{{"product_id", "p1"}}, kActor}); }, "delete", "product", "p1",
       "{\"product_id\":\"p1\"}", nullptr},
      {"reservation start",
       [&] { logger.logReservationSessionStart({.reservationId = "r1", .sessionId = "s1", .statusBefore = "confirmed", .userId = kActor}); },
       "update", "reservation", "r1", "{\"status\":\"confirmed\"}",
       "{\"status\":\"completed\",\"action\":\"mark_completed\",\"session_id\":\"s1\"}"},
      {"session start",
       [&] {
         // The walk-in case after this one gives no customer name. Its key stays in the object
         // with a JSON null, and a rate of 0 is written as 0, not left out.
         logger.logSessionStart({.sessionId = "s1", .resourceId = "res1", .customerName = QStringLiteral("منى"),
                                 .lockedHourlyRatePiastres = 2500, .userId = kActor});
       },
       "create", "session", "s1", nullptr,
       "{\"resource_id\":\"res1\",\"customer_name\":\"منى\",\"locked_hourly_rate_piastres\":2500,\"action\":\"start\"}"},
      {"walk-in session start",
       [&] { logger.logSessionStart({.sessionId = "s2", .resourceId = "res1", .lockedHourlyRatePiastres = 0, .userId = kActor}); },
       "create", "session", "s2", nullptr,
       "{\"resource_id\":\"res1\",\"customer_name\":null,\"locked_hourly_rate_piastres\":0,\"action\":\"start\"}"},
      {"session end",
       [&] { logger.logSessionEnd({.sessionId = "s1", .totalCostPiastres = 4250, .billableMinutes = 95, .userId = kActor}); },
       "update", "session", "s1", nullptr, "{\"action\":\"end\",\"total_cost_piastres\":4250,\"billable_minutes\":95}"},
      {"session void",
       [&] {
         // voidedBy goes into the JSON while userId fills the row's user column. Both are kActor
         // here, whose id is the text expected under voided_by.
         logger.logSessionCancellation(
             {.sessionId = "s1", .reason = "خطأ", .billableSeconds = 40, .voidedBy = kActor, .userId = kActor});
       },
       "sessionCancellation", "session", "s1", nullptr,
       "{\"action\":\"cancel\",\"reason\":\"خطأ\",\"billable_seconds\":40,\"voided_by\":\"00000000-0000-4000-8000-000000000001\"}"},
      {"stock count",
       [&] {
         // The count before goes to the old value and the counted one to the new: 12 and 9. The
         // difference of 3 is not stored.
         logger.logInventoryAdjustment(
             {.productId = "p1", .quantityBefore = 12, .countedQuantity = 9, .reason = "جرد", .userId = kActor});
       },
       "inventoryAdjustment", "product", "p1", "{\"quantity\":12}",
       "{\"quantity\":9,\"reason\":\"جرد\",\"movement_type\":\"stock_count\"}"},
      {"tab item void",
       [&] {
         // The items are nested as an array, not as quoted text, and keep their own key order.
         logger.logTabItemVoid(
             {.transactionId = "t1", .sessionId = "s1", .amountPiastres = 1000, .reason = "r", .items = items, .userId = kActor});
       },
       "tabItemVoid", "transaction", "t1", nullptr,
       "{\"session_id\":\"s1\",\"amount\":1000,\"reason\":\"r\",\"items\":[{\"product_id\":\"p1\",\"product_name\":\"شاي\","
       "\"quantity\":2,\"total\":1000}]}"},
      {"tournament refund",
       [&] {
         // The row's entity is the refund's transaction, t2; the fee it pays back, t0, appears
         // only inside the JSON.
         logger.logTournamentRefund({.refundTransactionId = "t2", .participantId = "pa", .tournamentId = "to",
                                     .feeTransactionId = "t0", .amountPiastres = 5000, .paymentMethod = "cash",
                                     .reason = "انسحاب", .userId = kActor});
       },
       "tournamentRefund", "transaction", "t2", nullptr,
       "{\"participant_id\":\"pa\",\"tournament_id\":\"to\",\"fee_transaction_id\":\"t0\",\"amount\":5000,"
       "\"payment_method\":\"cash\",\"reason\":\"انسحاب\"}"},
      {"settlement correction",
       [&] {
         // The row's entity is the correction t3, and the settlement t9 is named in the JSON. Both
         // statuses go into the new value, so the old value stays null here, unlike for a
         // reservation.
         logger.logSettlementCorrection({.correctionId = "t3", .kind = "full", .sessionId = "s1", .settlementId = "t9",
                                         .amountPiastres = 4250, .taxPiastres = 0, .paymentMethod = "mixed",
                                         .reason = "r", .lines = lines, .restocked = true, .statusBefore = "none",
                                         .statusAfter = "reversed", .userId = kActor});
       },
       "settlementCorrection", "transaction", "t3", nullptr,
       "{\"kind\":\"full\",\"session_id\":\"s1\",\"settlement_id\":\"t9\",\"amount\":4250,\"tax\":0,\"payment_method\":"
       "\"mixed\",\"reason\":\"r\",\"lines\":[{\"source_line_ref\":\"l1\",\"product_id\":\"p1\",\"quantity\":1,"
       "\"restocked\":true}],\"restocked\":true,\"status_before\":\"none\",\"status_after\":\"reversed\"}"},
  };
  for (const Case& c : cases) {
    sync([&](AppDatabase& d) {
      // Clears the row of the case before, since each case expects exactly one.
      d.execute("DELETE FROM audit_logs");
      c.log();
    });
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1U) << c.name;
    const AuditLogModel& row = stored[0];
    EXPECT_EQ(row.action, c.action) << c.name;
    EXPECT_EQ(row.entityType, c.entityType) << c.name;
    EXPECT_EQ(row.entityId, QString::fromUtf8(c.entityId)) << c.name;
    EXPECT_EQ(row.userId, kActor) << c.name;
    EXPECT_EQ(row.oldValue, c.oldValue ? std::optional<QString>(QString::fromUtf8(c.oldValue)) : std::nullopt) << c.name;
    EXPECT_EQ(row.newValue, c.newValue ? std::optional<QString>(QString::fromUtf8(c.newValue)) : std::nullopt) << c.name;
  }
}

TEST_F(Audit, AnAuditedActionWhoseRowFailsIsRolledBackAsAWhole) {
  try {
    sync([&](AppDatabase& d) {
      d.transaction([&] {
        callerWrite(d, "session_payment");
        // The caller's write has already gone in when this row breaks the foreign key. The
        // exception leaves the transaction body, which undoes session_payment as well.
        logger.logSessionEnd({.sessionId = "s1", .totalCostPiastres = 4250, .billableMinutes = 95, .userId = kStranger});
      });
    });
    FAIL() << "the session end was stored without its audit row";
  } catch (const DatabaseException& e) {
    // The code differs from the repository's DATABASE_ERROR, while the message keeps the
    // repository's prefix.
    EXPECT_EQ(e.code(), "AUDIT_LOG_FAILED");
    EXPECT_TRUE(e.message().startsWith("Failed to create audit log: ")) << e.message().toStdString();
  }
  EXPECT_EQ(settingsCount(), 0);
  EXPECT_TRUE(rows().empty());
}

TEST_F(Audit, AnIgnoredRowFailureLeavesTheCallersTransactionWhole) {
  // The failed row's own writes are undone too: this trigger writes before refusing, and FAIL keeps
  // a statement's earlier changes, so only the row's savepoint takes them back.
  sync([](AppDatabase& d) {
    // The trigger fires only for the entity id 'refused'. The deletion of p9 below gets past it
    // and fails on the foreign key instead, so the test covers two different ways for a row to
    // fail.
    d.execute(
        "CREATE TEMP TRIGGER refuse_audit BEFORE INSERT ON audit_logs WHEN NEW.entity_id = 'refused' BEGIN "
        "INSERT INTO settings (key, value, data_type, updated_at) VALUES ('leak', '1', 'int', '2025-01-01T00:00:00.000Z'); "
        "SELECT RAISE(FAIL, 'audit store refused'); END");
  });
  testing::LogCapture log;
  sync([&](AppDatabase& d) {
    d.transaction([&] {
      callerWrite(d, "product_edit");
      logger.logUpdate({"product", "refused", AuditValues::object(), AuditValues::object(), kActor});
      logger.logDeletion({"p9", std::nullopt, kStranger});
      // Reached only when neither failed row threw. Its key in the result shows that the
      // transaction was still open and went on to its end.
      callerWrite(d, "after_audit");
    });
  });
  log.stop();
  const std::vector<LogRecord> logged = log.records();

  const auto keys = sync([](AppDatabase& d) {
    std::vector<QString> k;
    for (const SqlRow& r : d.select("SELECT key FROM settings ORDER BY key")) k.push_back(r.at(0).toText());
    return k;
  });
  // The key 'leak' would stand between these two if the trigger's own insert had survived.
  EXPECT_EQ(keys, (std::vector<QString>{"after_audit", "product_edit"}));
  EXPECT_TRUE(rows().empty());
  const auto dropped = std::count_if(logged.begin(), logged.end(),
                                     [](const LogRecord& r) { return r.message.startsWith("Audit row dropped"); });
  // One record for each lost row, so a failure the caller never hears of still shows in the log.
  EXPECT_EQ(dropped, 2);
}

TEST_F(Audit, ARowFailureThatEndsTheTransactionIsNeverIgnored) {
  sync([](AppDatabase& d) {
    // In SQLite RAISE(ROLLBACK) ends the whole transaction, whereas FAIL only stops the statement.
    // No savepoint is left to return to, so the logger cannot drop this row and let the caller
    // continue.
    d.execute(
        "CREATE TEMP TRIGGER abort_audit BEFORE INSERT ON audit_logs BEGIN "
        "SELECT RAISE(ROLLBACK, 'audit store gone'); END");
  });
  try {
    sync([&](AppDatabase& d) {
      d.transaction([&] {
        callerWrite(d, "product_edit");
        logger.logUpdate({"product", "p1", std::nullopt, AuditValues::object(), kActor});
        // If logUpdate() returned normally, this write would run with no transaction open and be
        // committed on its own, without the edit it belongs to.
        callerWrite(d, "outside_the_transaction");
      });
    });
    FAIL() << "the caller went on after its transaction ended";
  } catch (const std::exception& e) {
    // The audit row's refusal, or the transaction's original error once it ended: either way
    // the caller is stopped with the engine's reason.
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains("audit store gone") ||
                (dynamic_cast<const DatabaseException*>(&e) != nullptr &&
                 dynamic_cast<const DatabaseException&>(e).message().contains("audit store gone")))
        << e.what();
  }
  // Zero covers both writes: product_edit was rolled back and outside_the_transaction was never
  // reached.
  EXPECT_EQ(settingsCount(), 0);
  // The connection is usable afterwards.
  sync([](AppDatabase& d) { d.transaction([&] { callerWrite(d, "next"); }); });
  // The trigger is still in place but concerns only audit_logs, so this write passes it. A count
  // of 1 shows that a new transaction could begin and finish after the forced rollback.
  EXPECT_EQ(settingsCount(), 1);
}

}  // namespace
}  // namespace orvanta
