/*
 * Turns table declarations into CREATE text, checks the values of a write against them and finds a
 * column in a result row. Columns are known by their position in the declaration, and ColumnValues
 * carries those positions beside the bound values, so the steps share one order. withFoldedKeys
 * rebuilds the values in that order, validateColumns walks them in step with the columns, and
 * addRowFailure places failures by it.
 */
#include "core/database/table_json.h"

#include "core/utils/name_fold.h"

#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace orvanta {

QString ColumnDef::sqlTypeName() const {
  switch (type) {
    case LogicalType::Integer:
    case LogicalType::Boolean:
      return QStringLiteral("INTEGER");
    case LogicalType::Real:
      return QStringLiteral("REAL");
    case LogicalType::Text:
    case LogicalType::DateTime:
      return QStringLiteral("TEXT");
  }
  // Reached only by a value outside the enumerators, since the switch covers all five.
  return QStringLiteral("TEXT");
}

// The default, check and constraint texts go in as they stand, so they must already be valid SQL.
// A bool column "active" with defaultValue(true) gives "active" INTEGER NOT NULL DEFAULT 1 CHECK
// ("active" IN (0, 1)), its last part set by ColumnDef::of.
QString ColumnDef::definitionSql() const {
  QString sql = QLatin1Char('"') + sqlName + QStringLiteral("\" ") + sqlTypeName();
  sql += nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
  if (defaultLiteral) sql += QStringLiteral(" DEFAULT ") + *defaultLiteral;
  if (check) sql += QStringLiteral(" CHECK(") + *check + QLatin1Char(')');
  if (constraint) sql += QLatin1Char(' ') + *constraint;
  return sql;
}

TableDef::TableDef(QString name, std::vector<ColumnDef> columns)
    : name_(std::move(name)), columns_(std::move(columns)) {}

// Replaces the preset `id` key, where uniqueKey adds one more constraint per call. An empty list
// leaves the PRIMARY KEY clause out of createStatement.
TableDef&& TableDef::primaryKey(std::vector<QString> columns) && {
  primaryKey_ = std::move(columns);
  return std::move(*this);
}

TableDef&& TableDef::uniqueKey(std::vector<QString> columns) && {
  uniqueKeys_.push_back(std::move(columns));
  return std::move(*this);
}

TableDef&& TableDef::tableConstraint(QString sql) && {
  constraints_.push_back(std::move(sql));
  return std::move(*this);
}

TableDef&& TableDef::rowCheck(RowCheck check) && {
  rowChecks_.push_back(std::move(check));
  return std::move(*this);
}

// Names are resolved to positions once, here. The key column must be nullable because
// withFoldedKeys writes NULL to it when the source is NULL.
TableDef&& TableDef::foldedKey(const QString& source, const QString& key) && {
  const int from = columnIndex(source);
  const int to = columnIndex(key);
  if (from < 0 || to < 0 || !columns_[static_cast<size_t>(to)].nullable) {
    throw std::logic_error("A folded key needs a declared source and a nullable key column: " + name_.toStdString());
  }
  foldedKeys_.emplace_back(from, to);
  return std::move(*this);
}

int TableDef::fieldIndex(QStringView fieldName) const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i].fieldName == fieldName) return static_cast<int>(i);
  }
  return -1;
}

// Takes the SQL name, where fieldIndex takes the C++ member name: "locked_until" here,
// "lockedUntil" there.
int TableDef::columnIndex(QStringView sqlName) const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i].sqlName == sqlName) return static_cast<int>(i);
  }
  return -1;
}

std::optional<int> TableDef::maxTextLength(QStringView sqlName) const {
  const int index = columnIndex(sqlName);
  if (index < 0) return std::nullopt;
  return columns_[static_cast<size_t>(index)].maxLength;
}

namespace {
QString quotedList(const std::vector<QString>& names) {
  QStringList quoted;
  for (const auto& n : names) quoted << QLatin1Char('"') + n + QLatin1Char('"');
  return quoted.join(QStringLiteral(", "));
}
}  // namespace

