#pragma once

// The table layer: one declaration per column from which each table's CREATE text, row class
// (`...Model`), companion (`...Companion`), validation before a write and row mapping follow.
//
// A table header lists its columns once:
//
//   #define ORVANTA_USERS_COLUMNS(X)  (one X(...) per line, each ending in a backslash)
//     X(id, QString, "id", .length(1, 100))
//     X(lockedUntil, std::optional<DateTime>, "locked_until", )
//     ...
//   ORVANTA_DECLARE_TABLE(Users, UserModel, UsersCompanion, ORVANTA_USERS_COLUMNS,
//                         static UsersCompanion insert(...);)
//
// and its source defines the table with its keys and constraints:
//
//   ORVANTA_DEFINE_TABLE(Users, "users", ORVANTA_USERS_COLUMNS, )
//
// The C++ type of a field fixes the logical type (QString TEXT, int64_t INTEGER, double REAL,
// bool BOOLEAN, DateTime DATETIME) and std::optional makes the column nullable. A column is
// required on insert exactly when it is not nullable and has no SQL default.

#include "core/database/sqlite/sql_value.h"
#include "core/error/storage_error.h"
#include "core/utils/date_time.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvanta {

enum class LogicalType { Text, Integer, Real, Boolean, DateTime };

// The companion type of a table without one: declared, never defined, so no write can be built.
struct NoCompanion;

// A companion refused before any SQL ran. The message lists every failing field.
class InvalidDataException : public StorageError {
 public:
  using StorageError::StorageError;
  [[nodiscard]] bool refusedValue() const override { return true; }
};

namespace detail {
template <class T>
struct FieldType {
  using Value = T;
  static constexpr bool nullable = false;
};
template <class T>
struct FieldType<std::optional<T>> {
  using Value = T;
  static constexpr bool nullable = true;
};

template <class T>
constexpr LogicalType logicalTypeOf() {
  if constexpr (std::is_same_v<T, QString>) return LogicalType::Text;
  else if constexpr (std::is_same_v<T, int64_t>) return LogicalType::Integer;
  else if constexpr (std::is_same_v<T, double>) return LogicalType::Real;
  else if constexpr (std::is_same_v<T, bool>) return LogicalType::Boolean;
  else if constexpr (std::is_same_v<T, DateTime>) return LogicalType::DateTime;
  else static_assert(sizeof(T) == 0, "unsupported column type");
}
}  // namespace detail

// One column of a table: its SQL name, field name, logical type, nullability, SQL default,
// length bounds (checked before a write, never in SQL), CHECK expression and constraint text.
struct ColumnDef {
  QString sqlName;
  QString fieldName;
  LogicalType type = LogicalType::Text;
  bool nullable = false;
  std::optional<QString> defaultLiteral;  // as written after DEFAULT
  std::optional<int> minLength;
  std::optional<int> maxLength;
  std::optional<QString> check;       // written as CHECK(<expression>)
  std::optional<QString> constraint;  // appended to the definition as it stands

  template <class T>
  static ColumnDef of(const char* sqlName, const char* fieldName) {
    ColumnDef c;
    c.sqlName = QString::fromLatin1(sqlName);
    c.fieldName = QString::fromLatin1(fieldName);
    c.type = detail::logicalTypeOf<typename detail::FieldType<T>::Value>();
    c.nullable = detail::FieldType<T>::nullable;
    if (c.type == LogicalType::Boolean) {
      c.constraint = QStringLiteral("CHECK (\"%1\" IN (0, 1))").arg(c.sqlName);
    }
    return c;
  }

