#pragma once

#include "core/utils/audit_action.h"
#include "core/utils/date_time.h"
#include "core/utils/ordered_json.h"

#include <QString>

#include <optional>
#include <ostream>

namespace orvanta {

// The state before or after an audited action: a JSON object whose keys keep their order.
using AuditValues = OrderedJson;

// One audit entry as the domain sees it.
struct AuditLog {
  QString id;
  QString userId;  // "system" for a stored row without a user
  AuditAction action = AuditAction::create;
  QString entityType;
  std::optional<QString> entityId;
  std::optional<AuditValues> oldValue;
  std::optional<AuditValues> newValue;
  std::optional<QString> ipAddress;
  std::optional<QString> deviceInfo;
  DateTime timestamp;
  std::optional<DateTime> syncedAt;

  friend bool operator==(const AuditLog&, const AuditLog&) = default;
};

void PrintTo(const AuditLog& entry, std::ostream* os);

}  // namespace orvanta
