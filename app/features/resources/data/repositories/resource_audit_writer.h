#pragma once

#include "core/utils/audit_action.h"
#include "core/utils/ordered_json_fwd.h"

#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

class AppDatabase;
class Clock;

// The audit rows of resources, pricing options and activities. Runs on the database worker
// inside the caller's transaction, so a failed row undoes the change it records.
class ResourceAuditWriter {
 public:
  explicit ResourceAuditWriter(std::shared_ptr<const Clock> clock);

  // `entityType`: "resource", "pricing_plan" or "activity". The values are stored as compact
  // JSON texts, keys in the order given; absent values leave their column empty.
  void write(AppDatabase& db, AuditAction action, const QString& entityId, const QString& entityType,
             const QString& userId, const std::optional<OrderedJson>& oldValue,
             const std::optional<OrderedJson>& newValue) const;

 private:
  std::shared_ptr<const Clock> clock_;
};

}  // namespace orvanta
