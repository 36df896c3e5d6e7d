/*
 * Runs the cash register's use cases and turns their results into new states. A load goes step by
 * step: the current shift, the balance, then the summary, which needs the shift's id. Opening and
 * closing share writeShift, which puts the written shift into the state and asks for its summary.
 * The futures of loads, shift writes and expenses come from a promise held by the callbacks, so a
 * callback finishes them, not the method that was called.
 */
#include "features/cash_register/presentation/cubit/cash_register_cubit.h"

#include "core/utils/continuation_context.h"
#include "core/utils/money_entry_limit.h"
#include "features/cash_register/domain/usecases/cash_register_usecases.h"

#include <QPromise>

namespace orvanta {

namespace {

QString failed(const char* prefix, const Failure& failure) {
  return QString::fromUtf8(prefix) + userFacingMessage(failure);
}

// A promise shared by the steps of one operation; dropping it unfinished cancels its future.
template <class T>
std::shared_ptr<QPromise<T>> started() {
  auto promise = std::make_shared<QPromise<T>>();
  promise->start();
  return promise;
}

// The result goes in before finish(), because a finished future accepts no more results.
void answer(const std::shared_ptr<QPromise<bool>>& promise, bool value) {
  promise->addResult(value);
  promise->finish();
}

}  // namespace

CashRegisterCubit::CashRegisterCubit(UseCases useCases) : useCases_(std::move(useCases)) {}

QFuture<void> CashRegisterCubit::loadCashRegisterData() {
  change({.isLoading = true});
  auto done = started<void>();
  watch(useCases_.getCurrentShift->call({}), [this, done](Result<Shift> found) {
    // A failure, "NO_OPEN_SHIFT" included, means no shift.
    const std::optional<Shift> shift = found.isOk() ? std::optional<Shift>(found.value()) : std::nullopt;
    watch(useCases_.getCashRegisterBalance->call({}), [this, done, shift](Result<int64_t> balance) {
      if (balance.isFailure()) {
        // The shift is stored even though the balance failed, so the screen still knows whether
        // there is one to close.
        change({.isLoading = false, .error = failed("فشل تحميل بيانات الصندوق: ", balance.failure()), .currentShift = shift});
        done->finish();
        return;
      }
      // `shift` goes in as the inner optional: none clears a shift held from before instead of
      // keeping it. Loading ends here, so the state can show an open shift whose summary has not
      // arrived yet.
      change({.isLoading = false, .currentShift = shift, .currentBalance = balance.value()});
      if (!shift) {
        done->finish();
        return;
      }
      // The caller's future waits for the summary step, and finishes also when that step only
      // recorded an error.
      loadShiftSummary(shift->id).then(continuationContext(this), [done] { done->finish(); });
    });
  });
  return done->future();
}

QFuture<void> CashRegisterCubit::loadShiftSummary(const QString& shiftId) {
  return watch(useCases_.getShiftSummary->call({shiftId}), [this](Result<ShiftSummary> summary) {
    if (summary.isOk()) change({.shiftSummary = summary.value()});
    else change({.error = failed("فشل تحميل ملخص الوردية: ", summary.failure())});
  });
}

QFuture<bool> CashRegisterCubit::openNewShift(int64_t openingBalance, const QString& employeeId) {
  return writeShift(useCases_.openShift->call({employeeId, openingBalance}), "فشل فتح الوردية: ");
}

QFuture<bool> CashRegisterCubit::closeCurrentShift(const QString& shiftId, int64_t actualBalance,
                                                   const std::optional<QString>& notes, const QString& closingUserId) {
  return writeShift(useCases_.closeShift->call({shiftId, actualBalance, notes, closingUserId}), "فشل إغلاق الوردية: ");
}

// `failurePrefix` is kept as a bare pointer until the write answers, so it must outlive the call,
// as the callers' string literals do.
QFuture<bool> CashRegisterCubit::writeShift(Future<Shift> write, const char* failurePrefix) {
  change({.isLoading = true});
  auto done = started<bool>();
  watch(std::move(write), [this, done, failurePrefix](Result<Shift> written) {
    if (written.isFailure()) {
      change({.isLoading = false, .error = failed(failurePrefix, written.failure())});
      answer(done, false);
      return;
    }
    // A closed shift stays current until the next load finds none.
    change({.isLoading = false, .currentShift = written.value()});
    (void)loadShiftSummary(written.value().id);
    // The answer does not wait for the summary requested above; a summary failure reaches the
    // state but does not turn a successful write into false.
    answer(done, true);
  });
  return done->future();
}

QFuture<bool> CashRegisterCubit::recordNewExpense(const QString& category, int64_t amount, const QString& description,
                                                  const QString& employeeId, const std::optional<QString>& shiftId) {
  auto done = started<bool>();
  watch(useCases_.recordExpense->call({category, amount, description, employeeId}),
        [this, done, shiftId](Result<Expense> recorded) {
          if (recorded.isFailure()) {
            change({.error = failed("فشل تسجيل المصروف: ", recorded.failure())});
            answer(done, false);
            return;
          }
          (void)loadCashRegisterData();
          if (shiftId) (void)loadShiftSummary(*shiftId);
          answer(done, true);
        });
  return done->future();
}

// The typed empty optional fills the outer optional with an inner none, which clears the message.
// A plain std::nullopt would mean "unchanged" to copyWith and leave it standing.
void CashRegisterCubit::clearError() { change({.error = std::optional<QString>()}); }

}  // namespace orvanta
