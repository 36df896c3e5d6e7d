/*
 * Reads the activity list and carries out create, rename and archive, which all run through one
 * shared method, mutate. Each change happens inside a single transaction: permission check, load
 * of the stored row, name rules, write, audit row and a final read of the result. Refusals are
 * thrown as exceptions inside the operation, and activityFailures supplies the mapping that turns
 * storage and database errors into failures with a message for reading or for saving.
 */
#include "features/resources/data/repositories/activity_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/daos/activities_dao.h"
#include "core/database/repository_operation.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/error/failure_map.h"
#include "core/error/future_result.h"
#include "core/utils/clock.h"
#include "core/utils/id_generator.h"
#include "core/utils/name_fold.h"
#include "core/utils/ordered_json.h"
#include "core/utils/text_validation.h"
#include "features/resources/data/datasources/pricing_plan_local_data_source.h"
#include "features/resources/data/repositories/resource_audit_writer.h"

namespace orvanta {

namespace {

// Compared with QString::size, so it counts UTF-16 code units: a character outside the basic plane
// uses two of the 100. The refusal message in mutate spells the number out as text, so change both
// together.
constexpr int kMaxNameLength = 100;

Activity toActivity(const ActivityModel& row) {
  return Activity{row.id, row.name, row.isArchived, row.sortOrder, row.createdAt, row.updatedAt};
}

// Used for both the old and the new side of an audit row, so the two can be compared key by key.
OrderedJson activityValues(const QString& name, bool archived) {
  OrderedJson values = OrderedJson::object();
  values["name"] = toStd(name);
  values["is_archived"] = archived;
  return values;
}


// Engine errors of the reads and of the writes have their own messages here; what the table does
// not name passes on.
FailureMap activityFailures(const QString& databaseMessage) {
  return FailureMap()
      .row({.thrown = Thrown::storage, .when = isSqliteError, .kind = FailureKind::Database,
            .message = FailureText::fixed(databaseMessage), .code = FailureCode::standard()})
      .keeping({Thrown::validation, Thrown::permission, Thrown::notFound})
      .row({.thrown = Thrown::database, .kind = FailureKind::Database, .message = FailureText::fixed(databaseMessage),
            .code = FailureCode::standard()});
}

}  // namespace

ActivityRepositoryImpl::ActivityRepositoryImpl(std::shared_ptr<AppDatabase> db,
                                               std::shared_ptr<PricingPlanLocalDataSource> plans,
                                               std::shared_ptr<ResourceAuditWriter> audit,
                                               std::shared_ptr<const Clock> clock)
    : db_(std::move(db)), plans_(std::move(plans)), audit_(std::move(audit)), clock_(std::move(clock)) {}

Future<std::vector<Activity>> ActivityRepositoryImpl::getActivities(bool activeOnly) {
  return runRepositoryOperation<std::vector<Activity>>(
      *db_, activityFailures(QStringLiteral("تعذر قراءة الأنشطة")), [activeOnly](AppDatabase& d) {
        // The full list is sorted by sort_order with the name as tie-breaker; for the active list
        // the order is whatever the DAO returns.
        const std::vector<ActivityModel> rows =
            activeOnly ? d.activitiesDao().getActiveActivities()
                       : d.activities().list("WHERE 1 = 1 ORDER BY sort_order ASC, name ASC");
        std::vector<Activity> activities;
        for (const ActivityModel& row : rows) activities.push_back(toActivity(row));
        return activities;
      });
}

Future<Activity> ActivityRepositoryImpl::createActivity(const QString& name, const QString& actorUserId) {
  // No id means a new activity.
  return mutate(actorUserId, std::nullopt, name, false);
}

Future<Activity> ActivityRepositoryImpl::renameActivity(const QString& id, const QString& name,
                                                        const QString& actorUserId) {
  return mutate(actorUserId, id, name, false);
}

Future<Activity> ActivityRepositoryImpl::archiveActivity(const QString& id, const QString& actorUserId) {
  // No name is passed, so the stored one stays and the rules for a newly given name are skipped.
  return mutate(actorUserId, id, std::nullopt, true);
}

// Shared body of the three changes. An absent id creates, an absent name keeps the stored one, and
// archive sets the archived flag. Callers must pass at least one of id and name, since without a
// name the stored row has to supply it.
Future<Activity> ActivityRepositoryImpl::mutate(const QString& actorUserId, std::optional<QString> id,
                                                std::optional<QString> name, bool archive) {
  return runRepositoryOperation<Activity>(
      *db_, activityFailures(QStringLiteral("تعذر حفظ النشاط")),
      [plans = plans_, audit = audit_, clock = clock_, actorUserId, id, name, archive](AppDatabase& d) {
        // The change and its audit row share this transaction, so an exception from any step below
        // leaves neither behind.
        return d.transaction([&] {
          // Comes before the lookup, so an actor without the permission is refused without
          // learning whether the id exists.
          if (!plans->isAdmin(actorUserId, Permission::manageResources)) throw PermissionException(QStringLiteral("Permission denied"));
          std::optional<ActivityModel> stored;
          if (id) {
            stored = d.activitiesDao().getById(*id);
            if (!stored) throw NotFoundException(QStringLiteral("النشاط غير موجود"));
          }
          const QString newName = name ? name->trimmed() : stored->name;
          // The length is measured after trimming, so 100 letters with spaces around them still
          // pass, while a name of spaces alone counts as empty.
          if (newName.isEmpty() || newName.size() > kMaxNameLength) {
            throw ValidationException(QStringLiteral("اسم النشاط مطلوب ولا يتجاوز 100 حرف"));
          }
          if (name) refuseControlCharacters(newName, QStringLiteral("اسم النشاط"));
          // Names have to be unique among active activities alone. The check is skipped when
          // archiving and when renaming an activity that is already archived, and an archived name
          // can be taken again by a new activity.
          if (!archive && !(stored && stored->isArchived)) {
            const QString wanted = foldedName(newName);
            for (const ActivityModel& other : d.activitiesDao().getActiveActivities()) {
              // Without this skip, a rename that leaves the folded name unchanged would collide
              // with the activity's own row.
              if (id && other.id == *id) continue;
              if (foldedName(other.name) == wanted) {
                throw ValidationException(QStringLiteral("اسم النشاط مستخدم بالفعل"));
              }
            }
          }
          const DateTime now = DateTime::fromQDateTime(clock->now());
          QString entityId;
          bool archived = false;
          if (!stored) {
            entityId = newUuidV4();
            d.activitiesDao().insertActivity(ActivitiesCompanion::insert(entityId, newName, now, now));
          } else {
            entityId = stored->id;
            // Renaming an archived activity keeps it archived; no call through here clears the
            // flag.
            archived = archive || stored->isArchived;
            // Starting from the stored row keeps the columns not assigned below, such as the sort
            // order and the creation time.
            ActivitiesCompanion row = stored->toCompanion();
            row.name = newName;
            row.isArchived = archived;
            row.updatedAt = now;
            d.activitiesDao().updateActivity(row);
          }
          std::optional<OrderedJson> before;
          // stored was read before the update, so it still holds the old values. A creation leaves
          // before empty.
          if (stored) before = activityValues(stored->name, stored->isArchived);
          audit->write(d, stored ? AuditAction::update : AuditAction::create, entityId, QStringLiteral("activity"),
                       actorUserId, before, activityValues(newName, archived));
          // Reads the row again so the caller gets what the table now holds, including columns
          // that were not set here.
          return toActivity(*d.activitiesDao().getById(entityId));
        });
      });
}

}  // namespace orvanta
