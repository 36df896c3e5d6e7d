/*
 * Runs the invoice screens: it reads suppliers, products and invoices into one state and sends the
 * create, receive and cancel commands. Each read or command is watched, and its callback turns the
 * answer into a state change. Two counters decide which answers still count: loadNumber_ for full
 * loads and invoiceReadNumber_ for every read of the invoice list, whichever method began it. The
 * commands meet in finishCommand, which settles the request key, announces the moved balance and
 * reloads the list before answering.
 */
#include "features/purchasing/presentation/cubit/purchase_invoices_cubit.h"

#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "features/purchasing/domain/usecases/purchasing_usecases.h"
#include "features/purchasing/presentation/cubit/purchasing_balance_events.h"
#include "features/purchasing/presentation/cubit/purchasing_cubit_support.h"

namespace orvanta {

using purchasing_cubit::answeredNow;
using purchasing_cubit::answerWith;
using purchasing_cubit::startedAnswer;

// The key source is copied into the first intent and moved into the second. This relies on
// creationIntent_ being declared before receiptIntent_, since members are initialised in
// declaration order.
PurchaseInvoicesCubit::PurchaseInvoicesCubit(QString actorId, UseCases useCases, IdempotencyIntent::KeySource keySource)
    : actorId_(std::move(actorId)),
      useCases_(std::move(useCases)),
      creationIntent_(keySource),
      receiptIntent_(std::move(keySource)) {}

QFuture<void> PurchaseInvoicesCubit::load() {
  const uint64_t load = ++loadNumber_;
  change({.isLoading = true, .clearError = true});
  // Shared by the nested callbacks. Every way out finishes it, also for a superseded load, so a
  // caller waiting on the future is not left hanging.
  auto done = startedAnswer<void>();
  watch(useCases_.listSuppliers->call({actorId_, true}), [this, load, done](Result<std::vector<SupplierWithBalance>> suppliers) {
    if (load != loadNumber_) return done->finish();
    watch(useCases_.getProducts->call({}), [this, load, done, suppliers](Result<std::vector<Product>> products) {
      if (load != loadNumber_) return done->finish();
      // Taken only when the invoice read begins, not at the start of the load. A reload begun
      // during the supplier or product read is therefore superseded by this one, which uses the
      // filter as it stands now.
      const uint64_t read = ++invoiceReadNumber_;
      watch(useCases_.listPurchaseInvoices->call({actorId_, state().statusFilter}),
            [this, load, read, done, suppliers, products](Result<std::vector<PurchaseInvoice>> invoices) {
              if (load != loadNumber_) return done->finish();
              // A reload begun meanwhile (a new filter, a command) publishes its own invoices.
              const bool invoicesCurrent = read == invoiceReadNumber_;
              // All three answers go out in one state change. If this load holds read 1 and a new
              // filter has started read 2, suppliers and products are still published and loading
              // ends, but the invoices of read 1 are left out.
              PurchaseInvoicesState::Changes changes{.isLoading = false};
              if (suppliers.isOk()) changes.suppliers = suppliers.value();
              if (products.isOk()) {
                std::vector<Product> kept;
                for (const Product& product : products.value()) {
                  if (!product.isDeleted) kept.push_back(product);
                }
                changes.products = std::move(kept);
              }
              // A superseded read neither replaces the list nor reports its failure.
              if (invoicesCurrent && invoices.isOk()) changes.invoices = invoices.value();
              if (suppliers.isFailure()) {
                changes.error = suppliers.failure().message();
              } else if (invoicesCurrent && invoices.isFailure()) {
                changes.error = invoices.failure().message();
              } else {
                changes.clearError = true;
              }
              change(std::move(changes));
              done->finish();
            });
    });
  });
  return done->future();
}

// Leaves isLoading alone, and a success does not remove an error already shown.
QFuture<void> PurchaseInvoicesCubit::reloadInvoices() {
  const uint64_t read = ++invoiceReadNumber_;
  return watch(useCases_.listPurchaseInvoices->call({actorId_, state().statusFilter}),
               [this, read](Result<std::vector<PurchaseInvoice>> invoices) {
                 if (read != invoiceReadNumber_) return;
                 if (invoices.isOk()) change({.invoices = invoices.value()});
                 else change({.error = invoices.failure().message()});
               });
}

QFuture<void> PurchaseInvoicesCubit::setStatusFilter(std::optional<PurchaseInvoiceStatus> status) {
  if (status == state().statusFilter) return QtFuture::makeReadyFuture();
  // An empty statusFilter means "keep" in Changes, so going back to all statuses needs the flag.
  // The filter must be published before the reload, which reads it from the state.
  change({.statusFilter = status, .clearStatusFilter = !status.has_value()});
  return reloadInvoices();
}

template <class T>
QFuture<std::optional<T>> PurchaseInvoicesCubit::finishCommand(Future<T> command, IdempotencyIntent* intent,
                                                               const QString& supplierId) {
  auto done = startedAnswer<std::optional<T>>();
  watch(std::move(command), [this, done, intent, supplierId](Result<T> result) {
    if (result.isFailure()) {
      // The intent is left untouched, so a retry with the same content repeats its key.
      change({.isSubmitting = false, .error = result.failure().message()});
      return answerWith(done, std::optional<T>());
    }
    // Cleared before anything is published, so a new command with the same content counts as a new
    // one.
    if (intent != nullptr) intent->clear();
    // The flag falls before the reload, so another command may start while this one's future is
    // still waiting for the list.
    change({.isSubmitting = false});
    if (events_) events_->announce(supplierId, this);
    // The value is moved into the continuation because the result ends with this callback. If the
    // reload fails, its message is published and the command still answers its value.
    reloadInvoices().then(QtFuture::Launch::Sync,
                          [done, value = std::move(result).value()]() mutable { answerWith(done, std::optional<T>(std::move(value))); });
  });
  return done->future();
}

QFuture<bool> PurchaseInvoicesCubit::createInvoice(const QString& supplierId,
                                                   const std::vector<PurchaseInvoiceLineInput>& lines,
                                                   const std::optional<QString>& reference,
                                                   const std::optional<QString>& notes) {
  // Tested before the intent is asked, so a refused call cannot replace the key of the command
  // under way.
  if (state().isSubmitting) return answeredNow(false);
  const QString key = creationIntent_.keyFor(purchaseInvoiceFingerprint(supplierId, reference, notes, lines));
  change({.isSubmitting = true, .clearError = true});
  return finishCommand(useCases_.createPurchaseInvoice->call({supplierId, lines, key, actorId_, reference, notes}),
                       &creationIntent_, supplierId)
      .then(QtFuture::Launch::Sync, [](const std::optional<PurchaseInvoice>& invoice) { return invoice.has_value(); });
}

QFuture<std::optional<PurchaseReceipt>> PurchaseInvoicesCubit::receiveGoods(const QString& invoiceId,
                                                                            const std::vector<ReceiptLineInput>& lines) {
  if (state().isSubmitting) return answeredNow(std::optional<PurchaseReceipt>());
  // Receiving 3 pieces again after a failure repeats the key; changing the quantity to 4 makes a
  // new one.
  const QString key = receiptIntent_.keyFor(goodsReceiptFingerprint(invoiceId, lines));
  change({.isSubmitting = true, .clearError = true});
  // The supplier is looked up in the list as it stands when the command is sent, not after the
  // reload.
  return finishCommand(useCases_.receivePurchaseGoods->call({invoiceId, lines, key, actorId_}), &receiptIntent_,
                       supplierOf(invoiceId));
}

QFuture<bool> PurchaseInvoicesCubit::cancelInvoice(const QString& invoiceId) {
  if (state().isSubmitting) return answeredNow(false);
  change({.isSubmitting = true, .clearError = true});
  // Cancelling carries no request key, so there is no intent to clear.
  return finishCommand(useCases_.cancelPurchaseInvoice->call({invoiceId, actorId_}), nullptr, supplierOf(invoiceId))
      .then(QtFuture::Launch::Sync, [](const std::optional<PurchaseInvoice>& invoice) { return invoice.has_value(); });
}

// Searches only the loaded invoices, so one that the current filter leaves out gives an empty id.
QString PurchaseInvoicesCubit::supplierOf(const QString& invoiceId) const {
  // Not in the list: every supplier's balance is read again.
  const std::optional<PurchaseInvoice> invoice = state().invoiceById(invoiceId);
  return invoice ? invoice->supplierId : QString();
}

void PurchaseInvoicesCubit::clearError() { change({.clearError = true}); }

}  // namespace orvanta
