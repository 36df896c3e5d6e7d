/*
 * Drives the reservation repository through creating, editing, cancelling, marking absent and
 * listing, then reads the stored rows and audit entries to see what was really written. Bookings
 * made with book pass through the repository's own checks, while seedReservation puts rows in
 * directly, so a test can set up overlaps, ranks and statuses that the repository would refuse.
 * Repository calls hand back a pending result, which ok turns into the value and failureOf into
 * the Failure. Several tests build up rows step by step, so the order of statements inside them
 * matters.
 */
#include "features/reservations/data/repositories/reservation_repository_impl.h"

#include "core/database/tables/audit_logs_table.h"
#include "core/utils/ordered_json.h"

#include "features/reservations/reservation_fixture.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using std::chrono::minutes;
using testing::newId;

class ReservationRepositoryTest : public testing::ReservationFixture {
 protected:
  // Probes a bare time range, so a test can ask about a slot without booking it.
  bool conflicts(const QString& on, const DateTime& start, const DateTime& end,
                 std::optional<QString> exclude = std::nullopt) {
    return ok(reservations->checkReservationConflict({on, start, end, std::move(exclude)}));
  }

  // Returns the entries oldest first. Entries written at the same clock time tie on created_at,
  // and rowid then keeps them in insertion order, which the tests rely on when they pick an entry
  // by index or take the last one.
  std::vector<AuditLogModel> auditRows(const QString& reservationId) {
    return sync([&](AppDatabase& d) {
      return d.auditLogs().list("WHERE entity_type = 'reservation' AND entity_id = ? ORDER BY created_at, rowid",
                                {reservationId});
    });
  }

  // Every edit states a status and an employee, and fields left unset keep their stored value. A
  // test that wants no status change therefore passes the current status and then fills in just
  // the field it is about.
  UpdateReservationParams edit(const QString& id, ReservationStatus status) const {
    UpdateReservationParams p;
    p.reservationId = id;
    p.status = status;
    p.employeeId = employee;
    return p;
  }
};

