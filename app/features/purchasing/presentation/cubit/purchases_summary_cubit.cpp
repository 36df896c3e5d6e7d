/*
 * Adds up what each supplier delivered in the chosen period. A load creates a Run that its
 * callbacks share; summarizeNext requests one statement, adds a row and calls itself until no
 * supplier is left, then publishes all rows together. The rows stay in the Run until then, so a
 * failed or superseded load leaves the shown ones as they were.
 */
#include "features/purchasing/presentation/cubit/purchases_summary_cubit.h"

#include "core/error/exceptions.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "features/purchasing/domain/usecases/purchasing_usecases.h"
#include "features/purchasing/presentation/cubit/purchasing_balance_events.h"
#include "features/purchasing/presentation/cubit/purchasing_cubit_support.h"

#include <QPromise>

#include <algorithm>

namespace orvanta {

// One load in progress: the suppliers still to read, the rows made so far and its answer.
struct PurchasesSummaryCubit::Run {
  uint64_t number = 0;
  // Empty means no lower bound.
  std::optional<DateTime> firstMoment;
  std::vector<SupplierWithBalance> suppliers;
  // Index of the supplier whose statement is being read; it advances only once that statement has
  // arrived.
  size_t next = 0;
  std::vector<SupplierPurchaseSummary> rows;
  std::shared_ptr<QPromise<void>> done;
};

PurchasesSummaryCubit::PurchasesSummaryCubit(QString actorId, std::shared_ptr<ListSuppliers> listSuppliers,
                                             std::shared_ptr<GetSupplierStatement> getStatement,
                                             std::shared_ptr<const Clock> clock)
    : actorId_(std::move(actorId)),
      listSuppliers_(std::move(listSuppliers)),
      getStatement_(std::move(getStatement)),
      clock_(std::move(clock)) {}

void PurchasesSummaryCubit::followBalances(const std::shared_ptr<PurchasingBalanceEvents>& events) {
  if (!events) return;
  // With this as context, Qt drops the connection when the cubit is destroyed; isClosed covers a
  // closed cubit that still exists. Each call adds another connection, so following the same
  // events twice loads twice.
  connect(events.get(), &PurchasingBalanceEvents::moved, this, [this] {
    if (!isClosed()) (void)load();
  });
}

QFuture<void> PurchasesSummaryCubit::load() {
  auto run = std::make_shared<Run>();
  run->number = ++loadNumber_;
  run->done = purchasing_cubit::startedAnswer<void>();
  change({.isLoading = true, .clearError = true});
  watch(listSuppliers_->call({actorId_, true}), [this, run](Result<std::vector<SupplierWithBalance>> suppliers) {
    // Only the answer is finished here; the newer load will end isLoading.
    if (run->number != loadNumber_) return run->done->finish();
    if (suppliers.isFailure()) {
      change({.isLoading = false, .error = suppliers.failure().message()});
      return run->done->finish();
    }
    run->suppliers = suppliers.value();
    // Fixed once per run, so all suppliers are measured from the same moment even if midnight
    // passes meanwhile.
    run->firstMoment = purchasesSummaryPeriodStart(state().period, DateTime::fromQDateTime(clock_->now()));
    summarizeNext(run);
  });
  return run->done->future();
}

void PurchasesSummaryCubit::summarizeNext(std::shared_ptr<Run> run) {
  if (run->next == run->suppliers.size()) {
    // Stable, so equal amounts keep the supplier list's order: 500, 900, 500 becomes 900, then the
    // two 500s as they stood.
    std::stable_sort(run->rows.begin(), run->rows.end(), [](const SupplierPurchaseSummary& a, const SupplierPurchaseSummary& b) {
      return a.receivedPiastres > b.receivedPiastres;
    });
    change({.rows = std::move(run->rows), .isLoading = false});
    return run->done->finish();
  }
  const SupplierWithBalance& supplier = run->suppliers[run->next];
  watch(getStatement_->call({supplier.supplier.id, actorId_}), [this, run](Result<SupplierStatement> statement) {
    if (run->number != loadNumber_) return run->done->finish();
    if (statement.isFailure()) {
      change({.isLoading = false, .error = statement.failure().message()});
      return run->done->finish();
    }
    const SupplierWithBalance& supplier = run->suppliers[run->next++];
    int64_t received = 0;
    try {
      for (const SupplierStatementEntry& entry : statement.value().entries) {
        if (entry.kind != SupplierStatementEntryKind::receipt) continue;
        // An entry exactly at the first moment counts. With receipts of 300 before it and 500 and
        // 200 after it, the sum is 700.
        if (run->firstMoment && entry.at < *run->firstMoment) continue;
        received = checkedAddSignedInt64(received, entry.amountPiastres, QStringLiteral("purchases summary"));
      }
    } catch (const AppException& overflow) {
      // An overflowing sum ends the whole load, like a failed statement.
      change({.isLoading = false, .error = overflow.message()});
      return run->done->finish();
    }
    // The balance comes from the supplier list and ignores the period.
    run->rows.push_back({supplier.supplier, received, supplier.balancePiastres()});
    summarizeNext(run);
  });
}

QFuture<void> PurchasesSummaryCubit::setPeriod(PurchasesSummaryPeriod period) {
  if (period == state().period) return QtFuture::makeReadyFuture();
  // Published first, because load takes the period from the state.
  change({.period = period});
  return load();
}

}  // namespace orvanta
