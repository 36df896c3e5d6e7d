#pragma once

#include "core/database/shift_close_steps.h"
#include "features/cash_register/domain/entities/expense.h"
#include "features/cash_register/domain/entities/shift.h"
#include "features/cash_register/domain/entities/shift_summary.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;
class Clock;

// The database side of the cash register. Synchronous; runs on the database worker, one object
// per request. Amounts are piastres.
//
// At most one shift is open: the open reads the current shift and inserts in one BEGIN IMMEDIATE
// transaction, so a second open (on this connection or any other) either waits for the first to
// commit and then sees its shift, or fails busy. Every write runs with its audit rows in one
// transaction; the close runs the registered close steps, counts the expected cash and stores
// the close in one transaction, so no cash row lands between the count and the close.
//
// The writes check that the acting user (opener, closer, recorder) is an active account holding
// viewCashRegister, the right of the cash register's screen.
//
// Failures are thrown: DatabaseException with the codes SHIFT_ALREADY_OPEN, SHIFT_NOT_FOUND,
// SHIFT_ALREADY_CLOSED and NO_OPEN_SHIFT; ValidationException VARIANCE_REASON_REQUIRED;
// PermissionException PERMISSION_DENIED; any other error wrapped into a DatabaseException with
// the operation's code (OPEN_SHIFT_FAILED, CLOSE_SHIFT_FAILED, RECORD_EXPENSE_FAILED,
// GET_SHIFT_SUMMARY_FAILED, GET_CURRENT_SHIFT_FAILED, GET_BALANCE_FAILED,
// COUNT_OPEN_SESSIONS_FAILED), a failed audit row included.
class CashRegisterLocalDataSource {
 public:
  CashRegisterLocalDataSource(AppDatabase& db, const Clock& clock, std::vector<ShiftCloseStep> closeSteps = {});

  Shift openShift(const QString& employeeId, int64_t openingBalance) const;
  // `closingUserId` names the user of the "close_shift" and "cash_discrepancy" audit rows.
  Shift closeShift(int64_t actualBalance, const std::optional<QString>& notes, const QString& shiftId,
                   const QString& closingUserId) const;
  Expense recordExpense(int64_t amount, const QString& category, const QString& description,
                        const QString& employeeId) const;
  [[nodiscard]] ShiftSummary getShiftSummary(const QString& shiftId) const;
  [[nodiscard]] std::optional<Shift> getCurrentShift() const;
  // Expected drawer cash of the open shift up to now; 0 without one.
  [[nodiscard]] int64_t getCashRegisterBalance() const;
  [[nodiscard]] int64_t countOpenSessions() const;

 private:
  void createAuditLog(const QString& userId, const QString& action, const QString& entityType, const QString& entityId,
                      const std::optional<QString>& oldValue, const QString& newValue, const DateTime& now) const;
  [[nodiscard]] int64_t calculateExpectedClosingBalance(const Shift& shift, const DateTime& until) const;
  [[nodiscard]] DateTime now() const;

  AppDatabase& db_;
  const Clock& clock_;
  std::vector<ShiftCloseStep> closeSteps_;
};

}  // namespace orvanta