TEST_F(ReservationRepositoryTest, AnActiveBookingBlocksExactlyItsOwnSlotOnItsOwnResource) {
  book(at(18), 60);
  struct Case {
    const char* name;
    bool onOther;
    DateTime start, end;
    bool conflict;
  };
  // A booking covers its start but not its end. With 18:00 to 19:00 taken, a range starting at
  // 19:00 or ending at 18:00 fits, while one starting at 18:59 shares a minute and collides.
  const Case cases[] = {
      {"right after it", false, at(19), at(20), false},
      {"overlapping its last minute", false, at(18, 59), at(19, 30), true},
      {"right before it", false, at(17), at(18), false},
      {"inside it", false, at(18, 15), at(18, 45), true},
      {"the same time on another resource", true, at(18, 59), at(19, 30), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(conflicts(c.onOther ? otherResource : resource, c.start, c.end), c.conflict) << c.name;
  }
  // Its own stored duration decides where it ends.
  seedReservation(at(14), 240, QStringLiteral("confirmed"), std::nullopt, otherResource);
  // 14:00 plus 240 minutes ends at 18:00, so 17:59 is still taken. A search that looked only at
  // bookings starting shortly before the requested time would miss this one.
  EXPECT_TRUE(conflicts(otherResource, at(17, 59), at(18, 30)));
}

TEST_F(ReservationRepositoryTest, OnlyPendingAndConfirmedBookingsOffTheWaitlistBlock) {
  struct Case {
    const char* status;
    std::optional<int64_t> rank;
    bool deleted;
  };
  // The last two rows are pending, which would normally block, so the deletion mark and the rank
  // are each shown to be enough to free the slot.
  const Case cases[] = {{"cancelled", {}, false}, {"noShow", {}, false}, {"completed", {}, false},
                        {"pending", {}, true},    {"pending", 1, false}};
  for (const Case& c : cases) {
    const QString id = seedReservation(at(18), 60, QString::fromLatin1(c.status), c.rank);
    if (c.deleted) sql("UPDATE reservations SET is_deleted = 1 WHERE id = ?", {id});
    EXPECT_FALSE(conflicts(resource, at(18), at(19))) << c.status << (c.deleted ? " deleted" : "");
    // Removes the row outright so that the next case starts with an empty table and its answer
    // depends on its own row alone.
    sql("DELETE FROM reservations");
  }
}

TEST_F(ReservationRepositoryTest, ATakenSlotIsRefusedOrWaitlistedAfterTheResourcesHighestOpenRank) {
  const Reservation holder = book(at(18), 60);
  EXPECT_EQ(holder.status, ReservationStatus::Pending);
  EXPECT_EQ(holder.waitlistRank, std::nullopt);

  // 18:30 to 19:30 overlaps the second half of the held hour, and without allowWaitlist the
  // request is refused instead of ranked.
  const Failure refused = failureOf(reservations->createReservation(booking(at(18, 30), 60)));
  EXPECT_EQ(refused, ConflictFailure(QStringLiteral(
                         "A reservation already exists for this resource during the requested time")));

  // Ranks 1 and 3 wait on other days; a cancelled rank 9 no longer counts.
  seedReservation(at(9, 0, 20), 60, QStringLiteral("pending"), 1);
  // Ranks are counted per resource and not per day, and a confirmed booking that still has a rank
  // counts as waiting too.
  seedReservation(at(9, 0, 21), 60, QStringLiteral("confirmed"), 3);
  seedReservation(at(9, 0, 22), 60, QStringLiteral("cancelled"), 9);
  CreateReservationParams waiting = booking(at(18, 30), 60);
  waiting.allowWaitlist = true;
  const Reservation waitlisted = book(waiting);
  // The highest open rank is 3, so this one gets 4. Counting the cancelled booking would have
  // given 10.
  EXPECT_EQ(waitlisted.waitlistRank, 4);
  EXPECT_EQ(waitlisted.status, ReservationStatus::Pending);
  EXPECT_FALSE(waitlisted.isActive());

  // The first request on the other resource's waitlist is rank 1; a free slot gets no rank.
  seedReservation(at(12), 60, QStringLiteral("pending"), std::nullopt, otherResource);
  CreateReservationParams first = booking(at(12), 30, otherResource);
  first.allowWaitlist = true;
  EXPECT_EQ(book(first).waitlistRank, 1);
  // allowWaitlist is a permission, not a request: nothing holds 20:00, so the booking takes the
  // slot normally.
  CreateReservationParams free = booking(at(20), 30);
  free.allowWaitlist = true;
  EXPECT_EQ(book(free).waitlistRank, std::nullopt);
  // The two unranked rows are the holder at 18:00 and the booking at 20:00. The rest on this
  // resource have a rank.
  EXPECT_EQ(count("SELECT COUNT(*) FROM reservations WHERE waitlist_rank IS NULL AND resource_id = ?", {resource}), 2);
}

TEST_F(ReservationRepositoryTest, TwoSavesSentTogetherNeverBothTakeOneSlot) {
  // Both saves are issued before either result is awaited. The conflict check and the insert have
  // to act as one step, because otherwise each save could find the time free before the other has
  // stored its row.
  auto first = reservations->createReservation(booking(at(18), 60));
  auto second = reservations->createReservation(booking(at(18, 30), 60));
  EXPECT_TRUE(first.result().isOk());
  EXPECT_EQ(second.result().failure().code(), "CONFLICT");
  EXPECT_EQ(count("SELECT COUNT(*) FROM reservations"), 1);
}

TEST_F(ReservationRepositoryTest, CreateStoresWholeMinutesAndAuditsTheNewBooking) {
  CreateReservationParams p = booking(at(18), 0);
  // Replaces the zero duration passed above with 5370 seconds, to show what happens to a part of a
  // minute.
  p.estimatedDuration = std::chrono::seconds(89 * 60 + 30);
  p.pricingPlanId = plan;
  p.source = QStringLiteral("whatsapp");
  p.depositAmount = 5000;
  p.depositStatus = QStringLiteral("paid");
  p.notes = QStringLiteral("عيد ميلاد");
  const Reservation r = book(p);
  EXPECT_EQ(stored(r.id).estimatedDurationMinutes, 89);
  // The returned reservation carries the duration as stored, not the 89.5 minutes that were asked
  // for.
  EXPECT_EQ(r.estimatedDuration, minutes(89));
  EXPECT_EQ(r.createdAt, DateTime::fromQDateTime(clock->now()));

  const std::vector<AuditLogModel> rows = auditRows(r.id);
  ASSERT_EQ(rows.size(), 1u);
  // The entry's action column says update even for a new booking. What tells a creation apart is
  // the action key inside the new value, together with an old value that is an empty object.
  EXPECT_EQ(rows[0].action, "update");
  EXPECT_EQ(rows[0].userId, employee);
  EXPECT_EQ(rows[0].oldValue, QStringLiteral("{}"));
  const OrderedJson v = *parseJson(*rows[0].newValue);
  std::vector<std::string> keys;
  for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
  // The comparison covers the order of the keys as well as their names, so moving a field in the
  // audit text breaks this test.
  EXPECT_EQ(keys, (std::vector<std::string>{"resource_id", "customer_id", "pricing_plan_id", "customer_name",
                                            "customer_phone", "reservation_time", "estimated_duration_minutes",
                                            "status", "source", "deposit_amount", "deposit_status", "waitlist_rank",
                                            "recurrence_rule", "reminder_status", "notes", "action"}));
  EXPECT_EQ(v["estimated_duration_minutes"], 89);
  EXPECT_EQ(v["status"], "pending");
  // The time is written as local time with milliseconds and no offset.
  EXPECT_EQ(v["reservation_time"], "2026-03-14T18:00:00.000");
  EXPECT_EQ(v["action"], "create");
}

TEST_F(ReservationRepositoryTest, CreateRefusesALinkTheResourceCannotUseAndStoresNothing) {
  // This plan exists but belongs to another activity, so being stored is not enough for a plan to
  // be accepted.
  const QString foreignPlan = seedPlan(2000, seedActivity(QStringLiteral("نشاط آخر")));
  const QString archivedCustomer = seedCustomer(QStringLiteral("مؤرشف"));
  sql("UPDATE customers SET is_deleted = 1 WHERE id = ?", {archivedCustomer});
  struct Case {
    std::optional<QString> planId, customerId;
    const char* message;
  };
  // An archived customer and an id that was never stored give the same message, so a caller cannot
  // tell them apart.
  const Case cases[] = {{foreignPlan, std::nullopt, "خيار التسعير غير صالح لهذا المورد أو غير نشط"},
                        {std::nullopt, archivedCustomer, "العميل غير موجود أو مؤرشف"},
                        {std::nullopt, newId(), "العميل غير موجود أو مؤرشف"}};
  for (const Case& c : cases) {
    CreateReservationParams p = booking(at(18), 60);
    p.pricingPlanId = c.planId;
    p.customerId = c.customerId;
    EXPECT_EQ(failureOf(reservations->createReservation(p)), ValidationFailure(QString::fromUtf8(c.message)));
  }
  // After three refused attempts there is neither a booking nor an audit entry, so a refusal must
  // not leave half of the work behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM reservations"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE entity_type = 'reservation'"), 0);
}

TEST_F(ReservationRepositoryTest, AnEditChecksTheSlotOnlyWhenItMovesTheBookingOrMakesItBlockAgain) {
  // Two overlapping bookings that only a direct write can make.
  const QString mine = seedReservation(at(18), 60, QStringLiteral("pending"));
  seedReservation(at(18, 30), 60, QStringLiteral("pending"));

  // Pending and confirmed both block, and no time is given, so this edit skips the slot check and
  // succeeds despite the overlap from 18:30 to 19:00.
  UpdateReservationParams notes = edit(mine, ReservationStatus::Confirmed);
  notes.notes = QStringLiteral("أكد بالهاتف");
  const Reservation confirmed = ok(reservations->updateReservation(notes));
  EXPECT_EQ(confirmed.status, ReservationStatus::Confirmed);
  EXPECT_EQ(confirmed.notes, QStringLiteral("أكد بالهاتف"));

  UpdateReservationParams sameTime = edit(mine, ReservationStatus::Confirmed);
  // Giving a time triggers the check even when it equals the stored one. A caller that does not
  // mean to move the booking should leave the field unset.
  sameTime.reservationTime = at(18);
  EXPECT_EQ(failureOf(reservations->updateReservation(sameTime)).code(), "CONFLICT");
  UpdateReservationParams moved = edit(mine, ReservationStatus::Confirmed);
  // The booking now holds 20:00 to 21:00, and the cases below depend on that.
  moved.reservationTime = at(20);
  EXPECT_EQ(ok(reservations->updateReservation(moved)).reservationTime, at(20));

  // A cancelled booking set back to pending must find its slot free.
  const QString cancelled = seedReservation(at(20, 30), 60, QStringLiteral("cancelled"));
  // 20:30 falls inside the moved booking. Going from cancelled to pending makes the row block
  // again, so the slot is checked although no time was given.
  EXPECT_EQ(failureOf(reservations->updateReservation(edit(cancelled, ReservationStatus::Pending))).code(), "CONFLICT");
  EXPECT_EQ(stored(cancelled).status, "cancelled");
  const QString absent = seedReservation(at(22), 60, QStringLiteral("noShow"));
  // The same kind of change succeeds here because nothing else holds 22:00.
  EXPECT_EQ(ok(reservations->updateReservation(edit(absent, ReservationStatus::Pending))).status,
            ReservationStatus::Pending);

  // A waitlisted booking whose slot is still held cannot be moved onto it.
  const QString waiting = seedReservation(at(20), 60, QStringLiteral("pending"), 1);
  UpdateReservationParams waitingTime = edit(waiting, ReservationStatus::Pending);
  waitingTime.reservationTime = at(20);
  EXPECT_EQ(failureOf(reservations->updateReservation(waitingTime)).code(), "CONFLICT");
  // Confirming without a time leaves the rank in place, so the booking stays on the waitlist and
  // does not compete for the slot. That is why no check is needed here.
  EXPECT_EQ(ok(reservations->updateReservation(edit(waiting, ReservationStatus::Confirmed))).waitlistRank, 1);
}

TEST_F(ReservationRepositoryTest, AStartedBookingKeepsItsCompletedStatus) {
  const QString started = seedReservation(at(18), 60, QStringLiteral("completed"));
  for (ReservationStatus status : {ReservationStatus::Pending, ReservationStatus::Confirmed, ReservationStatus::Cancelled}) {
    // The failure has its own code besides the text, so this refusal can be told apart from other
    // validation failures.
    EXPECT_EQ(failureOf(reservations->updateReservation(edit(started, status))),
              ValidationFailure(QStringLiteral("لا يمكن تغيير حالة حجز بدأت جلسته"), QStringLiteral("RESERVATION_COMPLETED")))
        << reservationStatusName(status).toStdString();
  }
  // Repeating the completed status counts as no change, which keeps the other fields of a started
  // booking editable.
  UpdateReservationParams notes = edit(started, ReservationStatus::Completed);
  notes.notes = QStringLiteral("لعب ساعتين");
  EXPECT_EQ(ok(reservations->updateReservation(notes)).notes, QStringLiteral("لعب ساعتين"));
  EXPECT_EQ(stored(started).status, "completed");
}

TEST_F(ReservationRepositoryTest, AnEditSetsClearsOrKeepsTheLinksAndAuditsBeforeAndAfter) {
  const QString customer = seedCustomer(QStringLiteral("سارة"));
  CreateReservationParams p = booking(at(18), 60);
  p.customerId = customer;
  p.pricingPlanId = plan;
  const Reservation r = book(p);

  UpdateReservationParams both = edit(r.id, ReservationStatus::Pending);
  // An unset customerId already means keep, so removing the link needs a separate flag. Setting
  // and clearing in one edit contradict each other and are refused instead of one winning.
  both.clearCustomerId = true;
  both.customerId = customer;
  EXPECT_EQ(failureOf(reservations->updateReservation(both)),
            ValidationFailure(QStringLiteral("لا يمكن تحديد قيمة ومسحها في نفس التعديل")));

  const Reservation kept = ok(reservations->updateReservation(edit(r.id, ReservationStatus::Pending)));
  EXPECT_EQ(kept.customerId, customer);
  EXPECT_EQ(kept.pricingPlanId, plan);
  UpdateReservationParams clear = edit(r.id, ReservationStatus::Pending);
  clear.clearPricingPlanId = true;
  const Reservation cleared = ok(reservations->updateReservation(clear));
  EXPECT_EQ(cleared.pricingPlanId, std::nullopt);
  EXPECT_EQ(cleared.customerId, customer);
  EXPECT_EQ(stored(r.id).pricingPlanId, std::nullopt);
  EXPECT_EQ(stored(r.id).syncedAt, std::nullopt);

  const std::vector<AuditLogModel> rows = auditRows(r.id);
  ASSERT_EQ(rows.size(), 3u);  // the create and the two edits; the refusal wrote nothing
  // Entry 0 is the creation and entry 1 the edit that kept both links, so entry 2 describes the
  // clearing of the plan.
  const OrderedJson before = *parseJson(*rows[2].oldValue);
  const OrderedJson after = *parseJson(*rows[2].newValue);
  // The snapshot of an edit begins with customer_id, whereas that of a creation begins with
  // resource_id.
  EXPECT_EQ(before.begin().key(), "customer_id");
  EXPECT_EQ(before["pricing_plan_id"], plan.toStdString());
  // A cleared link is written as an explicit null, so the entry shows the removal.
  EXPECT_TRUE(after["pricing_plan_id"].is_null());
  EXPECT_EQ(after["action"], "update");
}

TEST_F(ReservationRepositoryTest, CancelAndNoShowMoveTheDepositByTheirTable) {
  struct Case {
    const char* before;
    const char* onCancel;
    const char* onNoShow;
  };
  // Cancelling changes a paid deposit only, while an absence forfeits both pending and paid ones.
  // None, refunded and forfeited stay as they are either way.
  const Case cases[] = {{"none", "none", "none"},
                        {"pending", "pending", "forfeited"},
                        {"paid", "refunded", "forfeited"},
                        {"refunded", "refunded", "refunded"},
                        {"forfeited", "forfeited", "forfeited"}};
  for (const Case& c : cases) {
    CreateReservationParams p = booking(at(8), 30);
    p.depositStatus = QString::fromLatin1(c.before);
    const Reservation toCancel = book(p);
    const Reservation cancelled = ok(reservations->cancelReservation({toCancel.id, QStringLiteral("سافر"), employee}));
    EXPECT_EQ(cancelled.status, ReservationStatus::Cancelled) << c.before;
    EXPECT_EQ(cancelled.depositStatus, c.onCancel) << c.before;
    // The second booking reuses the slot at 8:00, which works because the first was just
    // cancelled. Marking this one absent frees the slot again for the next case.
    const Reservation absent = ok(reservations->markAsNoShow({book(p).id, employee}));
    EXPECT_EQ(absent.status, ReservationStatus::NoShow) << c.before;
    EXPECT_EQ(absent.depositStatus, c.onNoShow) << c.before;
  }
}

TEST_F(ReservationRepositoryTest, CancelOnceNoShowFromAnyStatusAndAuditsOnlyWithAUser) {
  CreateReservationParams p = booking(at(18), 60);
  p.depositStatus = QStringLiteral("pending");
  const Reservation r = book(p);
  ok(reservations->cancelReservation({r.id, QStringLiteral("تأجيل"), employee}));
  EXPECT_EQ(failureOf(reservations->cancelReservation({r.id, QStringLiteral("تأجيل"), employee})),
            ValidationFailure(QStringLiteral("Reservation is already cancelled")));
  const OrderedJson cancel = *parseJson(*auditRows(r.id).back().newValue);
  // The whole text is compared, key order included. A cancellation records the new status, the
  // deposit status and the reason rather than a full snapshot.
  EXPECT_EQ(jsonText(cancel), QStringLiteral(R"({"status":"cancelled","deposit_status":"pending","reason":"تأجيل","action":"cancel"})"));

  // Marking the cancelled booking absent forfeits its deposit; a blank user writes no audit row.
  const Reservation absent = ok(reservations->markAsNoShow({r.id, QStringLiteral("  ")}));
  EXPECT_EQ(absent.status, ReservationStatus::NoShow);
  EXPECT_EQ(absent.depositStatus, "forfeited");
  // The two entries are the creation and the first cancellation. The refused second cancellation
  // added none.
  EXPECT_EQ(auditRows(r.id).size(), 2u);
  // The older spelling reads as noShow; a later change writes the enumeration's name.
  sql("UPDATE reservations SET status = 'no_show' WHERE id = ?", {r.id});
  // Only a booking that is already cancelled is refused, so an absent one can still be cancelled.
  EXPECT_EQ(ok(reservations->cancelReservation({r.id, QStringLiteral("x"), employee})).status,
            ReservationStatus::Cancelled);
  ok(reservations->markAsNoShow({r.id, employee}));
  EXPECT_EQ(stored(r.id).status, "noShow");

  // An id with no row gives the same failure from all three changing calls.
  const QString missing = newId();
  const Failure notFound = NotFoundFailure(QStringLiteral("Reservation not found"));
  EXPECT_EQ(failureOf(reservations->cancelReservation({missing, QStringLiteral("x"), employee})), notFound);
  EXPECT_EQ(failureOf(reservations->markAsNoShow({missing, employee})), notFound);
  EXPECT_EQ(failureOf(reservations->updateReservation(edit(missing, ReservationStatus::Confirmed))), notFound);
}

TEST_F(ReservationRepositoryTest, AnUnreadableStoredStatusFailsTheReadAsADatabaseFailure) {
  // A readable booking lies in the same period, so the failure below shows that one bad row fails
  // the whole list instead of being left out.
  book(at(9), 30);
  // The capital letter is enough to make the status unknown, since names are matched exactly.
  const QString damaged = seedReservation(at(18), 60, QStringLiteral("Pending"));
  const Failure read = failureOf(reservations->getReservations(at(0), at(23, 59)));
  EXPECT_TRUE(read.is(FailureKind::Database));
  EXPECT_EQ(read.code(), "DATABASE_ERROR");
  EXPECT_EQ(read.message(), QStringLiteral("تعذّرت قراءة الحجز: حالته المحفوظة غير معروفة: Pending"));
  // Cancelling depends on the current status, so it fails on the same row and leaves the stored
  // text untouched.
  EXPECT_TRUE(failureOf(reservations->cancelReservation({damaged, QStringLiteral("x"), employee})).is(FailureKind::Database));
  EXPECT_EQ(stored(damaged).status, "Pending");
}

TEST_F(ReservationRepositoryTest, ListsEveryStatusOfThePeriodEarliestFirstBoundsIncluded) {
  // The rows go in out of time order, latest first, so the expected list can only come from
  // sorting by reservation time.
  const QString late = seedReservation(at(23, 59), 60, QStringLiteral("cancelled"));
  const QString early = book(at(0), 30).id;
  const QString waiting = seedReservation(at(12), 60, QStringLiteral("pending"), 2);
  // Midnight of the following day lies one minute past the upper bound and must not appear.
  seedReservation(at(0, 0, 15), 60, QStringLiteral("pending"));
  const std::vector<Reservation> day = ok(reservations->getReservations(at(0), at(23, 59)));
  std::vector<QString> ids;
  for (const Reservation& r : day) ids.push_back(r.id);
  // The first and last bookings sit exactly on the bounds, and the cancelled and waitlisted ones
  // are listed too.
  EXPECT_EQ(ids, (std::vector<QString>{early, waiting, late}));
}

}  // namespace
}  // namespace orvanta

namespace orvanta {
namespace {

TEST_F(ReservationRepositoryTest, ATextLongerThanItsColumnFailsTheSaveAndStoresNothing) {
  CreateReservationParams p = booking(at(18), 60);
  // The slot itself is free, so the length of the name is the only reason for the save to fail.
  p.customerName = QString(201, QLatin1Char('a'));
  const Failure refused = failureOf(reservations->createReservation(p));
  EXPECT_TRUE(refused.is(FailureKind::Database));
  // The error surfaces as a failure with a fixed prefix, and just that prefix is checked, not the
  // detail after it.
  EXPECT_TRUE(refused.message().startsWith(QStringLiteral("Failed to create reservation: "))) << refused.message().toStdString();
  EXPECT_EQ(count("SELECT COUNT(*) FROM reservations"), 0);
}

}  // namespace
}  // namespace orvanta