  ColumnDef length(int least, int greatest) && {
    minLength = least;
    maxLength = greatest;
    return std::move(*this);
  }
  ColumnDef defaultValue(int64_t v) && { return std::move(*this).defaultSql(QString::number(v)); }
  ColumnDef defaultValue(int v) && { return std::move(*this).defaultValue(static_cast<int64_t>(v)); }
  ColumnDef defaultValue(bool v) && { return std::move(*this).defaultSql(v ? "1" : "0"); }
  ColumnDef defaultValue(double v) && { return std::move(*this).defaultSql(SqlValue(v).toSqlLiteral()); }
  ColumnDef defaultValue(const char* text) && {
    return std::move(*this).defaultSql(SqlValue(QString::fromUtf8(text)).toSqlLiteral());
  }
  ColumnDef defaultSql(const QString& literal) && {
    defaultLiteral = literal;
    return std::move(*this);
  }
  ColumnDef checkExpr(const char* expression) && {
    check = QString::fromUtf8(expression);
    return std::move(*this);
  }
  ColumnDef constraintText(const char* text) && {
    constraint = QString::fromUtf8(text);
    return std::move(*this);
  }
  // A foreign key: REFERENCES <table> (<column>) [ON DELETE <action>]
  ColumnDef references(const char* table, const char* column, const char* onDelete = nullptr) && {
    QString text = QStringLiteral("REFERENCES %1 (%2)").arg(QLatin1String(table), QLatin1String(column));
    if (onDelete != nullptr) text += QStringLiteral(" ON DELETE ") + QLatin1String(onDelete);
    constraint = text;
    return std::move(*this);
  }

  [[nodiscard]] bool requiredOnInsert() const { return !nullable && !defaultLiteral.has_value(); }
  [[nodiscard]] QString sqlTypeName() const;
  // The column definition of the CREATE TABLE text.
  [[nodiscard]] QString definitionSql() const;
};

class RowValues;

// A rule over several columns of one write that SQL does not hold: the field it fails and why.
struct RowFailure {
  QString field;
  QString reason;
};
// Runs before any SQL with the column checks; nothing means the write passes it.
using RowCheck = std::function<std::optional<RowFailure>(const RowValues& row, bool isInserting)>;

// Everything the layer knows of one table. One static instance per table class.
class TableDef {
 public:
  TableDef(QString name, std::vector<ColumnDef> columns);

  TableDef&& primaryKey(std::vector<QString> columns) &&;
  TableDef&& uniqueKey(std::vector<QString> columns) &&;
  TableDef&& tableConstraint(QString sql) &&;
  TableDef&& rowCheck(RowCheck check) &&;
  // `key` holds foldedName(`source`) (core/utils/name_fold.h): every write that writes `source`
  // writes it too, whatever the companion holds, so the unique index on `key` compares names as
  // the writers' checks do.
  TableDef&& foldedKey(const QString& source, const QString& key) &&;

  [[nodiscard]] const QString& name() const { return name_; }
  [[nodiscard]] const std::vector<ColumnDef>& columns() const { return columns_; }
  [[nodiscard]] const ColumnDef& column(size_t i) const { return columns_[i]; }
  [[nodiscard]] int columnIndex(QStringView sqlName) const;  // -1 when absent
  [[nodiscard]] const std::vector<QString>& primaryKeyColumns() const { return primaryKey_; }
  [[nodiscard]] const std::vector<std::vector<QString>>& uniqueKeys() const { return uniqueKeys_; }
  [[nodiscard]] const std::vector<QString>& customConstraints() const { return constraints_; }
  [[nodiscard]] const std::vector<RowCheck>& rowChecks() const { return rowChecks_; }
  // Source and key column indexes of the folded keys.
  [[nodiscard]] const std::vector<std::pair<int, int>>& foldedKeys() const { return foldedKeys_; }
  [[nodiscard]] int fieldIndex(QStringView fieldName) const;  // -1 when absent
  // The longest text the column holds, so a field editing it stops there; none when unbounded
  // or absent.
  [[nodiscard]] std::optional<int> maxTextLength(QStringView sqlName) const;

  // "CREATE TABLE IF NOT EXISTS "<name>" (...);", under an alias when one is given.
  [[nodiscard]] QString createStatement(const QString& alias = {}) const;

