/*
 * Serves the resource rows and answers yes-or-no questions about them from the sessions and
 * reservations tables. Row reads and writes go through the resources DAO or table with engine
 * errors translated, while the name lookup, the session and reservation checks and the status
 * counts let those errors pass unchanged. Insert and update finish by re-reading the row through
 * getResourceById, which is also where a missing id becomes the not-found exception.
 */
#include "features/resources/data/datasources/resource_local_data_source.h"

#include "core/database/app_database.h"
#include "core/database/daos/resources_dao.h"
#include "core/database/tables/reservations_table.h"
#include "core/utils/name_fold.h"
#include "core/utils/name_order.h"
#include "features/resources/data/datasources/pricing_plan_local_data_source.h"
#include "features/resources/data/datasources/database_errors.h"

namespace orvanta {

namespace {

[[noreturn]] void throwResourceNotFound() { throw NotFoundException(QStringLiteral("المورد غير موجود")); }

}  // namespace

std::vector<ResourceModel> ResourceLocalDataSource::getResources() {
  return withDatabaseErrors([&] { return db_.resourcesDao().getAllResources(); });
}

std::vector<ResourceModel> ResourceLocalDataSource::getAllResourcesIncludingDeleted() {
  return withDatabaseErrors([&] {
    // No WHERE clause, so deleted rows come too; the order is then set in memory by the name sort.
    std::vector<ResourceModel> rows = db_.resources().list();
    sortByNaturalName(rows, &ResourceModel::name);
    return rows;
  });
}

ResourceModel ResourceLocalDataSource::getResourceById(const QString& id) {
  auto row = withDatabaseErrors([&] { return db_.resourcesDao().getResourceById(id); });
  if (!row) throwResourceNotFound();
  return *row;
}

std::optional<ResourceModel> ResourceLocalDataSource::findByName(const QString& name,
                                                                 const std::optional<QString>& excludingId) {
  // Compared here rather than with SQL lower(), which folds ASCII letters only.
  const QString wanted = foldedName(name);
  for (const ResourceModel& row : db_.resourcesDao().getAllResources()) {
    // Lets a resource keep its own name on edit: changing "Room a" to "Room A" with its own id
    // excluded does not report the row as its own duplicate.
    if (excludingId && row.id == *excludingId) continue;
    if (foldedName(row.name) == wanted) return row;
  }
  return std::nullopt;
}

ResourceModel ResourceLocalDataSource::insert(const ResourcesCompanion& row) {
  withDatabaseErrors([&] { db_.resourcesDao().insertResource(row); });
  return getResourceById(row.id.value());
}

ResourceModel ResourceLocalDataSource::update(const ResourcesCompanion& row) {
  const bool written = withDatabaseErrors([&] { return db_.resourcesDao().updateResource(row); });
  if (!written) throwResourceNotFound();
  return getResourceById(row.id.value());
}

void ResourceLocalDataSource::softDelete(const QString& id) {
  const int changed = withDatabaseErrors([&] { return db_.resourcesDao().softDeleteResource(id); });
  // The changed-row count is the only sign of a missing id here, as an update that matches nothing
  // is no engine error.
  if (changed == 0) throwResourceNotFound();
}

bool ResourceLocalDataSource::isAdmin(const QString& userId, Permission right) {
  // Delegates so that resources and pricing options share one admin rule; the temporary only
  // borrows `db_` for this call.
  return PricingPlanLocalDataSource(db_).isAdmin(userId, right);
}

bool ResourceLocalDataSource::hasActiveSession(const QString& resourceId) {
  // Only existence matters, so one constant row is enough. A paused session counts as well as an
  // active one.
  return db_
      .selectOne(
          "SELECT 1 FROM sessions WHERE resource_id = ? AND status IN ('active', 'paused') AND is_deleted = 0 "
          "LIMIT 1",
          {resourceId})
      .has_value();
}

bool ResourceLocalDataSource::hasFutureConfirmedReservation(const QString& resourceId, const DateTime& now) {
  // Start times are compared as instants: stored texts may carry different offsets.
  for (const ReservationModel& reservation :
       db_.reservations().list("WHERE resource_id = ? AND status = 'confirmed' AND is_deleted = 0", {resourceId})) {
    // A start exactly at `now` counts: 14:00 at +03:00 against a `now` of 11:00 UTC is the same
    // instant and gives true, while a start one minute earlier does not.
    if (reservation.reservationTime >= now) return true;
  }
  return false;
}

std::map<QString, int64_t> ResourceLocalDataSource::getStatusCounts() { return db_.resourcesDao().getStatusCounts(); }

}  // namespace orvanta
