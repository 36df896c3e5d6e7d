/*
 * Declares the customer actions and the parameter structs for searching, creating, editing and
 * archiving. A caller fills a struct and passes it to call, and the repository given at
 * construction does the work. Each struct leads with the acting user's id and compares by value.
 */
#pragma once

#include "core/usecases/usecase.h"
#include "features/customers/domain/repositories/customer_repository.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

struct SearchCustomersParams {
  QString actorId;
  QString query;
  // Defaulted, so a field added later joins the comparison by itself.
  friend bool operator==(const SearchCustomersParams&, const SearchCustomersParams&) = default;
};

// Phone comes before notes; code that fills the struct by position depends on this order.
struct CreateCustomerParams {
  QString actorId;
  QString name;
  std::optional<QString> phone;
  std::optional<QString> notes;
  friend bool operator==(const CreateCustomerParams&, const CreateCustomerParams&) = default;
};

// Carries the full set of values, not a list of changes: an unset phone or notes looks the same
// whether the caller meant to clear it or merely left it out.
struct EditCustomerParams {
  QString actorId;
  QString customerId;
  QString name;
  std::optional<QString> phone;
  std::optional<QString> notes;
  friend bool operator==(const EditCustomerParams&, const EditCustomerParams&) = default;
};

struct ArchiveCustomerParams {
  QString actorId;
  QString customerId;
  friend bool operator==(const ArchiveCustomerParams&, const ArchiveCustomerParams&) = default;
};

class SearchCustomers : public RepositoryUseCase<CustomerRepository, std::vector<Customer>, SearchCustomersParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<std::vector<Customer>> call(const SearchCustomersParams& params) override;
};

class CreateCustomer : public RepositoryUseCase<CustomerRepository, Customer, CreateCustomerParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<Customer> call(const CreateCustomerParams& params) override;
};

class EditCustomer : public RepositoryUseCase<CustomerRepository, Customer, EditCustomerParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<Customer> call(const EditCustomerParams& params) override;
};

// Has no value to return, so the caller learns only whether it succeeded and gets no updated
// customer back.
class ArchiveCustomer : public RepositoryUseCase<CustomerRepository, void, ArchiveCustomerParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<void> call(const ArchiveCustomerParams& params) override;
};

class GetCustomerProfileSummary
    : public RepositoryUseCase<CustomerRepository, CustomerProfileSummary, GetCustomerProfileParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<CustomerProfileSummary> call(const GetCustomerProfileParams& params) override;
};

}  // namespace orvanta
