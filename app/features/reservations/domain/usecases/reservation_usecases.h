/*
 * Puts one callable class before each repository operation, so callers depend on a use case and
 * not on the repository. Each call() forwards its parameters and returns the repository's future.
 * Creating and updating first test the deposit against the entry limit and can answer without
 * reaching the repository; the other four add no check of their own.
 */
#pragma once

#include "core/error/future_result.h"
#include "core/usecases/usecase.h"
#include "core/utils/money_entry_limit.h"
#include "features/reservations/domain/repositories/reservation_repository.h"

namespace orvanta {

class GetReservations : public RepositoryUseCase<ReservationRepository, std::vector<Reservation>, GetReservationsParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  // Unpacks the parameters, as the repository takes the two bounds separately.
  Future<std::vector<Reservation>> call(const GetReservationsParams& p) override {
    return repository_->getReservations(p.start, p.end);
  }
};

class CheckReservationConflict : public RepositoryUseCase<ReservationRepository, bool, CheckReservationConflictParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<bool> call(const CheckReservationConflictParams& p) override { return repository_->checkReservationConflict(p); }
};

// One booking; a series (repeatCount) is expanded by the state holder, not here.
class CreateReservation : public RepositoryUseCase<ReservationRepository, Reservation, CreateReservationParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<Reservation> call(const CreateReservationParams& p) override {
    // A refusal comes back as an already finished result, so no database request is made for it.
    if (auto refused = entryLimitRefusal({p.depositAmount})) return readyResult<Reservation>(*refused);
    return repository_->createReservation(p);
  }
};

class UpdateReservation : public RepositoryUseCase<ReservationRepository, Reservation, UpdateReservationParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<Reservation> call(const UpdateReservationParams& p) override {
    // The deposit is optional in an edit; the same limit applies here, so an amount refused on
    // creation cannot be brought in by editing.
    if (auto refused = entryLimitRefusal({p.depositAmount})) return readyResult<Reservation>(*refused);
    return repository_->updateReservation(p);
  }
};

class CancelReservation : public RepositoryUseCase<ReservationRepository, Reservation, CancelReservationParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<Reservation> call(const CancelReservationParams& p) override { return repository_->cancelReservation(p); }
};

class MarkReservationAsNoShow
    : public RepositoryUseCase<ReservationRepository, Reservation, MarkReservationAsNoShowParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  // Carries no reason, unlike a cancellation.
  Future<Reservation> call(const MarkReservationAsNoShowParams& p) override { return repository_->markAsNoShow(p); }
};

}  // namespace orvanta
