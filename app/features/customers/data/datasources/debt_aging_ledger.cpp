#include "features/customers/data/datasources/debt_aging_ledger.h"

#include "core/database/app_database.h"
#include "core/database/customer_identity_resolver.h"
#include "core/database/daos/dao_support.h"
#include "core/database/money_semantics.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace orvanta {

namespace {

// The columns an event needs, in this order.
constexpr const char* kEventColumns = "SELECT id, type, amount, payment_method, created_at, due_at, customer_id FROM transactions ";

// The event of one row read with kEventColumns, or none when the row leaves the debt alone.
std::optional<DebtEvent> eventOf(const SqlRow& row) {
  const int64_t change =
      MoneySemantics::receivableEffect(row.at(1).toText(), row.at(2).toInt(), row.at(3).toText());
  if (change == 0) return std::nullopt;
  const SqlValue& due = row.at(5);
  return DebtEvent{row.at(0).toText(), row.at(4).toDateTime(), change,
                   due.isNull() ? std::nullopt : std::optional<DateTime>(due.toDateTime())};
}

struct CustomerEntry {
  QString name;
  std::optional<QString> phone;
  std::optional<QString> mergedIntoId;
  bool isDeleted = false;
};

}  // namespace

DebtAging DebtAgingLedger::agingOf(AppDatabase& db, const QString& customerId, const DateTime& now) const {
  const std::vector<QString> family = CustomerIdentityResolver(db).familyOf(customerId);
  SqlArgs args;
  const std::string sql = std::string(kEventColumns) + "WHERE " + dao::familyFilter(family, args) + " AND is_deleted = 0";
  std::vector<DebtEvent> events;
  for (const SqlRow& row : db.select(sql, args)) {
    if (auto event = eventOf(row)) events.push_back(std::move(*event));
  }
  return DebtAging::fromEvents(events, now);
}

std::vector<OverdueCustomer> DebtAgingLedger::overdueCustomers(AppDatabase& db, const DateTime& now) const {
  const std::vector<SqlRow> rows = db.select(
      std::string(kEventColumns) +
      "WHERE is_deleted = 0 AND customer_id IS NOT NULL AND (type = 'debt_collection' OR payment_method = 'on_account')");
  if (rows.empty()) return {};

  QHash<QString, CustomerEntry> customers;
  for (const SqlRow& row : db.select("SELECT id, name, phone, merged_into_id, is_deleted FROM customers")) {
    customers.insert(row.at(0).toText(),
                     {row.at(1).toText(), row.at(2).isNull() ? std::nullopt : std::optional<QString>(row.at(2).toText()),
                      row.at(3).isNull() ? std::nullopt : std::optional<QString>(row.at(3).toText()),
                      row.at(4).toBool()});
  }

  // Root of each id met, memoised; an empty text marks a broken or looping chain.
  QHash<QString, QString> rootOf;
  auto resolve = [&](const QString& start) -> QString {
    if (auto hit = rootOf.constFind(start); hit != rootOf.constEnd()) return *hit;
    QSet<QString> seen;
    QString current = start;
    QString root;
    while (true) {
      if (auto known = rootOf.constFind(current); known != rootOf.constEnd()) {
        root = *known;
        break;
      }
      auto entry = customers.constFind(current);
      if (entry == customers.constEnd() || seen.contains(current)) break;
      seen.insert(current);
      if (!entry->mergedIntoId) {
        root = current;
        break;
      }
      current = *entry->mergedIntoId;
    }
    for (const QString& id : seen) rootOf.insert(id, root);
    rootOf.insert(start, root);
    return root;
  };

  std::vector<QString> order;
  QHash<QString, std::vector<DebtEvent>> groups;
  for (const SqlRow& row : rows) {
    const QString root = resolve(row.at(6).toText());
    if (root.isEmpty()) continue;
    auto event = eventOf(row);
    auto group = groups.find(root);
    if (group == groups.end()) {
      group = groups.insert(root, {});
      order.push_back(root);
    }
    if (event) group->push_back(std::move(*event));
  }

  std::vector<OverdueCustomer> overdue;
  for (const QString& root : order) {
    const CustomerEntry& customer = customers[root];
    if (customer.isDeleted) continue;
    const DebtAging aging = DebtAging::fromEvents(groups[root], now);
    const int64_t amount = aging.overdueAmount();
    const std::optional<DateTime> oldest = aging.oldestOverdueDueAt();
    if (amount < 1 || !oldest) continue;
    overdue.push_back({root, customer.name, customer.phone, amount, *oldest});
  }
  std::sort(overdue.begin(), overdue.end(), [](const OverdueCustomer& a, const OverdueCustomer& b) {
    if (a.oldestOverdueDueAt != b.oldestOverdueDueAt) return a.oldestOverdueDueAt < b.oldestOverdueDueAt;
    return a.customerId < b.customerId;
  });
  return overdue;
}

}  // namespace orvanta
