#pragma once

#include "features/reservations/domain/repositories/reservation_repository.h"
#include "features/reservations/domain/services/advanced_reservation_service.h"

#include <functional>
#include <memory>

namespace orvanta {

class AppDatabase;
class AuditLogger;
class Clock;

// The bookings over the reservations table. Each operation is one request to the database worker;
// each change reads, checks and writes inside one transaction, so two saves can never both take a
// slot. Failures: the kinds and texts of the operations' own refusals, a DatabaseFailure for
// anything else (an unreadable stored status included).
class ReservationRepositoryImpl final : public ReservationRepository {
 public:
  // `newId` makes the id of a new booking (UUID version 4 when none is given).
  ReservationRepositoryImpl(std::shared_ptr<AppDatabase> db, std::shared_ptr<AuditLogger> audit,
                            std::shared_ptr<const Clock> clock, std::function<QString()> newId = {});

  Future<std::vector<Reservation>> getReservations(const DateTime& start, const DateTime& end) override;
  Future<bool> checkReservationConflict(const CheckReservationConflictParams& params) override;
  Future<Reservation> createReservation(const CreateReservationParams& params) override;
  Future<Reservation> updateReservation(const UpdateReservationParams& params) override;
  Future<Reservation> cancelReservation(const CancelReservationParams& params) override;
  Future<Reservation> markAsNoShow(const MarkReservationAsNoShowParams& params) override;

 private:
  template <class T, class Body>
  Future<T> operation(const char* failurePrefix, Body body);

  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<AuditLogger> audit_;
  std::shared_ptr<const Clock> clock_;
  std::function<QString()> newId_;
  AdvancedReservationService service_;
};

}  // namespace orvanta
