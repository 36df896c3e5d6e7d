/*
 * Unpacks each parameter struct into a repository call and returns its future as it is, with no
 * checks on the way.
 */
#include "features/customers/domain/usecases/customer_usecases.h"

namespace orvanta {

Future<std::vector<Customer>> SearchCustomers::call(const SearchCustomersParams& p) {
  return repository_->search(p.actorId, p.query);
}

// Notes go before phone, the reverse of the struct's order. Both are optional texts, so swapping
// them would still compile.
Future<Customer> CreateCustomer::call(const CreateCustomerParams& p) {
  return repository_->create(p.actorId, p.name, p.notes, p.phone);
}

Future<Customer> EditCustomer::call(const EditCustomerParams& p) {
  return repository_->edit(p.actorId, p.customerId, p.name, p.notes, p.phone);
}

Future<void> ArchiveCustomer::call(const ArchiveCustomerParams& p) {
  return repository_->archive(p.actorId, p.customerId);
}

Future<CustomerProfileSummary> GetCustomerProfileSummary::call(const GetCustomerProfileParams& p) {
  return repository_->getProfileSummary(p.actorId, p.customerId);
}

}  // namespace orvanta
