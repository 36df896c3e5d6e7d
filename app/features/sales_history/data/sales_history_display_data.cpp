#include "features/sales_history/data/sales_history_display_data.h"

#include "core/database/app_database.h"
#include "core/database/ledgers/ledger_support.h"
#include "core/database/ledgers/settlement_allocations.h"
#include "core/database/sqlite/statement_rows.h"
#include "core/database/tables/sessions_table.h"
#include "core/database/tables/transaction_items_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"

#include <QSet>

namespace orvanta {

namespace {

QString historyMoney(int64_t piastres) { return formatPiastresWithCurrency(piastres); }

// Runs `sql` and hands each row to `onRow` as it is stepped: a name list of every customer goes
// straight into its map, without a row object per customer on the way.
template <class OnRow>
void eachRow(AppDatabase& db, const std::string& sql, const SqlArgs& args, OnRow&& onRow) {
  orvanta::eachRow(db.connection().statement(sql), args, std::forward<OnRow>(onRow));
}

}  // namespace

SalesHistoryDisplayData SalesHistoryDisplayData::read(AppDatabase& db, const std::vector<MoneyEvent>& events) {
  SalesHistoryDisplayData data;
  const auto byId = [&db](const char* table, const char* sql, QHash<QString, QString>& into) {
    if (const std::optional<SqlRow> count = db.selectOne(std::string("SELECT COUNT(*) FROM ") + table)) {
      into.reserve(static_cast<qsizetype>(count->at(0).toInt()));
    }
    eachRow(db, sql, {}, [&into](const PreparedStatement& row) { into.insert(row.column(0).toText(), row.column(1).toText()); });
  };
  byId("users", "SELECT id, username FROM users", data.employees);
  byId("customers", "SELECT id, name FROM customers", data.customers);

  std::vector<QString> sessionIds;
  std::vector<QString> transactionIds;
  QSet<QString> seenSessions;
  QSet<QString> seenTransactions;
  for (const MoneyEvent& event : events) {
    if (event.sessionId && !seenSessions.contains(*event.sessionId)) {
      seenSessions.insert(*event.sessionId);
      sessionIds.push_back(*event.sessionId);
    }
    if (event.sourceType == QLatin1String("transaction") && !seenTransactions.contains(event.sourceId)) {
      seenTransactions.insert(event.sourceId);
      transactionIds.push_back(event.sourceId);
    }
  }

  // Each set in one statement: the ids come as one JSON array, so no id list is cut into slices.
  eachRow(db,
          std::string("SELECT id, activity_name, pricing_option_name, customer_name FROM sessions WHERE id") +
              ledger::kInIdSet,
          {ledger::idSet(sessionIds)}, [&data](const PreparedStatement& row) {
            QString label;
            for (int i = 1; i <= 3; ++i) {
              const QString part = row.column(i).toText();
              if (part.isEmpty()) continue;
              if (!label.isEmpty()) label += QStringLiteral(" · ");
              label += part;
            }
            data.sessions.insert(row.column(0).toText(), label);
          });
  const SqlArgs transactions{ledger::idSet(transactionIds)};
  // The "+" keeps the type's index out of the plan: walking it would visit every settlement ever
  // made, where the ids find their few rows by the primary key.
  eachRow(db,
          std::string("SELECT id, notes FROM transactions WHERE +type = 'session_settlement' AND id") + ledger::kInIdSet,
          transactions, [&data](const PreparedStatement& row) {
            const SqlValue notesValue = row.column(1);
            const std::optional<QString> notes = notesValue.isNull() ? std::nullopt : std::optional<QString>(notesValue.toText());
            const QString id = row.column(0).toText();
            const std::optional<SettlementAllocations> snapshot = SettlementAllocations::fromNotes(notes, id);
            if (!snapshot || snapshot->memberDiscount < 1) return;
            data.memberDiscounts.insert(id, QStringLiteral("خصم العضوية ") +
                                                formatPercent(double(snapshot->memberDiscountPercent)) + QStringLiteral("  ") +
                                                QChar(0x2212) + historyMoney(snapshot->memberDiscount));
          });
  eachRow(db,
          std::string("SELECT transaction_id, product_name, quantity, total FROM transaction_items WHERE transaction_id") +
              ledger::kInIdSet,
          transactions, [&data](const PreparedStatement& row) {
            const QString name = row.column(1).toText();
            const QString money = historyMoney(row.column(3).toInt());
            const QString quantity = toArabicDigits(QString::number(row.column(2).toInt()));
            QString line;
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

QString SalesHistoryDisplayData::employee(const std::optional<QString>& id) const {
  if (!id) return QStringLiteral("غير مسجل");
  return employees.value(*id, QStringLiteral("موظف غير متاح"));
}

QString SalesHistoryDisplayData::customer(const std::optional<QString>& id) const {
  if (!id) return QStringLiteral("زائر");
  return customers.value(*id, QStringLiteral("عميل غير متاح"));
}

}  // namespace orvanta
