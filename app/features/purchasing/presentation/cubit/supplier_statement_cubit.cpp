/*
 * Reads one supplier's statement and records payments to that supplier, publishing each step as a
 * new state. load() and recordPayment() both run a use case through watch() and turn its Result
 * into a change of state. A recorded payment clears the intent, is announced to the shared balance
 * events, and then triggers a reload before the caller hears the outcome. Announcements from
 * elsewhere come in through followBalances() and end in the same load().
 */
#include "features/purchasing/presentation/cubit/supplier_statement_cubit.h"

#include "features/purchasing/domain/usecases/purchasing_usecases.h"
#include "features/purchasing/presentation/cubit/purchasing_balance_events.h"
#include "features/purchasing/presentation/cubit/purchasing_cubit_support.h"

namespace orvanta {

using purchasing_cubit::answeredNow;
using purchasing_cubit::answerWith;
using purchasing_cubit::startedAnswer;

SupplierStatementCubit::SupplierStatementCubit(QString actorId, QString supplierId,
                                               std::shared_ptr<GetSupplierStatement> getStatement,
                                               std::shared_ptr<RecordSupplierPayment> recordPayment,
                                               IdempotencyIntent::KeySource keySource)
    : actorId_(std::move(actorId)),
      supplierId_(std::move(supplierId)),
      getStatement_(std::move(getStatement)),
      recordPayment_(std::move(recordPayment)),
      paymentIntent_(std::move(keySource)) {}

QFuture<void> SupplierStatementCubit::load() {
  const uint64_t load = ++loadNumber_;
  change({.isLoading = true, .clearError = true});
  return watch(getStatement_->call({supplierId_, actorId_}), [this, load](Result<SupplierStatement> statement) {
    // If load 1 answers after load 2 has begun, 1 no longer equals loadNumber_ and is dropped
    // whole; isLoading stays set until load 2 answers.
    if (load != loadNumber_) return;
    if (statement.isOk()) {
      change({.statement = statement.value(), .isLoading = false});
    } else {
      change({.isLoading = false, .error = statement.failure().message(), .errorCode = statement.failure().code()});
    }
  });
}

void SupplierStatementCubit::followBalances(std::shared_ptr<PurchasingBalanceEvents> events) {
  events_ = std::move(events);
  if (!events_) return;
  connect(events_.get(), &PurchasingBalanceEvents::moved, this, [this](const QString& supplierId, const QObject* from) {
    // Its own announcements are skipped because recordPayment() already reloads, and with no
    // supplier bound there is nothing to read.
    if (from == this || isClosed() || supplierId_.isEmpty()) return;
    if (supplierId.isEmpty() || supplierId == supplierId_) (void)load();
  });
}

QFuture<bool> SupplierStatementCubit::recordPayment(int64_t amountPiastres, SupplierPaymentMethod method,
                                                    const std::optional<QString>& notes) {
  if (state().isSubmitting) return answeredNow(false);
  // The fingerprint covers supplier, amount, method and notes, so changing the amount after a
  // failure asks for the key of different content.
  const QString key = paymentIntent_.keyFor(supplierPaymentFingerprint(supplierId_, amountPiastres, method, notes));
  change({.isSubmitting = true, .clearError = true});
  RecordSupplierPaymentParams params{supplierId_, amountPiastres, method, key, actorId_, std::nullopt, notes};
  auto done = startedAnswer<bool>();
  watch(recordPayment_->call(params), [this, done](Result<SupplierPayment> payment) {
    if (payment.isFailure()) {
      change({.isSubmitting = false, .error = payment.failure().message(), .errorCode = payment.failure().code()});
      return answerWith(done, false);
    }
    paymentIntent_.clear();
    change({.isSubmitting = false});
    if (events_) events_->announce(supplierId_, this);
    // The answer rests on the payment, not on this reload: a reload that fails still ends in true
    // and leaves its failure in the state.
    load().then(QtFuture::Launch::Sync, [done] { answerWith(done, true); });
  });
  return done->future();
}

void SupplierStatementCubit::clearError() { change({.clearError = true}); }

}  // namespace orvanta
