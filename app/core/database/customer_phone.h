#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// The one rule by which phone numbers are compared: the digits only (any of the three digit sets
// folded to ASCII), nothing added or removed at the front; none when no digit is left.
[[nodiscard]] std::optional<QString> normalizeCustomerPhone(const std::optional<QString>& phone);

}  // namespace orvanta
