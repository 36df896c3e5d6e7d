#pragma once

#include "core/database/table.h"

#include <functional>
#include <string_view>

namespace orvanta {

class AppDatabase;
class SqliteConnection;

enum class InsertMode { Insert, InsertOrIgnore, InsertOrReplace };

namespace table_ops {

using Describe = std::function<QString()>;

SqliteConnection& connectionOf(AppDatabase& db);

std::optional<int64_t> insert(SqliteConnection& c, const TableDef& t, const ColumnValues& v, InsertMode mode,
                              const Describe& describe);
bool replace(SqliteConnection& c, const TableDef& t, const ColumnValues& v, const Describe& describe);
int write(SqliteConnection& c, const TableDef& t, const ColumnValues& v, std::string_view clause,
          const SqlArgs& args, const Describe& describe);
void upsert(SqliteConnection& c, const TableDef& t, const ColumnValues& v, const Describe& describe);
std::vector<SqlRow> select(SqliteConnection& c, const TableDef& t, std::string_view clause, const SqlArgs& args);
int softDelete(SqliteConnection& c, const TableDef& t, std::string_view flagAssignment,
               std::string_view clause, const SqlArgs& args);
int remove(SqliteConnection& c, const TableDef& t, std::string_view clause, const SqlArgs& args);
void checkValid(const TableDef& t, const ColumnValues& v, bool isInserting, const Describe& describe);
void runInTransaction(SqliteConnection& c, const std::function<void()>& body);

}  // namespace table_ops

// The operation shapes over one table, run synchronously on the database worker.
//
// `clause` is the SQL after "SELECT * FROM <table> " (or after UPDATE/DELETE ... ): a WHERE,
// ORDER BY and LIMIT with ? placeholders, every value bound from `args`.
template <class Table>
class TableHandle {
 public:
  using Row = typename Table::Row;
  using Companion = typename Table::Companion;

  explicit TableHandle(AppDatabase& db) : db_(db) {}

  [[nodiscard]] static const TableDef& definition() { return Table::definition(); }

  // Lookup: the one matching row or none; two or more matches are an error.
  std::optional<Row> lookup(std::string_view clause, const SqlArgs& args = {}) const {
    auto rows = table_ops::select(conn(), definition(), clause, args);
    if (rows.size() > 1) {
      throw DataMappingError("Expected at most one row from " + definition().name().toStdString() +
                             ", got " + std::to_string(rows.size()));
    }
    if (rows.empty()) return std::nullopt;
    return Table::map(rows.front());
  }

  // List: every matching row in the clause's order.
  std::vector<Row> list(std::string_view clause = {}, const SqlArgs& args = {}) const {
    return mapRows<Row>(table_ops::select(conn(), definition(), clause, args));
  }

  // Insert: the new row's row id, or none when nothing was written: InsertOrIgnore refused the
  // row, or a trigger skipped it (a replayed stock event) with any mode.
  std::optional<int64_t> insert(const Companion& c, InsertMode mode = InsertMode::Insert) const {
    return table_ops::insert(conn(), definition(), companionColumns(c), mode, describe(c));
  }

  // Replace the row with the companion's primary key: present columns written, absent columns
  // with an SQL default reset to it. The companion is checked as for an insert.
  bool replace(const Companion& c) const {
    return table_ops::replace(conn(), definition(), companionColumns(c), describe(c));
  }

  // Write the present columns to every row the clause selects; the number of rows changed.
  int write(const Companion& c, std::string_view clause, const SqlArgs& args = {}) const {
    return table_ops::write(conn(), definition(), companionColumns(c), clause, args, describe(c));
  }

  // Insert, or on a primary-key conflict update the present columns.
  void upsert(const Companion& c) const {
    table_ops::upsert(conn(), definition(), companionColumns(c), describe(c));
  }

  // Sets is_deleted = 1 and updated_at = now on the selected rows.
  int softDelete(std::string_view clause, const SqlArgs& args = {}) const {
    return table_ops::softDelete(conn(), definition(), "\"is_deleted\" = 1", clause, args);
  }
  // Sets is_active = 0 and updated_at = now on the selected rows.
  int deactivate(std::string_view clause, const SqlArgs& args = {}) const {
    return table_ops::softDelete(conn(), definition(), "\"is_active\" = 0", clause, args);
  }

  int deleteWhere(std::string_view clause, const SqlArgs& args = {}) const {
    return table_ops::remove(conn(), definition(), clause, args);
  }

  // Every row checked first, so one invalid row writes none; in the caller's transaction or one
  // of its own.
  void batchInsert(const std::vector<Companion>& rows, InsertMode mode = InsertMode::Insert) const {
    std::vector<ColumnValues> values;
    values.reserve(rows.size());
    for (const auto& c : rows) {
      values.push_back(companionColumns(c));
      table_ops::checkValid(definition(), values.back(), true, describe(c));
    }
    table_ops::runInTransaction(conn(), [&] {
      for (size_t i = 0; i < rows.size(); ++i) {
        table_ops::insert(conn(), definition(), values[i], mode, describe(rows[i]));
      }
    });
  }

 private:
  SqliteConnection& conn() const { return table_ops::connectionOf(db_); }
  static table_ops::Describe describe(const Companion& c) {
    return [&c] { return companionToString(c); };
  }

  AppDatabase& db_;
};

}  // namespace orvanta