QString TableDef::createStatement(const QString& alias) const {
  QStringList defs;
  for (const auto& c : columns_) defs << c.definitionSql();
  QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS \"") + (alias.isEmpty() ? name_ : alias) +
                QStringLiteral("\" (") + defs.join(QStringLiteral(", "));
  if (!primaryKey_.empty()) sql += QStringLiteral(", PRIMARY KEY (") + quotedList(primaryKey_) + QLatin1Char(')');
  for (const auto& key : uniqueKeys_) sql += QStringLiteral(", UNIQUE (") + quotedList(key) + QLatin1Char(')');
  for (const auto& c : constraints_) sql += QStringLiteral(", ") + c;
  sql += QStringLiteral(");");
  return sql;
}

// The mask settles absence without a scan. It has two 64-bit words, so an index must lie in 0 to
// 127; index 70 is bit 6 of the second word. The pointer is into `values`, and a later add() may
// invalidate it.
const SqlValue* ColumnValues::find(int index) const {
  if (!has(index)) return nullptr;
  for (size_t k = 0; k < indexes.size(); ++k) {
    if (indexes[k] == index) return &values[k];
  }
  return nullptr;
}

// A name the table does not declare also gives nullptr, so a misspelt name in a row check looks
// like a column left out.
const SqlValue* RowValues::value(QStringView sqlName) const {
  const int index = table_.columnIndex(sqlName);
  return index < 0 ? nullptr : columns_.find(index);
}

namespace {

// A row check's failure joins the report at its column's place; a column keeps at most one.
void addRowFailure(const TableDef& table, ValidationReport& report, const RowFailure& failure) {
  // With columns 1 and 4 in the report, a failure of column 3 stops at 4 and goes in before it. An
  // unknown field has index -1, never breaks the loop and lands at the end.
  const int index = table.fieldIndex(failure.field);
  auto at = report.begin();
  for (; at != report.end(); ++at) {
    if (at->first == failure.field) return;
    if (index >= 0 && table.fieldIndex(at->first) > index) break;
  }
  report.emplace(at, failure.field, failure.reason);
}

}  // namespace

ColumnValues withFoldedKeys(const TableDef& table, const ColumnValues& columns) {
  if (table.foldedKeys().empty()) return columns;
  ColumnValues out;
  // Built anew column by column because a key appended at the end would break the column order
  // that validateColumns relies on.
  for (size_t i = 0; i < table.columns().size(); ++i) {
    const int index = static_cast<int>(i);
    const auto key = std::find_if(table.foldedKeys().begin(), table.foldedKeys().end(),
                                  [&](const auto& pair) { return pair.second == index; });
    const SqlValue* source = key == table.foldedKeys().end() ? nullptr : columns.find(key->first);
    if (source != nullptr) {
      // A written source overrides whatever was given for the key. When the source is left out,
      // the given key, if there is one, passes through unchanged.
      out.add(index, source->isNull() ? SqlValue() : SqlValue(foldedName(source->toText())));
    } else if (const SqlValue* given = columns.find(index)) {
      out.add(index, *given);
    }
  }
  return out;
}

