/*
 * Runs the supplier list and the commands that change it, turning use case results into published
 * states. saveSupplier() and deactivate() first raise isSubmitting, then hand their running
 * command to finishCommand(), which lowers the flag and, on success, reloads the list before
 * answering. The list is also reloaded when the balance events report a move or the inactive
 * switch changes. Reloads go through load(), where a counter shared by the calls decides which
 * answer still counts.
 */
#include "features/purchasing/presentation/cubit/suppliers_cubit.h"

#include "features/purchasing/domain/usecases/purchasing_usecases.h"
#include "features/purchasing/presentation/cubit/purchasing_balance_events.h"
#include "features/purchasing/presentation/cubit/purchasing_cubit_support.h"

namespace orvanta {

using purchasing_cubit::answeredNow;
using purchasing_cubit::answerWith;
using purchasing_cubit::startedAnswer;

SuppliersCubit::SuppliersCubit(QString actorId, UseCases useCases)
    : actorId_(std::move(actorId)), useCases_(std::move(useCases)) {}

void SuppliersCubit::followBalances(const std::shared_ptr<PurchasingBalanceEvents>& events) {
  if (!events) return;
  // The supplier id in the signal is ignored, because the list shows balances for many suppliers
  // and is read again as a whole.
  connect(events.get(), &PurchasingBalanceEvents::moved, this, [this] {
    if (!isClosed()) (void)load();
  });
}

QFuture<void> SuppliersCubit::load() {
  const uint64_t load = ++loadNumber_;
  change({.isLoading = true, .clearError = true});
  return watch(useCases_.listSuppliers->call({actorId_, state().includeInactive}),
               [this, load](Result<std::vector<SupplierWithBalance>> suppliers) {
                 // A superseded load changes nothing, not even isLoading, which now belongs to the
                 // newer one.
                 if (load != loadNumber_) return;
                 if (suppliers.isOk()) change({.suppliers = suppliers.value(), .isLoading = false});
                 else change({.isLoading = false, .error = suppliers.failure().message()});
               });
}

void SuppliersCubit::setSearchQuery(const QString& text) {
  if (text != state().searchQuery) change({.searchQuery = text});
}

QFuture<void> SuppliersCubit::setIncludeInactive(bool includeInactive) {
  if (includeInactive == state().includeInactive) return QtFuture::makeReadyFuture();
  // Published before load(), which reads includeInactive from the state to build its request.
  change({.includeInactive = includeInactive});
  return load();
}

// Shared ending for commands whose results differ in type; T is deduced from the command. The
// caller must have set isSubmitting already, because here it is only lowered.
template <class T>
QFuture<bool> SuppliersCubit::finishCommand(Future<T> command) {
  auto done = startedAnswer<bool>();
  watch(std::move(command), [this, done](Result<T> result) {
    if (result.isFailure()) {
      change({.isSubmitting = false, .error = result.failure().message()});
      return answerWith(done, false);
    }
    change({.isSubmitting = false});
    // A failed reload still answers true, since the command itself succeeded.
    load().then(QtFuture::Launch::Sync, [done] { answerWith(done, true); });
  });
  return done->future();
}

QFuture<bool> SuppliersCubit::saveSupplier(const QString& name, const std::optional<QString>& notes,
                                           const std::optional<QString>& phone,
                                           const std::optional<QString>& supplierId) {
  if (state().isSubmitting) return answeredNow(false);
  change({.isSubmitting = true, .clearError = true});
  if (!supplierId) return finishCommand(useCases_.createSupplier->call({name, actorId_, phone, notes}));
  return finishCommand(useCases_.updateSupplier->call({*supplierId, name, actorId_, phone, notes}));
}

QFuture<bool> SuppliersCubit::deactivate(const QString& supplierId) {
  if (state().isSubmitting) return answeredNow(false);
  change({.isSubmitting = true, .clearError = true});
  return finishCommand(useCases_.deactivateSupplier->call({supplierId, actorId_}));
}

void SuppliersCubit::clearError() { change({.clearError = true}); }

}  // namespace orvanta
