/*
 * Gives the ledgers their SQL fragments, the values that go with them, and a narrow reader of
 * transaction rows. Text and values travel separately, so a caller has to add the values in the
 * order the placeholders stand in the finished statement. Ids reach a statement either as one
 * placeholder each or as a single JSON array that SQLite unpacks. Column names and FROM clauses
 * are pasted in as they are and must be the code's own text.
 */
#include "core/database/ledgers/ledger_support.h"

#include "core/database/app_database.h"
#include "core/database/daos/dao_support.h"
#include "core/database/sqlite/statement_rows.h"
#include "core/database/tables/transactions_table.h"
#include "core/utils/date_time.h"

#include <QSet>

#include <cstring>

namespace orvanta::ledger {

namespace {
// The key prefixes isSettlementCorrectionKey looks for.
constexpr const char* kSettlementReversalPrefix = "settlement-reversal:";
constexpr const char* kSettlementCreditNotePrefix = "settlement-credit-note:";
}  // namespace

// Compares a cut of exactly the prefix's length, so case counts and no character acts as a
// wildcard, as one could with LIKE. A NULL key makes the condition NULL, which selects no row.
std::string settlementCorrectionKeySql(std::string_view column) {
  const std::string c(column);
  return "(substr(" + c + ", 1, ?) = ? OR substr(" + c + ", 1, ?) = ?)";
}

// Length before prefix, twice, to match the four placeholders: 20 and 23 for the two prefixes.
// Byte lengths serve as SQLite's character counts because both prefixes are plain ASCII.
SqlArgs settlementCorrectionKeyArgs() {
  return {SqlValue(int64_t(std::strlen(kSettlementReversalPrefix))), SqlValue(kSettlementReversalPrefix),
          SqlValue(int64_t(std::strlen(kSettlementCreditNotePrefix))), SqlValue(kSettlementCreditNotePrefix)};
}

std::string inList(const char* column, std::span<const QString> ids, SqlArgs& args) {
  dao::appendArgs(args, ids);
  return std::string(column) + " IN (" + dao::placeholders(ids.size()) + ")";
}

std::vector<QString> distinct(const std::vector<QString>& ids) {
  std::vector<QString> out;
  QSet<QString> seen;
  for (const QString& id : ids) {
    if (!seen.contains(id)) {
      seen.insert(id);
      out.push_back(id);
    }
  }
  return out;
}

std::optional<QString> optionalText(const SqlValue& v) {
  if (v.isNull()) return std::nullopt;
  return v.toText();
}

std::optional<int64_t> optionalInt(const SqlValue& v) {
  if (v.isNull()) return std::nullopt;
  return v.toInt();
}

// Written straight into one buffer, escaped as a JSON serializer escapes strings: a page binds
// several sets of thousands of ids, and a document tree per set cost more than the reads.
SqlValue idSet(const std::vector<QString>& ids) {
  // Two brackets, then two quotes and a comma for each id: "ab" and "c" reserve 11 for the 10
  // characters written. Escapes can exceed this, and the string then grows by itself.
  qsizetype size = 2;
  for (const QString& id : ids) size += id.size() + 3;
  QString out;
  out.reserve(size);
  out += QLatin1Char('[');
  static constexpr char kHex[] = "0123456789abcdef";
  for (const QString& id : ids) {
    // Anything beyond the opening bracket means an id was already written, even an empty one.
    if (out.size() > 1) out += QLatin1Char(',');
    out += QLatin1Char('"');
    // The plain run before the first character that needs escaping goes in at once.
    const char16_t* const begin = reinterpret_cast<const char16_t*>(id.constData());
    const char16_t* const end = begin + id.size();
    const char16_t* plain = begin;
    while (plain != end && *plain >= 0x20 && *plain != u'"' && *plain != u'\\') ++plain;
    out.append(id.constData(), plain - begin);
    for (const char16_t* p = plain; p != end; ++p) {
      const char16_t u = *p;
      if (u >= 0x20 && u != u'"' && u != u'\\') {
        out += QChar(u);
        continue;
      }
      out += QLatin1Char('\\');
      switch (u) {
        case u'"': out += QLatin1Char('"'); break;
        case u'\\': out += QLatin1Char('\\'); break;
        case u'\b': out += QLatin1Char('b'); break;
        case u'\f': out += QLatin1Char('f'); break;
        case u'\n': out += QLatin1Char('n'); break;
        case u'\r': out += QLatin1Char('r'); break;
        case u'\t': out += QLatin1Char('t'); break;
        default:
          out += QLatin1String("u00");
          out += QLatin1Char(kHex[u >> 4]);
          out += QLatin1Char(kHex[u & 0xF]);
      }
    }
    out += QLatin1Char('"');
  }
  out += QLatin1Char(']');
  return SqlValue(std::move(out));
}

std::vector<TransactionModel> readTransactionSummaries(AppDatabase& db, const std::string& from, const SqlArgs& args) {
  PreparedStatement& statement = db.connection().statement(
      "SELECT t.id, t.type, t.amount, t.tax, t.payment_method, t.idempotency_key, t.session_id, t.original_sale_id, "
      "t.customer_id, t.employee_id, t.notes, t.created_at FROM " + from);
  // The column numbers used below follow the SELECT list above; change both together.
  const auto optionalText = [&statement](int i) -> std::optional<QString> {
    const SqlValue v = statement.column(i);
    if (v.isNull()) return std::nullopt;
    return v.toText();
  };
  const auto text = [&statement](int i, const char* column) {
    const SqlValue v = statement.column(i);
    // A NULL in a required text column stops the whole read instead of passing for an empty text.
    if (v.isNull()) throw DataMappingError(std::string("Null value in the non-nullable column transactions.") + column);
    return v.toText();
  };
  std::vector<TransactionModel> rows;
  eachRow(statement, args, [&](PreparedStatement&) {
    TransactionModel& t = rows.emplace_back();
    t.id = text(0, "id");
    t.type = text(1, "type");
    t.amount = statement.column(2).toInt();
    t.tax = statement.column(3).toInt();
    t.paymentMethod = text(4, "payment_method");
    t.idempotencyKey = optionalText(5);
    t.sessionId = optionalText(6);
    t.originalSaleId = optionalText(7);
    t.customerId = optionalText(8);
    t.employeeId = text(9, "employee_id");
    t.notes = optionalText(10);
    t.createdAt = statement.column(11).toDateTime();
  });
  return rows;
}

}  // namespace orvanta::ledger