 private:
  QString name_;
  std::vector<ColumnDef> columns_;
  std::vector<QString> primaryKey_{QStringLiteral("id")};
  std::vector<std::vector<QString>> uniqueKeys_;
  std::vector<QString> constraints_;
  std::vector<RowCheck> rowChecks_;
  std::vector<std::pair<int, int>> foldedKeys_;
};

// One optional value of a companion: absent, or present with a value (which is null only for a
// nullable column, held as std::optional).
template <class T>
class Value {
 public:
  Value() = default;
  Value(T value) : value_(std::move(value)) {}  // NOLINT: present by assignment, as in c.name = x
  template <class U>
    requires(std::is_constructible_v<T, U> && !std::is_same_v<std::decay_t<U>, Value> &&
             !std::is_same_v<std::decay_t<U>, T>)
  Value(U&& value) : value_(T(std::forward<U>(value))) {}  // NOLINT

  [[nodiscard]] static Value absent() { return {}; }
  [[nodiscard]] bool present() const { return value_.has_value(); }
  [[nodiscard]] const T& value() const { return *value_; }
  [[nodiscard]] T valueOr(T fallback) const { return value_ ? *value_ : std::move(fallback); }

  friend bool operator==(const Value&, const Value&) = default;

 private:
  std::optional<T> value_;
};

// The present columns of a companion, in column order: column indexes and bound values.
struct ColumnValues {
  std::vector<int> indexes;
  std::vector<SqlValue> values;
  uint64_t mask[2] = {0, 0};

  void add(int index, SqlValue value) {
    indexes.push_back(index);
    values.push_back(std::move(value));
    mask[index / 64] |= (uint64_t{1} << (index % 64));
  }
  [[nodiscard]] bool has(int index) const { return (mask[index / 64] >> (index % 64)) & 1U; }
  [[nodiscard]] const SqlValue* find(int index) const;
};

// The present values of one write, looked up by SQL name, for a row check.
class RowValues {
 public:
  RowValues(const TableDef& table, const ColumnValues& columns) : table_(table), columns_(columns) {}
  // nullptr when the write leaves the column out; a null SqlValue when it writes NULL.
  [[nodiscard]] const SqlValue* value(QStringView sqlName) const;

 private:
  const TableDef& table_;
  const ColumnValues& columns_;
};

// field name -> failure text, in column order; empty means the companion may be written.
using ValidationReport = std::vector<std::pair<QString, QString>>;

// `columns` with every folded key of the table set from its source where the source is written.
ColumnValues withFoldedKeys(const TableDef& table, const ColumnValues& columns);

ValidationReport validateColumns(const TableDef& table, const ColumnValues& columns, bool isInserting);
// Only the table's row checks, over `columns` (an update's values laid over a stored row).
ValidationReport validateRowChecks(const TableDef& table, const ColumnValues& columns, bool isInserting);
// The invalid-data message: "Sorry, <companion> cannot be used for that because: \n• field: why\n".
QString invalidDataMessage(const QString& companionText, const ValidationReport& report);

namespace detail {

template <class T>
SqlValue toSql(const T& value) {
  if constexpr (FieldType<T>::nullable) {
    return value ? toSql(*value) : SqlValue();
  } else if constexpr (std::is_same_v<T, int64_t>) {
    return SqlValue(static_cast<long long>(value));
  } else {
    return SqlValue(value);
  }
}

template <class T>
T fromSql(const SqlValue& v) {
  if constexpr (std::is_same_v<T, QString>) return v.toText();
  else if constexpr (std::is_same_v<T, int64_t>) return v.toInt();
  else if constexpr (std::is_same_v<T, double>) return v.toReal();
  else if constexpr (std::is_same_v<T, bool>) return v.toBool();
  else if constexpr (std::is_same_v<T, DateTime>) return v.toDateTime();
}

template <class T>
void readField(T& field, const TableDef& table, const ColumnDef& column, const SqlValue* v) {
  if (v == nullptr || v->isNull()) {
    if constexpr (FieldType<T>::nullable) {
      field = std::nullopt;
      return;
    } else {
      throw DataMappingError(("Null value in the non-nullable column " + table.name() + "." +
                              column.sqlName).toStdString());
    }
  }
  field = fromSql<typename FieldType<T>::Value>(*v);
}

QString valueText(const QString& v);
QString valueText(int64_t v);
QString valueText(double v);
QString valueText(bool v);
QString valueText(const DateTime& v);
template <class T>
QString valueText(const std::optional<T>& v) {
  return v ? valueText(*v) : QStringLiteral("null");
}

nlohmann::ordered_json jsonValue(const QString& v);
nlohmann::ordered_json jsonValue(int64_t v);
nlohmann::ordered_json jsonValue(double v);
nlohmann::ordered_json jsonValue(bool v);
nlohmann::ordered_json jsonValue(const DateTime& v);

const SqlValue* lookupColumn(const SqlRow& row, const TableDef& table, size_t index, QStringView prefix);

}  // namespace detail

