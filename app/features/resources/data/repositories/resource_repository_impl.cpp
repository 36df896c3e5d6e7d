/*
 * Reads and changes resources together with their pictures, pricing links and status. Creating and
 * updating have two stages: importImage first settles the picture reference, then a database
 * operation does the rest in one transaction, where permission, name, type, activity and pricing
 * rules are checked before the row is written. When a set of pricing options is given, the row is
 * written first and setActivityOptions then fills in activity, default and rate, so the result is
 * read back before it is audited and returned. Status changes and deletion skip the picture stage
 * but keep the same pattern of check, write and audit.
 */
#include "features/resources/data/repositories/resource_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/daos/activities_dao.h"
#include "core/database/daos/resource_pricing_options_dao.h"
#include "core/database/repository_operation.h"
#include "core/error/future_result.h"
#include "core/media/managed_media_store.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/clock.h"
#include "core/utils/id_generator.h"
#include "core/utils/ordered_json.h"
#include "core/utils/text_validation.h"
#include "features/resources/data/datasources/database_errors.h"
#include "features/resources/data/datasources/pricing_plan_local_data_source.h"
#include "features/resources/data/datasources/resource_local_data_source.h"
#include "features/resources/data/models/pricing_plan_model_mapper.h"
#include "features/resources/data/models/resource_model_mapper.h"
#include "features/resources/data/repositories/resource_audit_writer.h"

#include <algorithm>

