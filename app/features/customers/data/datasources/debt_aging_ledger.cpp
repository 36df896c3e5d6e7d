/*
 * Turns rows of the transactions table into debt events and lets DebtAging::fromEvents work out
 * what is owed and overdue. Both reads go through kEventColumns and eventOf, so a row counts as
 * debt by the same test for one family as for the whole register. For one family the merge
 * resolver supplies the ids and SQL does the filtering. For the register, the customers are loaded
 * first, because each money row is then placed by walking the merge links in memory.
 */
#include "features/customers/data/datasources/debt_aging_ledger.h"

#include "core/database/app_database.h"
#include "core/database/customer_identity_resolver.h"
#include "core/database/daos/dao_support.h"
#include "core/database/money_semantics.h"
#include "core/database/sqlite/statement_rows.h"

#include <QHash>

#include <algorithm>

namespace orvanta {

namespace {

// The columns an event needs, in this order.
constexpr const char* kEventColumns = "SELECT id, type, amount, payment_method, created_at, due_at, customer_id FROM transactions ";

// The event of one row read with kEventColumns, or none when the row leaves the debt alone.
// `column(i)` gives the row's value at i; the id and the times are read only for an event.
template <class Column>
std::optional<DebtEvent> eventOf(const Column& column) {
  // The type, amount and payment method together decide the signed change, and a row whose change
  // is zero yields no event.
  const int64_t change =
      MoneySemantics::receivableEffect(column(1).toText(), column(2).toInt(), column(3).toText());
  if (change == 0) return std::nullopt;
  // A row without a due date still becomes an event; the date just stays empty.
  const SqlValue due = column(5);
  return DebtEvent{column(0).toText(), column(4).toDateTime(), change,
                   due.isNull() ? std::nullopt : std::optional<DateTime>(due.toDateTime())};
}

// One customers row held in memory. Its position in the vector is its identity during the scan:
// indexOf, rootOf and groups all use that same index.
struct CustomerEntry {
  QString id;
  QString name;
  std::optional<QString> phone;
  std::optional<QString> mergedIntoId;
  bool isDeleted = false;
};

}  // namespace

DebtAging DebtAgingLedger::agingOf(AppDatabase& db, const QString& customerId, const DateTime& now) const {
  const std::vector<QString> family = CustomerIdentityResolver(db).familyOf(customerId);
  SqlArgs args;
  const std::string sql = dao::sqlText({kEventColumns, "WHERE ", dao::familyFilter(family, args), " AND is_deleted = 0"});
  std::vector<DebtEvent> events;
  for (const SqlRow& row : db.select(sql, args)) {
    if (auto event = eventOf([&row](int i) -> const SqlValue& { return row.at(i); })) events.push_back(std::move(*event));
  }
  return DebtAging::fromEvents(events, now);
}

std::vector<OverdueCustomer> DebtAgingLedger::overdueCustomers(AppDatabase& db, const DateTime& now) const {
  std::vector<CustomerEntry> customers;
  QHash<QString, int> indexOf;
  // Archived and merged customers are loaded too. A merge chain may pass through them, and a link
  // to an id absent from indexOf would count as broken and drop the family's rows.
  for (const SqlRow& row : db.select("SELECT id, name, phone, merged_into_id, is_deleted FROM customers")) {
    indexOf.insert(row.at(0).toText(), static_cast<int>(customers.size()));
    customers.push_back({row.at(0).toText(), row.at(1).toText(), row.at(2).isNull() ? std::nullopt : std::optional<QString>(row.at(2).toText()),
                         row.at(3).isNull() ? std::nullopt : std::optional<QString>(row.at(3).toText()),
                         row.at(4).toBool()});
  }

  // The root of each customer's merge chain, by index; -1 for a broken or looping chain.
  constexpr int kUnresolved = -2;
  constexpr int kNoRoot = -1;
  // Remembers each answer, so a chain is walked once however many money rows its customers have.
  // Unresolved (-2) must differ from no root (-1), or a failed chain would be walked again for
  // every row.
  std::vector<int> rootOf(customers.size(), kUnresolved);
  std::vector<int> chain;
  // Follows mergedIntoId until a customer without one. With A merged into B and B into C, the
  // chain becomes A, B, C and all three get C's index; a later row of B is answered by the first
  // line.
  auto resolve = [&](int start) -> int {
    if (rootOf[static_cast<size_t>(start)] != kUnresolved) return rootOf[static_cast<size_t>(start)];
    chain.clear();
    int current = start;
    int root = kNoRoot;
    while (true) {
      // Meeting a customer already resolved ends the walk with that answer, even when the answer
      // is that there is no root.
      if (rootOf[static_cast<size_t>(current)] != kUnresolved) {
        root = rootOf[static_cast<size_t>(current)];
        break;
      }
      // A customer seen twice means a loop, such as A into B into A; root is still kNoRoot here,
      // so the whole loop is marked that way.
      if (std::find(chain.begin(), chain.end(), current) != chain.end()) break;
      chain.push_back(current);
      const CustomerEntry& entry = customers[static_cast<size_t>(current)];
      if (!entry.mergedIntoId) {
        root = current;
        break;
      }
      const auto next = indexOf.constFind(*entry.mergedIntoId);
      if (next == indexOf.constEnd()) break;
      current = *next;
    }
    for (int id : chain) rootOf[static_cast<size_t>(id)] = root;
    return root;
  };

  // The money rows are read as a stream, each event going straight to its family's list.
  std::vector<std::vector<DebtEvent>> groups(customers.size());
  {
    // The SQL only narrows the scan to rows that may matter; eventOf still decides whether a row
    // changes the debt.
    PreparedStatement& statement = db.connection().statement(
        dao::sqlText({kEventColumns, "WHERE is_deleted = 0 AND customer_id IS NOT NULL AND (type = 'debt_collection' OR "
                                     "payment_method = 'on_account')"}));
    eachRow(statement, {}, [&](PreparedStatement&) {
      const auto customer = indexOf.constFind(statement.column(6).toText());
      if (customer == indexOf.constEnd()) return;
      const int root = resolve(*customer);
      if (root == kNoRoot) return;
      if (auto event = eventOf([&statement](int i) { return statement.column(i); })) {
        groups[static_cast<size_t>(root)].push_back(std::move(*event));
      }
    });
  }

  std::vector<OverdueCustomer> overdue;
  for (size_t root = 0; root < customers.size(); ++root) {
    const CustomerEntry& customer = customers[root];
    // Events are filed under the root, so a merged customer's own group is empty and only
    // survivors get past this test. An archived survivor is left out with its whole family's debt.
    if (groups[root].empty() || customer.isDeleted) continue;
    // The events of the whole family are aged together, so a collection recorded under one member
    // counts with a debt recorded under another.
    const DebtAging aging = DebtAging::fromEvents(groups[root], now);
    const int64_t amount = aging.overdueAmount();
    const std::optional<DateTime> oldest = aging.oldestOverdueDueAt();
    if (amount < 1 || !oldest) continue;
    overdue.push_back({customer.id, customer.name, customer.phone, amount, *oldest});
  }
  // The id breaks ties, so customers with the same due date keep a fixed order between calls.
  std::sort(overdue.begin(), overdue.end(), [](const OverdueCustomer& a, const OverdueCustomer& b) {
    if (a.oldestOverdueDueAt != b.oldestOverdueDueAt) return a.oldestOverdueDueAt < b.oldestOverdueDueAt;
    return a.customerId < b.customerId;
  });
  return overdue;
}

}  // namespace orvanta
