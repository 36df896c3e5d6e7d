#pragma once

#include "features/cash_register/domain/repositories/cash_register_repository.h"

#include <QObject>

#include <memory>

namespace orvanta {

class AppDatabase;
class Clock;
class ShiftCloseSteps;
class SyncQueue;
enum class SyncPriority;

// The cash register over the local database (CashRegisterLocalDataSource, one per request on
// the worker). Failures: the data source's DatabaseException codes as DatabaseFailure, the
// close's VARIANCE_REASON_REQUIRED as ValidationFailure, a refused actor as PermissionFailure,
// anything else a DatabaseFailure with the operation's Arabic prefix and code. After each
// successful write the record goes to the (dormant) sync queue on the thread that made this
// object, so its results need that thread's event loop.
class CashRegisterRepositoryImpl : public CashRegisterRepository {
 public:
  CashRegisterRepositoryImpl(std::shared_ptr<AppDatabase> db, std::shared_ptr<SyncQueue> syncQueue,
                             std::shared_ptr<const Clock> clock, std::shared_ptr<ShiftCloseSteps> closeSteps);
  ~CashRegisterRepositoryImpl() override;

  Future<Shift> openShift(const QString& employeeId, int64_t openingBalance) override;
  Future<Shift> closeShift(int64_t actualBalance, const std::optional<QString>& notes, const QString& shiftId,
                           const QString& closingUserId) override;
  Future<Expense> recordExpense(int64_t amount, const QString& category, const QString& description,
                                const QString& employeeId) override;
  Future<Shift> getCurrentShift() override;
  Future<ShiftSummary> getShiftSummary(const QString& shiftId) override;
  Future<int64_t> getCashRegisterBalance() override;
  Future<int64_t> countOpenSessions() override;

 private:
  template <class T, class Body>
  Future<T> run(const char* prefix, const char* code, bool validationPasses, Body body);
  template <class T, class IdOf>
  Future<T> handedToSync(Future<T> write, SyncPriority priority, const char* table, IdOf idOf);

  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<SyncQueue> syncQueue_;
  std::shared_ptr<const Clock> clock_;
  std::shared_ptr<ShiftCloseSteps> closeSteps_;
  std::unique_ptr<QObject> context_;  // the thread of the sync hand-off
};

}  // namespace orvanta
