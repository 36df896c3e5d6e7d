#pragma once

#include "core/state/cubit.h"
#include "features/purchasing/domain/entities/purchase_receipt.h"
#include "features/purchasing/presentation/cubit/idempotency_intent.h"
#include "features/purchasing/presentation/cubit/purchase_invoices_state.h"

#include <QFuture>

#include <cstdint>
#include <memory>
#include <optional>

namespace orvanta {

class PurchasingBalanceEvents;

class CancelPurchaseInvoice;
class CreatePurchaseInvoice;
class GetProducts;
class ListPurchaseInvoices;
class ListSuppliers;
class ReceivePurchaseGoods;

// The state holder of the invoice list, form and detail, one per screen that creates it, acting
// for one user fixed at creation. Failures land in `error` verbatim and never escape.
//
// Commands (create, receive, cancel) share one isSubmitting flag: a command while another runs is
// refused at once with no state change. Creation and receipt take their request keys from their
// own intents: a failed command resent with the same content carries the same key, and a success
// clears the key. After a success only the invoices are reloaded, and the command answers once
// that reload has been published.
//
// Loads are numbered: an answer that arrives after a newer load (or, for the invoice list, a
// newer invoice read) began is dropped, so an older answer never replaces a newer one.
class PurchaseInvoicesCubit : public Cubit<PurchaseInvoicesState> {
 public:
  struct UseCases {
    std::shared_ptr<ListPurchaseInvoices> listPurchaseInvoices;
    std::shared_ptr<ListSuppliers> listSuppliers;
    std::shared_ptr<GetProducts> getProducts;
    std::shared_ptr<CreatePurchaseInvoice> createPurchaseInvoice;
    std::shared_ptr<ReceivePurchaseGoods> receivePurchaseGoods;
    std::shared_ptr<CancelPurchaseInvoice> cancelPurchaseInvoice;
  };

  // `keySource` makes the request keys (new UUID v4s when none).
  PurchaseInvoicesCubit(QString actorId, UseCases useCases, IdempotencyIntent::KeySource keySource = {});

  [[nodiscard]] const QString& actorId() const { return actorId_; }

  // Suppliers (inactive ones included), then products, then the invoices of the current filter,
  // one after the other. Each failed list keeps its old content; the error names the supplier
  // failure before the invoice failure, and a product failure is not reported.
  QFuture<void> load();
  // Announces every invoice, receipt and cancellation that succeeded to `events`.
  void announceBalancesTo(std::shared_ptr<PurchasingBalanceEvents> events) { events_ = std::move(events); }
  // Publishes a different filter and reloads the invoices; the same filter does nothing.
  QFuture<void> setStatusFilter(std::optional<PurchaseInvoiceStatus> status);
  QFuture<bool> createInvoice(const QString& supplierId, const std::vector<PurchaseInvoiceLineInput>& lines,
                              const std::optional<QString>& reference, const std::optional<QString>& notes);
  // The receipt of a success (possibly a replay), none after a failure or a refusal.
  QFuture<std::optional<PurchaseReceipt>> receiveGoods(const QString& invoiceId, const std::vector<ReceiptLineInput>& lines);
  QFuture<bool> cancelInvoice(const QString& invoiceId);
  void clearError();

  // The intents, for tests that follow the request keys.
  [[nodiscard]] const IdempotencyIntent& creationIntent() const { return creationIntent_; }
  [[nodiscard]] const IdempotencyIntent& receiptIntent() const { return receiptIntent_; }

 private:
  QFuture<void> reloadInvoices();
  [[nodiscard]] QString supplierOf(const QString& invoiceId) const;
  // The command finish: on success clears `intent` (when one), publishes isSubmitting false and
  // answers the value once the invoices were reloaded; on failure publishes the error and keeps
  // the intent.
  // `supplierId`: whose balance the command moves, announced on success.
  template <class T>
  QFuture<std::optional<T>> finishCommand(Future<T> command, IdempotencyIntent* intent, const QString& supplierId);
  void change(PurchaseInvoicesState::Changes changes) { emitState(state().copyWith(std::move(changes))); }

  QString actorId_;
  UseCases useCases_;
  IdempotencyIntent creationIntent_;
  IdempotencyIntent receiptIntent_;
  uint64_t loadNumber_ = 0;
  std::shared_ptr<PurchasingBalanceEvents> events_;
  uint64_t invoiceReadNumber_ = 0;
};

}  // namespace orvanta
