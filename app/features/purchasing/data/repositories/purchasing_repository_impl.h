#pragma once

#include "features/purchasing/domain/repositories/purchasing_repository.h"
#include "core/security/permission.h"

#include <memory>

namespace orvanta {

class AppDatabase;
class PurchasingLocalDataSource;

// Each operation is one request to the database worker: the actor's right first (outside the
// write's transaction, so a refusal touches nothing), then the data source. Exceptions become
// failures of the same kind, message and code (a refused right always "PERMISSION_DENIED");
// anything that is not one of the system's refusals (engine errors, values the table layer
// refuses, stored tokens that do not parse) is logged as "Purchasing operation failed" and comes
// back as the general purchasing DatabaseFailure. Programming errors are not caught.
class PurchasingRepositoryImpl final : public PurchasingRepository {
 public:
  // `db` serves the rights check and is the database the data source works on.
  PurchasingRepositoryImpl(std::shared_ptr<AppDatabase> db, std::shared_ptr<const PurchasingLocalDataSource> source);

  Future<std::vector<SupplierWithBalance>> listSuppliers(const QString& actorId, bool includeInactive) override;
  Future<Supplier> createSupplier(const QString& actorId, const QString& name, const std::optional<QString>& notes,
                                  const std::optional<QString>& phone) override;
  Future<Supplier> updateSupplier(const QString& actorId, const QString& supplierId, const QString& name,
                                  const std::optional<QString>& notes, const std::optional<QString>& phone) override;
  Future<Supplier> deactivateSupplier(const QString& actorId, const QString& supplierId) override;
  Future<std::vector<PurchaseInvoice>> listPurchaseInvoices(const QString& actorId,
                                                            const std::optional<PurchaseInvoiceStatus>& status) override;
  Future<PurchaseInvoice> createPurchaseInvoice(const QString& actorId, const QString& requestKey,
                                                const QString& supplierId,
                                                const std::vector<PurchaseInvoiceLineInput>& lines,
                                                const std::optional<QString>& reference,
                                                const std::optional<QString>& notes) override;
  Future<PurchaseInvoice> cancelPurchaseInvoice(const QString& actorId, const QString& invoiceId) override;
  Future<PurchaseReceipt> receiveGoods(const QString& actorId, const QString& requestKey, const QString& invoiceId,
                                       const std::vector<ReceiptLineInput>& lines) override;
  Future<SupplierPayment> recordSupplierPayment(const QString& actorId, const QString& supplierId,
                                                int64_t amountPiastres, SupplierPaymentMethod method,
                                                const QString& requestKey, const std::optional<QString>& notes) override;
  Future<SupplierStatement> getSupplierStatement(const QString& actorId, const QString& supplierId) override;

 private:
  // `action(source, actor)` runs once the actor (trimmed) holds `right`.
  template <class T, class Action>
  Future<T> run(const QString& actorId, Permission right, Action action);

  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<const PurchasingLocalDataSource> source_;
};

}  // namespace orvanta
