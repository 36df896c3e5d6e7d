#pragma once

#include "core/usecases/usecase.h"
#include "features/cash_register/domain/repositories/cash_register_repository.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orvanta {

// The six cash register operations. Each checks its inputs first and answers a
// ValidationFailure ("VALIDATION_ERROR") without reaching the repository; amounts are piastres.

struct OpenShiftParams {
  QString employeeId;
  int64_t openingBalance = 0;
  friend bool operator==(const OpenShiftParams&, const OpenShiftParams&) = default;
};

struct CloseShiftParams {
  QString shiftId;
  int64_t actualBalance = 0;
  std::optional<QString> notes = std::nullopt;
  // The signed-in user who counts the drawer; the close's audit rows name this user.
  QString closingUserId = {};
  friend bool operator==(const CloseShiftParams&, const CloseShiftParams&) = default;
};

struct RecordExpenseParams {
  QString category;
  int64_t amount = 0;
  QString description;
  QString employeeId;
  friend bool operator==(const RecordExpenseParams&, const RecordExpenseParams&) = default;
};

struct GetShiftSummaryParams {
  QString shiftId;
  friend bool operator==(const GetShiftSummaryParams&, const GetShiftSummaryParams&) = default;
};

class OpenShift : public RepositoryUseCase<CashRegisterRepository, Shift, OpenShiftParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<Shift> call(const OpenShiftParams& params) override;
};

// Refuses while play sessions run (ConflictFailure "SHIFT_HAS_OPEN_SESSIONS" with their count):
// their money is not in the drawer yet. The count is read before, and outside, the close.
class CloseShift : public RepositoryUseCase<CashRegisterRepository, Shift, CloseShiftParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<Shift> call(const CloseShiftParams& params) override;
};

class RecordExpense : public RepositoryUseCase<CashRegisterRepository, Expense, RecordExpenseParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<Expense> call(const RecordExpenseParams& params) override;
};

class GetCurrentShift : public RepositoryUseCase<CashRegisterRepository, Shift, NoParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<Shift> call(const NoParams& params) override;
};

class GetShiftSummary : public RepositoryUseCase<CashRegisterRepository, ShiftSummary, GetShiftSummaryParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<ShiftSummary> call(const GetShiftSummaryParams& params) override;
};

class GetCashRegisterBalance : public RepositoryUseCase<CashRegisterRepository, int64_t, NoParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<int64_t> call(const NoParams& params) override;
};

// The text of the refusal to close while `count` sessions run.
[[nodiscard]] QString openSessionsRefusal(int64_t count);

}  // namespace orvanta
