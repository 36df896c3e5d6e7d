#pragma once

// Shared operations of the migration steps. They run on the database worker inside the ladder's
// transaction, with foreign keys off. Table and column names come from the declared schema or
// from the steps' own fixed texts, never from data; they are quoted into the DDL as identifiers.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>

namespace orvanta {

class AppDatabase;
class TableDef;
struct ColumnDef;

// The table of the schema list with this SQL name; std::logic_error when it is not declared.
const TableDef& declaredTable(const QString& name);
// A declared column of a declared table; std::logic_error when it is not declared.
const ColumnDef& declaredColumn(const TableDef& table, const QString& column);

// An identifier in double quotes, inner quotes doubled.
QString quotedIdentifier(const QString& name);

bool tableExists(AppDatabase& db, const QString& table);
// The columns of a stored table, in their stored order ("PRAGMA table_info").
QStringList columnNames(AppDatabase& db, const QString& table);
// Of `columns`, those the stored table lacks, in the order given.
QStringList missingColumns(AppDatabase& db, const QString& table, const QStringList& columns);

// ALTER TABLE ... ADD COLUMN with the column's declared definition. Fails (SQLite's duplicate
// column error) when the table has the column already.
void addColumn(AppDatabase& db, const QString& table, const QString& column);
void addColumnIfAbsent(AppDatabase& db, const QString& table, const QString& column);
// Adds those of `columns` the stored table lacks, in the order given (one look at the table).
void addColumnsIfAbsent(AppDatabase& db, const QString& table, const QStringList& columns);
// Older files named a resource link `console_id`; renames it to `column` when it is still there.
void renameColumnIfPresent(AppDatabase& db, const QString& table, const QString& column);
// Older files kept their resources in `consoles`; renames it to `resources` when it is still there.
void renameConsolesToResources(AppDatabase& db);
// CREATE TABLE IF NOT EXISTS with the declared definition.
void createTable(AppDatabase& db, const QString& table);

// Column -> SQL expression over the old table, used in place of the column of the same name.
using ColumnExpressions = std::map<QString, QString>;

// Replaces a stored table by its declared definition and copies its rows across: a new table
// "tmp_for_copy_<table>" is created, filled with INSERT ... SELECT, the old one dropped and the
// new one renamed (with legacy_alter_table on, so references to the table elsewhere are left as
// they stand); the table's indexes and triggers are laid again with their stored texts.
// `newColumns` are declared columns the old table lacks: they take their default or null,
// unless `expressions` gives them a value. Every other declared column is read from the old
// table, through its expression when it has one. A copied row that breaks a declared constraint
// fails the rebuild.
void rebuildTable(AppDatabase& db, const QString& table, const QStringList& newColumns = {},
                  const ColumnExpressions& expressions = {});

// Pounds held as REAL -> whole piastres, rounding as SQLite's ROUND does (halves away from zero,
// on the binary product).
QString poundsToPiastres(const QString& column);
QString nullablePoundsToPiastres(const QString& column);

// The name of the pricing plan that stands for a resource's old hourly rate, with the rate as
// plain money text ("7.50").
QString legacyRatePlanName(int64_t hourlyRatePiastres);
// The name of a plan's copy for one activity: the plan's name, cut so that the whole stays within
// 100 code points, then " — " and the activity's name, which always stands whole.
QString scopedPlanCopyName(const QString& planName, const QString& activityName);

}  // namespace orvanta
