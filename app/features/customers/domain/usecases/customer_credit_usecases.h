/*
 * Declares the customer credit actions, each a small class over the customer repository with one
 * call that takes a parameter struct. The two reads share the same parameters, so one struct can
 * serve both.
 */
#pragma once

#include "core/usecases/usecase.h"
#include "features/customers/domain/entities/customer_credit.h"
#include "features/customers/domain/repositories/customer_repository.h"

#include <vector>

namespace orvanta {

class GetCustomerCredit : public RepositoryUseCase<CustomerRepository, CustomerCreditFigures, CustomerActionParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<CustomerCreditFigures> call(const CustomerActionParams& params) override;
};

class GetDebtHistory
    : public RepositoryUseCase<CustomerRepository, std::vector<DebtHistoryEntry>, CustomerActionParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<std::vector<DebtHistoryEntry>> call(const CustomerActionParams& params) override;
};

// Answers with the same figures type as GetCustomerCredit, so a caller can show the result without
// a second read.
class SetCustomerCreditTerms
    : public RepositoryUseCase<CustomerRepository, CustomerCreditFigures, SetCustomerCreditTermsParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<CustomerCreditFigures> call(const SetCustomerCreditTermsParams& params) override;
};

// Answers with a receipt, not with figures: a caller that shows the debt has to load it again
// afterwards.
class CollectCustomerDebt
    : public RepositoryUseCase<CustomerRepository, DebtCollectionReceipt, CollectCustomerDebtParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<DebtCollectionReceipt> call(const CollectCustomerDebtParams& params) override;
};

}  // namespace orvanta
