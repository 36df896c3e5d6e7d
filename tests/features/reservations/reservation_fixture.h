/*
 * Prepares a lounge for reservation tests and offers helpers that either go through the repository
 * or write straight to the tables. SetUp hands the repository the database, audit and clock of the
 * session fixture, so bookings and seeded rows land in the same place. Tests build parameters with
 * booking(), send them with book(), and read the outcome back with stored() or count(). The ok()
 * and failureOf() helpers block on a future until its result is there.
 */
#pragma once

#include "core/database/tables/reservations_table.h"
#include "core/database/tables/user_permission_grants_table.h"
#include "features/reservations/data/repositories/reservation_repository_impl.h"
#include "core/security/permission.h"

#include "features/sessions/data/session_fixture.h"
#include "support/await_future.h"

#include <chrono>

namespace orvanta::testing {

// The lounge of the session fixture (one resource with one pricing option, an administrator and
// an employee, a fake clock) with the reservation repository over it, and a second resource.
class ReservationFixture : public SessionFixture {
 protected:
  void SetUp() override {
    // Must run first: seedResource() and the repository below use what the base sets up.
    SessionFixture::SetUp();
    otherResource = seedResource(3000);
    reservations = std::make_shared<ReservationRepositoryImpl>(db, audit, clock);
  }

  // The fake clock's day at the given hour and minute.
  static DateTime at(int hour, int minute = 0, int day = 14) { return DateTime::local(2026, 3, day, hour, minute); }

  CreateReservationParams booking(const DateTime& start, int minutes, const QString& on = {}) const {
    CreateReservationParams p;
    p.resourceId = on.isEmpty() ? resource : on;
    p.customerName = QStringLiteral("ليلى");
    p.customerPhone = QStringLiteral("01112223334");
    p.reservationTime = start;
    p.estimatedDuration = std::chrono::minutes(minutes);
    p.employeeId = employee;
    return p;
  }

  Reservation book(const CreateReservationParams& p) { return ok(reservations->createReservation(p)); }
  Reservation book(const DateTime& start, int minutes) { return book(booking(start, minutes)); }

  // A row written straight into the table, for states the repository never writes itself.
  QString seedReservation(const DateTime& start, int minutes, const QString& status,
                          std::optional<int64_t> rank = std::nullopt, const QString& on = {}) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      const DateTime now = DateTime::now();
      auto row = ReservationsCompanion::insert(id, on.isEmpty() ? resource : on, QStringLiteral("حجز سابق"),
                                               QStringLiteral("0100"), start, minutes, status, employee, now, now);
      row.waitlistRank = rank;
      d.reservations().insert(row);
    });
    return id;
  }

  ReservationModel stored(const QString& id) {
    // The lookup is dereferenced directly, so the id must belong to an existing row.
    return sync([&](AppDatabase& d) { return *d.reservations().lookup("WHERE id = ?", {id}); });
  }

  // Reads the first column of the first row, so the query must return a row, as SELECT COUNT(*)
  // does even when nothing matches.
  int64_t count(const std::string& sqlText, const SqlArgs& args = {}) {
    return sync([&](AppDatabase& d) { return d.select(sqlText, args).front().at(0).toInt(); });
  }

  // Stores an override with granted set to false, so the account is refused this one permission.
  void deny(const QString& userId, Permission permission) {
    sync([&](AppDatabase& d) {
      d.userPermissionGrants().insert(UserPermissionGrantsCompanion::insert(userId, permissionName(permission), false));
    });
  }

  using SessionFixture::ok;
  // Overload for results without a value; a failure is recorded and the test goes on.
  static void ok(const QFuture<Result<void>>& future) {
    const Result<void> r = future.result();
    if (r.isFailure()) ADD_FAILURE() << r.failure().toString().toStdString();
  }

  template <class T>
  static Failure failureOf(const QFuture<Result<T>>& future) {
    const Result<T> r = future.result();
    if (r.isOk()) {
      ADD_FAILURE() << "succeeded";
      return UnexpectedFailure(QStringLiteral("succeeded"));
    }
    return r.failure();
  }

  QString otherResource;
  std::shared_ptr<ReservationRepositoryImpl> reservations;
};

}  // namespace orvanta::testing