namespace orvanta {

namespace {

// Passed to the reads as well as to the writes and the picture import.
const QString kResourcePrefix = QStringLiteral("فشل حفظ المورد");
const QString kEntity = QStringLiteral("resource");

// Blank text and absent text both become absent: three spaces give none, while a zone typed with
// spaces around it is stored trimmed.
std::optional<QString> normalizeOptional(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// Marked noreturn so that code after a refusal may rely on the condition. The text is decoded as
// UTF-8.
[[noreturn]] void refuseResource(const char* message) { throw ValidationException(QString::fromUtf8(message)); }

// A second check through the data source, added on top of the plain permission check for pricing
// links and for leaving the disabled status.
void requireAdmin(ResourceLocalDataSource& resources, const QString& actorUserId) {
  if (!resources.isAdmin(actorUserId, Permission::manageResources)) throw PermissionException(QStringLiteral("Permission denied"));
}

// Every resource write needs manageResources, read afresh; touching the pricing links also needs
// an active administrator.
void requireResourceWriter(AppDatabase& d, ResourceLocalDataSource& resources, const QString& actorUserId,
                           bool changesLinks) {
  requireActorPermissionNow(d, actorUserId, Permission::manageResources);
  if (changesLinks) requireAdmin(resources, actorUserId);
}

// An absent id, an id without a row and an archived activity all count as not active. The callers
// choose the message.
bool activityIsActive(AppDatabase& d, const std::optional<QString>& activityId) {
  if (!activityId) return false;
  const auto activity = d.activitiesDao().getById(*activityId);
  return activity && !activity->isArchived;
}

// Returns the plan and not just a yes, because the callers take the hourly rate and the activity
// from it.
PricingPlanModel activeDefault(PricingPlanLocalDataSource& plans, const QString& planId) {
  PricingPlanModel plan = plans.getPlanById(planId);
  if (!plan.isActive) refuseResource("لا يمكن تعيين خطة تعرفة غير نشطة");
  return plan;
}

}  // namespace

// The media store may be null; importImage then makes a default one for that call.
ResourceRepositoryImpl::ResourceRepositoryImpl(std::shared_ptr<ResourceLocalDataSource> resources,
                                               std::shared_ptr<PricingPlanLocalDataSource> plans,
                                               std::shared_ptr<ResourceAuditWriter> audit,
                                               std::shared_ptr<AppDatabase> db,
                                               std::shared_ptr<const ManagedMediaStore> media,
                                               std::shared_ptr<const Clock> clock)
    : resources_(std::move(resources)),
      plans_(std::move(plans)),
      audit_(std::move(audit)),
      db_(std::move(db)),
      media_(std::move(media)),
      clock_(std::move(clock)) {}

// No path gives a ready empty reference and touches no store. Callers pass the path through
// normalizeOptional first, so a blank path ends up here as none.
Future<std::optional<QString>> ResourceRepositoryImpl::importImage(std::optional<QString> path) const {
  if (!path) return readyResult<std::optional<QString>>(std::optional<QString>());
  const auto store = media_ ? media_ : std::make_shared<const ManagedMediaStore>();
  // The store is kept alive until the copy has finished.
  return resultFromFuture(store->importResourceImage(path).then(QtFuture::Launch::Sync,
                                                                [store](std::optional<QString> reference) {
                                                                  // The reference passes through unchanged; this step
                                                                  // is here for its capture of store.
                                                                  return reference;
                                                                }),
                          kResourcePrefix);
}

// Both filters are optional and combine, so a resource has to match each one that is given.
Future<std::vector<Resource>> ResourceRepositoryImpl::getResources(std::optional<ResourceCategory> category,
                                                                   std::optional<ResourceStatus> status,
                                                                   bool includeDeleted) {
  return runRepositoryOperation<std::vector<Resource>>(
      *db_, kResourcePrefix, [resources = resources_, category, status, includeDeleted](AppDatabase&) {
        std::vector<Resource> list;
        const auto rows = includeDeleted ? resources->getAllResourcesIncludingDeleted() : resources->getResources();
        for (const ResourceModel& row : rows) {
          // Mapped before filtering, so the filters compare the parsed category and status and not
          // the raw stored tokens.
          Resource resource = ResourceModelMapper::toEntity(row);
          if (category && resource.category != *category) continue;
          if (status && resource.status != *status) continue;
          list.push_back(std::move(resource));
        }
        return list;
      });
}

// Rules that need just the parameters are answered at once, before any picture is copied or
// transaction opened. Those that need the database (permission, free name, plans, activity) wait
// for the second stage.
Future<Resource> ResourceRepositoryImpl::createResource(const CreateResourceParams& params) {
  const QString name = params.name.trimmed();
  if (name.isEmpty()) return readyResult<Resource>(ValidationFailure(QStringLiteral("اسم المورد مطلوب")));
  // The name is tested in its trimmed form, the zone as it was given. An absent zone skips the
  // test.
  for (const auto& [text, field] : {std::pair{std::optional<QString>(name), QStringLiteral("اسم المورد")},
                                    std::pair{params.zone, QStringLiteral("المنطقة")}}) {
    if (auto problem = text ? controlCharactersProblem(*text, field) : std::nullopt) {
      return readyResult<Resource>(ValidationFailure(*problem));
    }
  }
  // Type and category are both given on creation, so the pair can be tested without a stored row.
  if (!resourceTypeBelongsTo(params.type, params.category)) {
    return readyResult<Resource>(ValidationFailure(QStringLiteral("نوع المورد لا ينتمي إلى الفئة المحددة")));
  }
  // An absent rate is accepted here and becomes 0 later unless a default plan supplies one.
  if (params.hourlyRate && *params.hourlyRate < 0) {
    return readyResult<Resource>(ValidationFailure(QStringLiteral("السعر بالساعة لا يمكن أن يكون سالبًا")));
  }
  // Runs after the picture import has finished, so it holds copies of every collaborator, the
  // database and the parameters included, and does not refer to this object.
  auto run = [resources = resources_, plans = plans_, audit = audit_, clock = clock_, db = db_, params,
              name](std::optional<QString> image) {
    return runRepositoryOperation<Resource>(*db, kResourcePrefix, [=](AppDatabase& d) {
      return withDatabaseErrors([&] {
        return d.transaction([&] {
          // Naming an activity, an option set or a default plan counts as touching the pricing
          // links and asks for the stricter check.
          requireResourceWriter(d, *resources, params.actorUserId,
                                params.activityId || params.pricingPlanIds || params.pricingPlanId);
          // Needs the table, so it cannot join the early refusals above.
          if (resources->findByName(name)) refuseResource("اسم المورد مستخدم بالفعل");

          int64_t rate = params.hourlyRate.value_or(0);
          std::optional<QString> activity = params.activityId;
          // The default plan's rate replaces the given one: an hourlyRate of 3000 with a plan at
          // 5000 stores 5000. The plan's activity is used only when none was given.
          if (params.pricingPlanId) {
            const PricingPlanModel plan = activeDefault(*plans, *params.pricingPlanId);
            rate = plan.hourlyRate;
            if (!activity) activity = plan.activityId;
          }
          std::optional<std::vector<QString>> optionSet = params.pricingPlanIds;
          // A default plan without a set becomes a set of that one plan, so both kinds of input
          // follow the same path through the links below.
          if (!optionSet && params.pricingPlanId) optionSet = std::vector<QString>{*params.pricingPlanId};
          // Options hang on an activity, so a set without one is refused. Its activity may have
          // come from the default plan just above.
          if (optionSet && !activity) refuseResource("اختر نشاطًا للمورد");
          // Covers an activity given without options, where the row itself takes the activity and
          // setActivityOptions is not called.
          if (!optionSet && activity && !activityIsActive(d, activity)) refuseResource("اختر نشاطًا نشطًا للمورد");

          const DateTime now = DateTime::fromQDateTime(clock->now());
          const QString id = newUuidV4();
          ResourcesCompanion row = ResourcesCompanion::insert(id, name, resourceTypeName(params.type),
                                                              resourceStatusName(ResourceStatus::Available), rate,
                                                              now, now);
          row.category = resourceCategoryName(params.category);
          row.zone = normalizeOptional(params.zone);
          row.imagePath = image;
          // With an option set the links write the activity, the default and its rate together.
          row.activityId = optionSet ? std::nullopt : activity;
          // Left empty in both cases: with options the links write the default, and without
          // options there is no default plan.
          row.pricingPlanId = std::optional<QString>();
          // The row must exist before the options are set, because setActivityOptions fills in
          // values on this resource.
          resources->insert(row);
          if (optionSet) {
            d.resourcePricingOptionsDao().setActivityOptions(id, *activity, *optionSet, params.pricingPlanId);
          }
          // Read again after the links were written; the row as inserted does not have their
          // activity, default and rate yet.
          const ResourceModel stored = resources->getResourceById(id);
          audit->write(d, AuditAction::create, id, kEntity, params.actorUserId, std::nullopt,
                       ResourceModelMapper::auditValues(stored));
          return ResourceModelMapper::toEntity(stored);
        });
      });
    });
  };
  // The picture is settled before the transaction opens, so file copying does not hold the
  // transaction.
  return thenResult(importImage(normalizeOptional(params.imagePath)), std::move(run));
}

// A partial update: absent parameters keep what is stored. Pricing can change in two ways. A new
// option set goes through setActivityOptions, while a default plan on its own must already be
// among the current links and is written straight to the row.
Future<Resource> ResourceRepositoryImpl::updateResource(const UpdateResourceParams& params) {
  // Absent: keep the stored picture; blank: remove it; otherwise the managed copy (a managed
  // reference, the stored one included, comes back unchanged and copies nothing).
  const bool imageGiven = params.imagePath.has_value();
  auto run = [resources = resources_, plans = plans_, audit = audit_, clock = clock_, db = db_, params,
              imageGiven](std::optional<QString> image) {
    return runRepositoryOperation<Resource>(*db, kResourcePrefix, [=](AppDatabase& d) {
      return withDatabaseErrors([&] {
        return d.transaction([&] {
          requireResourceWriter(d, *resources, params.actorUserId,
                                params.activityId || params.pricingPlanIds || params.pricingPlanId);
          // Kept untouched to the end: it supplies the values for absent parameters and later the
          // old side of the audit row.
          const ResourceModel stored = resources->getResourceById(params.id);
          const QString name = params.name ? params.name->trimmed() : stored.name;
          if (name.isEmpty()) refuseResource("اسم المورد مطلوب");
          // A stored name that was not given again is not tested, so it cannot block an edit of
          // other fields.
          if (params.name) refuseControlCharacters(name, QStringLiteral("اسم المورد"));
          refuseControlCharacters(params.zone, QStringLiteral("المنطقة"));
          // The resource's own id goes along so that its row does not count as a clash; otherwise
          // an update that keeps the name would be refused.
          if (resources->findByName(name, params.id)) refuseResource("اسم المورد مستخدم بالفعل");
          const ResourceCategory category = params.category.value_or(resourceCategoryFromStored(stored.category));
          const ResourceType type = params.type.value_or(resourceTypeFromStored(stored.type));
          // Each of the two falls back to the stored value on its own and the pair is tested
          // afterwards. Changing the category alone is therefore refused when the stored type does
          // not belong to the new one.
          if (!resourceTypeBelongsTo(type, category)) refuseResource("نوع المورد لا ينتمي إلى الفئة المحددة");
          // The existing options belong to the old activity, so a different activity needs a new
          // set in the same call. Repeating the stored activity is accepted without one.
          if (params.activityId && params.activityId != stored.activityId && !params.pricingPlanIds) {
            refuseResource("تغيير النشاط يتطلب استبدال خيارات التسعير معًا");
          }
          const auto links = d.resourcePricingOptionsDao().getForResource(params.id);
          // A default given alone can only pick from the options the resource already has. With a
          // new set this check is skipped, because the current links are about to be replaced.
          if (params.pricingPlanId && !params.pricingPlanIds &&
              std::none_of(links.begin(), links.end(),
                           [&](const auto& link) { return link.pricingPlanId == *params.pricingPlanId; })) {
            refuseResource("الخيار الافتراضي يجب أن يكون ضمن الخيارات الصالحة");
          }
          // Start from the stored default and rate, so a call that names no plan writes them back
          // unchanged.
          std::optional<QString> defaultPlan = stored.pricingPlanId;
          int64_t rate = stored.hourlyRate;
          if (params.pricingPlanId) {
            // Looked up even when a new set is given, so an inactive default is refused in both
            // cases.
            const PricingPlanModel plan = activeDefault(*plans, *params.pricingPlanId);
            // Being linked is not enough: the plan must also still belong to the activity of the
            // resource.
            if (!params.pricingPlanIds && plan.activityId != stored.activityId) {
              refuseResource("لا يمكن تعيين خطة تعرفة غير نشطة");
            }
            defaultPlan = plan.id;
            // The rate on the row follows its default plan, so both change together.
            rate = plan.hourlyRate;
          }

          // Columns not assigned below keep their stored values, the status among them.
          ResourcesCompanion row = stored.toCompanion();
          row.name = name;
          row.type = resourceTypeName(type);
          row.category = resourceCategoryName(category);
          // Absent keeps the stored zone; blank clears it, because normalizeOptional turns it into
          // none.
          if (params.zone) row.zone = normalizeOptional(params.zone);
          // An absent path and a blank one both arrive here as an empty image, so the flag taken
          // before normalising is what tells keep from remove.
          if (imageGiven) row.imagePath = image;
          // With a new set these two columns are left to setActivityOptions, which runs after the
          // update.
          if (!params.pricingPlanIds) {
            row.pricingPlanId = defaultPlan;
            row.hourlyRate = rate;
          }
          row.updatedAt = DateTime::fromQDateTime(clock->now());
          // The old sync time does not describe the edited row, so it is emptied.
          row.syncedAt = std::optional<DateTime>();

          // A new default on its own also needs the stored activity to be active.
          if (params.pricingPlanId && !params.pricingPlanIds && !activityIsActive(d, stored.activityId)) {
            refuseResource("النشاط مؤرشف أو غير موجود");
          }
          // Must come before the options are set: the row still carries the stored activity,
          // default and rate, and writing it afterwards would overwrite what the links have just
          // stored.
          resources->update(row);
          if (params.pricingPlanIds) {
            // A new set without an activity applies to the stored one. If there is none either,
            // the refusal also undoes the row update above, since both are in the same
            // transaction.
            const std::optional<QString> activity = params.activityId ? params.activityId : stored.activityId;
            if (!activity) refuseResource("اختر نشاطًا للمورد");
            d.resourcePricingOptionsDao().setActivityOptions(params.id, *activity, *params.pricingPlanIds,
                                                             params.pricingPlanId);
          }
          // Read again so that the audit row and the result include what the option links wrote.
          const ResourceModel written = resources->getResourceById(params.id);
          audit->write(d, AuditAction::update, params.id, kEntity, params.actorUserId,
                       ResourceModelMapper::auditValues(stored), ResourceModelMapper::auditValues(written));
          return ResourceModelMapper::toEntity(written);
        });
      });
    });
  };
  // The normalised path decides the picture, and run starts once the reference is known.
  return thenResult(importImage(normalizeOptional(params.imagePath)), std::move(run));
}

// Sets a status by hand. Busy is refused before any database work, whatever the current status is.
Future<Resource> ResourceRepositoryImpl::changeStatus(const QString& id, ResourceStatus status,
                                                      const QString& actorUserId,
                                                      const std::optional<QString>& note) {
  if (status == ResourceStatus::Busy) {
    return readyResult<Resource>(ValidationFailure(QStringLiteral("حالة مشغول تدار من خلال الجلسات فقط")));
  }
  return runRepositoryOperation<Resource>(
      *db_, kResourcePrefix,
      [resources = resources_, audit = audit_, clock = clock_, id, status, actorUserId, note](AppDatabase& d) {
        return withDatabaseErrors([&] {
          return d.transaction([&] {
            requireActorPermissionNow(d, actorUserId, Permission::manageResources);
            const ResourceModel stored = resources->getResourceById(id);
            const QString target = resourceStatusName(status);
            // Setting the status a resource already has is a success that writes nothing: no new
            // update time and no audit row. It comes before the session check, so it also succeeds
            // while a session is active.
            if (stored.status == target) return ResourceModelMapper::toEntity(stored);
            // No manual status while a session runs or is paused: setting it available or reserved
            // would let a second session start on the resource.
            if (resources->hasActiveSession(id)) {
              throw ConflictException(QStringLiteral("لا يمكن تغيير الحالة أثناء جلسة نشطة"));
            }
            // An unchanged status has already returned, so this concerns moving away from
            // disabled, which needs the stricter check as well.
            if (stored.status == resourceStatusName(ResourceStatus::Disabled)) requireAdmin(*resources, actorUserId);

            ResourcesCompanion row = stored.toCompanion();
            row.status = target;
            row.updatedAt = DateTime::fromQDateTime(clock->now());
            row.syncedAt = std::optional<DateTime>();
            // The returned row is used directly for the result, with no further read.
            const ResourceModel written = resources->update(row);
            // The audit row holds the status instead of the full values, and the note is added on
            // the new side. Without a note the key is still there, as JSON null.
            OrderedJson before = OrderedJson::object();
            before["status"] = toStd(stored.status);
            OrderedJson after = OrderedJson::object();
            after["status"] = toStd(target);
            after["note"] = note ? OrderedJson(toStd(*note)) : OrderedJson(nullptr);
            audit->write(d, AuditAction::update, id, kEntity, actorUserId, before, after);
            return ResourceModelMapper::toEntity(written);
          });
        });
      });
}

// Marks the resource as deleted instead of removing the row, and is refused while a session or an
// upcoming reservation depends on it.
Future<void> ResourceRepositoryImpl::softDeleteResource(const QString& id, const QString& actorUserId) {
  return runRepositoryOperation<void>(
      *db_, kResourcePrefix, [resources = resources_, audit = audit_, clock = clock_, id, actorUserId](AppDatabase& d) {
        withDatabaseErrors([&] {
          d.transaction([&] {
            requireActorPermissionNow(d, actorUserId, Permission::manageResources);
            // Read before the delete, because the audit row keeps the values the resource had
            // until then.
            const ResourceModel stored = resources->getResourceById(id);
            // Both are asked inside the transaction. The reservation check takes the current time,
            // so confirmed reservations already in the past do not block the delete.
            if (resources->hasActiveSession(id) ||
                resources->hasFutureConfirmedReservation(id, DateTime::fromQDateTime(clock->now()))) {
              throw ConflictException(QStringLiteral("لا يمكن حذف مورد مرتبط بجلسة أو حجز نشط"));
            }
            resources->softDelete(id);
            // The new side stays empty, so the old values are the whole record of the deletion.
            audit->write(d, AuditAction::delete_, id, kEntity, actorUserId, ResourceModelMapper::auditValues(stored),
                         std::nullopt);
          });
        });
      });
}

// Counts resources per status, for one category or for all. Both ways fill the same map from
// stored token to count, and the rest of the method is shared.
Future<ResourceStatusCounts> ResourceRepositoryImpl::getStatusCounts(std::optional<ResourceCategory> category) {
  return runRepositoryOperation<ResourceStatusCounts>(*db_, kResourcePrefix, [resources = resources_,
                                                                      category](AppDatabase&) {
    std::map<QString, int64_t> byToken;
    if (category) {
      for (const ResourceModel& row : resources->getResources()) {
        // The category is compared in parsed form, but the status is counted under its stored
        // token, which is the key the lookup below uses.
        if (resourceCategoryFromStored(row.category) == *category) ++byToken[row.status];
      }
    } else {
      byToken = resources->getStatusCounts();
    }
    // A status with no resources has no entry in the map, so it is read as 0.
    const auto count = [&](ResourceStatus status) {
      const auto found = byToken.find(resourceStatusName(status));
      return found == byToken.end() ? int64_t{0} : found->second;
    };
    // Filled by position, so the order must match the fields of ResourceStatusCounts. The trailing
    // 0 is the total, set on the next line.
    ResourceStatusCounts counts{count(ResourceStatus::Available), count(ResourceStatus::Busy),
                                count(ResourceStatus::Reserved),  count(ResourceStatus::Maintenance),
                                count(ResourceStatus::Disabled),  0};
    // Summed from the five counts so that it always agrees with them: 3 available, 1 busy and 1
    // disabled give 5.
    counts.total = counts.available + counts.busy + counts.reserved + counts.maintenance + counts.disabled;
    return counts;
  });
}

// Returns the plans that can be selected for one resource, in the order the DAO gives them.
Future<std::vector<PricingPlan>> ResourceRepositoryImpl::getPricingOptions(const QString& resourceId) {
  return runRepositoryOperation<std::vector<PricingPlan>>(*db_, kResourcePrefix, [resourceId](AppDatabase& d) {
    // An engine error is caught here and thrown again with a message about reading the options,
    // because the prefix handed to the operation speaks of saving a resource.
    try {
      std::vector<PricingPlan> options;
      for (const PricingPlanModel& row : d.resourcePricingOptionsDao().getSelectablePlans(resourceId)) {
        options.push_back(PricingPlanModelMapper::toEntity(row));
      }
      return options;
    } catch (const SqliteException&) {
      throw DatabaseException(QStringLiteral("تعذر قراءة خيارات التسعير"));
    }
  });
}

}  // namespace orvanta
