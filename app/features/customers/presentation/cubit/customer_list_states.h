#pragma once

#include "core/error/failures.h"
#include "features/customers/domain/entities/customer.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// The state of a customer search: every copy drops the failure unless it carries one, and keeps
// the customers and the query unless it replaces them.
struct CustomerSearchState {
  bool isLoading = false;
  std::optional<Failure> failure;
  std::vector<Customer> customers;
  QString query;

  [[nodiscard]] CustomerSearchState copyWith(bool loading, std::optional<Failure> newFailure = std::nullopt,
                                             std::optional<std::vector<Customer>> newCustomers = std::nullopt,
                                             std::optional<QString> newQuery = std::nullopt) const {
    CustomerSearchState next = *this;
    next.isLoading = loading;
    next.failure = std::move(newFailure);
    if (newCustomers) next.customers = std::move(*newCustomers);
    if (newQuery) next.query = std::move(*newQuery);
    return next;
  }

  friend bool operator==(const CustomerSearchState&, const CustomerSearchState&) = default;
};

// The picker's state (its customers are the matches) and the customers list's.
using CustomerPickerState = CustomerSearchState;
using CustomersListState = CustomerSearchState;

}  // namespace orvanta
