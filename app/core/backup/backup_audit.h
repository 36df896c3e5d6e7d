#pragma once

#include "core/utils/audit_action.h"
#include "core/utils/ordered_json_fwd.h"

#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

class AppDatabase;
class Clock;

// The audit rows of backup and restore (entity type "backup"). Best-effort: a row that cannot be
// written is logged as a warning and never fails the operation. A user id that names no row of
// "users" is stored as no user.
class BackupAudit {
 public:
  // `database` may be null (the start-up instance): record then writes nothing.
  BackupAudit(std::shared_ptr<AppDatabase> database, std::shared_ptr<Clock> clock);

  // Writes one row into the live database and waits for it. Call it off the user-interface thread.
  void record(AuditAction action, const OrderedJson& details, const std::optional<QString>& entityId = std::nullopt,
              const std::optional<QString>& userId = std::nullopt) const;
  // Inserts one preRestoreBackupCreated row into a closed database file.
  void recordInFile(const QString& file, const QString& entityId, const std::optional<QString>& userId) const;

 private:
  std::shared_ptr<AppDatabase> database_;
  std::shared_ptr<Clock> clock_;
};

}  // namespace orvanta
