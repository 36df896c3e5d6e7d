/*
 * Converts one stored value to the type a caller asks for, and looks up row values by column name.
 * The scalar conversions visit the variant and pick a branch by the held type, with NULL falling
 * through to the last return. Blob and date-time reads fall back on the text form when no direct
 * case applies. A missing column read through operator[] or a NULL date-time throws
 * DataMappingError.
 */
#include "core/database/sqlite/sql_value.h"

#include <cmath>
#include <limits>

namespace orvanta {

namespace {

// A real read as an integer the way SQLite's CAST reads it: truncated toward zero, saturated at
// the ends of the 64-bit range, and NaN as 0 (a plain cast is undefined for all three).
int64_t sqlRealAsInteger(double v) {
  if (std::isnan(v)) return 0;
  if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  // 2^63 has an exact double but the largest int64_t does not, so the test is >= against 2^63
  // rather than > against the maximum.
  if (v >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(v);
}

}  // namespace

int64_t SqlValue::toInt() const {
  return std::visit(
      [](const auto& v) -> int64_t {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, int64_t>) return v;
        if constexpr (std::is_same_v<T, double>) return sqlRealAsInteger(v);
        if constexpr (std::is_same_v<T, QString>) return v.trimmed().toLongLong();
        if constexpr (std::is_same_v<T, QByteArray>) return v.trimmed().toLongLong();
        return 0;
      },
      v_);
}

double SqlValue::toReal() const {
  return std::visit(
      [](const auto& v) -> double {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, int64_t>) return static_cast<double>(v);
        if constexpr (std::is_same_v<T, double>) return v;
        if constexpr (std::is_same_v<T, QString>) return v.trimmed().toDouble();
        if constexpr (std::is_same_v<T, QByteArray>) return v.trimmed().toDouble();
        return 0.0;
      },
      v_);
}

QString SqlValue::toText() const {
  return std::visit(
      [](const auto& v) -> QString {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, int64_t>) return QString::number(v);
        // 17 significant digits let a finite double be read back unchanged; 0.1 becomes
        // 0.10000000000000001.
        if constexpr (std::is_same_v<T, double>) return QString::number(v, 'g', 17);
        if constexpr (std::is_same_v<T, QString>) return v;
        if constexpr (std::is_same_v<T, QByteArray>) return QString::fromUtf8(v);
        return QString();
      },
      v_);
}

QByteArray SqlValue::toBlob() const {
  // Returned directly, because a trip through toText() would replace bytes that are not valid
  // UTF-8.
  if (isBlob()) return std::get<QByteArray>(v_);
  return toText().toUtf8();
}

DateTime SqlValue::toDateTime() const {
  if (isInteger()) {  // an integer date-time counts seconds since the epoch
    return DateTime::fromMicrosecondsSinceEpoch(std::get<int64_t>(v_) * 1000000);
  }
  // Tested before toText(), which would turn NULL into an empty string.
  if (isNull()) throw DataMappingError("Cannot read NULL as a date-time");
  return DateTime::fromStorageText(toText());
}

QString SqlValue::toSqlLiteral() const {
  return std::visit(
      [](const auto& v) -> QString {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, int64_t>) return QString::number(v);
        if constexpr (std::is_same_v<T, double>) {
          QString text = QString::number(v, 'g', 17);
          // A whole real such as 3.0 prints as 3, which SQL would read as an integer, so it
          // becomes 3.0; 1e+20 already reads as a real.
          if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
          return text;
        }
        if constexpr (std::is_same_v<T, QString>) {
          QString quoted = v;
          quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
          return QLatin1Char('\'') + quoted + QLatin1Char('\'');
        }
        if constexpr (std::is_same_v<T, QByteArray>) {
          return QStringLiteral("X'") + QString::fromLatin1(v.toHex()) + QLatin1Char('\'');
        }
        return QStringLiteral("NULL");
      },
      v_);
}

QString SqlValue::toDebugString() const { return isNull() ? QStringLiteral("null") : toText(); }

// GoogleTest finds this by argument-dependent lookup. Text prints quoted, so '1' and 1 look
// different.
void PrintTo(const SqlValue& value, std::ostream* os) {
  *os << (value.isText() ? value.toSqlLiteral() : value.toDebugString()).toStdString();
}

const SqlValue* SqlRow::find(const QString& name) const {
  // A default-constructed row has no column index.
  if (!columns_) return nullptr;
  const auto it = columns_->index.constFind(name);
  if (it == columns_->index.constEnd()) return nullptr;
  // Points into this row's own values, so it must not outlive the row.
  return &values_[static_cast<size_t>(*it)];
}

const SqlValue& SqlRow::operator[](const QString& name) const {
  const SqlValue* v = find(name);
  if (v == nullptr) throw DataMappingError("No column named " + name.toStdString() + " in the row");
  return *v;
}

}  // namespace orvanta
