#pragma once

#include "core/database/tables/customers_table.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// Who a customer id stands for after merges. A merged customer is soft-deleted and points at the
// survivor through merged_into_id; its history keeps its own id, so money questions about a
// customer cover the whole family, and no new business may be booked on a merged id. Reads
// deleted rows too. Runs on the database worker, inside the caller's transaction where there is one.
class CustomerIdentityResolver {
 public:
  explicit CustomerIdentityResolver(AppDatabase& db) : db_(db) {}

  // The root of the merge chain (the row without merged_into_id), or none when the id or a row on
  // the chain does not exist. A loop throws DatabaseException "CUSTOMER_ALIAS_CYCLE".
  [[nodiscard]] std::optional<CustomerModel> canonicalOf(const std::optional<QString>& customerId) const;
  // The root's id and the ids merged into it, sorted; just the given id when there is no root.
  [[nodiscard]] std::vector<QString> familyOf(const QString& customerId) const;
  // The same for a root already found by canonicalOf.
  [[nodiscard]] std::vector<QString> familyOfRoot(const QString& rootId) const;
  // Throws DatabaseException "CUSTOMER_MERGED" for a merged customer. Blank ids and ids of no
  // customer pass: callers check existence themselves.
  void requireUnmerged(const std::optional<QString>& customerId) const;

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
