#pragma once

#include "core/state/cubit.h"
#include "features/customers/domain/repositories/package_repository.h"

#include <QFuture>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

struct CustomerPackagesState {
  std::vector<CustomerPackage> packages;  // newest first
  std::map<QString, std::vector<PackageHistoryEntry>> history;  // by package id, oldest first
  bool isLoading = false;
  std::optional<Failure> failure;

  friend bool operator==(const CustomerPackagesState&, const CustomerPackagesState&) = default;
};

struct SellableDefinitions {
  std::vector<PackageDefinition> definitions;
  std::optional<QString> error;
};

// One customer's packages with their histories on the profile; sale and refund answer the
// failure's text and leave the reload to the profile. A newer load supersedes an older one.
class CustomerPackagesCubit : public Cubit<CustomerPackagesState> {
 public:
  explicit CustomerPackagesCubit(std::shared_ptr<PackageRepository> repository);

  QFuture<void> load(const QString& actorId, const QString& customerId, bool includeHistory);
  QFuture<SellableDefinitions> sellableDefinitions(const QString& actorId);
  // None on success, else the text to show.
  QFuture<std::optional<QString>> sell(const QString& actorId, const PackageSaleRequest& request);
  QFuture<std::optional<QString>> refund(const QString& actorId, const std::optional<PackageRefundApproval>& approval,
                                         const QString& customerPackageId,
                                         std::optional<PaymentMethodKind> paymentMethod);

 private:
  void loadHistory(int generation, std::vector<CustomerPackage> packages, size_t next,
                   std::map<QString, std::vector<PackageHistoryEntry>> history, std::optional<Failure> failure,
                   QString actorId, std::shared_ptr<QPromise<void>> done);

  std::shared_ptr<PackageRepository> repository_;
  int generation_ = 0;
};

struct PackageDefinitionsState {
  std::vector<PackageDefinition> definitions;  // archived ones included
  bool isLoading = false;
  std::optional<Failure> failure;

  friend bool operator==(const PackageDefinitionsState&, const PackageDefinitionsState&) = default;
};

// The pricing screen's package definitions: the last good list stays through loading and failure;
// a successful write reloads before it answers.
class PackageDefinitionsCubit : public Cubit<PackageDefinitionsState> {
 public:
  explicit PackageDefinitionsCubit(std::shared_ptr<PackageRepository> repository);

  QFuture<void> load(const QString& actorId);
  QFuture<std::optional<QString>> save(const QString& actorId, const std::optional<QString>& definitionId,
                                       const PackageDefinitionInput& input);
  QFuture<std::optional<QString>> setActive(const QString& actorId, const QString& definitionId, bool active);

 private:
  QFuture<std::optional<QString>> afterWrite(const QString& actorId, Future<PackageDefinition> write);

  std::shared_ptr<PackageRepository> repository_;
};

}  // namespace orvanta