ValidationReport validateColumns(const TableDef& table, const ColumnValues& columns, bool isInserting) {
  ValidationReport report;
  size_t k = 0;  // walks the present columns, which are in column order
  for (size_t i = 0; i < table.columns().size(); ++i) {
    const ColumnDef& c = table.column(i);
    const SqlValue* v = nullptr;
    // The cursor moves only on a match. For indexes {0, 2}, column 1 finds 2 waiting and counts as
    // absent, then column 2 takes it. Indexes out of order would leave the cursor stuck and
    // present columns counted as absent.
    if (k < columns.indexes.size() && columns.indexes[k] == static_cast<int>(i)) v = &columns.values[k++];
    if (v != nullptr) {
      if (v->isNull()) {
        // A default does not help here: SQL applies it to a column left out, not to an explicit
        // NULL.
        if (!c.nullable) {
          report.emplace_back(c.fieldName,
                              QStringLiteral("This column is not nullable and doesn't have a default "
                                             "value. Null fields thus can't be inserted."));
        }
      } else if (v->isText() && (c.minLength || c.maxLength)) {
        // Both bounds are inclusive: length(1, 100) refuses 0 and 101 and accepts 100. QString
        // counts UTF-16 units, so a character beyond the basic plane counts as two.
        const auto length = std::get<QString>(v->storage()).size();
        if (c.minLength && length < *c.minLength) {
          report.emplace_back(c.fieldName, QStringLiteral("Must at least be %1 characters long.").arg(*c.minLength));
        } else if (c.maxLength && length > *c.maxLength) {
          report.emplace_back(c.fieldName, QStringLiteral("Must at most be %1 characters long.").arg(*c.maxLength));
        }
      }
    } else if (isInserting && c.requiredOnInsert()) {
      report.emplace_back(c.fieldName, QStringLiteral("This value was required, but isn't present"));
    }
  }
  // Row checks run even after column failures, so a check must cope with absent, NULL and badly
  // sized values.
  if (!table.rowChecks().empty()) {
    const RowValues row(table, columns);
    for (const RowCheck& check : table.rowChecks()) {
      if (auto failure = check(row, isInserting)) addRowFailure(table, report, *failure);
    }
  }
  return report;
}

ValidationReport validateRowChecks(const TableDef& table, const ColumnValues& columns, bool isInserting) {
  ValidationReport report;
  const RowValues row(table, columns);
  for (const RowCheck& check : table.rowChecks()) {
    if (auto failure = check(row, isInserting)) addRowFailure(table, report, *failure);
  }
  return report;
}

QString invalidDataMessage(const QString& companionText, const ValidationReport& report) {
  QString message = QStringLiteral("Sorry, ") + companionText +
                    QStringLiteral(" cannot be used for that because: \n");
  for (const auto& [field, why] : report) message += QStringLiteral("• ") + field + QStringLiteral(": ") + why + QLatin1Char('\n');
  return message;
}

namespace detail {

QString valueText(const QString& v) { return v; }
QString valueText(int64_t v) { return QString::number(v); }
QString valueText(double v) {
  // Seventeen significant digits let a double survive the round trip through text. 'g' writes 3.0
  // as "3", so ".0" is added to tell it from an integer; "1e+20", "inf" and "nan" are left alone,
  // the last two by the test for 'n'.
  QString text = QString::number(v, 'g', 17);
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n'))) {
    text += QStringLiteral(".0");
  }
  return text;
}
QString valueText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString valueText(const DateTime& v) { return v.toDisplayText(); }

nlohmann::ordered_json jsonValue(const QString& v) { return v.toStdString(); }
nlohmann::ordered_json jsonValue(int64_t v) { return v; }
nlohmann::ordered_json jsonValue(double v) { return v; }
nlohmann::ordered_json jsonValue(bool v) { return v; }
// A date becomes a number in JSON, unlike the display text valueText gives.
nlohmann::ordered_json jsonValue(const DateTime& v) { return v.millisecondsSinceEpoch(); }

// The position is only a shortcut and counts only if the name there matches; otherwise the column
// is sought by name. Prefix "u" and column "id" look up "u.id". readField treats nullptr like
// NULL, so a non-nullable column then throws.
const SqlValue* lookupColumn(const SqlRow& row, const TableDef& table, size_t index, QStringView prefix) {
  const QString& name = table.column(index).sqlName;
  if (prefix.isEmpty()) {
    // SELECT * of a current table yields the columns in declaration order.
    if (static_cast<int>(index) < row.size() && row.name(static_cast<int>(index)) == name) {
      return &row.at(static_cast<int>(index));
    }
    return row.find(name);
  }
  return row.find(prefix.toString() + QLatin1Char('.') + name);
}

}  // namespace detail

}  // namespace orvanta
