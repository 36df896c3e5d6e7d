#pragma once

#include "core/error/result.h"
#include "features/cash_register/domain/entities/expense.h"
#include "features/cash_register/domain/entities/shift.h"
#include "features/cash_register/domain/entities/shift_summary.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orvanta {

// The cash drawer: at most one open shift, its expenses, its close against the expected cash,
// and what the screen reads of it. Amounts are piastres. Every operation is one request to the
// database worker; the writes are one transaction each, audit rows included.
class CashRegisterRepository {
 public:
  virtual ~CashRegisterRepository() = default;

  virtual Future<Shift> openShift(const QString& employeeId, int64_t openingBalance) = 0;
  // `closingUserId` is who counts the drawer now; the audit rows of the close name that user, and
  // the shift row keeps its opener.
  virtual Future<Shift> closeShift(int64_t actualBalance, const std::optional<QString>& notes,
                                   const QString& shiftId, const QString& closingUserId) = 0;
  virtual Future<Expense> recordExpense(int64_t amount, const QString& category, const QString& description,
                                        const QString& employeeId) = 0;
  // The open shift; DatabaseFailure "NO_OPEN_SHIFT" when there is none.
  virtual Future<Shift> getCurrentShift() = 0;
  virtual Future<ShiftSummary> getShiftSummary(const QString& shiftId) = 0;
  // The expected drawer cash now; 0 without an open shift.
  virtual Future<int64_t> getCashRegisterBalance() = 0;
  // Play sessions that are running or paused.
  virtual Future<int64_t> countOpenSessions() = 0;
};

}  // namespace orvanta
