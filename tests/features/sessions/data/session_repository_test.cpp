/*
 * Drives the session repository through a session's life (start, pause, resume, snapshot, void and
 * end) and checks both the returned result and the rows left in the database. Time passes when a
 * test advances the fixture's clock, so durations and bills are exact. The fixtures build on one
 * another: the first reads stored rows, the second adds members and settlements, the third adds
 * points and a prepaid package. Tests that read a bill take a snapshot first, which books the
 * elapsed time; ending a session books it by itself. Table-driven tests share one resource, so a
 * refused case has to free it by SQL before the next start.
 */
#include "features/sessions/data/datasources/session_local_data_source.h"

#include "core/database/daos/sessions_dao.h"
#include "core/database/tables/reservations_table.h"
#include "core/security/permission.h"
#include "core/database/ledgers/settlement_allocations.h"

#include "support/actor_table.h"
#include "support/log_capture.h"
#include "features/sessions/data/session_fixture.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::newId;

// The helpers read the tables directly rather than through the repository, so a test compares what
// was stored and not merely what a command returned.
class SessionLifecycle : public testing::SessionFixture {
 protected:
  // Dereferences the lookup, so the id must belong to a stored session; one marked deleted is
  // found as well.
  SessionModel row(const QString& id) {
    return sync([&](AppDatabase& d) { return *d.sessionsDao().getSessionByIdIncludingDeleted(id); });
  }
  QString resourceStatus() {
    return sync([&](AppDatabase& d) { return d.resourcesDao().getResourceById(resource)->status; });
  }
  // Reads the first column of the first row, so the query must yield at least one row. An
  // aggregate such as COUNT(*) does so even over an empty table.
  int64_t count(const std::string& sqlText, const SqlArgs& args = {}) {
    return sync([&](AppDatabase& d) { return d.select(sqlText, args).front().at(0).toInt(); });
  }
  // Stores an override with the value false, which withdraws one permission from one account and
  // leaves its role as it was.
  void deny(const QString& userId, Permission permission) {
    sync([&](AppDatabase& d) {
      d.userPermissionGrants().insert(UserPermissionGrantsCompanion::insert(userId, permissionName(permission), false));
    });
  }
  // Seeded rows take their dates from the same clock as the commands, so a membership or
  // reservation stays valid relative to the session under test.
  DateTime now() const { return DateTime::fromQDateTime(clock->now()); }
};

TEST_F(SessionLifecycle, startLocksThePriceBusiesTheResourceAndAuditsTheStart) {
  // The spaces around the name are there to be trimmed; the stored name has none.
  const Session s = start(QStringLiteral("  أحمد "));
  EXPECT_EQ(s.status, SessionStatus::Active);
  EXPECT_EQ(s.customerName, QStringLiteral("أحمد"));
  EXPECT_EQ(s.lockedHourlyRate, 3000);
  EXPECT_EQ(s.lockedMinimumCharge, 500);
  EXPECT_EQ(s.lockedRoundingMinutes, 15);
  EXPECT_EQ(s.pricingPlanId, plan);
  EXPECT_EQ(s.billingMode, QStringLiteral("hourly"));
  EXPECT_EQ(s.activityName, QStringLiteral("نشاط التجربة"));
  // The anchor for counting time begins at the start itself, so the first snapshot counts from
  // there.
  EXPECT_EQ(s.lastObservedAt, s.startTime);
  EXPECT_EQ(s.employeeId, employee);
  EXPECT_EQ(resourceStatus(), "busy");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE entity_type = 'session' AND entity_id = ?", {s.id}), 1);

  // A second start on the busy resource is refused with the busy text.
  StartSessionParams again;
  again.resourceId = resource;
  again.employeeId = employee;
  again.customerName = QStringLiteral("ثانٍ");
  const Result<Session> second = repository->startSession(again).result();
  ASSERT_TRUE(second.isFailure());
  EXPECT_EQ(second.failure().code(), "CONFLICT");
  // Only the end of the text is compared, which leaves its beginning open.
  EXPECT_TRUE(second.failure().message().endsWith(QStringLiteral(" مشغول حالياً")));
}

