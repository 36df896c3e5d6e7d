#pragma once

#include "core/database/ledgers/money_event.h"

#include <optional>

namespace orvanta {

enum class SaleReturnStatus { partial, full };

// Whether a sale was returned in part or in full, by the returns among the detail's related
// events that name it as their original; nothing for other kinds, for a sale nothing was
// returned of, and for one whose returns exceed its amount.
[[nodiscard]] std::optional<SaleReturnStatus> returnStatus(const MoneyEventDetail& detail);

}  // namespace orvanta
