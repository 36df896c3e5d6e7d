#include "features/sales_history/data/sales_history_display_data.h"

#include "core/database/app_database.h"
#include "core/database/ledgers/ledger_support.h"
#include "core/database/tables/sessions_table.h"
#include "core/database/tables/transaction_items_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "core/database/ledgers/settlement_allocations.h"

#include <QSet>

namespace orvanta {

namespace {

QString historyMoney(int64_t piastres) { return formatPiastresWithCurrency(piastres); }

}  // namespace

SalesHistoryDisplayData SalesHistoryDisplayData::read(AppDatabase& db, const std::vector<MoneyEvent>& events) {
  SalesHistoryDisplayData data;
  const auto byId = [&db](const char* sql, QHash<QString, QString>& into) {
    const std::vector<SqlRow> rows = db.select(sql);
    into.reserve(static_cast<qsizetype>(rows.size()));
    for (const SqlRow& row : rows) into.insert(row.at(0).toText(), row.at(1).toText());
  };
  byId("SELECT id, username FROM users", data.employees);
  byId("SELECT id, name FROM customers", data.customers);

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
  for (const SqlRow& row : db.select(std::string("SELECT id, activity_name, pricing_option_name, customer_name FROM sessions "
                                                 "WHERE id") + ledger::kInIdSet,
                                     {ledger::idSet(sessionIds)})) {
    QStringList parts;
    for (int i = 1; i <= 3; ++i) {
      if (!row.at(i).isNull() && !row.at(i).toText().isEmpty()) parts << row.at(i).toText();
    }
    data.sessions.insert(row.at(0).toText(), parts.join(QStringLiteral(" · ")));
  }
  const SqlArgs transactions{ledger::idSet(transactionIds)};
  // The "+" keeps the type's index out of the plan: walking it would visit every settlement ever
  // made, where the ids find their few rows by the primary key.
  for (const SqlRow& row : db.select(std::string("SELECT id, notes FROM transactions WHERE +type = 'session_settlement' "
                                                 "AND id") + ledger::kInIdSet,
                                     transactions)) {
    const std::optional<QString> notes = row.at(1).isNull() ? std::nullopt : std::optional<QString>(row.at(1).toText());
    const QString id = row.at(0).toText();
    const std::optional<SettlementAllocations> snapshot = SettlementAllocations::fromNotes(notes, id);
    if (!snapshot || snapshot->memberDiscount < 1) continue;
    data.memberDiscounts.insert(id, QStringLiteral("خصم العضوية ") + formatPercent(double(snapshot->memberDiscountPercent)) +
                                        QStringLiteral("  ") + QChar(0x2212) + historyMoney(snapshot->memberDiscount));
  }
  for (const SqlRow& row : db.select(std::string("SELECT transaction_id, product_name, quantity, total FROM transaction_items "
                                                 "WHERE transaction_id") + ledger::kInIdSet,
                                     transactions)) {
    const QString money = historyMoney(row.at(3).toInt());
    const QString quantity = toArabicDigits(QString::number(row.at(2).toInt()));
    QString line;
    line.reserve(row.at(1).toText().size() + quantity.size() + money.size() + 6);
    line += row.at(1).toText();
    line += QStringLiteral(" × ");
    line += quantity;
    line += QStringLiteral(" — ");
    line += money;
    data.items[row.at(0).toText()].push_back(std::move(line));
  }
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