// Each case starts from parameters that would succeed and spoils one thing, either in the database
// through arrange or in the request through change. The failure can then be put down to that one
// thing, and the counts show that no session or audit row was left behind.
TEST_F(SessionLifecycle, startRefusesAndWritesNothing) {
  const QString inactive = orvanta::testing::seedUser(*db, {QStringLiteral("gone"), QStringLiteral("employee"), false});
  const QString denied = orvanta::testing::seedUser(*db, {QStringLiteral("denied"), QStringLiteral("employee")});
  deny(denied, Permission::createSession);
  const struct {
    const char* name;
    std::function<void(StartSessionParams&)> change;
    std::function<void()> arrange;
    FailureKind kind;
    QString code;
  } cases[] = {
      {"resource in maintenance", [](StartSessionParams&) {},
       [&] { sql("UPDATE resources SET status = 'maintenance' WHERE id = ?", {resource}); }, FailureKind::Conflict,
       "CONFLICT"},
      {"inactive employee", [&](StartSessionParams& p) { p.employeeId = inactive; }, [] {}, FailureKind::Database,
       "EMPLOYEE_NOT_ACTIVE"},
      {"employee without the right", [&](StartSessionParams& p) { p.employeeId = denied; }, [] {},
       FailureKind::Permission, "PERMISSION_DENIED"},
      {"no name for a walk-in", [](StartSessionParams& p) { p.customerName = QStringLiteral("  "); }, [] {},
       FailureKind::Validation, "VALIDATION_ERROR"},
      {"unknown option", [](StartSessionParams& p) { p.pricingPlanId = newId(); }, [] {}, FailureKind::Validation,
       "VALIDATION_ERROR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the maintenance status of the first case; without it the later cases could be refused
    // for the resource and not for their own reason.
    sql("UPDATE resources SET status = 'available' WHERE id = ?", {resource});
    c.arrange();
    StartSessionParams p;
    p.resourceId = resource;
    p.employeeId = employee;
    p.customerName = QStringLiteral("زائر");
    c.change(p);
    const Result<Session> r = repository->startSession(p).result();
    ASSERT_TRUE(r.isFailure());
    EXPECT_EQ(r.failure().kind(), c.kind) << r.failure().toString().toStdString();
    EXPECT_EQ(r.failure().code(), c.code);
    // Counts the whole table, so a row left by an earlier case would show here too.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sessions"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE entity_type = 'session'"), 0);
  }
  // Repeats the maintenance case after the loop to check its wording, which the table does not
  // compare.
  sql("UPDATE resources SET status = 'maintenance' WHERE id = ?", {resource});
  StartSessionParams p;
  p.resourceId = resource;
  p.employeeId = employee;
  p.customerName = QStringLiteral("زائر");
  const Result<Session> r = repository->startSession(p).result();
  ASSERT_TRUE(r.isFailure());
  EXPECT_TRUE(r.failure().message().endsWith(QStringLiteral(" تحت الصيانة حالياً")));
}

TEST_F(SessionLifecycle, aWalkInFoundByPhoneIsLinkedAndCarriesTheStoredName) {
  const QString customer = seedCustomer(QStringLiteral("سارة"), QStringLiteral("01001234567"));
  StartSessionParams p;
  p.resourceId = resource;
  p.employeeId = employee;
  p.customerName = QStringLiteral("اسم آخر");
  // The phone is padded on purpose: it must be trimmed before the lookup, or the stored customer
  // would not be found.
  p.customerPhone = QStringLiteral(" 01001234567 ");
  const Session s = ok(repository->startSession(p));
  EXPECT_EQ(s.customerId, customer);
  EXPECT_EQ(s.customerName, QStringLiteral("سارة"));
  // The link goes to the customer already there; a second one of the same name is not created.
  EXPECT_EQ(count("SELECT COUNT(*) FROM customers WHERE name = ?", {QStringLiteral("سارة")}), 1);
}

// Follows one reservation through refused starts, one successful start and two repeated starts.
// The refusals come first because the successful start completes the reservation and makes the
// resource busy.
TEST_F(SessionLifecycle, aReservationStartsItsSessionOnceWithItsCustomerAndOption) {
  const QString customer = seedCustomer(QStringLiteral("ليلى"), QStringLiteral("01112223334"));
  const QString otherResource = seedResource(3000);
  const QString reservation = newId();
  sync([&](AppDatabase& d) {
    auto r = ReservationsCompanion::insert(reservation, resource, QStringLiteral("ليلى"), QStringLiteral("01112223334"),
                                           now().addSeconds(600), 60, QStringLiteral("confirmed"), admin, now(), now());
    r.customerId = std::optional<QString>(customer);
    r.pricingPlanId = std::optional<QString>(plan);
    // Marked as synced so that the later check can see the start clear this field.
    r.syncedAt = std::optional<DateTime>(now());
    d.reservations().insert(r);
  });
  const auto reservationStatus = [&] {
    return sync([&](AppDatabase& d) { return d.select("SELECT status FROM reservations WHERE id = ?", {reservation}); })
        .front()
        .at(0)
        .toText();
  };
  // Builds a fresh request for each attempt, with a padded reservation id that must be trimmed and
  // a typed name that differs from the customer's. Leaving out the option lets it come from the
  // reservation.
  const auto params = [&] {
    StartSessionParams p;
    p.resourceId = resource;
    p.employeeId = employee;
    p.customerName = QStringLiteral("اسم آخر");
    p.reservationId = QStringLiteral(" ") + reservation + QStringLiteral(" ");
    return p;
  };

  // The status column is written to the reservation before the attempt, and afterwards it must
  // read the same. The last two rows keep an open status, so the refusal comes from the mismatch
  // in the request.
  const struct {
    const char* name;
    std::function<void(StartSessionParams&)> change;
    QString status;
    QString message;
  } refusals[] = {
      {"unknown reservation", [](StartSessionParams& p) { p.reservationId = newId(); }, QStringLiteral("confirmed"),
       QStringLiteral("الحجز غير موجود")},
      {"cancelled", [](StartSessionParams&) {}, QStringLiteral("cancelled"),
       QStringLiteral("لا يمكن بدء جلسة لحجز ملغي أو لم يحضر صاحبه")},
      {"no-show", [](StartSessionParams&) {}, QStringLiteral("no_show"),
       QStringLiteral("لا يمكن بدء جلسة لحجز ملغي أو لم يحضر صاحبه")},
      {"another resource", [&](StartSessionParams& p) { p.resourceId = otherResource; }, QStringLiteral("pending"),
       QStringLiteral("الجهاز يختلف عن جهاز الحجز")},
      {"another option", [](StartSessionParams& p) { p.pricingPlanId = newId(); }, QStringLiteral("confirmed"),
       QStringLiteral("خيار التسعير يختلف عن الحجز؛ عدّل الحجز أولاً")},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.name);
    // Set anew for each row, since the cancelled and no-show rows would otherwise decide the
    // outcome of those after them.
    sql("UPDATE reservations SET status = ? WHERE id = ?", {c.status, reservation});
    StartSessionParams p = params();
    c.change(p);
    const Result<Session> r = repository->startSession(p).result();
    ASSERT_TRUE(r.isFailure());
    EXPECT_EQ(r.failure().kind(), FailureKind::Validation);
    EXPECT_EQ(r.failure().message(), c.message);
    EXPECT_EQ(reservationStatus(), c.status);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sessions"), 0);
    // A refused start must not leave the resource busy, or the next row would meet a conflict and
    // not the validation failure it expects.
    EXPECT_EQ(resourceStatus(), "available");
  }

  // The customer and option come from the reservation; the typed name gives way to the customer's.
  sql("UPDATE reservations SET status = 'confirmed' WHERE id = ?", {reservation});
  const Session s = ok(repository->startSession(params()));
  EXPECT_EQ(s.reservationId, reservation);
  EXPECT_EQ(s.customerId, customer);
  EXPECT_EQ(s.customerName, QStringLiteral("ليلى"));
  EXPECT_EQ(s.pricingPlanId, plan);
  EXPECT_EQ(resourceStatus(), "busy");
  EXPECT_EQ(reservationStatus(), "completed");
  // Completing the reservation clears synced_at, so the changed row counts as not yet synced.
  EXPECT_EQ(count("SELECT COUNT(*) FROM reservations WHERE id = ? AND synced_at IS NULL", {reservation}), 1);
  const auto audit = sync([&](AppDatabase& d) {
    return d.auditLogs().list("WHERE entity_type = 'reservation' AND entity_id = ?", {reservation});
  });
  // Exactly one row also proves that the five refused attempts above wrote no audit entry for the
  // reservation.
  ASSERT_EQ(audit.size(), 1u);
  EXPECT_EQ(audit[0].userId, employee);
  EXPECT_EQ(audit[0].oldValue, QStringLiteral(R"({"status":"confirmed"})"));
  // The stored JSON is compared as text, so the order of its keys is part of what is expected.
  EXPECT_EQ(audit[0].newValue,
            QStringLiteral(R"({"status":"completed","action":"mark_completed","session_id":"%1"})").arg(s.id));
  const Result<std::optional<Session>> found = repository->getSessionByReservationId(reservation).result();
  ASSERT_TRUE(found.isOk());
  ASSERT_TRUE(found.value().has_value());
  EXPECT_EQ(found.value()->id, s.id);

  // A second start is a conflict, also when a stale status still reads as open while the
  // resource is busy with the reservation's own session.
  for (const char* status : {"completed", "pending"}) {
    SCOPED_TRACE(status);
    sql("UPDATE reservations SET status = ? WHERE id = ?", {QString::fromLatin1(status), reservation});
    const Result<Session> again = repository->startSession(params()).result();
    ASSERT_TRUE(again.isFailure());
    EXPECT_EQ(again.failure().kind(), FailureKind::Conflict);
    // The reservation's own message is expected here, not the general text about a busy resource,
    // although the resource is busy too.
    EXPECT_EQ(again.failure().message(), QStringLiteral("تم بدء جلسة لهذا الحجز بالفعل"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM sessions"), 1);
  }
}

// The expected seconds add up as 120 active, 0 for the 600 paused, then 30 more: 150. The rollback
// adds nothing, and the 20 seconds past the old anchor bring the sum to 170.
TEST_F(SessionLifecycle, pausedTimeIsNeverBilledAndARollbackFlagsTheSession) {
  const Session s = start();
  clock->advanceSeconds(120);
  ok(repository->pauseSession(s.id, employee));
  clock->advanceSeconds(600);
  const Session resumed = ok(repository->resumeSession(s.id, employee));
  EXPECT_EQ(resumed.accumulatedTime.count(), 120);
  clock->advanceSeconds(30);
  // The result tells whether this snapshot met a clock rollback, so false is the normal answer.
  EXPECT_FALSE(repository->snapshotSessionTime(s.id).result());
  EXPECT_EQ(row(s.id).accumulatedSeconds, 150);

  // The clock set back an hour: nothing added, the anchor kept, the session flagged for good.
  const DateTime anchor = *row(s.id).lastObservedAt;
  clock->advanceSeconds(-3600);
  // Created just before the rollback so that the warning it looks for is the one from the next
  // snapshot.
  testing::LogCapture log;
  EXPECT_TRUE(repository->snapshotSessionTime(s.id).result());
  EXPECT_EQ(row(s.id).accumulatedSeconds, 150);
  EXPECT_EQ(row(s.id).lastObservedAt, anchor);
  EXPECT_TRUE(row(s.id).isSuspicious);
  EXPECT_FALSE(log.messages(Logger::kWarning).isEmpty());
  // Back past the anchor: only the time since the anchor counts.
  clock->advanceSeconds(3600 + 20);
  // False again, because this snapshot saw no rollback itself, while the flag on the row stays set
  // from the earlier one.
  EXPECT_FALSE(repository->snapshotSessionTime(s.id).result());
  EXPECT_EQ(row(s.id).accumulatedSeconds, 170);
  EXPECT_TRUE(row(s.id).isSuspicious);

  // Wrong states.
  const Result<Session> resumeActive = repository->resumeSession(s.id, employee).result();
  ASSERT_TRUE(resumeActive.isFailure());
  // Comparing the whole failure checks its kind and its message together.
  EXPECT_EQ(resumeActive.failure(), ConflictFailure(QStringLiteral("الجلسة غير موقوفة")));
}

TEST_F(SessionLifecycle, pauseAndResumeNeedTheUpdateRightReadAfresh) {
  const Session s = start();
  // The right is withdrawn after the session has started, so a pause that relied on rights read
  // earlier would wrongly succeed.
  deny(employee, Permission::updateSession);
  const Result<Session> r = repository->pauseSession(s.id, QStringLiteral(" %1 ").arg(employee)).result();
  ASSERT_TRUE(r.isFailure());
  EXPECT_EQ(r.failure().kind(), FailureKind::Permission);
  EXPECT_EQ(row(s.id).status, "active");
  // The administrator can still pause, which shows that the refusal was about the account and not
  // about the state of the session.
  EXPECT_TRUE(ok(repository->pauseSession(s.id, admin)).status == SessionStatus::Paused);
}

// A snapshot that cannot be written aborts the command instead of acting on stale time.
TEST_F(SessionLifecycle, aFailedSnapshotAbortsPauseVoidAndEnd) {
  const Session s = start();
  clock->advanceSeconds(30);
  // UPDATE OF fires when the column is named in the SET list, even if its value stays the same.
  // Between them the two triggers refuse an update that names either the counted seconds or the
  // anchor, while other updates of the session would pass. RAISE(ABORT) undoes the statement and
  // reports an error.
  sql("CREATE TRIGGER refuse_snapshot BEFORE UPDATE OF accumulated_seconds ON sessions "
      "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
  sql("CREATE TRIGGER refuse_anchor BEFORE UPDATE OF last_observed_at ON sessions "
      "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
  const Result<Session> paused = repository->pauseSession(s.id, employee).result();
  ASSERT_TRUE(paused.isFailure());
  EXPECT_EQ(paused.failure().kind(), FailureKind::Database);
  const Result<Session> voided = repository->voidSession(employee, QStringLiteral("خطأ"), s.id).result();
  ASSERT_TRUE(voided.isFailure());
  EXPECT_EQ(voided.failure().kind(), FailureKind::Database);
  EndSessionParams end;
  end.sessionId = s.id;
  end.employeeId = employee;
  // Card, so that a missing shift cannot be the reason for the failure.
  end.paymentMethod = QStringLiteral("card");
  const Result<Session> ended = repository->endSession(end).result();
  ASSERT_TRUE(ended.isFailure());
  EXPECT_EQ(ended.failure().kind(), FailureKind::Database);
  // Checked after all three commands: none of them may change the status or free the resource once
  // the snapshot has failed.
  EXPECT_EQ(row(s.id).status, "active");
  EXPECT_EQ(resourceStatus(), "busy");
  EXPECT_FALSE(repository->snapshotSessionTime(s.id).result());  // the timer path only logs
}

// The grace is 60 seconds and includes its last second: at 60 an employee may void, at 61 it takes
// an administrator. Beyond the role, the account itself must exist and be active at whatever time.
TEST_F(SessionLifecycle, voidFollowsTheGraceRule) {
  // An administrator by role, so the refusal within the grace can come only from the account being
  // inactive.
  const QString inactive = orvanta::testing::seedUser(*db, {QStringLiteral("gone"), QStringLiteral("admin"), false});
  const struct {
    const char* name;
    int64_t seconds;
    QString actor;
    bool allowed;
  } cases[] = {
      {"at exactly the grace anyone may void", 60, employee, true},
      {"beyond the grace an employee may not", 61, employee, false},
      {"beyond the grace an administrator may", 61, admin, true},
      {"a padded administrator id is trimmed", 61, QStringLiteral("  %1 ").arg(admin), true},
      {"an inactive account may not, even within the grace", 10, inactive, false},
      {"an unknown account may not", 10, newId(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Session s = start();
    clock->advanceSeconds(c.seconds);
    const Result<Session> r = repository->voidSession(c.actor, QStringLiteral(" خطأ في البدء "), s.id).result();
    if (c.allowed) {
      ASSERT_TRUE(r.isOk()) << r.failure().toString().toStdString();
      EXPECT_EQ(r.value().status, SessionStatus::Cancelled);
      EXPECT_EQ(r.value().totalCost, 0);
      EXPECT_EQ(r.value().voidedBy, c.actor.trimmed());
      EXPECT_EQ(r.value().voidReason, QStringLiteral("خطأ في البدء"));
      // A voided session gets no end time; its cancelled status is what closes it.
      EXPECT_EQ(r.value().endTime, std::nullopt);
      // The start wrote a create row for the same session, so that action is left out and the void
      // alone is counted. The row must carry the trimmed account id.
      EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE entity_id = ? AND user_id = ? AND action <> 'create'", {s.id, c.actor.trimmed()}), 1);
      EXPECT_EQ(resourceStatus(), "available");
    } else {
      ASSERT_TRUE(r.isFailure());
      EXPECT_EQ(r.failure().kind(), FailureKind::Permission);
      EXPECT_EQ(row(s.id).status, "active");
      // The refused session still holds the resource. Closing it by hand and freeing the resource
      // lets the next case start its own session.
      sql("UPDATE sessions SET status = 'cancelled' WHERE id = ?", {s.id});
      sql("UPDATE resources SET status = 'available' WHERE id = ?", {resource});
    }
  }
}

// Within the grace voiding needs updateSession; beyond it an administrator holding deleteSession
// as well, each read with the account's own overrides at the write.
TEST_F(SessionLifecycle, voidReadsTheAccountsOwnOverridesOnBothSidesOfTheGrace) {
  const struct {
    const char* name;
    int64_t seconds;
    Permission right;
    bool needsAdministrator;
  } sides[] = {{"within the grace", 10, Permission::updateSession, false},
               {"beyond the grace", 61, Permission::deleteSession, true}};
  // Runs the seeded accounts on both sides of the grace, each with a session of its own. The
  // accounts are seeded for the permission that matters on that side.
  for (const auto& side : sides) {
    const testing::ActorTable actors = testing::seedActors(*db, side.right);
    // Copied so that one more account can be added for the side that needs an administrator.
    std::vector<testing::Actor> rows = actors.rows;
    if (side.needsAdministrator) {
      // This administrator keeps deleteSession and lacks updateSession. Beyond the grace both are
      // needed, so the void must be refused.
      const QString noUpdate = orvanta::testing::seedUser(*db, {QStringLiteral("no-update"), QStringLiteral("admin")});
      deny(noUpdate, Permission::updateSession);
      rows.push_back({"administrator with updateSession withdrawn", noUpdate, false, true});
    }
    for (const testing::Actor& actor : rows) {
      SCOPED_TRACE(std::string(side.name) + ", " + actor.name);
      const Session s = start();
      clock->advanceSeconds(side.seconds);
      const Result<Session> r = repository->voidSession(actor.id, QStringLiteral("خطأ"), s.id).result();
      // Works out the expected answer from the account: beyond the grace, an employee who was
      // granted the right is still refused for not being an administrator, while within it the
      // right alone is enough.
      const bool allowed = actor.holdsRight && (!side.needsAdministrator || actor.isAdmin);
      const int64_t audits = count("SELECT COUNT(*) FROM audit_logs WHERE entity_id = ? AND action <> 'create'", {s.id});
      if (allowed) {
        ASSERT_TRUE(r.isOk()) << r.failure().toString().toStdString();
        EXPECT_EQ(row(s.id).status, "cancelled");
        EXPECT_EQ(audits, 1);
      } else {
        ASSERT_TRUE(r.isFailure());
        EXPECT_EQ(r.failure().kind(), FailureKind::Permission);
        EXPECT_EQ(row(s.id).status, "active");
        // A refused void leaves no audit row besides the one for the start.
        EXPECT_EQ(audits, 0);
        sql("UPDATE sessions SET status = 'cancelled' WHERE id = ?", {s.id});
        sql("UPDATE resources SET status = 'available' WHERE id = ?", {resource});
      }
    }
  }
}

TEST_F(SessionLifecycle, voidIsRefusedWhileTheTabHoldsAnOrder) {
  const Session s = start();
  // No time has passed, so the employee is within the grace and the order is the one obstacle
  // left.
  const QString order = seedCafeteriaOrder(s.id, {500});
  const Result<Session> r = repository->voidSession(employee, QStringLiteral("خطأ"), s.id).result();
  ASSERT_TRUE(r.isFailure());
  EXPECT_EQ(r.failure().code(), "SESSION_HAS_TAB_ITEMS");
  // A cancelled order no longer counts as held by the tab, and the same void then succeeds.
  sql("UPDATE cafeteria_orders SET status = 'cancelled' WHERE id = ?", {order});
  EXPECT_TRUE(repository->voidSession(employee, QStringLiteral("خطأ"), s.id).result().isOk());
}

// The worked bill: 35 minutes at 3000 in 15-minute steps (2250), 10 % membership (225), one
// cafeteria order of 1000, tax at 1400 bps on 3025 = 423.5 → 424, total 3449.
class SessionSettlement : public SessionLifecycle {
 protected:
  // The membership must be in the table before the session is ended, and its dates run from
  // yesterday to 30 days ahead so that it is valid throughout the test.
  Session startMember() {
    const QString customer = seedCustomer(QStringLiteral("عضو"));
    sync([&](AppDatabase& d) {
      const DateTime n = now();
      d.customerMemberships().insert(CustomerMembershipsCompanion::insert(
          newId(), customer, 10, n.addDays(-1), n.addDays(30), admin, QStringLiteral("ترقية"), n, n));
    });
    return startFor(customer);
  }
  // Card is the default because it needs no open shift; tests about cash pass the method
  // themselves.
  EndSessionParams endParams(const QString& id, const QString& method = QStringLiteral("card")) {
    EndSessionParams p;
    p.sessionId = id;
    p.employeeId = employee;
    p.paymentMethod = method;
    return p;
  }
  // Dereferences the lookup, so it may be called only after a successful end has written the
  // settlement.
  TransactionModel settlement(const QString& sessionId) {
    return sync([&](AppDatabase& d) { return *d.transactions().lookup("WHERE session_id = ?", {sessionId}); });
  }
};

TEST_F(SessionSettlement, buildsTheWorkedBillAndSettlesItWithItsSnapshot) {
  const Session s = startMember();
  seedCafeteriaOrder(s.id, {600, 400});
  clock->advanceSeconds(35 * 60);
  // Books the 35 minutes in the session row before the bill is read.
  ASSERT_FALSE(repository->snapshotSessionTime(s.id).result());
  const SessionBill bill = ok(repository->getSessionBill(s.id));
  EXPECT_EQ(bill.billableMinutes, 35);
  // 3000 an hour is 50 a minute; 35 minutes round up to 45 in steps of 15, and 45 times 50 is
  // 2250. The billable minutes above stay at 35 because they are given before rounding.
  EXPECT_EQ(bill.timeCost, 2250);
  EXPECT_EQ(bill.memberDiscount, 225);
  EXPECT_EQ(bill.memberDiscountPercent, 10);
  EXPECT_EQ(bill.linesTotal, 1000);
  EXPECT_EQ(bill.tax, 424);
  EXPECT_EQ(bill.total, 3449);
  // One order makes one bill line holding its two items, whereas the settlement snapshot further
  // down lists the items separately.
  ASSERT_EQ(bill.lines.size(), 1u);
  EXPECT_EQ(bill.lines[0].items.size(), 2u);

  openShift();
  EndSessionParams p = endParams(s.id, QStringLiteral("cash"));
  // The total the cashier has seen; the end goes through only if its own bill comes to the same
  // amount.
  p.expectedTotal = 3449;
  const Session ended = ok(repository->endSession(p));
  EXPECT_EQ(ended.status, SessionStatus::Completed);
  EXPECT_EQ(ended.totalCost, 3449);
  EXPECT_EQ(resourceStatus(), "available");

  const TransactionModel t = settlement(s.id);
  EXPECT_EQ(t.type, "session_settlement");
  EXPECT_EQ(t.amount, 3449);
  EXPECT_EQ(t.discount, 225);
  // The key is built from the session id, which ties the settlement to this one session.
  EXPECT_EQ(t.idempotencyKey, QStringLiteral("session-settlement:") + s.id);
  const SettlementSnapshotRead read = SettlementAllocations::readNotes(t.notes, t.id);
  ASSERT_EQ(read.state, SettlementSnapshotState::present);
  // The tax of the parts must add up to the tax of the transaction: 284 for the time, 84 for the
  // 600 and 56 for the 400 make 424.
  EXPECT_EQ(read.allocations->tax(), t.tax);
  EXPECT_EQ(t.tax, 424);
  // The time after the membership discount: 2250 less 225. Its tax at 14 % is 283.5, rounded to
  // 284.
  EXPECT_EQ(read.allocations->timeNet, 2025);
  EXPECT_EQ(read.allocations->timeTax, 284);
  ASSERT_EQ(read.allocations->lines.size(), 2u);
  EXPECT_EQ(read.allocations->lines[0].net, 600);
  EXPECT_EQ(read.allocations->lines[0].tax, 84);
  EXPECT_TRUE(read.allocations->lines[0].restockable);
  // The stored notes carry the snapshot along with the text; displayNotes gives back the readable
  // part alone.
  EXPECT_EQ(SettlementAllocations::displayNotes(t.notes), QStringLiteral("تسوية جلسة"));

  // A second end finds it completed.
  const Result<Session> again = repository->endSession(endParams(s.id)).result();
  ASSERT_TRUE(again.isFailure());
  EXPECT_EQ(again.failure(), ConflictFailure(QStringLiteral("الجلسة منتهية بالفعل")));
}

TEST_F(SessionSettlement, withoutLoyaltyPackagesOrMembershipTheNotesAreThePlainText) {
  const Session s = start();
  clock->advanceSeconds(61);
  ok(repository->endSession(endParams(s.id)));
  const TransactionModel t = settlement(s.id);
  // With nothing to allocate beyond the plain bill, the notes hold the text and no snapshot.
  EXPECT_EQ(t.notes, QStringLiteral("تسوية جلسة"));
  EXPECT_EQ(t.discount, 0);
  // 61 seconds are billed as one step of 15 minutes, 750, which is above the minimum charge of
  // 500.
  EXPECT_EQ(t.amount, 855);  // 750 + 14 %
  EXPECT_EQ(t.tax, 105);
}

// At 14 minutes the bill is one step, 750 and 105 tax, 855 in all. Two minutes later it is two
// steps, 1500 and 210 tax, 1710. The end finds 1710 against the expected 855 and must refuse.
TEST_F(SessionSettlement, aChangedBillUndoesEverythingTheSnapshotIncluded) {
  const Session s = start();
  clock->advanceSeconds(14 * 60);
  ASSERT_FALSE(repository->snapshotSessionTime(s.id).result());
  const SessionBill seen = ok(repository->getSessionBill(s.id));
  // Taken after the snapshot, so it holds the 14 minutes already booked.
  const SessionModel before = row(s.id);
  clock->advanceSeconds(2 * 60);  // crosses into the next 15-minute step
  EndSessionParams p = endParams(s.id);
  p.expectedTotal = seen.total;
  const Result<Session> r = repository->endSession(p).result();
  ASSERT_TRUE(r.isFailure());
  EXPECT_EQ(r.failure().code(), "BILL_CHANGED");
  // Compares the whole row: the two minutes booked by the end itself must be rolled back along
  // with the rest.
  EXPECT_EQ(row(s.id), before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions"), 0);
  EXPECT_EQ(resourceStatus(), "busy");
  // Reloading the bill and confirming again succeeds.
  ASSERT_FALSE(repository->snapshotSessionTime(s.id).result());
  // Now 16 minutes are booked and the clock stands still, so the bill read here is the one the end
  // works out.
  p.expectedTotal = ok(repository->getSessionBill(s.id)).total;
  EXPECT_TRUE(repository->endSession(p).result().isOk());
}

// Cash, or a mixed payment with a cash part, needs an open shift; card and e-wallet do not. If a
// shift is open it is recorded whatever the method. At 61 seconds the bill is 855, so 400 and 455
// add up while 400 and 400 fall short.
TEST_F(SessionSettlement, cashNeedsAnOpenShiftAndTheShiftIsRecordedWhateverTheMethod) {
  const struct {
    const char* name;
    QString method;
    std::optional<std::vector<TenderPart>> parts;
    bool shiftOpen;
    int64_t seconds;
    QString code;  // empty: succeeds
  } cases[] = {
      {"cash without a shift", "cash", std::nullopt, false, 61, "NO_OPEN_SHIFT"},
      {"cash with a shift", "cash", std::nullopt, true, 61, ""},
      {"card without a shift", "card", std::nullopt, false, 61, ""},
      {"card with a shift", "card", std::nullopt, true, 61, ""},
      {"e-wallet without a shift", "eWallet", std::nullopt, false, 61, ""},
      {"mixed with a cash part without a shift", "mixed",
       std::vector<TenderPart>{{"cash", 400, std::nullopt}, {"card", 455, std::nullopt}}, false, 61, "NO_OPEN_SHIFT"},
      {"mixed card and e-wallet without a shift", "mixed",
       std::vector<TenderPart>{{"card", 400, std::nullopt}, {"eWallet", 455, std::nullopt}}, false, 61, ""},
      {"mixed parts short of the amount", "mixed",
       std::vector<TenderPart>{{"card", 400, std::nullopt}, {"eWallet", 400, std::nullopt}}, true, 61, "VALIDATION_ERROR"},
      {"a free session paid as cash still needs a shift", "cash", std::nullopt, false, 0, "NO_OPEN_SHIFT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the shifts of earlier cases, so that shiftOpen alone decides whether there is one.
    sql("DELETE FROM shifts");
    if (c.shiftOpen) openShift();
    const Session s = start();
    clock->advanceSeconds(c.seconds);
    EndSessionParams p = endParams(s.id, c.method);
    p.tenderParts = c.parts;
    const Result<Session> r = repository->endSession(p).result();
    if (c.code.isEmpty()) {
      ASSERT_TRUE(r.isOk()) << r.failure().toString().toStdString();
      // Also checks the card case with an open shift, where the shift is recorded though it was
      // not required.
      EXPECT_EQ(settlement(s.id).shiftId.has_value(), c.shiftOpen);
      EXPECT_EQ(settlement(s.id).paymentMethod, c.method);
    } else {
      ASSERT_TRUE(r.isFailure());
      EXPECT_EQ(r.failure().code(), c.code) << r.failure().toString().toStdString();
      EXPECT_EQ(row(s.id).status, "active");
      EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE session_id = ?", {s.id}), 0);
      // Frees the shared resource after a refusal; a successful end has already done so.
      sql("UPDATE sessions SET status = 'cancelled' WHERE id = ?", {s.id});
      sql("UPDATE resources SET status = 'available' WHERE id = ?", {resource});
    }
  }
}

TEST_F(SessionSettlement, endNeedsTheEndRightAndASuspiciousSessionAnAdministrator) {
  const Session s = start();
  clock->advanceSeconds(61);
  deny(employee, Permission::endSession);
  Result<Session> r = repository->endSession(endParams(s.id)).result();
  ASSERT_TRUE(r.isFailure());
  EXPECT_EQ(r.failure().kind(), FailureKind::Permission);

  // Gives the employee the end right back by dropping the override, so that the next refusal can
  // come only from the suspicious flag.
  sql("DELETE FROM user_permission_grants");
  // Set directly in the table to spare the test a clock rollback.
  sql("UPDATE sessions SET is_suspicious = 1 WHERE id = ?", {s.id});
  r = repository->endSession(endParams(s.id)).result();
  ASSERT_TRUE(r.isFailure());
  EXPECT_EQ(r.failure(), PermissionFailure(QStringLiteral("يتطلب إنهاء الجلسة المشبوهة صلاحية المدير")));
  EndSessionParams byAdmin = endParams(s.id);
  byAdmin.employeeId = admin;
  EXPECT_TRUE(repository->endSession(byAdmin).result().isOk());
}

}  // namespace
}  // namespace orvanta

#include "core/database/daos/customer_packages_dao.h"
#include "core/database/daos/loyalty_entries_dao.h"
#include "core/database/daos/settings_dao.h"
#include "core/database/daos/transactions_dao.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/loyalty_entries_table.h"
#include "core/database/tables/package_definitions_table.h"

namespace orvanta {
namespace {

// The whole worked settlement: 95 minutes of which a package covers 60, 10 % membership, a
// cafeteria order of 600 + 400, 449 points worth a piastre each.
class SessionLedgers : public SessionSettlement {
 protected:
  // Empty until arrange() has run; startFor(customer) must come after it.
  QString customer;
  QString package;

  // Seeds a customer with all that can lower a bill. Points are worth one piastre each and are
  // earned at one per 100 piastres. Without the membership the package and the points remain,
  // which lets a test look at the package alone.
  void arrange(bool withMembership = true) {
    customer = seedCustomer(QStringLiteral("عضو"));
    sync([&](AppDatabase& d) {
      const DateTime n = now();
      d.settingsDao().upsertSetting(QStringLiteral("loyalty_enabled"), QStringLiteral("true"), QStringLiteral("bool"));
      d.settingsDao().upsertSetting(QStringLiteral("loyalty_points_per_unit"), QStringLiteral("1"), QStringLiteral("int"));
      d.settingsDao().upsertSetting(QStringLiteral("loyalty_unit_piastres"), QStringLiteral("100"), QStringLiteral("int"));
      d.settingsDao().upsertSetting(QStringLiteral("loyalty_point_value_piastres"), QStringLiteral("1"), QStringLiteral("int"));
      if (withMembership) {
        d.customerMemberships().insert(CustomerMembershipsCompanion::insert(
            newId(), customer, 10, n.addDays(-1), n.addDays(30), admin, QStringLiteral("ترقية"), n, n));
      }
      // A balance of 1000 points is enough for the 449, 100 and 999 that the tests redeem, so a
      // refusal is not about the balance.
      d.loyaltyEntriesDao().insertEntry(
          LoyaltyEntriesCompanion::insert(newId(), customer, QStringLiteral("earn"), 1000, newId(), n.addDays(-2)));
      // The definition and the sale are inserted before the package, because the package row
      // refers to both by id.
      const QString definition = newId();
      // The package is for the fixture's own plan, the one its sessions are started on.
      d.packageDefinitions().insert(PackageDefinitionsCompanion::insert(definition, QStringLiteral("باقة ساعة"), plan, 60, 3000, n, n));
      const QString sale = newId();
      auto saleRow = TransactionsCompanion::insert(sale, QStringLiteral("package_sale"), 3000, QStringLiteral("card"), employee, n, n);
      saleRow.customerId = std::optional<QString>(customer);
      d.transactionsDao().insertTransaction(saleRow);
      package = newId();
      d.customerPackagesDao().insertPackage(CustomerPackagesCompanion::insert(
          package, customer, definition, QStringLiteral("باقة ساعة"), plan, QStringLiteral("ساعة"), 60, 3000, sale,
          QStringLiteral("active"), n.addDays(-1), n.addDays(-1)));
    });
  }
};

TEST_F(SessionLedgers, settlesTheWorkedExampleWithPointsAndAPackageInOneTransaction) {
  arrange();
  const Session s = startFor(customer);
  seedCafeteriaOrder(s.id, {600, 400});
  clock->advanceSeconds(95 * 60);
  ASSERT_FALSE(repository->snapshotSessionTime(s.id).result());

  const SessionBill bill = ok(repository->getSessionBill(s.id));
  // 95 minutes less the 60 covered leaves 35, which again costs 2250, so the bill matches the
  // worked one.
  EXPECT_EQ(bill.coveredMinutes(), 60);
  ASSERT_EQ(bill.packageCoverages.size(), 1u);
  EXPECT_EQ(bill.packageCoverages[0].customerPackageId, package);
  EXPECT_EQ(bill.timeCost, 2250);
  EXPECT_EQ(bill.memberDiscount, 225);
  EXPECT_EQ(bill.tax, 424);
  EXPECT_EQ(bill.total, 3449);

  openShift();
  EndSessionParams end = endParams(s.id, QStringLiteral("cash"));
  // 449 points take 449 off 3449. The expected total is therefore given after the points, as 3000.
  end.loyaltyPoints = 449;
  end.expectedTotal = 3000;
  const Session ended = ok(repository->endSession(end));
  EXPECT_EQ(ended.totalCost, 3000);

  const TransactionModel t = settlement(s.id);
  EXPECT_EQ(t.amount, 3000);
  // The transaction holds the two discounts as one sum, 674, while the snapshot keeps the points
  // apart.
  EXPECT_EQ(t.discount, 449 + 225);
  EXPECT_EQ(t.tax, 369);
  const std::optional<SettlementAllocations> a = SettlementAllocations::fromNotes(t.notes, t.id);
  ASSERT_TRUE(a);
  // The figures agree with the 449 being shared out by each part's amount with tax. Time 2309, and
  // items of 684 and 456, lose 301, 89 and 59, leaving 2008, 595 and 397, which make 3000. Each is
  // then split into net and tax, for the time 1761 and 247. The three taxes sum to the 369 above.
  EXPECT_EQ(a->timeNet, 1761);
  EXPECT_EQ(a->timeTax, 247);
  ASSERT_EQ(a->lines.size(), 2u);
  EXPECT_EQ(std::make_pair(a->lines[0].net, a->lines[0].tax), std::make_pair(int64_t(522), int64_t(73)));
  EXPECT_EQ(std::make_pair(a->lines[1].net, a->lines[1].tax), std::make_pair(int64_t(348), int64_t(49)));
  EXPECT_EQ(a->loyaltyDiscount, 449);
  EXPECT_TRUE(a->loyaltyRedeemEntryId.has_value());
  EXPECT_TRUE(a->loyaltyEarnEntryId.has_value());
  ASSERT_EQ(a->packageUsageEntryIds.size(), 1u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM loyalty_entries WHERE idempotency_key = ?",
                  {QStringLiteral("loyalty-redeem:session:") + s.id}), 1);
  // This key names both the session and the package, so using two packages in one session would
  // give two different keys.
  EXPECT_EQ(count("SELECT COUNT(*) FROM package_entries WHERE idempotency_key = ?",
                  {QStringLiteral("pkg-usage:") + s.id + ":" + package}), 1);
  EXPECT_EQ(row(s.id).loyaltyDiscount, 449);
}

// Each row the end touches is written once, in its final form: the session with its time, end
// and points together, the settlement with the notes that name the entries written after it.
// An entry already there under its key is named instead of the one the end meant to write.
TEST_F(SessionLedgers, theEndWritesEachRowOnceAndItsNotesNameTheEntriesThere) {
  arrange();
  // The second round has a redemption stored under the session's key before the end runs, so the
  // end cannot insert its own and must name the existing one.
  for (const bool redeemedBefore : {false, true}) {
    SCOPED_TRACE(redeemedBefore ? "a redemption already keyed to the session" : "a first end");
    const Session s = startFor(customer);
    seedCafeteriaOrder(s.id, {600, 400});
    clock->advanceSeconds(95 * 60);
    openShift();
    const QString earlier = newId();
    if (redeemedBefore) {
      sync([&](AppDatabase& d) {
        // Stored with -1 point, unlike the 100 redeemed below, to make it a different entry from
        // the one the end would write.
        d.loyaltyEntriesDao().insertEntry(LoyaltyEntriesCompanion::insert(
            earlier, customer, QStringLiteral("redeem"), -1, QStringLiteral("loyalty-redeem:session:") + s.id, now()));
      });
    }
    // total_changes() counts the rows inserted, updated or deleted since the connection was
    // opened. The difference around the end is the number of row writes, so a row written twice
    // counts twice and shows up.
    const auto changes = [&] { return count("SELECT total_changes()"); };
    const int64_t before = changes();
    EndSessionParams end = endParams(s.id, QStringLiteral("cash"));
    end.loyaltyPoints = 100;
    // No snapshot is taken beforehand, so the 95 minutes must be booked by the end within its one
    // write of the session.
    ok(repository->endSession(end));
    // The session, the resource, the settlement, the two points entries, the package use and its
    // package used up, the customer and the audit row; with an earlier redemption, the notes again
    // in place of the redemption.
    EXPECT_EQ(changes() - before, 9);

    const TransactionModel t = settlement(s.id);
    const std::optional<SettlementAllocations> a = SettlementAllocations::fromNotes(t.notes, t.id);
    ASSERT_TRUE(a);
    // Looks up an entry's id by its key and dereferences the result, so the entry must exist.
    // Comparing ids proves that the notes point at the stored rows.
    const auto entryKeyed = [&](const char* table, const QString& key) {
      return sync([&](AppDatabase& d) {
        return d.selectOne(std::string("SELECT id FROM ") + table + " WHERE idempotency_key = ?", {key})->at(0).toText();
      });
    };
    EXPECT_EQ(a->loyaltyRedeemEntryId, entryKeyed("loyalty_entries", QStringLiteral("loyalty-redeem:session:") + s.id));
    if (redeemedBefore) {
      EXPECT_EQ(a->loyaltyRedeemEntryId, earlier);
    }
    // The earn key is built from the settlement's id, the redeem key from the session's.
    EXPECT_EQ(a->loyaltyEarnEntryId, entryKeyed("loyalty_entries", QStringLiteral("loyalty-earn:") + t.id));
    ASSERT_EQ(a->packageUsageEntryIds.size(), 1u);
    EXPECT_EQ(a->packageUsageEntryIds[0], entryKeyed("package_entries", QStringLiteral("pkg-usage:") + s.id + ":" + package));

    const SessionModel stored = row(s.id);
    EXPECT_EQ(stored.status, "completed");
    EXPECT_EQ(stored.accumulatedSeconds, 95 * 60);
    // The anchor ends at the end time, so no stretch between the last count and the end is left
    // unbooked.
    EXPECT_EQ(stored.lastObservedAt, stored.endTime);
    EXPECT_EQ(stored.loyaltyDiscount, 100);
    EXPECT_EQ(stored.totalCost, t.amount);
    EXPECT_EQ(resourceStatus(), "available");
    // The package is used up by the first end; the second pays its time in full.
    sql("UPDATE customer_packages SET status = 'active' WHERE id = ?", {package});
    // With its use deleted and the package active again, the next round finds the 60 minutes
    // unspent, which its check for one usage entry relies on.
    sql("DELETE FROM package_entries WHERE customer_package_id = ?", {package});
  }
}

TEST_F(SessionLedgers, pointsWorthMoreThanTheBillAreRefusedAndNothingIsWritten) {
  arrange();
  const Session s = startFor(customer);
  clock->advanceSeconds(61 * 60);  // 60 covered, one step of 15 billed: 750 − 75 + 95 = 770
  EndSessionParams end = endParams(s.id);
  // Within the balance of 1000 but above the bill of 770, so the limit that refuses it is the
  // bill.
  end.loyaltyPoints = 999;
  const Result<Session> r = repository->endSession(end).result();
  ASSERT_TRUE(r.isFailure());
  EXPECT_EQ(r.failure().code(), "LOYALTY_EXCEEDS_BILL");
  EXPECT_EQ(row(s.id).status, "active");
  EXPECT_EQ(count("SELECT COUNT(*) FROM package_entries WHERE kind = 'usage'"), 0);
  // The one entry left is the earned balance from arrange(); neither a redemption nor a new
  // earning was written.
  EXPECT_EQ(count("SELECT COUNT(*) FROM loyalty_entries"), 1);
}

// A bill brought to 0 by package minutes is paid as cash without an open shift.
TEST_F(SessionLedgers, aBillCoveredByAPackageNeedsNoShiftForCash) {
  arrange(false);
  const Session s = startFor(customer);
  // 45 minutes fit within the 60 of the package, so no time is left to price, and the minimum
  // charge does not apply to a covered session.
  clock->advanceSeconds(45 * 60);
  const Result<Session> r = repository->endSession(endParams(s.id, QStringLiteral("cash"))).result();
  ASSERT_TRUE(r.isOk()) << r.failure().toString().toStdString();
  EXPECT_EQ(r.value().totalCost, 0);
  // No shift was opened, so the settlement has none to record. In the table of payment methods
  // above, a cash session ended at 0 seconds without a package is still refused.
  EXPECT_FALSE(settlement(s.id).shiftId.has_value());
}

}  // namespace
}  // namespace orvanta
