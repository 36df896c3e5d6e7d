#pragma once

#include "features/customers/domain/repositories/package_repository.h"

#include <functional>
#include <memory>

namespace orvanta {

class AppDatabase;
class ApprovalGrants;
class Clock;

// The packages repository over the database and the package ledger. Each operation is one request
// to the database worker; the writing ones run in one transaction with their audit rows, so a
// refusal leaves nothing behind. Failures keep the exception's message and code; an error of no
// known kind becomes UnexpectedFailure "فشل تنفيذ عملية الباقة: " and its text.
//
// A refund by another method than the sale's needs an approval by an active administrator who
// holds refundPackages, read afresh inside the refund, carrying the grant the approver check
// issued to him for this package, which the refund uses up; the refunding actor's own right is
// not enough. `grants` is the store of those grants; the process's when none.
class PackageRepositoryImpl : public PackageRepository {
 public:
  explicit PackageRepositoryImpl(std::shared_ptr<AppDatabase> db, std::shared_ptr<const Clock> clock = nullptr,
                                 std::shared_ptr<ApprovalGrants> grants = nullptr);

  Future<std::vector<PackageDefinition>> listDefinitions(const QString& actorId, bool includeArchived = false) override;
  Future<PackageDefinition> createDefinition(const QString& actorId, const PackageDefinitionInput& input) override;
  Future<PackageDefinition> updateDefinition(const QString& actorId, const QString& definitionId,
                                             const PackageDefinitionInput& input) override;
  Future<PackageDefinition> setDefinitionActive(const QString& actorId, const QString& definitionId,
                                                bool active) override;
  Future<std::vector<CustomerPackage>> listCustomerPackages(const QString& actorId, const QString& customerId) override;
  Future<std::vector<PackageHistoryEntry>> getHistory(const QString& actorId, const QString& customerPackageId) override;
  Future<CustomerPackage> sellPackage(const QString& actorId, const QString& customerId, const QString& definitionId,
                                      PaymentMethodKind paymentMethod, const QString& requestId) override;
  Future<PackageRefund> refundPackage(const QString& actorId, const std::optional<PackageRefundApproval>& approval,
                                      const QString& customerPackageId,
                                      std::optional<PaymentMethodKind> paymentMethod) override;
  Future<std::vector<PackageReversalNotice>> reversalNotices(const QString& actorId, const QString& sessionId) override;
  Future<int> expireDuePackages() override;

  // The idempotency key of a sale: "package-sale:" + the trimmed request id.
  [[nodiscard]] static QString saleKey(const QString& requestId);

 private:
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<const Clock> clock_;
  std::shared_ptr<ApprovalGrants> grants_;
};

}  // namespace orvanta
