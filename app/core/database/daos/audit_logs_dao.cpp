/*
 * Writes audit rows and reads them back by filter, either a page at a time after a cursor or
 * streamed in one pass. filterClause turns a search into SQL text with its bound values, and the
 * page read, the count and the stream share it, so they select by the same conditions. The page
 * read and the stream also share orderClause, which the cursor condition in searchAuditLogs must
 * mirror: change one and the other has to follow.
 */
#include "core/database/daos/audit_logs_dao.h"

#include "core/database/app_database.h"
#include "core/database/daos/dao_support.h"
#include "core/database/instant_range.h"
#include "core/database/sqlite/statement_rows.h"
#include "core/utils/id_generator.h"

namespace orvanta {

namespace {

// Both the order and the page position compare this expression: stored texts carry the offset
// they were written under, so rows are ordered by the instant they denote, not by their text.
constexpr const char* kInstant = "julianday(\"created_at\")";

// Grows the WHERE text and its values in step. Placeholders are matched by position, so a
// condition has to be added together with its values; with no condition the text stays empty and
// the query is unfiltered.
struct Clause {
  std::string where;
  SqlArgs args;

  void add(const std::string& condition, std::initializer_list<SqlValue> values) {
    where += where.empty() ? "WHERE " : " AND ";
    where += condition;
    for (const SqlValue& value : values) args.push_back(value);
  }
};

Clause filterClause(const AuditLogSearch& search) {
  Clause clause;
  if (search.action) clause.add("\"action\" = ?", {*search.action});
  if (search.entityType) clause.add("\"entity_type\" = ?", {*search.entityType});
  // With julianday on both sides, a stored 12:00 at +02:00 meets a start of 10:00 UTC.
  if (search.start) clause.add(dao::sqlText({kInstant, " >= julianday(?)"}), {*search.start});
  if (search.end) clause.add(dao::sqlText({kInstant, " <= julianday(?)"}), {*search.end});
  if (search.text && !search.text->isEmpty()) {
    const QString needle = search.text->toLower();
    // instr instead of LIKE means that % and _ in the search text match literally. The needle is
    // bound twice, once for each placeholder.
    clause.add("(instr(lower(\"entity_type\"), ?) > 0 OR instr(lower(COALESCE(\"user_id\", 'system')), ?) > 0)",
               {needle, needle});
  }
  return clause;
}

const std::string& orderClause() {
  // The id breaks ties between rows of one instant. Without it their order would be undefined and
  // a cursor could skip or repeat rows.
  static const std::string order = " ORDER BY " + newestFirst("\"created_at\"") + ", \"id\" DESC";
  return order;
}

}  // namespace

AuditLogsDao& AppDatabase::auditLogsDao() { return dao<AuditLogsDao>(); }

AuditLogsDao::AuditLogsDao(AppDatabase& db) : db_(db) {}

int64_t AuditLogsDao::insertAuditLog(const AuditLogsCompanion& row) const { return db_.auditLogs().insert(row).value_or(0); }

QString AuditLogsDao::writeAuditRow(const AuditRow& row) const {
  // Settled before the insert, because the id is also the return value.
  const QString id = row.id ? *row.id : newUuidV4();
  AuditLogsCompanion insert = AuditLogsCompanion::insert(id, row.action, row.entityType, row.createdAt);
  insert.userId = row.userId;
  insert.entityId = row.entityId;
  insert.oldValue = row.oldValue;
  insert.newValue = row.newValue;
  insertAuditLog(insert);
  return id;
}

std::vector<AuditLogModel> AuditLogsDao::searchAuditLogs(const AuditLogSearch& search,
                                                        const std::optional<AuditLogCursor>& after, int limit) const {
  Clause clause = filterClause(search);
  if (after) {
    // Takes rows strictly after the cursor: an earlier instant, or the same instant with a smaller
    // id. If a page ended at instant T with id "m", the row T/"k" comes next and T/"m" is not
    // repeated.
    clause.add(dao::sqlText({"(", kInstant, " < julianday(?) OR (", kInstant, " = julianday(?) AND \"id\" < ?))"}),
               {after->createdAt, after->createdAt, after->id});
  }
  // Has to be appended last, since the LIMIT placeholder follows those of the filter and the
  // cursor.
  clause.args.emplace_back(static_cast<int64_t>(limit));
  return db_.auditLogs().list(clause.where + orderClause() + " LIMIT ?", clause.args);
}

int64_t AuditLogsDao::countAuditLogs(const AuditLogSearch& search) const {
  const Clause clause = filterClause(search);
  const auto rows = db_.connection().select("SELECT COUNT(*) AS row_count FROM \"audit_logs\" " + clause.where, clause.args);
  // COUNT(*) without GROUP BY yields one row even when nothing matches, so front() is valid.
  return rows.front()[QStringLiteral("row_count")].toInt();
}

int64_t AuditLogsDao::forEachAuditLogPage(const AuditLogSearch& search, int pageSize,
                                          const std::function<void(const std::vector<AuditLogModel>&)>& page) const {
  const Clause clause = filterClause(search);
  PreparedStatement& statement =
      db_.connection().statement("SELECT * FROM \"audit_logs\" " + clause.where + orderClause());
  int64_t read = 0;
  std::vector<AuditLogModel> rows;
  // pageSize must be positive: a page is handed over when the row count equals it, which 0 or less
  // never does.
  rows.reserve(static_cast<size_t>(pageSize));
  eachRow(statement, clause.args, [&](PreparedStatement&) {
    const int n = statement.columnCount();
    std::vector<SqlValue> values;
    values.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) values.push_back(statement.column(i));
    rows.push_back(AuditLogs::map(SqlRow(statement.columns(), std::move(values))));
    ++read;
    if (static_cast<int>(rows.size()) == pageSize) {
      // The vector is reused for the next page, so the callback must copy what it wants to keep
      // after it returns.
      page(rows);
      rows.clear();
    }
  });
  // Hands over the last, shorter page: 250 rows in pages of 100 arrive as 100, 100 and 50, while
  // 200 rows leave nothing here and no empty page is sent.
  if (!rows.empty()) page(rows);
  return read;
}

}  // namespace orvanta
