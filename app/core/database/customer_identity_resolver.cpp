/*
 * Follows merged_into_id links from a customer id to the surviving row and collects the ids that
 * count as the same person. canonicalOf returns the root row itself; familyOf walks the chain on
 * its own and passes the root's id to familyOfRoot, whose ids then go into family-wide queries.
 * requireUnmerged walks no chain, since one look at the given row tells whether it was merged.
 */
#include "core/database/customer_identity_resolver.h"

#include "core/database/app_database.h"
#include "core/error/exceptions.h"

#include <QSet>

#include <algorithm>

namespace orvanta {

std::optional<CustomerModel> CustomerIdentityResolver::canonicalOf(const std::optional<QString>& customerId) const {
  QSet<QString> visited;
  std::optional<QString> current = customerId;
  std::optional<CustomerModel> row;
  while (current) {
    // Without this check a customer A merged into B and B into A would keep the loop running
    // forever.
    if (visited.contains(*current)) {
      throw DatabaseException(QStringLiteral("سلسلة دمج العملاء غير صالحة"), QStringLiteral("CUSTOMER_ALIAS_CYCLE"));
    }
    visited.insert(*current);
    row = db_.customers().lookup("WHERE id = ?", {*current});
    if (!row) return std::nullopt;
    current = row->mergedIntoId;
  }
  return row;
}

std::vector<QString> CustomerIdentityResolver::familyOf(const QString& customerId) const {
  // The chain is followed as canonicalOf follows it, reading only each link.
  QSet<QString> visited;
  QString current = customerId;
  while (true) {
    if (visited.contains(current)) {
      throw DatabaseException(QStringLiteral("سلسلة دمج العملاء غير صالحة"), QStringLiteral("CUSTOMER_ALIAS_CYCLE"));
    }
    visited.insert(current);
    const std::optional<SqlRow> link = db_.selectOne("SELECT id, merged_into_id FROM customers WHERE id = ?", {current});
    // A broken chain still yields one id, so a filter built from the result is never left without
    // a value.
    if (!link) return {customerId};
    if (link->at(1).isNull()) return familyOfRoot(link->at(0).toText());
    current = link->at(1).toText();
  }
}

// Members are found by their direct link to the root, in a single query; the chain is not followed
// downwards.
std::vector<QString> CustomerIdentityResolver::familyOfRoot(const QString& rootId) const {
  std::vector<QString> ids;
  for (const SqlRow& row : db_.select("SELECT id FROM customers WHERE id = ? OR merged_into_id = ?", {rootId, rootId})) {
    ids.push_back(row.at(0).toText());
  }
  // The query has no ORDER BY, so sorting here is what makes the order of the ids predictable.
  std::sort(ids.begin(), ids.end());
  return ids;
}

void CustomerIdentityResolver::requireUnmerged(const std::optional<QString>& customerId) const {
  if (!customerId) return;
  const QString id = customerId->trimmed();
  if (id.isEmpty()) return;
  const auto row = db_.selectOne("SELECT merged_into_id FROM customers WHERE id = ?", {id});
  // The link is tested, not is_deleted, so an archived customer who was never merged passes.
  if (row && !row->at(0).isNull()) {
    throw DatabaseException(QStringLiteral("تم دمج العميل. اختر العميل الباقي لإجراء عملية جديدة"),
                            QStringLiteral("CUSTOMER_MERGED"));
  }
}

}  // namespace orvanta
