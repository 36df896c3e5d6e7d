#pragma once

#include "core/utils/date_time.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace orvanta {

// One value bound to or read from SQLite: NULL, a 64-bit integer, a real, a text or a blob.
// Date-times bind as their stored text, booleans as 1 and 0.
class SqlValue {
 public:
  using Storage = std::variant<std::monostate, int64_t, double, QString, QByteArray>;

  SqlValue() = default;
  SqlValue(std::nullptr_t) {}                                  // NOLINT
  SqlValue(std::nullopt_t) {}                                  // NOLINT
  SqlValue(int v) : v_(static_cast<int64_t>(v)) {}             // NOLINT
  SqlValue(long v) : v_(static_cast<int64_t>(v)) {}            // NOLINT
  SqlValue(long long v) : v_(static_cast<int64_t>(v)) {}       // NOLINT
  SqlValue(unsigned v) : v_(static_cast<int64_t>(v)) {}        // NOLINT
  SqlValue(bool v) : v_(static_cast<int64_t>(v ? 1 : 0)) {}    // NOLINT
  SqlValue(double v) : v_(v) {}                                // NOLINT
  SqlValue(QString v) : v_(std::move(v)) {}                    // NOLINT
  SqlValue(const char* utf8) : v_(QString::fromUtf8(utf8)) {}  // NOLINT
  SqlValue(QByteArray blob) : v_(std::move(blob)) {}           // NOLINT
  SqlValue(const DateTime& v) : v_(v.toStorageText()) {}       // NOLINT
  template <class T>
  SqlValue(const std::optional<T>& v) {  // NOLINT
    if (v) *this = SqlValue(*v);
  }

  [[nodiscard]] bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
  [[nodiscard]] bool isInteger() const { return std::holds_alternative<int64_t>(v_); }
  [[nodiscard]] bool isReal() const { return std::holds_alternative<double>(v_); }
  [[nodiscard]] bool isText() const { return std::holds_alternative<QString>(v_); }
  [[nodiscard]] bool isBlob() const { return std::holds_alternative<QByteArray>(v_); }
  [[nodiscard]] const Storage& storage() const { return v_; }

  // Conversions follow SQLite's own: a real read as an integer drops its fraction, any value
  // reads as text, NULL reads as 0 or the empty text.
  [[nodiscard]] int64_t toInt() const;
  [[nodiscard]] double toReal() const;
  [[nodiscard]] QString toText() const;
  [[nodiscard]] QByteArray toBlob() const;
  [[nodiscard]] bool toBool() const { return toInt() != 0; }
  [[nodiscard]] DateTime toDateTime() const;  // throws DataMappingError

  // An SQL literal of the value ('text' with quotes doubled, integers in decimal, NULL).
  [[nodiscard]] QString toSqlLiteral() const;
  [[nodiscard]] QString toDebugString() const;

  friend bool operator==(const SqlValue&, const SqlValue&) = default;

 private:
  Storage v_;
};

using SqlArgs = std::vector<SqlValue>;

void PrintTo(const SqlValue& value, std::ostream* os);

// One result row: values by position, and by column name through a shared name index.
class SqlRow {
 public:
  struct Columns {
    std::vector<QString> names;
    QHash<QString, int> index;
  };

  SqlRow() = default;
  SqlRow(std::shared_ptr<const Columns> columns, std::vector<SqlValue> values)
      : columns_(std::move(columns)), values_(std::move(values)) {}

  [[nodiscard]] int size() const { return static_cast<int>(values_.size()); }
  [[nodiscard]] const SqlValue& at(int i) const { return values_.at(static_cast<size_t>(i)); }
  [[nodiscard]] const QString& name(int i) const { return columns_->names.at(static_cast<size_t>(i)); }
  // The value under a column name, or nullptr when the row has no such column.
  [[nodiscard]] const SqlValue* find(const QString& name) const;
  // The value under a column name; throws DataMappingError when the row has none.
  [[nodiscard]] const SqlValue& operator[](const QString& name) const;

 private:
  std::shared_ptr<const Columns> columns_;
  std::vector<SqlValue> values_;
};

}  // namespace orvanta
