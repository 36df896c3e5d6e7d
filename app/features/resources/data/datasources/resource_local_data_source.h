#pragma once

#include "core/database/tables/resources_table.h"
#include "core/security/permission.h"
#include "core/utils/date_time.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// The resource rows and the facts the resource rules read about them. Worker only; inside the
// caller's transaction where it has one. Missing rows are NotFoundException "المورد غير موجود".
class ResourceLocalDataSource {
 public:
  explicit ResourceLocalDataSource(AppDatabase& db) : db_(db) {}

  // Not deleted, in table order.
  std::vector<ResourceModel> getResources();
  // Deleted ones too.
  std::vector<ResourceModel> getAllResourcesIncludingDeleted();
  ResourceModel getResourceById(const QString& id);
  // The resource, not deleted, whose name matches `name` without regard to letter case.
  std::optional<ResourceModel> findByName(const QString& name, const std::optional<QString>& excludingId = std::nullopt);
  ResourceModel insert(const ResourcesCompanion& row);
  // Through the resource write guard.
  ResourceModel update(const ResourcesCompanion& row);
  void softDelete(const QString& id);
  // An active, not deleted account with role "admin".
  bool isAdmin(const QString& userId, Permission right);
  // A session on it that is active or paused.
  bool hasActiveSession(const QString& resourceId);
  // A confirmed reservation of it that starts at or after `now`.
  bool hasFutureConfirmedReservation(const QString& resourceId, const DateTime& now);
  // Stored status text -> count, over resources not deleted.
  std::map<QString, int64_t> getStatusCounts();

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
