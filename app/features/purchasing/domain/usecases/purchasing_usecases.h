/*
 * Gives every purchasing operation a parameter record and a callable class, so that a state holder
 * can start it with a single argument. A call unpacks the record into the argument order of a
 * repository method and hands back the repository's future. Ids, keys and texts pass through
 * unexamined; creating an invoice and recording a payment also look at amounts first, and a
 * refusal there comes back as a ready result without reaching the repository. Callers fill the
 * records by position, so the order of the fields is part of the contract: swapping two QString
 * fields still compiles but sends the wrong values.
 */
#pragma once

#include "core/error/future_result.h"
#include "core/usecases/usecase.h"
#include "core/utils/money_entry_limit.h"
#include "features/purchasing/domain/repositories/purchasing_repository.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// The parameter records of the purchasing use cases: immutable values with value equality.

struct ListSuppliersParams {
  QString actorId;
  // Left false, inactive suppliers are not asked for. The invoice and summary state holders pass
  // true, because they also show or count inactive ones.
  bool includeInactive = false;
  friend bool operator==(const ListSuppliersParams&, const ListSuppliersParams&) = default;
};

struct CreateSupplierParams {
  QString name;
  QString actorId;
  // Phone comes before notes here, while the repository takes notes before phone. Both have the
  // same type, so the compiler does not notice a mix-up.
  std::optional<QString> phone = std::nullopt;
  std::optional<QString> notes = std::nullopt;
  friend bool operator==(const CreateSupplierParams&, const CreateSupplierParams&) = default;
};

struct UpdateSupplierParams {
  QString supplierId;
  // Name is a plain text, not an optional one, so an update that changes only the phone or the
  // notes still has to carry the name.
  QString name;
  QString actorId;
  std::optional<QString> phone = std::nullopt;
  std::optional<QString> notes = std::nullopt;
  friend bool operator==(const UpdateSupplierParams&, const UpdateSupplierParams&) = default;
};

struct DeactivateSupplierParams {
  QString supplierId;
  QString actorId;
  friend bool operator==(const DeactivateSupplierParams&, const DeactivateSupplierParams&) = default;
};

struct ListPurchaseInvoicesParams {
  QString actorId;
  // Empty asks for invoices of every status.
  std::optional<PurchaseInvoiceStatus> status = std::nullopt;
  friend bool operator==(const ListPurchaseInvoicesParams&, const ListPurchaseInvoicesParams&) = default;
};

struct CreatePurchaseInvoiceParams {
  QString supplierId;
  std::vector<PurchaseInvoiceLineInput> lines;
  // Identifies one attempt to create this content. The invoice state holder takes it from its
  // IdempotencyIntent, so a resend after a failure carries the same key and the repository can
  // replay the first attempt.
  QString requestKey;
  QString actorId;
  std::optional<QString> reference = std::nullopt;
  std::optional<QString> notes = std::nullopt;
  friend bool operator==(const CreatePurchaseInvoiceParams&, const CreatePurchaseInvoiceParams&) = default;
};

struct CancelPurchaseInvoiceParams {
  QString invoiceId;
  QString actorId;
  friend bool operator==(const CancelPurchaseInvoiceParams&, const CancelPurchaseInvoiceParams&) = default;
};

struct ReceivePurchaseGoodsParams {
  QString invoiceId;
  std::vector<ReceiptLineInput> lines;
  // Plays the same part as in the invoice record, but comes from a separate intent, so creating an
  // invoice does not disturb the key of a pending receipt.
  QString requestKey;
  QString actorId;
  friend bool operator==(const ReceivePurchaseGoodsParams&, const ReceivePurchaseGoodsParams&) = default;
};

struct RecordSupplierPaymentParams {
  QString supplierId;
  // A whole number of piastres. This is the value compared with the entry limit before the
  // repository is called.
  int64_t amountPiastres = 0;
  SupplierPaymentMethod method = SupplierPaymentMethod::cash;
  QString requestKey;
  QString actorId;
  // No payment is ever linked to an invoice; no caller sets this and the repository is not given it.
  std::optional<QString> invoiceId = std::nullopt;
  std::optional<QString> notes = std::nullopt;
  friend bool operator==(const RecordSupplierPaymentParams&, const RecordSupplierPaymentParams&) = default;
};

struct GetSupplierStatementParams {
  QString supplierId;
  QString actorId;
  friend bool operator==(const GetSupplierStatementParams&, const GetSupplierStatementParams&) = default;
};

// Each passes its fields to one repository operation and returns its result unchanged; those that
// take typed amounts first refuse one past the entry limit.