// Row mapping and text forms, shared by every row class.
template <class Row>
Row mapRow(const SqlRow& row, QStringView prefix = {}) {
  const TableDef& table = Row::Table::definition();
  Row r;
  size_t i = 0;
  Row::visit(r, [&](auto& field) {
    detail::readField(field, table, table.column(i), detail::lookupColumn(row, table, i, prefix));
    ++i;
  });
  return r;
}

template <class Row>
std::vector<Row> mapRows(const std::vector<SqlRow>& rows, QStringView prefix = {}) {
  std::vector<Row> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(mapRow<Row>(r, prefix));
  return out;
}

// The JSON form of a row, defined in core/database/table_json.h: only the sources that write rows
// as JSON parse the JSON library.
template <class Row>
nlohmann::ordered_json rowToJson(const Row& row);

template <class Row>
QString rowToString(const Row& row) {
  const TableDef& table = Row::Table::definition();
  QStringList parts;
  size_t i = 0;
  Row::visit(row, [&](const auto& field) {
    parts << table.column(i++).fieldName + QStringLiteral(": ") + detail::valueText(field);
  });
  return QLatin1String(Row::kClassName) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) +
         QLatin1Char(')');
}

template <class Row>
size_t rowHash(const Row& row, size_t seed = 0) {
  Row::visit(row, [&](const auto& field) {
    using F = std::decay_t<decltype(field)>;
    using ::qHash;
    using ::orvanta::qHash;
    size_t h = 0;
    if constexpr (detail::FieldType<F>::nullable) {
      h = field ? qHash(*field) : 0x51ed27U;
    } else {
      h = qHash(field);
    }
    seed ^= h + 0x9e3779b9U + (seed << 6) + (seed >> 2);
  });
  return seed;
}

template <class Companion>
ColumnValues companionColumns(const Companion& c) {
  ColumnValues out;
  int i = 0;
  Companion::visit(c, [&](const auto& slot) {
    if (slot.present()) out.add(i, detail::toSql(slot.value()));
    ++i;
  });
  return out;
}

template <class Companion>
QString companionToString(const Companion& c) {
  const TableDef& table = Companion::Table::definition();
  QStringList parts;
  size_t i = 0;
  Companion::visit(c, [&](const auto& slot) {
    const QString text = slot.present()
                             ? QStringLiteral("Value(") + detail::valueText(slot.value()) + QLatin1Char(')')
                             : QStringLiteral("Value.absent()");
    parts << table.column(i++).fieldName + QStringLiteral(": ") + text;
  });
  parts << QStringLiteral("rowid: ") +
               (c.rowid.present() ? QStringLiteral("Value(") + QString::number(c.rowid.value()) + QLatin1Char(')')
                                  : QStringLiteral("Value.absent()"));
  return QLatin1String(Companion::kClassName) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) +
         QLatin1Char(')');
}

