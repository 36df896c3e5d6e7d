#pragma once

#include "features/customers/domain/repositories/customer_repository.h"

#include <memory>

namespace orvanta {

class AppDatabase;
class Clock;
class CustomerCreditLocalDataSource;
class CustomerMergeService;
class CustomersLocalDataSource;

// Checks the acting user's right (read afresh from the database, before the data source is
// touched), runs the register or merge operation on the database worker and maps what it throws:
// a duplicate phone to DuplicateCustomerPhoneFailure, not-found and permission refusals with
// their fixed codes, validation and database refusals with their own codes, anything else to
// UnexpectedFailure "فشل تنفيذ عملية العميل: ...".
class CustomerRepositoryImpl : public CustomerRepository {
 public:
  CustomerRepositoryImpl(std::shared_ptr<AppDatabase> db, std::shared_ptr<const CustomersLocalDataSource> dataSource,
                         std::shared_ptr<const CustomerMergeService> mergeService,
                         std::shared_ptr<const Clock> clock = nullptr);

  Future<std::vector<Customer>> search(const QString& actorId, const QString& query) override;
  Future<Customer> create(const QString& actorId, const QString& name, const std::optional<QString>& notes,
                          const std::optional<QString>& phone) override;
  Future<Customer> edit(const QString& actorId, const QString& customerId, const QString& name,
                        const std::optional<QString>& notes, const std::optional<QString>& phone) override;
  Future<void> archive(const QString& actorId, const QString& customerId) override;
  Future<CustomerProfileSummary> getProfileSummary(const QString& actorId, const QString& customerId) override;
  Future<CustomerCreditFigures> getCreditFigures(const QString& actorId, const QString& customerId) override;
  Future<std::vector<DebtHistoryEntry>> getDebtHistory(const QString& actorId, const QString& customerId) override;
  Future<CustomerCreditFigures> setCreditTerms(const QString& actorId, const QString& customerId, bool enabled,
                                               int64_t limitPiastres) override;
  Future<DebtCollectionReceipt> collectDebt(const QString& actorId, const QString& customerId, int64_t amountPiastres,
                                            PaymentMethodKind method, const QString& requestId) override;
  Future<CustomerMergePreview> previewMerge(const QString& actorId, const QString& sourceId,
                                            const QString& survivorId) override;
  Future<CustomerMergeReceipt> mergeCustomers(const QString& actorId, const CustomerMergePreview& expectedPreview,
                                              const QString& reason, const QString& requestId, const QString& sourceId,
                                              const QString& survivorId) override;

 private:
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<const CustomersLocalDataSource> dataSource_;
  std::shared_ptr<const CustomerMergeService> mergeService_;
  std::shared_ptr<const CustomerCreditLocalDataSource> credit_;
};

}  // namespace orvanta
