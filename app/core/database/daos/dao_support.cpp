/*
 * Builds the IN filters that let one query cover several ids, keeping the placeholder text and the
 * bound arguments in step.
 */
#include "core/database/daos/dao_support.h"

#include "core/database/customer_identity_resolver.h"

namespace orvanta::dao {

std::string placeholders(size_t count) {
  std::string out;
  // Three characters a value is enough: 3 ids give "?, ?, ?", 7 characters of the 9 reserved.
  out.reserve(count * 3);
  for (size_t i = 0; i < count; ++i) out += i == 0 ? "?" : ", ?";
  return out;
}

void appendArgs(SqlArgs& args, std::span<const QString> ids) {
  args.reserve(args.size() + ids.size());
  for (const QString& id : ids) args.emplace_back(id);
}

std::string customerFamilyFilter(AppDatabase& db, const QString& customerId, SqlArgs& args,
                                 std::string_view column) {
  return familyFilter(CustomerIdentityResolver(db).familyOf(customerId), args, column);
}

std::string familyFilter(const std::vector<QString>& family, SqlArgs& args, std::string_view column) {
  // Placeholders bind by position, so a caller joining several filters must build them in the
  // order their text appears.
  appendArgs(args, family);
  return std::string(column) + " IN (" + placeholders(family.size()) + ")";
}

}  // namespace orvanta::dao
