/*
 * Carries each cash register request from the caller to the database worker and brings the answer
 * back as a Result. A request is wrapped in a small body that calls the data source; the shared
 * runner builds that source when the request runs and turns what it throws into failures by the
 * map made for the operation. The writes then pass through a second stage that hands the stored
 * record to the sync queue back on this object's thread. Reads skip that stage.
 */
#include "features/cash_register/data/repositories/cash_register_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/repository_operation.h"
#include "core/error/exceptions.h"
#include "core/error/failure_map.h"
#include "core/services/sync_queue.h"
#include "core/utils/clock.h"
#include "features/cash_register/data/datasources/cash_register_local_data_source.h"

namespace orvanta {

namespace {

// The failures of an operation: the system's refusals keep their message and code (a validation
// refusal only where the operation lets it through); anything else is a DatabaseFailure of the
// operation's prefix and the error's text form, with its code.
FailureMap cashRegisterFailures(const char* prefix, const char* code, bool validationPasses) {
  // The validation claim is added only on request; without it a validation exception falls to the
  // catch-all below and loses its own kind and code.
  const FailureMap claimed = validationPasses ? FailureMap().keeping({Thrown::validation}) : FailureMap();
  // For an open that fails with some other error, the caller gets the Arabic prefix followed by
  // the error's text, under OPEN_SHIFT_FAILED.
  return claimed.keeping({Thrown::database, Thrown::permission})
      .otherwise(FailureKind::Database, FailureText::afterTextForm(QString::fromUtf8(prefix)),
                 FailureCode::fixed(QString::fromUtf8(code)));
}

}  // namespace

// Null close steps are replaced by an empty registry, so run() can take a snapshot without a
// check. context_ belongs to the constructing thread, which fixes where the sync hand-offs run.
CashRegisterRepositoryImpl::CashRegisterRepositoryImpl(std::shared_ptr<AppDatabase> db,
                                                       std::shared_ptr<SyncQueue> syncQueue,
                                                       std::shared_ptr<const Clock> clock,
                                                       std::shared_ptr<ShiftCloseSteps> closeSteps)
    : db_(std::move(db)),
      syncQueue_(std::move(syncQueue)),
      clock_(std::move(clock)),
      closeSteps_(closeSteps ? std::move(closeSteps) : std::make_shared<ShiftCloseSteps>()),
      context_(std::make_unique<QObject>()) {}

// Destroying context_ also drops the hand-offs still waiting on it; a write already committed
// stays committed.
CashRegisterRepositoryImpl::~CashRegisterRepositoryImpl() = default;

template <class T, class Body>
Future<T> CashRegisterRepositoryImpl::run(const char* prefix, const char* code, bool validationPasses, Body body) {
  // The closure owns its share of the clock and the close steps, because it runs later on the
  // worker and must not reach back into this object.
  return runRepositoryOperation<T>(
      *db_, cashRegisterFailures(prefix, code, validationPasses),
      [clock = clock_, steps = closeSteps_, body = std::move(body)](AppDatabase& d) -> Result<T> {
        // The snapshot is taken when the request runs, not when it is made, so a close step
        // registered in between still takes part. The source lives only for this one call.
        return body(CashRegisterLocalDataSource(d, *clock, steps->snapshot()));
      });
}

// Adds the sync step behind a write and passes the write's result on. idOf picks the record's id
// out of the stored entity, so one template serves shifts and expenses.
template <class T, class IdOf>
Future<T> CashRegisterRepositoryImpl::handedToSync(Future<T> write, SyncPriority priority, const char* table, IdOf idOf) {
  // Running on context_ keeps the queue off the database worker. The queue and the table name are
  // captured by value, as the caller has returned by then.
  return write.then(context_.get(), [queue = syncQueue_, priority, table = QString::fromUtf8(table),
                                     idOf](Result<T> result) {
    // A failed write queues nothing, and a null queue skips the step. The outcome of queueRecord
    // is dropped, so it cannot turn a committed write into a failure.
    if (result.isOk() && queue) (void)queue->queueRecord(priority, idOf(result.value()), table);
    return result;
  });
}

Future<Shift> CashRegisterRepositoryImpl::openShift(const QString& employeeId, int64_t openingBalance) {
  auto write = run<Shift>("فشل فتح الوردية: ", "OPEN_SHIFT_FAILED", false,
                          [employeeId, openingBalance](const CashRegisterLocalDataSource& source) {
                            return source.openShift(employeeId, openingBalance);
                          });
  return handedToSync(write, SyncPriority::critical, "shifts", [](const Shift& s) { return s.id; });
}

Future<Shift> CashRegisterRepositoryImpl::closeShift(int64_t actualBalance, const std::optional<QString>& notes,
                                                     const QString& shiftId, const QString& closingUserId) {
  // Validation passes here, so VARIANCE_REASON_REQUIRED reaches the caller as a validation failure
  // that can be answered with a note, not as CLOSE_SHIFT_FAILED. The capture copies the arguments,
  // since the references end with this call.
  auto write = run<Shift>("فشل إغلاق الوردية: ", "CLOSE_SHIFT_FAILED", true,
                          [=](const CashRegisterLocalDataSource& source) {
                            return source.closeShift(actualBalance, notes, shiftId, closingUserId);
                          });
  return handedToSync(write, SyncPriority::critical, "shifts", [](const Shift& s) { return s.id; });
}

Future<Expense> CashRegisterRepositoryImpl::recordExpense(int64_t amount, const QString& category,
                                                          const QString& description, const QString& employeeId) {
  // Holds for callers that do not come through the RecordExpense use case: 0 and -500 are answered
  // at once without a database request, 1 goes on.
  if (amount <= 0) {
    return QtFuture::makeReadyFuture(Result<Expense>(ValidationFailure(QStringLiteral("مبلغ المصروف يجب أن يكون أكبر من صفر"))));
  }
  auto write = run<Expense>("فشل تسجيل المصروف: ", "RECORD_EXPENSE_FAILED", false,
                            [=](const CashRegisterLocalDataSource& source) {
                              return source.recordExpense(amount, category, description, employeeId);
                            });
  return handedToSync(write, SyncPriority::high, "expenses", [](const Expense& e) { return e.id; });
}

Future<Shift> CashRegisterRepositoryImpl::getCurrentShift() {
  return run<Shift>("فشل الحصول على الوردية الحالية: ", "GET_CURRENT_SHIFT_FAILED", false,
                    [](const CashRegisterLocalDataSource& source) -> Result<Shift> {
                      auto shift = source.getCurrentShift();
                      // Having no shift is an empty optional in the source and becomes a failure
                      // here, returned with its own code in place of GET_CURRENT_SHIFT_FAILED.
                      if (!shift) return DatabaseFailure(QStringLiteral("لا توجد وردية مفتوحة"), QStringLiteral("NO_OPEN_SHIFT"));
                      return *shift;
                    });
}

Future<ShiftSummary> CashRegisterRepositoryImpl::getShiftSummary(const QString& shiftId) {
  return run<ShiftSummary>("فشل الحصول على ملخص الوردية: ", "GET_SHIFT_SUMMARY_FAILED", false,
                           [shiftId](const CashRegisterLocalDataSource& source) { return source.getShiftSummary(shiftId); });
}

// Without an open shift this succeeds with 0, unlike getCurrentShift(), so a 0 alone does not tell
// an empty drawer from a closed register.
Future<int64_t> CashRegisterRepositoryImpl::getCashRegisterBalance() {
  return run<int64_t>("فشل الحصول على رصيد الصندوق: ", "GET_BALANCE_FAILED", false,
                      [](const CashRegisterLocalDataSource& source) { return source.getCashRegisterBalance(); });
}

Future<int64_t> CashRegisterRepositoryImpl::countOpenSessions() {
  return run<int64_t>("فشل التحقق من الجلسات المفتوحة: ", "COUNT_OPEN_SESSIONS_FAILED", false,
                      [](const CashRegisterLocalDataSource& source) { return source.countOpenSessions(); });
}

}  // namespace orvanta
