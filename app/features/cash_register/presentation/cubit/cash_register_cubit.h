#pragma once

#include "core/state/cubit.h"
#include "features/cash_register/presentation/cubit/cash_register_state.h"

#include <QFuture>

#include <memory>

namespace orvanta {

class CloseShift;
class GetCashRegisterBalance;
class GetCurrentShift;
class GetShiftSummary;
class OpenShift;
class RecordExpense;

// The state holder of the cash register screen, one per shown screen. Failures of the
// operations land in `error` with the operation's Arabic prefix and stay there until
// clearError; the dialogs only learn whether their operation succeeded.
class CashRegisterCubit : public Cubit<CashRegisterState> {
 public:
  struct UseCases {
    std::shared_ptr<OpenShift> openShift;
    std::shared_ptr<CloseShift> closeShift;
    std::shared_ptr<RecordExpense> recordExpense;
    std::shared_ptr<GetShiftSummary> getShiftSummary;
    std::shared_ptr<GetCashRegisterBalance> getCashRegisterBalance;
    std::shared_ptr<GetCurrentShift> getCurrentShift;
  };

  explicit CashRegisterCubit(UseCases useCases);

  // The open shift (none when there is none), the drawer balance, then the shift's summary.
  // Never clears error or shiftSummary.
  QFuture<void> loadCashRegisterData();
  QFuture<void> loadShiftSummary(const QString& shiftId);
  QFuture<bool> openNewShift(int64_t openingBalance, const QString& employeeId);
  // `closingUserId` is the signed-in user who counted the drawer.
  QFuture<bool> closeCurrentShift(const QString& shiftId, int64_t actualBalance, const std::optional<QString>& notes,
                                  const QString& closingUserId);
  QFuture<bool> recordNewExpense(const QString& category, int64_t amount, const QString& description,
                                 const QString& employeeId, const std::optional<QString>& shiftId);
  QFuture<void> refresh() { return loadCashRegisterData(); }
  void clearError();

 private:
  void change(const CashRegisterState::Changes& changes) { emitState(state().copyWith(changes)); }

  UseCases useCases_;
};

}  // namespace orvanta
