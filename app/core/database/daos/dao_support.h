#pragma once

// Small pieces shared by the data access objects' sources.

#include "core/database/table.h"

#include <QString>

#include <algorithm>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {
class AppDatabase;
}

namespace orvanta::dao {

// Checks a partial row as an insert would (every required column present, lengths and nulls
// allowed) and throws InvalidDataException before any statement runs.
template <class Companion>
void requireInsertable(const Companion& row) {
  const ValidationReport report = validateIntegrity(row, true);
  if (!report.empty()) throw InvalidDataException(invalidDataMessage(row.toString(), report).toStdString());
}

// A Write addressed by the row's own id: the row must carry it.
template <class Companion>
const QString& requireId(const Companion& row) {
  if (!row.id.present()) {
    throw InvalidDataException(
        invalidDataMessage(row.toString(), {{QStringLiteral("id"), QStringLiteral("This value was required, but isn't present")}})
            .toStdString());
  }
  return row.id.value();
}

// "?, ?, ?" for an IN list of `count` values (at least one).
[[nodiscard]] std::string placeholders(size_t count);

// The parts of an SQL text joined in one string. GCC 12 takes `std::string(a) + "…"` chains for
// writes past a short string's buffer (-Warray-bounds) where none happens; this builds the text
// by appending instead.
[[nodiscard]] inline std::string sqlText(std::initializer_list<std::string_view> parts) {
  std::string text;
  size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  text.reserve(size);
  for (std::string_view part : parts) text.append(part);
  return text;
}

// The values of `ids` as bound arguments, appended to `args`.
void appendArgs(SqlArgs& args, std::span<const QString> ids);

// The most ids one IN list carries unless its reader chooses another size.
inline constexpr size_t kIdsPerSlice = 500;

// Calls `each(slice)` with consecutive slices of at most `size` of `ids`, in order, and never for
// an empty list; a slice's IN list is "(" + placeholders(slice.size()) + ")" over appendArgs.
template <class Each>
void forEachIdSlice(std::span<const QString> ids, size_t size, Each&& each) {
  for (size_t from = 0; from < ids.size(); from += size) each(ids.subspan(from, std::min(size, ids.size() - from)));
}

// "<column> IN (?, ...)" over the ids of a merge family (at least one), appended to `args`.
[[nodiscard]] std::string familyFilter(const std::vector<QString>& family, SqlArgs& args,
                                       std::string_view column = "customer_id");

// "<column> IN (?, ...)" over the merge family of `customerId` (its root and every customer
// merged into it, or the id alone when it has no root), the ids appended to `args`.
[[nodiscard]] std::string customerFamilyFilter(AppDatabase& db, const QString& customerId, SqlArgs& args,
                                               std::string_view column = "customer_id");

}  // namespace orvanta::dao
