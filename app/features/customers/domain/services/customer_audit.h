#pragma once

#include "core/utils/date_time.h"
#include "core/utils/ordered_json_fwd.h"

#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

class AppDatabase;
class Clock;

// One audit row of a customer-side action, written inside the caller's transaction: a new
// UUID v4, the given user, action and entity, the JSON values in their insertion order, no
// address or device, not synced. A failure to write it throws and so fails the action.
void writeCustomerAudit(AppDatabase& db, const QString& userId, const QString& action, const QString& entityType,
                        const QString& entityId, const std::optional<OrderedJson>& oldValue,
                        const OrderedJson& newValue, const DateTime& createdAt);

// The local time now: from `clock`, or the system clock when none.
[[nodiscard]] DateTime localNowOf(const std::shared_ptr<const Clock>& clock);

}  // namespace orvanta