// SQL name -> bound value for each present slot, in column order.
template <class Companion>
std::vector<std::pair<QString, SqlValue>> companionToColumns(const Companion& c) {
  const TableDef& table = Companion::Table::definition();
  const ColumnValues cv = companionColumns(c);
  std::vector<std::pair<QString, SqlValue>> out;
  for (size_t k = 0; k < cv.indexes.size(); ++k) {
    out.emplace_back(table.column(static_cast<size_t>(cv.indexes[k])).sqlName, cv.values[k]);
  }
  if (c.rowid.present()) out.emplace_back(QStringLiteral("rowid"), SqlValue(static_cast<long long>(c.rowid.value())));
  return out;
}

template <class Companion>
ValidationReport validateIntegrity(const Companion& c, bool isInserting) {
  return validateColumns(Companion::Table::definition(), companionColumns(c), isInserting);
}

}  // namespace orvanta

#define ORVANTA_TABLE_MODEL_FIELD(field, type, sql, mods) type field{};
#define ORVANTA_TABLE_COMPANION_FIELD(field, type, sql, mods) ::orvanta::Value<type> field;
#define ORVANTA_TABLE_VISIT_FIELD(field, type, sql, mods) visitor(self.field);
#define ORVANTA_TABLE_COLUMN_DEF(field, type, sql, mods) ::orvanta::ColumnDef::of<type>(sql, #field) mods,
#define ORVANTA_TABLE_COPY_FIELD(field, type, sql, mods) c.field = field;
#define ORVANTA_TABLE_CHANGE_FIELD(field, type, sql, mods) std::optional<::orvanta::Value<type>> field{};
#define ORVANTA_TABLE_APPLY_CHANGE(field, type, sql, mods) \
  if (changes.field) c.field = *changes.field;

// The members of a row class: one field per column, visiting, equality, JSON and text forms,
// hash and the test printer.
#define ORVANTA_TABLE_MODEL_MEMBERS(TableClass, ModelClass, COLUMNS)                            \
  using Table = TableClass;                                                                    \
  static constexpr const char* kClassName = #ModelClass;                                       \
  COLUMNS(ORVANTA_TABLE_MODEL_FIELD)                                                           \
  template <class Self, class Visitor>                                                         \
  static void visit(Self& self, Visitor&& visitor) {                                           \
    COLUMNS(ORVANTA_TABLE_VISIT_FIELD)                                                         \
  }                                                                                            \
  friend bool operator==(const ModelClass&, const ModelClass&) = default;                      \
  template <class Self = ModelClass, class Json = nlohmann::ordered_json>                       \
  [[nodiscard]] Json toJson() const {                                                          \
    return ::orvanta::rowToJson(static_cast<const Self&>(*this));                              \
  }                                                                                            \
  [[nodiscard]] QString toString() const { return ::orvanta::rowToString(*this); }             \
  friend size_t qHash(const ModelClass& row, size_t seed = 0) {                                \
    return ::orvanta::rowHash(row, seed);                                                      \
  }                                                                                            \
  friend void PrintTo(const ModelClass& row, std::ostream* os) {                               \
    *os << row.toString().toStdString();                                                       \
  }

