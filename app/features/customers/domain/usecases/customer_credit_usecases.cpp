/*
 * Forwards credit requests to the customer repository, after putting the two that carry an amount
 * through the entry limit.
 */
#include "features/customers/domain/usecases/customer_credit_usecases.h"

#include "core/error/future_result.h"
#include "core/utils/money_entry_limit.h"

namespace orvanta {

Future<CustomerCreditFigures> GetCustomerCredit::call(const CustomerActionParams& p) {
  return repository_->getCreditFigures(p.actorId, p.customerId);
}

Future<std::vector<DebtHistoryEntry>> GetDebtHistory::call(const CustomerActionParams& p) {
  return repository_->getDebtHistory(p.actorId, p.customerId);
}

Future<CustomerCreditFigures> SetCustomerCreditTerms::call(const SetCustomerCreditTermsParams& p) {
  // A refusal returns as an already finished failure, so the repository is never called and the
  // stored terms stay as they were.
  if (auto refused = entryLimitRefusal({p.limitPiastres})) return readyResult<CustomerCreditFigures>(*refused);
  return repository_->setCreditTerms(p.actorId, p.customerId, p.enabled, p.limitPiastres);
}

Future<DebtCollectionReceipt> CollectCustomerDebt::call(const CollectCustomerDebtParams& p) {
  // Only the amount is checked here; method and requestId go on as given.
  if (auto refused = entryLimitRefusal({p.amountPiastres})) return readyResult<DebtCollectionReceipt>(*refused);
  return repository_->collectDebt(p.actorId, p.customerId, p.amountPiastres, p.method, p.requestId);
}

}  // namespace orvanta
