/*
 * Reads and changes bookings through the database, turning what is thrown on the way into
 * failures. Each public method hands a lambda to operation(), which passes it on with a failure
 * map. A change makes its checks against stored rows, writes, audits and reads the row back inside
 * one transaction; its result is mapped to a Reservation only after that transaction returns. The
 * lambdas capture parameters and shared pointers by value instead of `this`, so they do not depend
 * on the repository object staying alive.
 */
#include "features/reservations/data/repositories/reservation_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/daos/customers_dao.h"
#include "core/database/daos/reservations_dao.h"
#include "core/database/daos/resource_pricing_options_dao.h"
#include "core/database/repository_operation.h"
#include "core/error/failure_map.h"
#include "core/utils/audit_logger.h"
#include "core/utils/clock.h"
#include "core/utils/id_generator.h"
#include "core/utils/ordered_json.h"
#include "core/utils/text_validation.h"
#include "features/reservations/data/models/reservation_mapper.h"

#include <algorithm>
#include <stdexcept>

namespace orvanta {

namespace {

const QString kReservationEntity = QStringLiteral("reservation");
// Shared by create and update, so a taken slot is refused with the same text on both paths.
const QString kReservationSlotTaken = QStringLiteral("A reservation already exists for this resource during the requested time");
const QString kReservationNotFound = QStringLiteral("Reservation not found");

// Falls back to the system time when no clock was given, so a null clock is allowed here.
DateTime reservationNow(const std::shared_ptr<const Clock>& clock) {
  return clock ? DateTime::fromQDateTime(clock->now()) : DateTime::now();
}

// A stored row as a booking. A status this system never wrote is a damaged row: the read fails
// as a database failure rather than guess what state the booking is in.
Reservation toReservation(const ReservationModel& row) {
  // Only std::invalid_argument is translated; any other exception leaves unchanged and is sorted
  // by the failure map in operation(). The raw status goes into the message so the damaged value
  // can be found.
  try {
    return ReservationMapper::fromModel(row);
  } catch (const std::invalid_argument&) {
    throw DatabaseException(QStringLiteral("تعذّرت قراءة الحجز: حالته المحفوظة غير معروفة: ") + row.status);
  }
}

// Maps the whole row just to get its status, so an unknown stored status stops an edit or a
// cancellation before anything is written.
ReservationStatus storedReservationStatus(const ReservationModel& row) { return toReservation(row).status; }

// Gives the row or throws, so callers need no empty case. They call it inside their transaction,
// which makes the row they check the row they change.
ReservationModel requireReservation(AppDatabase& d, const QString& id) {
  std::optional<ReservationModel> row = d.reservationsDao().getReservationById(id);
  if (!row) throw NotFoundException(kReservationNotFound);
  return std::move(*row);
}

// Runs before the transaction opens, so a refused text costs no database work. Only the notes may
// span several lines. Create passes plain strings for name and phone, which convert to filled
// optionals; an edit may pass empty ones.
void refuseReservationTextControls(const std::optional<QString>& customerName,
                                   const std::optional<QString>& customerPhone, const std::optional<QString>& notes) {
  refuseControlCharacters(customerName, QStringLiteral("اسم العميل"));
  refuseControlCharacters(customerPhone, QStringLiteral("رقم الهاتف"));
  refuseControlCharacters(notes, QStringLiteral("الملاحظات"), TextLines::multi);
}

// The end of a booking whose duration comes from the table in minutes: 90 minutes add 5,400
// seconds.
DateTime storedBookingEnd(const DateTime& start, int64_t minutes) { return start.addSeconds(minutes * 60); }

// Checks only the links that are present. The plan must be among the selectable plans of this very
// resource, so a plan that fits one resource is refused for another. Call it with the values the
// row will have after the change, not just the ones the caller sent.
void requireReservationLinks(AppDatabase& d, const QString& resourceId, const std::optional<QString>& pricingPlanId,
                       const std::optional<QString>& customerId) {
  if (pricingPlanId) {
    const std::vector<PricingPlanModel> plans = d.resourcePricingOptionsDao().getSelectablePlans(resourceId);
    const bool selectable = std::any_of(plans.begin(), plans.end(),
                                        [&](const PricingPlanModel& plan) { return plan.id == *pricingPlanId; });
    if (!selectable) throw ValidationException(QStringLiteral("خيار التسعير غير صالح لهذا المورد أو غير نشط"));
  }
  if (customerId && !d.customersDao().getCustomerById(*customerId)) {
    throw ValidationException(QStringLiteral("العميل غير موجود أو مؤرشف"));
  }
}

// Absent text becomes a JSON null, so the key still appears in the audit entry instead of going
// missing.
OrderedJson reservationTextOrNull(const std::optional<QString>& text) { return text ? OrderedJson(*text) : OrderedJson(nullptr); }

// The audited columns of a booking. A new booking's values open with the resource, an edit's
// with the two links, as the audit log has always shown them.
AuditValues reservationAuditValues(const ReservationModel& r, bool resourceFirst) {
  AuditValues v = AuditValues::object();
  // The flag decides only where the key stands; exactly one of the two assignments of
  // `resource_id` runs.
  if (resourceFirst) v["resource_id"] = r.resourceId;
  v["customer_id"] = reservationTextOrNull(r.customerId);
  v["pricing_plan_id"] = reservationTextOrNull(r.pricingPlanId);
  if (!resourceFirst) v["resource_id"] = r.resourceId;
  v["customer_name"] = r.customerName;
  v["customer_phone"] = r.customerPhone;
  // Written in local time, so the entry shows the hour as the wall clock has it.
  v["reservation_time"] = r.reservationTime.toLocal().toIso8601();
  v["estimated_duration_minutes"] = r.estimatedDurationMinutes;
  v["status"] = r.status;
  v["source"] = r.source;
  v["deposit_amount"] = r.depositAmount;
  v["deposit_status"] = r.depositStatus;
  v["waitlist_rank"] = r.waitlistRank ? OrderedJson(*r.waitlistRank) : OrderedJson(nullptr);
  v["recurrence_rule"] = reservationTextOrNull(r.recurrenceRule);
  v["reminder_status"] = r.reminderStatus;
  v["notes"] = reservationTextOrNull(r.notes);
  return v;
}

// Builds both sides of a cancel or no-show entry, so before and after can be compared key by key.
// The caller adds the reason and the action to the after side.
AuditValues reservationStatusValues(const QString& status, const QString& depositStatus) {
  AuditValues v = AuditValues::object();
  v["status"] = status;
  v["deposit_status"] = depositStatus;
  return v;
}

// Writes status and deposit (cancel, no-show) and audits the change as `action`.
std::optional<ReservationModel> writeStatusChange(AppDatabase& d, const AuditLogger& audit, const ReservationModel& before,
                                                  ReservationStatus status, const QString& depositStatus,
                                                  const DateTime& now, const QString& employeeId,
                                                  const std::optional<QString>& reason, const char* action) {
  // Only the columns that change are set, beside the id that picks the row; the other fields of
  // the companion stay unset.
  ReservationsCompanion change;
  change.id = before.id;
  change.status = reservationStatusName(status);
  change.depositStatus = depositStatus;
  change.updatedAt = now;
  d.reservationsDao().updateReservation(change);
  AuditValues after = reservationStatusValues(reservationStatusName(status), depositStatus);
  // Cancelling passes a plain string, so its entry has a reason even when the text is empty; a
  // no-show passes none and its entry lacks the key.
  if (reason) after["reason"] = *reason;
  after["action"] = action;
  audit.logUpdate({kReservationEntity, before.id, reservationStatusValues(before.status, before.depositStatus), std::move(after), employeeId});
  // Read back after the write. An empty result is handed to the caller, which turns it into a
  // DatabaseFailure.
  return d.reservationsDao().getReservationById(before.id);
}

}  // namespace

ReservationRepositoryImpl::ReservationRepositoryImpl(std::shared_ptr<AppDatabase> db, std::shared_ptr<AuditLogger> audit,
                                                     std::shared_ptr<const Clock> clock, std::function<QString()> newId)
    : db_(std::move(db)), audit_(std::move(audit)), clock_(std::move(clock)), newId_(std::move(newId)) {
  // Calling an empty std::function throws std::bad_function_call, so the default is set here,
  // once. The test must look at the member, because the parameter has already been moved from.
  if (!newId_) newId_ = &newUuidV4;
}

// The system's refusals pass on as their failures; any other error becomes a DatabaseFailure
// named after the operation.
template <class T, class Body>
Future<T> ReservationRepositoryImpl::operation(const char* failurePrefix, Body body) {
  const QString prefix = QString::fromUtf8(failurePrefix);
  const QString named = prefix + QStringLiteral(": ");
  // The usual kinds come first. The added row covers application exceptions and `otherwise` covers
  // the rest; both use the prefix with a colon, as in "Failed to get reservations: ".
  const FailureMap failures = FailureMap::usualKinds()
                                    .row({.thrown = Thrown::appException, .kind = FailureKind::Unexpected,
                                          .message = FailureText::after(named), .code = FailureCode::standard()})
                                    .otherwise(FailureKind::Database, FailureText::after(named));
  // T is named by the callers because bodies differ in what they return: some a plain T, others a
  // Result<T> that can carry a failure without throwing.
  return runRepositoryOperation<T>(*db_, failures, std::move(body));
}

Future<std::vector<Reservation>> ReservationRepositoryImpl::getReservations(const DateTime& start, const DateTime& end) {
  // The bounds are copied because the body runs as a database request and may outlive the caller's
  // references.
  return operation<std::vector<Reservation>>("Failed to get reservations", [start, end](AppDatabase& d) {
    std::vector<Reservation> reservations;
    for (const ReservationModel& row : d.reservationsDao().getReservations(start, end)) {
      // One row with an unreadable status fails the whole list; it is not skipped.
      reservations.push_back(toReservation(row));
    }
    return reservations;
  });
}

// The answer holds only for the moment of the query. Create and update therefore check again
// inside their own transactions and do not rely on an earlier call to this.
Future<bool> ReservationRepositoryImpl::checkReservationConflict(const CheckReservationConflictParams& p) {
  return operation<bool>("Failed to check reservation conflict", [p](AppDatabase& d) {
    return d.reservationsDao().checkReservationConflict(p.startTime, p.endTime, p.resourceId, p.excludeReservationId);
  });
}

Future<Reservation> ReservationRepositoryImpl::createReservation(const CreateReservationParams& p) {
  return operation<Reservation>(
      "Failed to create reservation", [p, audit = audit_, clock = clock_, newId = newId_, service = service_](AppDatabase& d) {
        refuseReservationTextControls(p.customerName, p.customerPhone, p.notes);
        const ReservationModel stored = d.transaction([&] {
          // The end is excluded from the slot: a booking at 18:00 for 90 minutes is checked up to
          // 19:30, and another may start at 19:30.
          const DateTime end = p.reservationTime.addMicroseconds(p.estimatedDuration.count());
          const bool slotTaken = d.reservationsDao().checkReservationConflict(p.reservationTime, end, p.resourceId);
          // With allowWaitlist a taken slot is no error and the booking goes on to get a rank; on
          // a free slot the flag changes nothing. This test precedes the link checks, so a taken
          // slot is reported before a bad plan or customer.
          if (slotTaken && !p.allowWaitlist) throw ConflictException(kReservationSlotTaken);
          requireReservationLinks(d, p.resourceId, p.pricingPlanId, p.customerId);

          // The clock is read once and the value passed for both times of the new row, so they are
          // equal.
          const DateTime now = reservationNow(clock);
          const QString id = newId();
          // Stays empty when the slot is free. Having a rank is what marks a booking as
          // waitlisted, so a rank given here by mistake would keep it from holding its slot.
          std::optional<int64_t> rank;
          if (slotTaken) {
            // The ranks are read in the same transaction as the insert, so two bookings cannot be
            // given the same one. Ranks 1 and 3 lead to 4: the gap is not filled.
            std::vector<std::optional<int64_t>> ranks;
            for (const ReservationModel& r : d.reservationsDao().getWaitlistedReservations(p.resourceId)) {
              ranks.push_back(r.waitlistRank);
            }
            rank = service.nextWaitlistRank(ranks);
          }
          ReservationsCompanion row = ReservationsCompanion::insert(
              id, p.resourceId, p.customerName, p.customerPhone, p.reservationTime, wholeMinutes(p.estimatedDuration),
              reservationStatusName(ReservationStatus::Pending), p.employeeId, now, now);
          row.customerId = p.customerId;
          row.pricingPlanId = p.pricingPlanId;
          row.notes = p.notes;
          row.source = p.source;
          row.depositAmount = p.depositAmount;
          row.depositStatus = p.depositStatus;
          row.waitlistRank = rank;
          row.recurrenceRule = p.recurrenceRule;
          row.reminderStatus = p.reminderStatus;
          d.reservationsDao().insertReservation(row);

          // Read back so that the audit entry and the result show what the table holds, not what
          // was sent.
          std::optional<ReservationModel> inserted = d.reservationsDao().getReservationById(id);
          if (!inserted) throw DatabaseException(QStringLiteral("Failed to create reservation"));
          AuditValues values = reservationAuditValues(*inserted, true);
          values["action"] = "create";
          // Nothing existed before, so the old side is an empty object and the action key marks
          // the entry as a creation.
          audit->logUpdate({kReservationEntity, id, AuditValues::object(), std::move(values), p.employeeId});
          return std::move(*inserted);
        });
        return toReservation(stored);
      });
}

Future<Reservation> ReservationRepositoryImpl::updateReservation(const UpdateReservationParams& p) {
  return operation<Reservation>(
      "Failed to update reservation", [p, audit = audit_, clock = clock_](AppDatabase& d) -> Result<Reservation> {
        refuseReservationTextControls(p.customerName, p.customerPhone, p.notes);
        const std::optional<ReservationModel> updated = d.transaction([&] {
          const ReservationModel before = requireReservation(d, p.reservationId);
          // A new value together with the clear flag of the same link is contradictory; it is
          // refused so that neither silently wins.
          if ((p.clearCustomerId && p.customerId) || (p.clearPricingPlanId && p.pricingPlanId)) {
            throw ValidationException(QStringLiteral("لا يمكن تحديد قيمة ومسحها في نفس التعديل"));
          }
          // A started booking stays completed: set back, it would hold its slot again and let a
          // second session start from it.
          const ReservationStatus statusBefore = storedReservationStatus(before);
          // The status in the parameters defaults to Pending, so an edit of a completed booking
          // must send Completed explicitly, even when it changes only the notes.
          if (statusBefore == ReservationStatus::Completed && p.status != ReservationStatus::Completed) {
            throw ValidationException(QStringLiteral("لا يمكن تغيير حالة حجز بدأت جلسته"),
                                      QStringLiteral("RESERVATION_COMPLETED"));
          }

          // The merged row serves the checks and the audit entry; the companion built further down
          // is what gets written. A new editable field has to be added to both.
          ReservationModel after = before;
          // The clear flag comes first, then a new value, then the stored one.
          after.customerId = p.clearCustomerId ? std::nullopt : (p.customerId ? p.customerId : before.customerId);
          after.pricingPlanId =
              p.clearPricingPlanId ? std::nullopt : (p.pricingPlanId ? p.pricingPlanId : before.pricingPlanId);
          after.resourceId = p.resourceId.value_or(before.resourceId);
          after.customerName = p.customerName.value_or(before.customerName);
          after.customerPhone = p.customerPhone.value_or(before.customerPhone);
          after.reservationTime = p.reservationTime.value_or(before.reservationTime);
          if (p.estimatedDuration) after.estimatedDurationMinutes = wholeMinutes(*p.estimatedDuration);
          after.status = reservationStatusName(p.status);
          after.notes = p.notes ? p.notes : before.notes;
          after.source = p.source.value_or(before.source);
          after.depositAmount = p.depositAmount.value_or(before.depositAmount);
          after.depositStatus = p.depositStatus.value_or(before.depositStatus);
          after.recurrenceRule = p.recurrenceRule ? p.recurrenceRule : before.recurrenceRule;
          after.reminderStatus = p.reminderStatus.value_or(before.reminderStatus);
          // The merged values are checked, so moving a booking to another resource also tests the
          // plan it keeps.
          requireReservationLinks(d, after.resourceId, after.pricingPlanId, after.customerId);

          // A moved booking is checked again; so is one that starts holding its slot again (a
          // cancelled or absent booking set back to pending or confirmed).
          const bool moved = (p.resourceId && *p.resourceId != before.resourceId) || p.reservationTime ||
                             p.estimatedDuration;
          // Cancelled to confirmed without a rank is true and needs a free slot. Pending to
          // confirmed is false, because the booking held its slot all along.
          const bool blocksAgain = !before.waitlistRank && !reservationStatusBlocks(statusBefore) &&
                                   reservationStatusBlocks(p.status);
          if (moved || blocksAgain) {
            // A new duration is used exactly as given; otherwise the end comes from the stored
            // whole minutes.
            const DateTime end = p.estimatedDuration ? after.reservationTime.addMicroseconds(p.estimatedDuration->count())
                                                     : storedBookingEnd(after.reservationTime, after.estimatedDurationMinutes);
            // The booking's own id is excluded, or moving it by ten minutes would clash with its
            // own stored slot.
            if (d.reservationsDao().checkReservationConflict(after.reservationTime, end, after.resourceId, before.id)) {
              throw ConflictException(kReservationSlotTaken);
            }
          }

          const DateTime now = reservationNow(clock);
          ReservationsCompanion change;
          change.id = before.id;
          // Both links are set on every edit, since an empty one has to reach the table as null
          // for the clear flags to work. Most fields below are set only when given.
          change.customerId = after.customerId;
          change.pricingPlanId = after.pricingPlanId;
          if (p.resourceId) change.resourceId = *p.resourceId;
          if (p.customerName) change.customerName = *p.customerName;
          if (p.customerPhone) change.customerPhone = *p.customerPhone;
          if (p.reservationTime) change.reservationTime = *p.reservationTime;
          if (p.estimatedDuration) change.estimatedDurationMinutes = after.estimatedDurationMinutes;
          if (p.source) change.source = *p.source;
          if (p.depositAmount) change.depositAmount = *p.depositAmount;
          if (p.depositStatus) change.depositStatus = *p.depositStatus;
          if (p.recurrenceRule) change.recurrenceRule = p.recurrenceRule;
          if (p.reminderStatus) change.reminderStatus = *p.reminderStatus;
          if (p.notes) change.notes = p.notes;
          change.status = after.status;
          change.updatedAt = now;
          // An explicit empty value, unlike a field left unset, clears the stored sync time on
          // each edit.
          change.syncedAt = std::optional<DateTime>();
          d.reservationsDao().updateReservation(change);

          AuditValues newValues = reservationAuditValues(after, false);
          newValues["action"] = "update";
          audit->logUpdate({kReservationEntity, before.id, reservationAuditValues(before, false), std::move(newValues), p.employeeId});
          return d.reservationsDao().getReservationById(before.id);
        });
        // The transaction has returned by now, so this failure reports a missing read-back, not a
        // refused edit.
        if (!updated) return DatabaseFailure(QStringLiteral("Failed to fetch updated reservation"));
        return toReservation(*updated);
      });
}

Future<Reservation> ReservationRepositoryImpl::cancelReservation(const CancelReservationParams& p) {
  return operation<Reservation>(
      "Failed to cancel reservation", [p, audit = audit_, clock = clock_](AppDatabase& d) -> Result<Reservation> {
        refuseControlCharacters(p.reason, QStringLiteral("سبب الإلغاء"), TextLines::multi);
        const std::optional<ReservationModel> cancelled = d.transaction([&] {
          const ReservationModel before = requireReservation(d, p.reservationId);
          // A second cancellation is refused, which also keeps the first one's reason and deposit
          // change from being followed by another entry.
          if (storedReservationStatus(before) == ReservationStatus::Cancelled) {
            throw ValidationException(QStringLiteral("Reservation is already cancelled"));
          }
          // Only a paid deposit turns into "refunded"; "none", "pending" and the others stay as
          // they are.
          const QString deposit =
              before.depositStatus == QLatin1String("paid") ? QStringLiteral("refunded") : before.depositStatus;
          return writeStatusChange(d, *audit, before, ReservationStatus::Cancelled, deposit, reservationNow(clock),
                                   p.employeeId, p.reason, "cancel");
        });
        if (!cancelled) return DatabaseFailure(QStringLiteral("Failed to fetch cancelled reservation"));
        return toReservation(*cancelled);
      });
}

Future<Reservation> ReservationRepositoryImpl::markAsNoShow(const MarkReservationAsNoShowParams& p) {
  return operation<Reservation>(
      "Failed to mark reservation as no-show", [p, audit = audit_, clock = clock_](AppDatabase& d) -> Result<Reservation> {
        const std::optional<ReservationModel> marked = d.transaction([&] {
          const ReservationModel before = requireReservation(d, p.reservationId);
          // Unlike a cancellation, a no-show also changes a deposit still pending: "paid" and
          // "pending" become "forfeited", while "none" and "refunded" are kept.
          const bool forfeits =
              before.depositStatus == QLatin1String("paid") || before.depositStatus == QLatin1String("pending");
          const QString deposit = forfeits ? QStringLiteral("forfeited") : before.depositStatus;
          return writeStatusChange(d, *audit, before, ReservationStatus::NoShow, deposit, reservationNow(clock), p.employeeId,
                                   std::nullopt, "mark_no_show");
        });
        if (!marked) return DatabaseFailure(QStringLiteral("Failed to fetch updated reservation"));
        return toReservation(*marked);
      });
}

}  // namespace orvanta
