#pragma once

#include "core/state/cubit.h"
#include "features/purchasing/presentation/cubit/suppliers_state.h"

#include <QFuture>

#include <cstdint>
#include <memory>
#include <optional>

namespace orvanta {

class PurchasingBalanceEvents;

class CreateSupplier;
class DeactivateSupplier;
class ListSuppliers;
class UpdateSupplier;

// The state holder of the supplier list and the supplier form, acting for one user fixed at
// creation. Saving and deactivating share one isSubmitting flag (a second command while one runs
// answers false with no state change) and reload the list after a success before answering.
// Loads are numbered: an older answer never replaces a newer one. The search filters the list in
// memory and never reads the database.
class SuppliersCubit : public Cubit<SuppliersState> {
 public:
  struct UseCases {
    std::shared_ptr<ListSuppliers> listSuppliers;
    std::shared_ptr<CreateSupplier> createSupplier;
    std::shared_ptr<UpdateSupplier> updateSupplier;
    std::shared_ptr<DeactivateSupplier> deactivateSupplier;
  };

  SuppliersCubit(QString actorId, UseCases useCases);

  [[nodiscard]] const QString& actorId() const { return actorId_; }

  // The list with the state's includeInactive; a failure keeps the old list.
  QFuture<void> load();
  // Reloads whenever a write moved a supplier's balance.
  void followBalances(const std::shared_ptr<PurchasingBalanceEvents>& events);
  void setSearchQuery(const QString& text);
  // A different flag is published and the list reloaded.
  QFuture<void> setIncludeInactive(bool includeInactive);
  // Creates when `supplierId` is none, else edits that supplier.
  QFuture<bool> saveSupplier(const QString& name, const std::optional<QString>& notes, const std::optional<QString>& phone,
                             const std::optional<QString>& supplierId);
  QFuture<bool> deactivate(const QString& supplierId);
  void clearError();

 private:
  template <class T>
  QFuture<bool> finishCommand(Future<T> command);
  void change(SuppliersState::Changes changes) { emitState(state().copyWith(std::move(changes))); }

  QString actorId_;
  UseCases useCases_;
  uint64_t loadNumber_ = 0;
};

}  // namespace orvanta
