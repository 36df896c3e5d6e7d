/*
 * Lists, creates, updates and soft-deletes pricing plans, writing an audit row with each change. A
 * change runs as one transaction that first checks the managePricing permission, then applies the
 * value rules and the activity rule where they are needed, writes through the local data source
 * and records the audit values. Creation tests its values before any database work, while an
 * update has to merge the given values with the stored row first and tests the merged result.
 * Because the audit write shares the transaction, a plan is not changed without its record.
 */
#include "features/resources/data/repositories/pricing_plan_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/daos/activities_dao.h"
#include "core/database/repository_operation.h"
#include "core/error/future_result.h"
#include "core/utils/clock.h"
#include "core/utils/id_generator.h"
#include "core/utils/ordered_json.h"
#include "core/utils/text_validation.h"
#include "features/resources/data/datasources/database_errors.h"
#include "features/resources/data/datasources/pricing_plan_local_data_source.h"
#include "features/resources/data/models/pricing_plan_model_mapper.h"
#include "features/resources/data/repositories/resource_audit_writer.h"

namespace orvanta {

namespace {

// Passed to every operation of this repository, the plain read included.
const QString kPrefix = QStringLiteral("فشل حفظ خيار التسعير");
const QString kPlanEntity = QStringLiteral("pricing_plan");

// Called inside the transaction of each change, ahead of the other reads, so a refused actor
// causes no further work.
void requirePlanAdmin(PricingPlanLocalDataSource& plans, const QString& actorUserId) {
  if (!plans.isAdmin(actorUserId, Permission::managePricing)) throw PermissionException(QStringLiteral("Permission denied"));
}

// A missing id, an id with no row and an archived activity are all refused with the same message.
void requireActiveActivity(AppDatabase& d, const std::optional<QString>& activityId) {
  const auto activity = activityId ? d.activitiesDao().getById(*activityId) : std::nullopt;
  if (!activity || activity->isArchived) {
    throw ValidationException(QStringLiteral("اختر نشاطًا نشطًا لخيار التسعير"));
  }
}

}  // namespace

// Checks run in a fixed order and the first problem wins: name, control characters, then the
// numbers. Nothing is read from the database, so it can run before an operation starts as well as
// inside a transaction.
std::optional<Failure> validatePricingPlanValues(PricingBillingMode mode, std::optional<int64_t> fixedPrice,
                                                 int64_t hourlyRate, int64_t minimumCharge, const QString& name,
                                                 int64_t roundingIncrementMinutes) {
  if (name.trimmed().isEmpty()) return ValidationFailure(QStringLiteral("اسم خطة التعرفة مطلوب"));
  if (auto problem = controlCharactersProblem(name.trimmed(), QStringLiteral("اسم التعرفة"))) return ValidationFailure(*problem);
  const bool fixed = mode == PricingBillingMode::Fixed;
  // The mode decides whether a fixed price must be there or must be absent. Fixed with 500 fits,
  // Fixed with 0 or with none does not; in any other mode a price of 500 is refused and an absent
  // one fits.
  const bool priceFits = fixed ? (fixedPrice && *fixedPrice > 0) : !fixedPrice.has_value();
  // A rate and a minimum charge of 0 are allowed, but the rounding step must be at least one
  // minute.
  if (priceFits && hourlyRate >= 0 && minimumCharge >= 0 && roundingIncrementMinutes >= 1) return std::nullopt;
  return ValidationFailure(fixed ? QStringLiteral("السعر الثابت مطلوب ويجب أن يكون أكبر من صفر")
                                 : QStringLiteral("قيم خطة التعرفة غير صالحة"));
}

PricingPlanRepositoryImpl::PricingPlanRepositoryImpl(std::shared_ptr<PricingPlanLocalDataSource> plans,
                                                     std::shared_ptr<ResourceAuditWriter> audit,
                                                     std::shared_ptr<AppDatabase> db,
                                                     std::shared_ptr<const Clock> clock)
    : plans_(std::move(plans)), audit_(std::move(audit)), db_(std::move(db)), clock_(std::move(clock)) {}

Future<std::vector<PricingPlan>> PricingPlanRepositoryImpl::getPlans(bool activeOnly) {
  return runRepositoryOperation<std::vector<PricingPlan>>(*db_, kPrefix, [plans = plans_, activeOnly](AppDatabase&) {
    std::vector<PricingPlan> result;
    for (const PricingPlanModel& row : plans->getPlans(activeOnly)) result.push_back(PricingPlanModelMapper::toEntity(row));
    return result;
  });
}

Future<PricingPlan> PricingPlanRepositoryImpl::createPlan(const CreatePricingPlanParams& params) {
  // Creation has all its values in the parameters, so bad ones are answered at once without
  // opening a transaction.
  if (auto refusal = validatePricingPlanValues(params.billingMode, params.fixedPrice, params.hourlyRate,
                                               params.minimumCharge, params.name, params.roundingIncrementMinutes)) {
    return readyResult<PricingPlan>(*refusal);
  }
  // The lambda copies the shared pointers and the parameters and does not capture this, so it does
  // not depend on the repository or on the caller's params reference staying alive.
  return runRepositoryOperation<PricingPlan>(
      *db_, kPrefix, [plans = plans_, audit = audit_, clock = clock_, params](AppDatabase& d) {
        // Wraps the whole transaction, so errors raised while it is being completed pass through
        // here too, not just those of single statements.
        return withDatabaseErrors([&] {
          return d.transaction([&] {
            requirePlanAdmin(*plans, params.actorUserId);
            // A new plan must name an active activity; an absent one is refused here.
            requireActiveActivity(d, params.activityId);
            // One reading of the clock serves both timestamps, so a new row has equal creation and
            // update times.
            const DateTime now = DateTime::fromQDateTime(clock->now());
            const QString id = newUuidV4();
            PricingPlansCompanion row =
                PricingPlansCompanion::insert(id, params.name.trimmed(), params.hourlyRate, now, now);
            row.billingMode = pricingBillingModeToken(params.billingMode);
            row.fixedPrice = params.fixedPrice;
            row.minimumCharge = params.minimumCharge;
            row.roundingIncrementMinutes = params.roundingIncrementMinutes;
            row.activityId = params.activityId;
            // The audit row and the returned entity are both built from the row that insert gives
            // back, not from the parameters.
            const PricingPlanModel stored = plans->insert(row);
            audit->write(d, AuditAction::create, id, kPlanEntity, params.actorUserId, std::nullopt,
                         PricingPlanModelMapper::auditValues(stored));
            return PricingPlanModelMapper::toEntity(stored);
          });
        });
      });
}

// A partial update: absent parameters keep their stored values. The value rules are tested on the
// merged result, because a single new field can be wrong only in combination with a stored one.
Future<PricingPlan> PricingPlanRepositoryImpl::updatePlan(const UpdatePricingPlanParams& params) {
  return runRepositoryOperation<PricingPlan>(
      *db_, kPrefix, [plans = plans_, audit = audit_, clock = clock_, params](AppDatabase& d) {
        return withDatabaseErrors([&] {
          return d.transaction([&] {
            requirePlanAdmin(*plans, params.actorUserId);
            const PricingPlanModel stored = plans->getPlanById(params.id);
            // Checked only when an activity is given, so a plan whose activity has since been
            // archived can still have its name or rate edited.
            if (params.activityId) requireActiveActivity(d, params.activityId);

            const QString name = params.name ? params.name->trimmed() : stored.name;
            const int64_t rate = params.hourlyRate.value_or(stored.hourlyRate);
            const int64_t minimum = params.minimumCharge.value_or(stored.minimumCharge);
            const int64_t rounding = params.roundingIncrementMinutes.value_or(stored.roundingIncrementMinutes);
            // Resolved before the price, because the mode decides whether a price is kept at all.
            const PricingBillingMode mode = params.billingMode.value_or(pricingBillingModeFromToken(stored.billingMode));
            // An hourly option never keeps a fixed price; a fixed one takes the given price, else the stored.
            std::optional<int64_t> fixedPrice;
            // Stored Fixed with 500 and a switch to hourly gives no price. A switch from hourly to
            // Fixed without a new price finds none stored either, and the check below refuses it.
            if (mode == PricingBillingMode::Fixed) fixedPrice = params.fixedPrice ? params.fixedPrice : stored.fixedPrice;
            // Thrown instead of returned, so that the refusal leaves the transaction as an
            // exception.
            if (auto refusal = validatePricingPlanValues(mode, fixedPrice, rate, minimum, name, rounding)) {
              throw ValidationException(refusal->message());
            }

            // Columns that are not assigned below, such as the creation time, keep their stored
            // values.
            PricingPlansCompanion row = stored.toCompanion();
            row.name = name;
            row.hourlyRate = rate;
            row.minimumCharge = minimum;
            row.roundingIncrementMinutes = rounding;
            row.billingMode = pricingBillingModeToken(mode);
            row.fixedPrice = fixedPrice;
            // An absent activity keeps the stored link; there is no value that clears it.
            if (params.activityId) row.activityId = std::optional<QString>(*params.activityId);
            row.isActive = params.isActive.value_or(stored.isActive);
            row.updatedAt = DateTime::fromQDateTime(clock->now());
            // The stored sync time belongs to the values before this edit, so it is emptied along
            // with the change.
            row.syncedAt = std::optional<DateTime>();
            // The option guard carries a changed rate to the resources whose default this is.
            const PricingPlanModel written = plans->update(row);
            // stored is a copy from before the update and written is the row after it, so the
            // audit row holds both full sets of values.
            audit->write(d, AuditAction::update, params.id, kPlanEntity, params.actorUserId,
                         PricingPlanModelMapper::auditValues(stored), PricingPlanModelMapper::auditValues(written));
            return PricingPlanModelMapper::toEntity(written);
          });
        });
      });
}

// Soft delete: the row is marked through the data source and its old values go into the audit row.
Future<void> PricingPlanRepositoryImpl::deletePlan(const QString& id, const QString& actorUserId) {
  return runRepositoryOperation<void>(*db_, kPrefix, [plans = plans_, audit = audit_, id, actorUserId](AppDatabase& d) {
    withDatabaseErrors([&] {
      d.transaction([&] {
        requirePlanAdmin(*plans, actorUserId);
        // Read first, because the audit row needs the values as they were before the delete.
        const PricingPlanModel stored = plans->getPlanById(id);
        plans->softDelete(id);
        // The new side holds two keys rather than a full set: the unchanged rate and is_active as
        // false. It is written from known values, not from a second read of the row.
        OrderedJson after = OrderedJson::object();
        after["hourly_rate"] = stored.hourlyRate;
        after["is_active"] = false;
        audit->write(d, AuditAction::delete_, id, kPlanEntity, actorUserId, PricingPlanModelMapper::auditValues(stored),
                     after);
      });
    });
  });
}

}  // namespace orvanta
