/*
 * Collects the display texts that a list of money events needs, so that showing a row takes a map
 * lookup and not a query. read first gathers the ids the events name, then fills the maps of
 * names, session labels, discounts and item lines with one statement each. The employee and
 * customer lookups answer from those maps, so they know only the ids of the events passed to read.
 * The two choice lists are separate queries that do not use the maps.
 */
#include "features/sales_history/data/sales_history_display_data.h"

#include "core/database/app_database.h"
#include "core/database/ledgers/ledger_support.h"
#include "core/database/ledgers/settlement_allocations.h"
#include "core/database/sql_like.h"
#include "core/database/sqlite/statement_rows.h"
#include "core/database/tables/sessions_table.h"
#include "core/database/tables/transaction_items_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"

#include <QSet>

#include <algorithm>

namespace orvanta {

namespace {

QString historyMoney(int64_t piastres) { return formatPiastresWithCurrency(piastres); }

// Runs `sql` and hands each row to `onRow` as it is stepped, without a row object per row on the
// way.
template <class OnRow>
void eachRow(AppDatabase& db, const std::string& sql, const SqlArgs& args, OnRow&& onRow) {
  // The qualified name reaches the version that takes a prepared statement, which the function of
  // the same name here hides from plain lookup.
  orvanta::eachRow(db.connection().statement(sql), args, std::forward<OnRow>(onRow));
}

}  // namespace

SalesHistoryDisplayData SalesHistoryDisplayData::read(AppDatabase& db, const std::vector<MoneyEvent>& events) {
  SalesHistoryDisplayData data;
  // The ids of one kind the events name, each once, in the order met.
  struct IdList {
    std::vector<QString> ids;
    QSet<QString> seen;
    void add(const std::optional<QString>& id) {
      if (id && !seen.contains(*id)) {
        seen.insert(*id);
        ids.push_back(*id);
      }
    }
  };
  IdList employeeIds, customerIds, sessionIds, transactionIds;
  for (const MoneyEvent& event : events) {
    employeeIds.add(event.employeeId);
    customerIds.add(event.customerId);
    sessionIds.add(event.sessionId);
    // The source id is used as a transaction id only for this source type, so events from other
    // sources add no item lines or discount.
    if (event.sourceType == QLatin1String("transaction")) transactionIds.add(event.sourceId);
  }

  // Each set in one statement: the ids come as one JSON array, so no id list is cut into slices.
  // Only the names the events show are read, never the whole customer list.
  const auto names = [&db](const char* sql, const IdList& list, QHash<QString, QString>& into) {
    // With no ids to look up, the query is skipped and the map stays empty. The three statements
    // further down have no such check and run with an empty set as well.
    if (list.ids.empty()) return;
    into.reserve(static_cast<qsizetype>(list.ids.size()));
    eachRow(db, std::string(sql) + ledger::kInIdSet, {ledger::idSet(list.ids)},
            [&into](const PreparedStatement& row) { into.insert(row.column(0).toText(), row.column(1).toText()); });
  };
  names("SELECT id, username FROM users WHERE id", employeeIds, data.employees);
  names("SELECT id, name FROM customers WHERE id", customerIds, data.customers);
  eachRow(db,
          std::string("SELECT id, activity_name, pricing_option_name, customer_name FROM sessions WHERE id") +
              ledger::kInIdSet,
          {ledger::idSet(sessionIds.ids)}, [&data](const PreparedStatement& row) {
            QString label;
            // Columns 1 to 3 are joined in order and empty ones are skipped, so activity A, an
            // empty option and customer C give "A · C" with no stray separator. If all three are
            // empty, the session still gets an entry, with an empty label.
            for (int i = 1; i <= 3; ++i) {
              const QString part = row.column(i).toText();
              if (part.isEmpty()) continue;
              if (!label.isEmpty()) label += QStringLiteral(" · ");
              label += part;
            }
            data.sessions.insert(row.column(0).toText(), label);
          });
  // One argument list serves both transaction statements below, so the id array is built once.
  const SqlArgs transactions{ledger::idSet(transactionIds.ids)};
  // The "+" keeps the type's index out of the plan: walking it would visit every settlement ever
  // made, where the ids find their few rows by the primary key.
  eachRow(db,
          std::string("SELECT id, notes FROM transactions WHERE +type = 'session_settlement' AND id") + ledger::kInIdSet,
          transactions, [&data](const PreparedStatement& row) {
            const SqlValue notesValue = row.column(1);
            // A null in the column is passed on as none, which keeps it distinct from an empty
            // note.
            const std::optional<QString> notes = notesValue.isNull() ? std::nullopt : std::optional<QString>(notesValue.toText());
            const QString id = row.column(0).toText();
            const std::optional<SettlementAllocations> snapshot = SettlementAllocations::fromNotes(notes, id);
            // Notes that yield no snapshot, or a discount under one piastre, add no entry, so a
            // transaction missing from memberDiscounts has no discount to show.
            if (!snapshot || snapshot->memberDiscount < 1) return;
            // The stored discount is a positive amount, so the minus sign is added by hand: the
            // label, the percentage, two spaces, U+2212, then the money.
            data.memberDiscounts.insert(id, QStringLiteral("خصم العضوية ") +
                                                formatPercent(double(snapshot->memberDiscountPercent)) + QStringLiteral("  ") +
                                                QChar(0x2212) + historyMoney(snapshot->memberDiscount));
          });
  // The statement sets no order, so a transaction's lines appear in whatever order SQLite steps
  // the rows.
  eachRow(db,
          std::string("SELECT transaction_id, product_name, quantity, total FROM transaction_items WHERE transaction_id") +
              ledger::kInIdSet,
          transactions, [&data](const PreparedStatement& row) {
            const QString name = row.column(1).toText();
            const QString money = historyMoney(row.column(3).toInt());
            const QString quantity = toArabicDigits(QString::number(row.column(2).toInt()));
            QString line;
            // The extra 6 covers the two separators of three characters each, so the line is built
            // in a single allocation.
            line.reserve(name.size() + quantity.size() + money.size() + 6);
            line += name;
            line += QStringLiteral(" × ");
            line += quantity;
            line += QStringLiteral(" — ");
            line += money;
            data.items[row.column(0).toText()].push_back(std::move(line));
          });
  return data;
}

std::vector<std::pair<QString, QString>> SalesHistoryDisplayData::employeeChoices(AppDatabase& db) {
  std::vector<std::pair<QString, QString>> out;
  // The id breaks ties between equal usernames, which keeps the order the same from one read to
  // the next.
  eachRow(db, "SELECT id, username FROM users ORDER BY username, id", {},
          [&out](const PreparedStatement& row) { out.emplace_back(row.column(0).toText(), row.column(1).toText()); });
  return out;
}

std::vector<std::pair<QString, QString>> SalesHistoryDisplayData::customerChoices(AppDatabase& db, const QString& query,
                                                                                int limit) {
  std::vector<std::pair<QString, QString>> out;
  const QString typed = query.trimmed();
  // SQLite treats a negative LIMIT as no limit, so -1 would return every match; raising it to 0
  // returns none instead. The query is trimmed first, so spaces typed around a name do not spoil
  // the match.
  eachRow(db,
          std::string("SELECT id, name FROM customers WHERE name LIKE ? ") + kLikeEscapeClause + " ORDER BY name, id LIMIT ?",
          {likeContainsPattern(typed), int64_t(std::max(limit, 0))},
          [&out](const PreparedStatement& row) { out.emplace_back(row.column(0).toText(), row.column(1).toText()); });
  return out;
}

// Tells two cases apart: an event that names no employee, and an id that read found no user for,
// each with its own text.
QString SalesHistoryDisplayData::employee(const std::optional<QString>& id) const {
  if (!id) return QStringLiteral("غير مسجل");
  return employees.value(*id, QStringLiteral("موظف غير متاح"));
}

// Makes the same distinction for customers: no id is shown as a visitor, while an id without a
// loaded name is shown as an unavailable customer.
QString SalesHistoryDisplayData::customer(const std::optional<QString>& id) const {
  if (!id) return QStringLiteral("زائر");
  return customers.value(*id, QStringLiteral("عميل غير متاح"));
}

}  // namespace orvanta