class ListSuppliers : public RepositoryUseCase<PurchasingRepository, std::vector<SupplierWithBalance>, ListSuppliersParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<std::vector<SupplierWithBalance>> call(const ListSuppliersParams& p) override {
    return repository_->listSuppliers(p.actorId, p.includeInactive);
  }
};

class CreateSupplier : public RepositoryUseCase<PurchasingRepository, Supplier, CreateSupplierParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<Supplier> call(const CreateSupplierParams& p) override {
    // Notes go before phone, the reverse of the order in the record.
    return repository_->createSupplier(p.actorId, p.name, p.notes, p.phone);
  }
};

class UpdateSupplier : public RepositoryUseCase<PurchasingRepository, Supplier, UpdateSupplierParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<Supplier> call(const UpdateSupplierParams& p) override {
    // The actor comes first, then the supplier id and the name; all three are QStrings, so only
    // the order keeps them apart. Notes again precede phone.
    return repository_->updateSupplier(p.actorId, p.supplierId, p.name, p.notes, p.phone);
  }
};

class DeactivateSupplier : public RepositoryUseCase<PurchasingRepository, Supplier, DeactivateSupplierParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<Supplier> call(const DeactivateSupplierParams& p) override {
    return repository_->deactivateSupplier(p.actorId, p.supplierId);
  }
};

class ListPurchaseInvoices
    : public RepositoryUseCase<PurchasingRepository, std::vector<PurchaseInvoice>, ListPurchaseInvoicesParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<std::vector<PurchaseInvoice>> call(const ListPurchaseInvoicesParams& p) override {
    return repository_->listPurchaseInvoices(p.actorId, p.status);
  }
};

class CreatePurchaseInvoice : public RepositoryUseCase<PurchasingRepository, PurchaseInvoice, CreatePurchaseInvoiceParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<PurchaseInvoice> call(const CreatePurchaseInvoiceParams& p) override {
    // The first line that breaks the limit refuses the whole invoice, so nothing is sent for the
    // other lines. An empty list skips the loop and goes to the repository as it is.
    for (const PurchaseInvoiceLineInput& line : p.lines) {
      if (auto refused = entryLimitRefusal({line.unitCostPiastres})) return readyResult<PurchaseInvoice>(*refused);
      // Two costs that each pass can still give a line total that is too large, so the product is
      // tested as well. A quantity below 1 or a negative cost skips this test: a line of 0 pieces
      // at 500 goes on to the repository, which answers for it, rather than being reported as a
      // limit failure.
      if (line.orderedQty >= 1 && line.unitCostPiastres >= 0 && !purchaseLineTotal(line.orderedQty, line.unitCostPiastres)) {
        return readyResult<PurchaseInvoice>(moneyEntryLimitFailure());
      }
    }
    return repository_->createPurchaseInvoice(p.actorId, p.requestKey, p.supplierId, p.lines, p.reference, p.notes);
  }
};

class CancelPurchaseInvoice : public RepositoryUseCase<PurchasingRepository, PurchaseInvoice, CancelPurchaseInvoiceParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<PurchaseInvoice> call(const CancelPurchaseInvoiceParams& p) override {
    return repository_->cancelPurchaseInvoice(p.actorId, p.invoiceId);
  }
};

class ReceivePurchaseGoods : public RepositoryUseCase<PurchasingRepository, PurchaseReceipt, ReceivePurchaseGoodsParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<PurchaseReceipt> call(const ReceivePurchaseGoodsParams& p) override {
    // Receipt lines carry a quantity and no typed amount, so there is no limit to test here.
    return repository_->receiveGoods(p.actorId, p.requestKey, p.invoiceId, p.lines);
  }
};

class RecordSupplierPayment : public RepositoryUseCase<PurchasingRepository, SupplierPayment, RecordSupplierPaymentParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<SupplierPayment> call(const RecordSupplierPaymentParams& p) override {
    // Runs before the repository call, so a refused payment does not use up its request key there.
    if (auto refused = entryLimitRefusal({p.amountPiastres})) return readyResult<SupplierPayment>(*refused);
    // The request key stands after the method here, not second as in the invoice and receipt
    // calls.
    return repository_->recordSupplierPayment(p.actorId, p.supplierId, p.amountPiastres, p.method, p.requestKey, p.notes);
  }
};

class GetSupplierStatement : public RepositoryUseCase<PurchasingRepository, SupplierStatement, GetSupplierStatementParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<SupplierStatement> call(const GetSupplierStatementParams& p) override {
    return repository_->getSupplierStatement(p.actorId, p.supplierId);
  }
};

}  // namespace orvanta
