#pragma once

#include "core/state/cubit.h"
#include "features/purchasing/domain/entities/supplier_payment.h"
#include "features/purchasing/presentation/cubit/idempotency_intent.h"
#include "features/purchasing/presentation/cubit/supplier_statement_state.h"

#include <QFuture>

#include <cstdint>
#include <memory>
#include <optional>

namespace orvanta {

class GetSupplierStatement;
class PurchasingBalanceEvents;
class RecordSupplierPayment;

// The state holder of one supplier's statement and of payments to that supplier, bound to the
// supplier and the acting user for its whole life. A failure publishes its message and its code.
// A payment takes its request key from the payment intent (same content, same key until a
// success clears it), refuses a second payment while one runs, and after a success reloads the
// statement before answering. Loads are numbered: an older answer never replaces a newer one.
class SupplierStatementCubit : public Cubit<SupplierStatementState> {
 public:
  SupplierStatementCubit(QString actorId, QString supplierId, std::shared_ptr<GetSupplierStatement> getStatement,
                         std::shared_ptr<RecordSupplierPayment> recordPayment,
                         IdempotencyIntent::KeySource keySource = {});

  [[nodiscard]] const QString& actorId() const { return actorId_; }
  // Tells a screen whether a holder handed to it belongs to its supplier.
  [[nodiscard]] const QString& supplierId() const { return supplierId_; }

  QFuture<void> load();
  // Reloads when another write moved this supplier's balance, and announces its own payments.
  void followBalances(std::shared_ptr<PurchasingBalanceEvents> events);
  QFuture<bool> recordPayment(int64_t amountPiastres, SupplierPaymentMethod method, const std::optional<QString>& notes);
  void clearError();

  [[nodiscard]] const IdempotencyIntent& paymentIntent() const { return paymentIntent_; }

 private:
  void change(SupplierStatementState::Changes changes) { emitState(state().copyWith(std::move(changes))); }

  QString actorId_;
  QString supplierId_;
  std::shared_ptr<GetSupplierStatement> getStatement_;
  std::shared_ptr<RecordSupplierPayment> recordPayment_;
  IdempotencyIntent paymentIntent_;
  uint64_t loadNumber_ = 0;
  std::shared_ptr<PurchasingBalanceEvents> events_;
};

}  // namespace orvanta
