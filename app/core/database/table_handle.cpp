/*
 * Builds and runs the SQL behind a table handle: inserts, whole-row replaces, partial updates,
 * upserts, selects, flag updates and deletes. The companion writes share one path: folded keys are
 * filled in, the values are validated, the SQL text is fetched or built, and the values are bound
 * in placeholder order. Insert, replace and upsert texts are cached per thread by table, shape and
 * set of present columns, whereas texts that contain a caller's clause are built on each call. Row
 * counts come from the connection's change counter, read directly after the statement has run.
 */
#include "core/database/table_handle.h"

#include "core/database/sqlite/sqlite_connection.h"

#include <optional>
#include <unordered_map>

namespace orvanta::table_ops {

namespace {

enum class Shape : uint8_t { Insert, InsertOrIgnore, InsertOrReplace, Replace, Upsert };

// Two writes share one SQL text when table, shape and present columns agree. The masks say which
// columns are present but not their order, so the cache relies on equal sets listing their indexes
// in the same order.
struct ShapeKey {
  const TableDef* table;
  Shape shape;
  uint64_t mask0;
  uint64_t mask1;
  bool operator==(const ShapeKey&) const = default;
};

struct ShapeKeyHash {
  // Each mask is mixed into the running hash in turn, so swapping the two masks normally gives
  // another hash. A collision costs only time, since the defaulted equality decides the match.
  size_t operator()(const ShapeKey& k) const {
    size_t h = std::hash<const void*>()(k.table);
    h ^= std::hash<uint64_t>()(k.mask0) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<uint64_t>()(k.mask1) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h ^ static_cast<size_t>(k.shape);
  }
};

std::string quoted(const QString& name) { return "\"" + name.toStdString() + "\""; }

bool isPrimaryKey(const TableDef& t, const ColumnDef& c) {
  for (const auto& pk : t.primaryKeyColumns()) {
    if (pk == c.sqlName) return true;
  }
  return false;
}

// For a table keyed by id, an upsert of id and name gives INSERT INTO "t" ("id", "name") VALUES
// (?, ?) ON CONFLICT ("id") DO UPDATE SET "name" = "excluded"."name". With id alone it ends in DO
// NOTHING.
std::string buildInsertSql(const TableDef& t, const ColumnValues& v, Shape shape) {
  std::string sql = shape == Shape::InsertOrIgnore    ? "INSERT OR IGNORE INTO "
                    : shape == Shape::InsertOrReplace ? "INSERT OR REPLACE INTO "
                                                      : "INSERT INTO ";
  sql += quoted(t.name());
  // SQLite has no empty column list, so a row without present columns needs this form, which takes
  // no parameters.
  if (v.indexes.empty()) return sql + " DEFAULT VALUES";
  std::string cols;
  std::string params;
  for (int idx : v.indexes) {
    if (!cols.empty()) {
      cols += ", ";
      params += ", ";
    }
    cols += quoted(t.column(static_cast<size_t>(idx)).sqlName);
    params += "?";
  }
  sql += " (" + cols + ") VALUES (" + params + ")";
  if (shape == Shape::Upsert) {
    std::string pk;
    for (const auto& k : t.primaryKeyColumns()) pk += (pk.empty() ? "" : ", ") + quoted(k);
    std::string sets;
    for (int idx : v.indexes) {
      const ColumnDef& c = t.column(static_cast<size_t>(idx));
      if (isPrimaryKey(t, c)) continue;
      // "excluded" is the row the insert tried to store, so the update reuses its values and each
      // one is bound only once.
      sets += (sets.empty() ? "" : ", ") + quoted(c.sqlName) + " = \"excluded\"." + quoted(c.sqlName);
    }
    sql += " ON CONFLICT (" + pk + ")" + (sets.empty() ? " DO NOTHING" : " DO UPDATE SET " + sets);
  }
  return sql;
}

// UPDATE ... SET present non-key columns = ?, absent columns with a default = that default,
// WHERE each key column = ?. Parameters: the set values in column order, then the keys.
std::string buildReplaceSql(const TableDef& t, const ColumnValues& v) {
  std::string sets;
  for (size_t i = 0; i < t.columns().size(); ++i) {
    const ColumnDef& c = t.column(i);
    if (isPrimaryKey(t, c)) continue;
    if (v.has(static_cast<int>(i))) {
      sets += (sets.empty() ? "" : ", ") + quoted(c.sqlName) + " = ?";
    } else if (c.defaultLiteral) {
      // The default goes into the text as a literal, so it has no placeholder and replace() binds
      // nothing for it. An absent column without a default is not mentioned and keeps its stored
      // value.
      sets += (sets.empty() ? "" : ", ") + quoted(c.sqlName) + " = " + c.defaultLiteral->toStdString();
    }
  }
  std::string where;
  for (const auto& k : t.primaryKeyColumns()) where += (where.empty() ? "" : " AND ") + quoted(k) + " = ?";
  // With no column to set there is no valid UPDATE; the empty text is cached like any other and
  // tells replace() to stop.
  if (sets.empty()) return {};
  return "UPDATE " + quoted(t.name()) + " SET " + sets + " WHERE " + where;
}

// One map per thread, so lookups need no lock. Entries are not evicted and hold the table's
// address, so a definition must outlive its use here.
thread_local std::unordered_map<ShapeKey, std::string, ShapeKeyHash> shapeSql;

const std::string& sqlFor(const TableDef& t, const ColumnValues& v, Shape shape) {
  const ShapeKey key{&t, shape, v.mask[0], v.mask[1]};
  auto it = shapeSql.find(key);
  if (it != shapeSql.end()) return it->second;
  std::string sql = shape == Shape::Replace ? buildReplaceSql(t, v) : buildInsertSql(t, v, shape);
  // References to unordered_map elements survive rehashing, so the returned text stays valid while
  // later shapes are added.
  return shapeSql.emplace(key, std::move(sql)).first->second;
}

void runStatement(SqliteConnection& c, const std::string& sql, const std::vector<SqlValue>& values) {
  PreparedStatement& stmt = c.statement(sql);
  try {
    stmt.bindAll(values);  // a count that does not match the placeholders is refused, as for reads
    // Stepping to the end completes the statement; rows it may yield are dropped.
    while (stmt.step()) {
    }
  } catch (...) {
    // A statement left unreset could stay active on the connection and refuse new bindings, so the
    // failure path resets it before rethrowing.
    stmt.reset();
    throw;
  }
  stmt.reset();
}

std::vector<SqlRow> selectRows(SqliteConnection& c, const TableDef& t, std::string_view clause, const SqlArgs& args) {
  std::string sql = "SELECT * FROM " + quoted(t.name());
  if (!clause.empty()) {
    sql += " ";
    sql += clause;
  }
  return c.select(sql, args);
}

// A rule over several columns may hinge on a column the update leaves alone (the kind of a
// loyalty entry): each row the update selects is checked as it would be stored afterwards.
void checkStoredRows(SqliteConnection& c, const TableDef& t, const ColumnValues& v, std::string_view clause,
                     const SqlArgs& args, const Describe& describe) {
  for (const SqlRow& stored : selectRows(c, t, clause, args)) {
    ColumnValues merged;
    for (size_t i = 0; i < t.columns().size(); ++i) {
      const int index = static_cast<int>(i);
      // The new value wins over the stored one; a column found in neither stays absent from the
      // merged row.
      if (const SqlValue* written = v.find(index)) {
        merged.add(index, *written);
      } else if (const SqlValue* kept = stored.find(t.column(i).sqlName)) {
        merged.add(index, *kept);
      }
    }
    const ValidationReport report = validateRowChecks(t, merged, false);
    if (!report.empty()) throw InvalidDataException(invalidDataMessage(describe(), report).toStdString());
  }
}

// The values with the table's folded keys set; none (and no copy) for a table without any.
std::optional<ColumnValues> foldedOrNone(const TableDef& t, const ColumnValues& given) {
  if (t.foldedKeys().empty()) return std::nullopt;
  return withFoldedKeys(t, given);
}

}  // namespace

// The describe callback runs only when the report has entries, so valid rows never pay for
// building the text.
void checkValid(const TableDef& t, const ColumnValues& v, bool isInserting, const Describe& describe) {
  const ValidationReport report = validateColumns(t, v, isInserting);
  if (!report.empty()) throw InvalidDataException(invalidDataMessage(describe(), report).toStdString());
}

std::optional<int64_t> insert(SqliteConnection& c, const TableDef& t, const ColumnValues& given, InsertMode mode,
                              const Describe& describe) {
  const std::optional<ColumnValues> folded = foldedOrNone(t, given);
  // v may refer into folded, which therefore has to stay alive until the statement has run.
  const ColumnValues& v = folded ? *folded : given;
  checkValid(t, v, true, describe);
  const Shape shape = mode == InsertMode::InsertOrIgnore    ? Shape::InsertOrIgnore
                      : mode == InsertMode::InsertOrReplace ? Shape::InsertOrReplace
                                                            : Shape::Insert;
  runStatement(c, sqlFor(t, v, shape), v.values);
  // sqlite3_last_insert_rowid keeps the previous row's id when nothing was inserted.
  if (c.changes() == 0) return std::nullopt;
  return c.lastInsertRowId();
}

bool replace(SqliteConnection& c, const TableDef& t, const ColumnValues& given, const Describe& describe) {
  const std::optional<ColumnValues> folded = foldedOrNone(t, given);
  const ColumnValues& v = folded ? *folded : given;
  checkValid(t, v, true, describe);
  const std::string& sql = sqlFor(t, v, Shape::Replace);
  if (sql.empty()) return false;
  std::vector<SqlValue> values;
  values.reserve(v.values.size());
  std::vector<SqlValue> keys;
  for (size_t k = 0; k < v.indexes.size(); ++k) {
    const ColumnDef& col = t.column(static_cast<size_t>(v.indexes[k]));
    // Set values are collected in the order of v.indexes, which must match the table's column
    // order used in buildReplaceSql. Writing id and name binds name first, then id for the WHERE.
    if (!isPrimaryKey(t, col)) values.push_back(v.values[k]);
  }
  for (const auto& pk : t.primaryKeyColumns()) {
    const SqlValue* key = v.find(t.columnIndex(pk));
    // A key without a value still contributes a default SqlValue, which keeps the count equal to
    // the placeholders.
    keys.push_back(key != nullptr ? *key : SqlValue());
  }
  values.insert(values.end(), keys.begin(), keys.end());
  runStatement(c, sql, values);
  return c.changes() > 0;
}

int write(SqliteConnection& c, const TableDef& t, const ColumnValues& given, std::string_view clause,
          const SqlArgs& args, const Describe& describe) {
  const std::optional<ColumnValues> folded = foldedOrNone(t, given);
  const ColumnValues& v = folded ? *folded : given;
  checkValid(t, v, false, describe);
  // An UPDATE with an empty SET list would not parse, so nothing is run and no row counts as
  // changed.
  if (v.indexes.empty()) return 0;
  // This must precede the UPDATE, because it merges the new values with the rows as they are still
  // stored.
  if (!t.rowChecks().empty()) checkStoredRows(c, t, v, clause, args, describe);
  std::string sql = "UPDATE " + quoted(t.name()) + " SET ";
  for (size_t k = 0; k < v.indexes.size(); ++k) {
    if (k > 0) sql += ", ";
    sql += quoted(t.column(static_cast<size_t>(v.indexes[k])).sqlName) + " = ?";
  }
  sql += " ";
  sql += clause;
  std::vector<SqlValue> values = v.values;
  // The SET placeholders come before those of the clause, so the clause's arguments go last.
  values.insert(values.end(), args.begin(), args.end());
  runStatement(c, sql, values);
  return c.changes();
}

void upsert(SqliteConnection& c, const TableDef& t, const ColumnValues& given, const Describe& describe) {
  const std::optional<ColumnValues> folded = foldedOrNone(t, given);
  const ColumnValues& v = folded ? *folded : given;
  checkValid(t, v, true, describe);
  runStatement(c, sqlFor(t, v, Shape::Upsert), v.values);
}

std::vector<SqlRow> select(SqliteConnection& c, const TableDef& t, std::string_view clause, const SqlArgs& args) {
  return selectRows(c, t, clause, args);
}

int softDelete(SqliteConnection& c, const TableDef& t, std::string_view flagAssignment,
               std::string_view clause, const SqlArgs& args) {
  std::string sql = "UPDATE " + quoted(t.name()) + " SET ";
  sql += flagAssignment;
  sql += ", \"updated_at\" = ? ";
  sql += clause;
  SqlArgs values;
  values.reserve(args.size() + 1);
  // The timestamp's placeholder precedes the clause, so it is bound first: one argument x gives
  // the values now, x. The flag assignment must therefore contain no placeholder of its own.
  values.emplace_back(DateTime::now());
  values.insert(values.end(), args.begin(), args.end());
  runStatement(c, sql, values);
  return c.changes();
}

// An empty clause deletes every row of the table.
int remove(SqliteConnection& c, const TableDef& t, std::string_view clause, const SqlArgs& args) {
  std::string sql = "DELETE FROM " + quoted(t.name());
  if (!clause.empty()) {
    sql += " ";
    sql += clause;
  }
  runStatement(c, sql, args);
  return c.changes();
}

void runInTransaction(SqliteConnection& c, const std::function<void()>& body) { runInTransactionLevel(c, body); }

}  // namespace orvanta::table_ops