// Declares the row class, the companion and the table class of one table. What follows COLUMNS
// is placed inside the companion (its `insert` form with the required columns, and
// ORVANTA_COMPANION_COPY_WITH for a table whose companion has a `copyWith`).
#define ORVANTA_DECLARE_TABLE(TableClass, ModelClass, CompanionClass, COLUMNS, ...)            \
  struct TableClass;                                                                           \
  struct CompanionClass;                                                                       \
  struct ModelClass {                                                                          \
    ORVANTA_TABLE_MODEL_MEMBERS(TableClass, ModelClass, COLUMNS)                               \
    /* A companion with every field present, holding this row's values. */                     \
    [[nodiscard]] CompanionClass toCompanion() const;                                          \
  };                                                                                           \
  struct CompanionClass {                                                                      \
    using Table = TableClass;                                                                  \
    static constexpr const char* kClassName = #CompanionClass;                                 \
    COLUMNS(ORVANTA_TABLE_COMPANION_FIELD)                                                     \
    ::orvanta::Value<int64_t> rowid;                                                           \
    template <class Self, class Visitor>                                                       \
    static void visit(Self& self, Visitor&& visitor) {                                         \
      COLUMNS(ORVANTA_TABLE_VISIT_FIELD)                                                       \
    }                                                                                          \
    friend bool operator==(const CompanionClass&, const CompanionClass&) = default;            \
    [[nodiscard]] QString toString() const { return ::orvanta::companionToString(*this); }     \
    [[nodiscard]] std::vector<std::pair<QString, ::orvanta::SqlValue>> toColumns() const {     \
      return ::orvanta::companionToColumns(*this);                                             \
    }                                                                                          \
    friend void PrintTo(const CompanionClass& c, std::ostream* os) {                           \
      *os << c.toString().toStdString();                                                       \
    }                                                                                          \
    __VA_ARGS__                                                                                \
  };                                                                                           \
  inline CompanionClass ModelClass::toCompanion() const {                                      \
    CompanionClass c;                                                                          \
    COLUMNS(ORVANTA_TABLE_COPY_FIELD)                                                          \
    return c;                                                                                  \
  }                                                                                            \
  struct TableClass {                                                                          \
    using Row = ModelClass;                                                                    \
    using Companion = CompanionClass;                                                          \
    static const ::orvanta::TableDef& definition();                                            \
    static Row map(const ::orvanta::SqlRow& row, QStringView prefix = {}) {                    \
      return ::orvanta::mapRow<Row>(row, prefix);                                              \
    }                                                                                          \
    static ::orvanta::ValidationReport validateIntegrity(const Companion& c, bool isInserting) { \
      return ::orvanta::validateIntegrity(c, isInserting);                                     \
    }                                                                                          \
  };

// Inside a companion: `copyWith({.name = x, .zone = std::optional<QString>()})`, a new companion
// in which each given field takes the given optional value (a present null included) and every
// other field stays as it was.
#define ORVANTA_COMPANION_COPY_WITH(CompanionClass, COLUMNS)                                   \
  struct Changes {                                                                             \
    COLUMNS(ORVANTA_TABLE_CHANGE_FIELD)                                                        \
  };                                                                                           \
  [[nodiscard]] CompanionClass copyWith(const Changes& changes) const {                        \
    CompanionClass c = *this;                                                                  \
    COLUMNS(ORVANTA_TABLE_APPLY_CHANGE)                                                        \
    return c;                                                                                  \
  }

// A table that nothing inserts or updates: the row class and the table class only, with no
// companion, no `toCompanion` and no validation before a write. Its TableHandle offers the reads
// and deletes; a write does not compile.
#define ORVANTA_DECLARE_TABLE_WITHOUT_COMPANION(TableClass, ModelClass, COLUMNS)                \
  struct TableClass;                                                                           \
  struct ModelClass {                                                                          \
    ORVANTA_TABLE_MODEL_MEMBERS(TableClass, ModelClass, COLUMNS)                               \
  };                                                                                           \
  struct TableClass {                                                                          \
    using Row = ModelClass;                                                                    \
    using Companion = ::orvanta::NoCompanion;                                                  \
    static const ::orvanta::TableDef& definition();                                            \
    static Row map(const ::orvanta::SqlRow& row, QStringView prefix = {}) {                    \
      return ::orvanta::mapRow<Row>(row, prefix);                                              \
    }                                                                                          \
  };

// Defines TableClass::definition(); `shape` chains .primaryKey(...), .uniqueKey(...) and
// .tableConstraint(...) where the table departs from the plain `id` primary key, and
// .rowCheck(...) for a rule over several columns that the stored constraints do not hold.
#define ORVANTA_DEFINE_TABLE(TableClass, sqlName, COLUMNS, shape)                              \
  const ::orvanta::TableDef& TableClass::definition() {                                        \
    static const ::orvanta::TableDef table =                                                   \
        ::orvanta::TableDef(QStringLiteral(sqlName), {COLUMNS(ORVANTA_TABLE_COLUMN_DEF)}) shape; \
    return table;                                                                              \
  }
