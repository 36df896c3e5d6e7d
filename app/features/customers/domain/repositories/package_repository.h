#pragma once

#include "core/error/result.h"
#include "features/customers/domain/entities/customer_package.h"

#include <optional>
#include <vector>

namespace orvanta {

// Prepaid packages for screens and start-up: the catalogue of definitions, sale, refund, a
// customer's packages with balances and history, what a settlement reversal did to packages, and
// the start-up expiry sweep. Every operation with an acting user checks that user's right afresh
// in the database first; sales, refunds and definition changes are audited.
class PackageRepository {
 public:
  virtual ~PackageRepository() = default;

  // Archived ones too (managePackages) or only the active ones (viewCustomers); by name.
  virtual Future<std::vector<PackageDefinition>> listDefinitions(const QString& actorId, bool includeArchived = false) = 0;
  virtual Future<PackageDefinition> createDefinition(const QString& actorId, const PackageDefinitionInput& input) = 0;
  virtual Future<PackageDefinition> updateDefinition(const QString& actorId, const QString& definitionId,
                                                     const PackageDefinitionInput& input) = 0;
  virtual Future<PackageDefinition> setDefinitionActive(const QString& actorId, const QString& definitionId,
                                                        bool active) = 0;
  // The merge family's packages, newest first, after their due expiries were written.
  virtual Future<std::vector<CustomerPackage>> listCustomerPackages(const QString& actorId,
                                                                    const QString& customerId) = 0;
  // Oldest first.
  virtual Future<std::vector<PackageHistoryEntry>> getHistory(const QString& actorId,
                                                              const QString& customerPackageId) = 0;
  // A repeated request id answers the package it sold.
  virtual Future<CustomerPackage> sellPackage(const QString& actorId, const QString& customerId,
                                              const QString& definitionId, PaymentMethodKind paymentMethod,
                                              const QString& requestId) = 0;
  // Pays back the unconsumed value; a second refund of the package answers the first.
  virtual Future<PackageRefund> refundPackage(const QString& actorId,
                                              const std::optional<PackageRefundApproval>& approval,
                                              const QString& customerPackageId,
                                              std::optional<PaymentMethodKind> paymentMethod) = 0;
  virtual Future<std::vector<PackageReversalNotice>> reversalNotices(const QString& actorId,
                                                                     const QString& sessionId) = 0;
  // Every due package of every customer, in one transaction; how many expired.
  virtual Future<int> expireDuePackages() = 0;
};

}  // namespace orvanta
