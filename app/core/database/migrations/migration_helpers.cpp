#include "core/database/migrations/migration_helpers.h"

#include "core/database/app_database.h"
#include "core/database/schema.h"
#include "core/database/table.h"
#include "core/utils/money.h"

#include <algorithm>
#include <stdexcept>

namespace orvanta {

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace

const TableDef& declaredTable(const QString& name) {
  for (const TableDef* table : schemaTables()) {
    if (table->name() == name) return *table;
  }
  throw std::logic_error("The table " + utf8(name) + " is not declared in the schema");
}

const ColumnDef& declaredColumn(const TableDef& table, const QString& column) {
  const int index = table.columnIndex(column);
  if (index < 0) {
    throw std::logic_error("The column " + utf8(table.name()) + "." + utf8(column) + " is not declared");
  }
  return table.column(static_cast<size_t>(index));
}

QString quotedIdentifier(const QString& name) {
  QString inner = name;
  // The name a"b comes out as "a""b", which SQLite reads back as the single identifier a"b.
  inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + inner + QLatin1Char('"');
}

bool tableExists(AppDatabase& db, const QString& table) {
  return db.selectOne("SELECT 1 AS present FROM sqlite_master WHERE type = 'table' AND name = ?", {table})
      .has_value();
}

QStringList columnNames(AppDatabase& db, const QString& table) {
  QStringList names;
  for (const SqlRow& row : db.select(utf8(QStringLiteral("PRAGMA table_info(") + quotedIdentifier(table) +
                                          QLatin1Char(')')))) {
    names << row[QStringLiteral("name")].toText();
  }
  return names;
}

QStringList missingColumns(AppDatabase& db, const QString& table, const QStringList& columns) {
  const QStringList present = columnNames(db, table);
  QStringList missing;
  for (const QString& column : columns) {
    if (!present.contains(column)) missing << column;
  }
  return missing;
}

void addColumn(AppDatabase& db, const QString& table, const QString& column) {
  // An undeclared name throws here, before any SQL runs. SQLite refuses ADD COLUMN for a NOT NULL
  // column without a non-null default; such a column has to come in through rebuildTable with an
  // expression.
  const ColumnDef& def = declaredColumn(declaredTable(table), column);
  db.execute(utf8(QStringLiteral("ALTER TABLE ") + quotedIdentifier(table) + QStringLiteral(" ADD COLUMN ") +
                  def.definitionSql()));
}

void addColumnIfAbsent(AppDatabase& db, const QString& table, const QString& column) {
  if (!columnNames(db, table).contains(column)) addColumn(db, table, column);
}

void addColumnsIfAbsent(AppDatabase& db, const QString& table, const QStringList& columns) {
  for (const QString& column : missingColumns(db, table, columns)) addColumn(db, table, column);
}

void renameColumnIfPresent(AppDatabase& db, const QString& table, const QString& column) {
  const QString legacy = QStringLiteral("console_id");
  if (!columnNames(db, table).contains(legacy)) return;
  db.execute(utf8(QStringLiteral("ALTER TABLE ") + quotedIdentifier(table) + QStringLiteral(" RENAME COLUMN ") +
                  quotedIdentifier(legacy) + QStringLiteral(" TO ") + quotedIdentifier(column)));
}

void renameConsolesToResources(AppDatabase& db) {
  if (tableExists(db, QStringLiteral("consoles"))) db.execute("ALTER TABLE consoles RENAME TO resources");
}

void createTable(AppDatabase& db, const QString& table) {
  db.execute(utf8(declaredTable(table).createStatement()));
}

void rebuildTable(AppDatabase& db, const QString& table, const QStringList& newColumns,
                  const ColumnExpressions& expressions) {
  const TableDef& def = declaredTable(table);
  for (const QString& column : newColumns) {
    const ColumnDef& c = declaredColumn(def, column);
    // The copy leaves out a new column that has no expression, so it must be nullable or have a
    // default. Checking before any DDL also catches the mistake on an empty table, where the
    // INSERT would copy no row and fail on nothing.
    if (!c.nullable && !c.defaultLiteral && expressions.find(column) == expressions.end()) {
      throw std::logic_error("The new column " + utf8(table) + "." + utf8(column) +
                             " needs a default or a value to be added by a rebuild");
    }
  }
  // The copy loop walks the declared columns, so an expression under a misspelled name would be
  // ignored silently; this lookup makes it throw instead.
  for (const auto& [column, expression] : expressions) (void)declaredColumn(def, column);

  // Indexes and triggers go with the old table; their texts are laid again on the new one.
  std::vector<std::string> companions;
  // Read before the DROP, which removes these entries from sqlite_master. Entries with a null sql
  // are the indexes SQLite makes itself for UNIQUE and PRIMARY KEY; the new table gets its own.
  for (const SqlRow& row : db.select("SELECT sql FROM sqlite_master WHERE tbl_name = ? AND "
                                     "type IN ('index', 'trigger', 'view') AND sql IS NOT NULL",
                                     {table})) {
    companions.push_back(utf8(row.at(0).toText()));
  }

  const QString temporary = QStringLiteral("tmp_for_copy_") + table;
  // A leftover table of this name must not bring its own columns or rows into the copy.
  db.execute(utf8(QStringLiteral("DROP TABLE IF EXISTS ") + quotedIdentifier(temporary)));
  db.execute(utf8(def.createStatement(temporary)));

  QStringList targets;
  QStringList sources;
  // An expression wins even for a column listed in newColumns; a new column without one is left
  // out of the INSERT; the rest are copied by name. Stored columns that are no longer declared are
  // dropped. newColumns must name each absent column that has no expression, because SQLite can
  // read a double-quoted name it cannot resolve as a string literal and would then fill the column
  // with its own name.
  for (const ColumnDef& column : def.columns()) {
    const auto expression = expressions.find(column.sqlName);
    if (expression != expressions.end()) {
      targets << quotedIdentifier(column.sqlName);
      sources << expression->second;
    } else if (!newColumns.contains(column.sqlName)) {
      targets << quotedIdentifier(column.sqlName);
      sources << quotedIdentifier(column.sqlName);
    }
  }
  db.execute(utf8(QStringLiteral("INSERT INTO ") + quotedIdentifier(temporary) + QStringLiteral(" (") +
                  targets.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ") +
                  sources.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + quotedIdentifier(table)));
  db.execute(utf8(QStringLiteral("DROP TABLE ") + quotedIdentifier(table)));

  // After the DROP, views or triggers elsewhere may name a table that is not there for the moment,
  // and the non-legacy rename would fail on them. The setting belongs to the connection, so it is
  // switched back only if it was off before.
  const bool legacyWasOff = db.selectOne("PRAGMA legacy_alter_table")->at(0).toInt() == 0;
  if (legacyWasOff) db.execute("PRAGMA legacy_alter_table = 1");
  db.execute(utf8(QStringLiteral("ALTER TABLE ") + quotedIdentifier(temporary) + QStringLiteral(" RENAME TO ") +
                  quotedIdentifier(table)));
  if (legacyWasOff) db.execute("PRAGMA legacy_alter_table = 0");

  // The stored texts name the table by its final name, so they can run only after the rename.
  for (const std::string& sql : companions) db.execute(sql);
}

QString poundsToPiastres(const QString& column) {
  // CAST alone cuts towards zero: 19.99 * 100 is slightly below 1999 in binary and would become
  // 1998. ROUND first gives 1999.
  return QStringLiteral("CAST(ROUND(") + column + QStringLiteral(" * 100) AS INTEGER)");
}

QString nullablePoundsToPiastres(const QString& column) {
  return QStringLiteral("CASE WHEN ") + column + QStringLiteral(" IS NULL THEN NULL ELSE ") +
         poundsToPiastres(column) + QStringLiteral(" END");
}

QString legacyRatePlanName(int64_t hourlyRatePiastres) {
  return QStringLiteral("تعرفة ") + Money::fromPiastres(hourlyRatePiastres).format() + QStringLiteral(" ج.م/ساعة");
}

QString scopedPlanCopyName(const QString& planName, const QString& activityName) {
  constexpr int kMaxCodePoints = 100;
  const QString suffix = QStringLiteral(" — ") + activityName;
  // Counted in code points, so a cut never splits a surrogate pair. An activity name of 10 makes a
  // suffix of 13 and leaves room for 87; from 97 upwards the room is 0 and the result is the
  // suffix alone.
  const int room = std::max<int>(0, kMaxCodePoints - static_cast<int>(suffix.toUcs4().size()));
  const QList<uint> codePoints = planName.toUcs4();
  if (codePoints.size() <= room) return planName + suffix;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), room) + suffix;
}

}  // namespace orvanta
