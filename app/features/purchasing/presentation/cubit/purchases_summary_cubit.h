#pragma once

#include "core/state/cubit.h"
#include "features/purchasing/presentation/cubit/purchases_summary_state.h"

#include <QFuture>

#include <cstdint>
#include <memory>

namespace orvanta {

class PurchasingBalanceEvents;

class Clock;
class GetSupplierStatement;
class ListSuppliers;

// The purchases summary of a period: per supplier (inactive ones included) the goods received
// within the period and what is owed now, largest received first. A load reads the supplier list
// and then each supplier's statement, one after the other, and is all or nothing: a failure keeps
// the previous rows and publishes its message. Loads are numbered: an older answer never replaces
// a newer one.
class PurchasesSummaryCubit : public Cubit<PurchasesSummaryState> {
 public:
  PurchasesSummaryCubit(QString actorId, std::shared_ptr<ListSuppliers> listSuppliers,
                        std::shared_ptr<GetSupplierStatement> getStatement, std::shared_ptr<const Clock> clock);

  [[nodiscard]] const QString& actorId() const { return actorId_; }

  QFuture<void> load();
  // Reloads whenever a write moved a supplier's balance.
  void followBalances(const std::shared_ptr<PurchasingBalanceEvents>& events);
  // A different period is published and loaded.
  QFuture<void> setPeriod(PurchasesSummaryPeriod period);

 private:
  struct Run;
  void summarizeNext(std::shared_ptr<Run> run);
  void change(PurchasesSummaryState::Changes changes) { emitState(state().copyWith(std::move(changes))); }

  QString actorId_;
  std::shared_ptr<ListSuppliers> listSuppliers_;
  std::shared_ptr<GetSupplierStatement> getStatement_;
  std::shared_ptr<const Clock> clock_;
  uint64_t loadNumber_ = 0;
};

}  // namespace orvanta
