#include "features/customers/domain/usecases/customer_credit_usecases.h"

namespace orvanta {

Future<CustomerCreditFigures> GetCustomerCredit::call(const CustomerActionParams& p) {
  return repository_->getCreditFigures(p.actorId, p.customerId);
}

Future<std::vector<DebtHistoryEntry>> GetDebtHistory::call(const CustomerActionParams& p) {
  return repository_->getDebtHistory(p.actorId, p.customerId);
}

Future<CustomerCreditFigures> SetCustomerCreditTerms::call(const SetCustomerCreditTermsParams& p) {
  return repository_->setCreditTerms(p.actorId, p.customerId, p.enabled, p.limitPiastres);
}

Future<DebtCollectionReceipt> CollectCustomerDebt::call(const CollectCustomerDebtParams& p) {
  return repository_->collectDebt(p.actorId, p.customerId, p.amountPiastres, p.method, p.requestId);
}

}  // namespace orvanta
