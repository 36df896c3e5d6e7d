#pragma once

#include <QString>

#include <optional>

struct sqlite3;

namespace orvanta {

// The one rule by which phone numbers are compared: the digits only (any of the three digit sets
// folded to ASCII), nothing added or removed at the front; none when no digit is left.
[[nodiscard]] std::optional<QString> normalizeCustomerPhone(const std::optional<QString>& phone);

// The SQL name of the same rule for a search: normalized_phone_contains(phone, digits) is 1 when
// `phone`, normalised as above, contains the ASCII `digits`, else 0 (0 when either is NULL). It
// reads the stored UTF-8 bytes as they are, so a register scan asks it once a row instead of
// mapping every row to compare in C++.
inline constexpr const char* kNormalizedPhoneContainsSql = "normalized_phone_contains";

// Registers that function on a connection; false when SQLite refused it.
bool registerNormalizedPhoneContains(::sqlite3* db);

}  // namespace orvanta
