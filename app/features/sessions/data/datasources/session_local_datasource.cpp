/*
 * Runs a session from start to settlement against the database: a price is locked at the start,
 * running time is added up by snapshots, and the end turns that time and the tab into a bill and a
 * settlement row. Pause, resume, void and end first take a snapshot, then read the row again,
 * check it, and hand the new status to updateSession, which also frees the resource when the
 * session closes. Ending adds the bill, the allocation snapshot, the payment checks and the
 * loyalty and package entries in one fixed order. The methods keep no state of their own; they
 * meet in the stored session row, so nested calls rely on sharing the caller's transaction.
 */
#include "features/sessions/data/datasources/session_local_datasource.h"

#include "core/database/app_database.h"
#include "core/database/customer_identity_resolver.h"
#include "core/database/daos/activities_dao.h"
#include "core/database/daos/cafeteria_order_items_dao.h"
#include "core/database/daos/cafeteria_orders_dao.h"
#include "core/database/daos/customers_dao.h"
#include "core/database/daos/reservations_dao.h"
#include "core/database/daos/resource_pricing_options_dao.h"
#include "core/database/daos/resources_dao.h"
#include "core/database/daos/sessions_dao.h"
#include "core/database/daos/settings_dao.h"
#include "core/database/daos/shifts_dao.h"
#include "core/database/daos/transaction_items_dao.h"
#include "core/database/daos/transaction_tenders_dao.h"
#include "core/database/daos/transactions_dao.h"
#include "core/database/daos/users_dao.h"
#include "core/database/ledgers/package_ledger.h"
#include "core/error/exceptions.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/audit_logger.h"
#include "core/utils/clock.h"
#include "core/utils/invoice_calculator.h"
#include "core/utils/logger.h"
#include "features/customers/domain/entities/customer_membership.h"
#include "features/customers/domain/services/credit_guard.h"
#include "features/customers/domain/services/customer_audit.h"
#include "features/customers/domain/services/loyalty_ledger.h"
#include "features/customers/domain/services/membership_ledger.h"
#include "features/resources/data/models/resource_model_mapper.h"
#include "features/sessions/data/models/session_model_mapper.h"
#include "features/sessions/domain/services/settlement_allocation.h"
#include "core/security/user_role.h"

#include <algorithm>

namespace orvanta {

// The price a session locks at its start.
struct LockedPrice {
  QString planId;
  QString planName;
  QString activityName;
  int64_t hourlyRate = 0;
  int64_t minimumCharge = 0;
  // One minute is the neutral default; startSession overwrites it with the plan's own increment.
  int64_t roundingMinutes = 1;
  // True only for a plan in fixed mode whose price is above zero, so a true value guarantees that
  // fixedPrice is set.
  bool fixed = false;
  // Stays empty for an hourly plan, and the session row then stores no fixed price either.
  std::optional<int64_t> fixedPrice;
};

namespace {

const QString kSessionNotFound = QStringLiteral("الجلسة غير موجودة");

// Turns blank text into an absent value, so later code can test an id with a plain `if`. " c1 "
// gives "c1"; "   " gives none.
std::optional<QString> trimmedOrNone(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString t = text->trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

// Marked noreturn because callers write `if (!row) throwNotFound();` and dereference the row right
// after it.
[[noreturn]] void throwNotFound() { throw DatabaseException(kSessionNotFound, QStringLiteral("SESSION_NOT_FOUND")); }

// An existing, not deleted, active account, optionally an administrator.
bool isActiveUser(AppDatabase& db, const QString& userId, bool mustBeAdmin) {
  // An empty id is refused without a query; callers pass trimmed ids, so a blank actor ends here.
  if (userId.isEmpty()) return false;
  const std::optional<UserModel> user = db.usersDao().getUserById(userId);
  if (!user || user->isDeleted || !user->isActive) return false;
  if (!mustBeAdmin) return true;
  // A role text that cannot be mapped counts as "not an administrator" instead of aborting the
  // command with a mapping error.
  try {
    return userRoleFromString(user->role) == UserRole::admin;
  } catch (const DataMappingError&) {
    return false;
  }
}

// Reads the grace in seconds and falls back to 60 when the setting is missing or is not a whole
// number: " 90 " gives 90, "abc" gives 60. A number is used as stored, so "0" sends a session with
// even one billable second to an administrator.
int64_t voidGraceSeconds(AppDatabase& db) {
  const std::optional<SettingModel> setting = db.settingsDao().getSetting(QStringLiteral("session_void_grace_seconds"));
  if (!setting) return 60;
  bool ok = false;
  const qlonglong value = setting->value.trimmed().toLongLong(&ok);
  return ok ? value : 60;
}

// Runs a read and gives foreign exceptions the caller's error code and message prefix. Application
// exceptions pass through untouched, which keeps the more exact code that a nested call has
// already chosen.
template <class Read>
auto readOrThrow(const char* code, const QString& prefix, Read&& read) {
  try {
    return read();
  } catch (const AppException&) {
    throw;
  } catch (const std::exception& e) {
    throw DatabaseException(prefix + QString::fromUtf8(e.what()), QString::fromLatin1(code));
  }
}

}  // namespace

SessionLocalDataSource::SessionLocalDataSource(AppDatabase& db, std::shared_ptr<const Clock> clock,
                                               std::shared_ptr<const AuditLogger> audit)
    : db_(db), clock_(std::move(clock)), audit_(std::move(audit)) {}

// Single source of the current time for this class. Without an injected clock it falls back to the
// system time.
DateTime SessionLocalDataSource::nowLocal() const {
  return clock_ ? DateTime::fromQDateTime(clock_->now()) : DateTime::now();
}

// ---- Time snapshots ------------------------------------------------------------------------

bool SessionLocalDataSource::snapshotSessionTime(const QString& sessionId) const {
  // Only failures from below, such as engine errors, are relabelled as a snapshot error.
  // Application exceptions keep their own code.
  try {
    return takeSnapshot(sessionId);
  } catch (const AppException&) {
    throw;
  } catch (const std::logic_error&) {
    // A logic_error is also a std::exception, so it needs its own handler ahead of the general
    // one; otherwise a programming mistake would be reported as a storage failure.
    throw;
  } catch (const std::exception& e) {
    throw DatabaseException(QStringLiteral("فشل حفظ وقت الجلسة: ") + QString::fromUtf8(e.what()),
                            QStringLiteral("SESSION_SNAPSHOT_ERROR"));
  }
}

// Brings the stored time up to now. It measures the stretch since the last observation, books it
// if the session was active, and moves the observation mark. A missing row or a session that is
// neither active nor paused is left unwritten and gives false.
bool SessionLocalDataSource::takeSnapshot(const QString& sessionId) const {
  return db_.transaction([&] {
    std::optional<SessionModel> row = db_.sessionsDao().getSessionById(sessionId);
    if (!row) return false;
    const SessionStatus status = sessionStatusFromName(row->status);
    if (row->status != QLatin1String("active") && row->status != QLatin1String("paused")) return false;
    const DateTime now = nowLocal().toUtc();
    // The stretch is measured from the last observation, or from the start when the row has never
    // been observed.
    const DateTime anchor = row->lastObservedAt.value_or(row->startTime);
    const int64_t deltaMicros = now.microsecondsSinceEpoch() - anchor.microsecondsSinceEpoch();
    bool rolledBack = false;
    // The clock now reads earlier than the last observation. Nothing is added, because a negative
    // stretch would take away time that was already booked.
    if (deltaMicros < 0) {
      Logger::warning(QStringLiteral("Clock rollback detected for session %1: expected >= %2, got %3 (delta: %4s). "
                                     "Session marked as suspicious.")
                          .arg(sessionId, anchor.toIso8601(), now.toIso8601())
                          .arg(deltaMicros / 1000000));
      // The mark stays in the row after this snapshot; endSession asks for an active administrator
      // when it finds it.
      row->isSuspicious = true;
      // The anchor stays at the later instant. Moving it back to `now` would count the same
      // stretch a second time once the clock catches up.
      row->lastObservedAt = anchor;
      rolledBack = true;
    } else {
      // Only active time is booked, but the anchor on the next line moves in both states, so a
      // paused stretch is skipped for good. With 600 seconds stored and the last observation 90
      // seconds ago, an active session goes to 690 and a paused one stays at 600.
      if (status == SessionStatus::Active) row->accumulatedSeconds += deltaMicros / 1000000;
      row->lastObservedAt = now;
    }
    row->updatedAt = now;
    db_.sessionsDao().updateSession(row->toCompanion());
    return rolledBack;
  });
}

bool SessionLocalDataSource::trySnapshotSessionTime(const QString& sessionId) const {
  try {
    return snapshotSessionTime(sessionId);
  } catch (const std::exception& e) {
    Logger::error(QStringLiteral("Failed to snapshot session time"), QString::fromUtf8(e.what()));
    return false;
  }
}

// ---- Status writes -------------------------------------------------------------------------

Session SessionLocalDataSource::updateSession(const SessionUpdate& u) const {
  // Reads the row, lays the present values of the update over it and writes it back whole. It does
  // not check whether the change of status is allowed; callers decide that before they call.
  Logger::info(QStringLiteral("Updating session: %1").arg(u.sessionId));
  try {
    return db_.transaction([&] {
      std::optional<SessionModel> row = db_.sessionsDao().getSessionById(u.sessionId);
      if (!row) throwNotFound();
      const DateTime now = nowLocal();
      // The status has no "keep" form: it is written each time, and SessionUpdate defaults to
      // Active, so a caller has to set it even when only other values change.
      row->status = sessionStatusName(u.status);
      // An absent value leaves the time as read from the row. Pause and resume depend on this to
      // keep the seconds their snapshot has just booked.
      if (u.accumulatedSeconds) row->accumulatedSeconds = *u.accumulatedSeconds;
      if (u.endTime) row->endTime = u.endTime;
      if (u.endTrigger) row->endTrigger = *u.endTrigger;
      if (u.lastObservedAt) row->lastObservedAt = u.lastObservedAt;
      if (u.totalCost) row->totalCost = *u.totalCost;
      if (u.voidReason) row->voidReason = u.voidReason;
      if (u.voidedAt) row->voidedAt = u.voidedAt;
      if (u.voidedBy) row->voidedBy = u.voidedBy;
      row->updatedAt = now;
      db_.sessionsDao().updateSession(row->toCompanion());
      // Closing the session and freeing its resource happen in the same transaction, so neither is
      // stored without the other. A paused session keeps its resource busy. When the resource row
      // is gone, the session still closes.
      if (u.status == SessionStatus::Completed || u.status == SessionStatus::Cancelled) {
        if (std::optional<ResourceModel> resource = db_.resourcesDao().getResourceById(row->resourceId)) {
          resource->status = QStringLiteral("available");
          resource->updatedAt = now;
          db_.resourcesDao().updateResource(resource->toCompanion());
        }
      }
      // Reads the row back so that the caller gets what is stored and not the copy edited here.
      std::optional<SessionModel> stored = db_.sessionsDao().getSessionById(u.sessionId);
      if (!stored) throw DatabaseException(QStringLiteral("فشل تحديث الجلسة"), QStringLiteral("SESSION_UPDATE_FAILED"));
      Logger::info(QStringLiteral("Session updated successfully: %1").arg(u.sessionId));
      return SessionModelMapper::toEntity(*stored);
    });
  } catch (const AppException&) {
    Logger::error(QStringLiteral("Failed to update session"));
    throw;
  } catch (const std::logic_error&) {
    throw;
  } catch (const std::exception& e) {
    Logger::error(QStringLiteral("Failed to update session"), QString::fromUtf8(e.what()));
    throw DatabaseException(QStringLiteral("فشل تحديث الجلسة: ") + QString::fromUtf8(e.what()),
                            QStringLiteral("SESSION_UPDATE_ERROR"));
  }
}

// ---- Start ---------------------------------------------------------------------------------

Session SessionLocalDataSource::startSession(const StartSessionParams& p) const {
  // Ids are trimmed and checked before the transaction opens, so an empty one costs no database
  // work.
  const QString resourceId = p.resourceId.trimmed();
  const QString employeeId = p.employeeId.trimmed();
  if (resourceId.isEmpty()) throw ValidationException(QStringLiteral("معرف الجهاز مطلوب"));
  if (employeeId.isEmpty()) throw ValidationException(QStringLiteral("معرف الموظف مطلوب"));
  Logger::info(QStringLiteral("Starting session on resource: %1").arg(resourceId));
  // Shared by the three places that can discover a second start for one reservation: its status,
  // the busy resource and the guarded update at the end.
  const QString alreadyStarted = QStringLiteral("تم بدء جلسة لهذا الحجز بالفعل");

  return db_.transaction([&] {
    // These copies are changeable because a reservation, when there is one, overrides what the
    // caller sent.
    std::optional<QString> customerId = trimmedOrNone(p.customerId);
    std::optional<QString> customerName = p.customerName;
    std::optional<QString> customerPhone = p.customerPhone;
    std::optional<QString> planId = trimmedOrNone(p.pricingPlanId);
    const std::optional<QString> reservationId = trimmedOrNone(p.reservationId);
    std::optional<ReservationModel> reservation;

    if (reservationId) {
      reservation = db_.reservationsDao().getReservationById(*reservationId);
      if (!reservation || reservation->isDeleted) throw ValidationException(QStringLiteral("الحجز غير موجود"));
      // A completed reservation means a session was already started from it, so this is reported
      // as a conflict and not as invalid input like the other statuses.
      if (reservation->status == QLatin1String("completed")) throw ConflictException(alreadyStarted);
      if (reservation->status != QLatin1String("pending") && reservation->status != QLatin1String("confirmed")) {
        throw ValidationException(QStringLiteral("لا يمكن بدء جلسة لحجز ملغي أو لم يحضر صاحبه"));
      }
      if (reservation->resourceId != resourceId) throw ValidationException(QStringLiteral("الجهاز يختلف عن جهاز الحجز"));
      // A plan sent along with the start may only repeat the reservation's plan. Sending none is
      // fine, as the reservation's plan is taken over below.
      if (planId && planId != reservation->pricingPlanId) {
        throw ValidationException(QStringLiteral("خيار التسعير يختلف عن الحجز؛ عدّل الحجز أولاً"));
      }
      // The reservation decides the customer outright: when it names none, an id sent by the
      // caller is dropped too. Name and phone differ, since a blank one in the reservation leaves
      // the caller's text in place.
      customerId = trimmedOrNone(reservation->customerId);
      planId = trimmedOrNone(reservation->pricingPlanId);
      if (!reservation->customerName.trimmed().isEmpty()) customerName = reservation->customerName;
      if (!reservation->customerPhone.trimmed().isEmpty()) customerPhone = reservation->customerPhone;
    }

    // Runs after the reservation has been applied, so the check covers the customer id the session
    // will really carry.
    CustomerIdentityResolver(db_).requireUnmerged(customerId);
    const QString typedName = customerName.value_or(QString()).trimmed();
    // From here on an empty typed name is possible only together with a customer id, whose stored
    // name replaces it below.
    if (!customerId && typedName.isEmpty()) throw ValidationException(QStringLiteral("اسم العميل مطلوب"));

    const std::optional<ResourceModel> resource = db_.resourcesDao().getResourceById(resourceId);
    if (!resource) throw DatabaseException(QStringLiteral("المورد غير موجود"), QStringLiteral("RESOURCE_NOT_FOUND"));
    if (resource->status != QLatin1String("available")) {
      // When a start is sent twice, the second finds the resource busy with the session of the
      // same reservation. Looking that session up lets the caller hear "already started" and not
      // "resource busy".
      if (reservationId && db_.sessions().lookup("WHERE reservation_id = ?", {*reservationId})) {
        throw ConflictException(alreadyStarted);
      }
      const QString text = resource->status == QLatin1String("maintenance")
                               ? QStringLiteral("الجهاز ") + resource->name + QStringLiteral(" تحت الصيانة حالياً")
                               : QStringLiteral("الجهاز ") + resource->name + QStringLiteral(" مشغول حالياً");
      throw DatabaseException(text, QStringLiteral("RESOURCE_NOT_AVAILABLE"));
    }

    // Checked ahead of the permission so that a missing or inactive employee gets its own error
    // code.
    if (!isActiveUser(db_, employeeId, false)) {
      throw DatabaseException(QStringLiteral("الموظف غير موجود أو غير نشط"), QStringLiteral("EMPLOYEE_NOT_ACTIVE"));
    }
    requireActorPermissionNow(db_, employeeId, Permission::createSession);

    std::optional<ActivityModel> activity;
    // Loaded here but judged only after the plan is chosen, so a missing plan is reported before a
    // missing or archived activity.
    if (resource->activityId) activity = db_.activitiesDao().getById(*resource->activityId);
    const std::vector<PricingPlanModel> selectable = db_.resourcePricingOptionsDao().getSelectablePlans(resourceId);
    // Points into `selectable`, which therefore has to stay unchanged and in scope until the price
    // has been copied out.
    const PricingPlanModel* plan = nullptr;
    auto selectableById = [&](const QString& id) -> const PricingPlanModel* {
      for (const PricingPlanModel& candidate : selectable) {
        if (candidate.id == id) return &candidate;
      }
      return nullptr;
    };
    // Without a requested plan, the resource's default is tried first, then the only selectable
    // plan, and otherwise the caller has to choose. If the default is A but only B is selectable,
    // B is taken; with B and C selectable, the start is refused.
    if (!planId) {
      if (resource->pricingPlanId) plan = selectableById(*resource->pricingPlanId);
      if (!plan && selectable.size() == 1) plan = &selectable.front();
      if (!plan) {
        throw ValidationException(selectable.empty()
                                      ? QStringLiteral("المورد لا يملك خيار تسعير نشطًا وصالحًا؛ اضبط النشاط وخيارات التسعير أولاً")
                                      : QStringLiteral("اختر خيار التسعير"));
      }
    } else {
      // A requested plan is never replaced by a default: if it is not selectable for this
      // resource, the start fails.
      plan = selectableById(*planId);
      if (!plan) throw ValidationException(QStringLiteral("خيار التسعير غير صالح لهذا المورد أو غير نشط"));
    }
    if (!activity || activity->isArchived) throw ValidationException(QStringLiteral("نشاط المورد مؤرشف أو غير موجود"));

    // Names, rates and rounding are copied by value into the session row. The bill is worked out
    // from that row, so a later change to the plan leaves a running session's price alone.
    LockedPrice price;
    price.planId = plan->id;
    price.planName = plan->name;
    price.activityName = activity->name;
    price.hourlyRate = plan->hourlyRate;
    price.minimumCharge = plan->minimumCharge;
    price.roundingMinutes = plan->roundingIncrementMinutes;
    const bool fixedMode = plan->billingMode == QLatin1String("fixed");
    // Fixed mode alone is not enough; the price must be present and above zero. A fixed plan with
    // price 0 leaves this false and is refused just below, so it cannot slip into hourly billing.
    price.fixed = fixedMode && plan->fixedPrice && *plan->fixedPrice > 0;
    if (price.fixed) price.fixedPrice = plan->fixedPrice;
    if (fixedMode && !price.fixed) {
      throw DatabaseException(QStringLiteral("السعر الثابت لخيار التسعير غير محدد"), QStringLiteral("RESOURCE_RATE_MISSING"));
    }
    // A zero hourly rate is refused only for hourly billing; a fixed plan may well have a rate of
    // 0.
    if (!price.fixed && price.hourlyRate == 0) {
      throw DatabaseException(QStringLiteral("لا توجد تعرفة محددة لهذا المورد"), QStringLiteral("RESOURCE_RATE_MISSING"));
    }

    QString name = typedName;
    const std::optional<QString> phone = trimmedOrNone(customerPhone);
    // With a customer id, the stored name replaces the typed one. With only a phone, the customer
    // is found or created and its id is linked. With neither, the session carries the typed name
    // and no customer.
    if (customerId) {
      const std::optional<CustomerModel> customer = db_.customersDao().getCustomerById(*customerId);
      if (!customer) throw DatabaseException(QStringLiteral("العميل غير موجود أو مؤرشف"), QStringLiteral("CUSTOMER_NOT_AVAILABLE"));
      name = customer->name;
    } else if (phone) {
      // A customer found by phone keeps its stored name; the session carries that name.
      const CustomerModel customer = db_.customersDao().upsertSessionCustomer(newUuidV4(), typedName, phone);
      customerId = customer.id;
      name = customer.name;
    }
    // The typed name was checked earlier, but the name may since have come from the customer
    // record, which can be blank.
    if (name.trimmed().isEmpty()) throw ValidationException(QStringLiteral("اسم العميل مطلوب"));

    const Session session = createSession(resourceId, name, customerId, employeeId, reservationId, p.startTrigger, price);

    if (reservation) {
      const DateTime now = nowLocal();
      // The status condition makes this a guarded write: it touches the row only while the
      // reservation is still open, so the change doubles as the last check against a second start.
      db_.execute(
          "UPDATE reservations SET status = 'completed', updated_at = ?, synced_at = NULL "
          "WHERE id = ? AND status IN ('pending', 'confirmed')",
          {now, *reservationId});
      // The change count belongs to the latest statement, so it has to be read before another
      // write runs. Zero rows means the reservation was no longer open, and the throw takes the
      // new session back with it.
      if (db_.changes() != 1) throw ConflictException(alreadyStarted);
      // `reservation` was read before the update, so the log receives the earlier status, pending
      // or confirmed, and not "completed".
      audit_->logReservationSessionStart({*reservationId, session.id, reservation->status, employeeId});
    }
    audit_->logSessionStart({session.id, resourceId, session.customerName, session.lockedHourlyRate, employeeId});
    Logger::info(QStringLiteral("Session started successfully: %1").arg(session.id));
    return session;
  });
}

Session SessionLocalDataSource::createSession(const QString& resourceId, const QString& customerName,
                                              const std::optional<QString>& customerId, const QString& employeeId,
                                              const std::optional<QString>& reservationId, const QString& startTrigger,
                                              const LockedPrice& price) const {
  // Inserts the row and marks the resource busy. It repeats the customer and availability checks
  // itself, so the insert does not depend on the caller having made them.
  try {
    CustomerIdentityResolver(db_).requireUnmerged(customerId);
    std::optional<ResourceModel> resource = db_.resourcesDao().getResourceById(resourceId);
    if (!resource) throw DatabaseException(QStringLiteral("الجهاز غير موجود"), QStringLiteral("RESOURCE_NOT_FOUND"));
    if (resource->status != QLatin1String("available")) {
      throw DatabaseException(QStringLiteral("المورد غير متاح"), QStringLiteral("RESOURCE_NOT_AVAILABLE"));
    }
    const DateTime now = nowLocal();
    const QString id = newUuidV4();
    // The membership is settled at the start: its percent and id are copied into the row, and the
    // bill reads them from there. One that begins or ends during the session does not change the
    // discount.
    std::optional<CustomerMembership> membership;
    if (customerId) membership = MembershipLedger(db_).activeFor(*customerId, now);

    SessionsCompanion row = SessionsCompanion::insert(id, resourceId, customerName, now, QStringLiteral("active"), now, now);
    row.customerId = customerId;
    row.lockedHourlyRate = price.hourlyRate;
    row.lockedMinimumCharge = price.minimumCharge;
    row.lockedRoundingMinutes = price.roundingMinutes;
    row.pricingPlanId = std::optional<QString>(price.planId);
    row.pricingOptionName = std::optional<QString>(price.planName);
    // Follows the decided price, so "fixed" is stored only along with a positive fixed price.
    row.billingMode = std::optional<QString>(price.fixed ? QStringLiteral("fixed") : QStringLiteral("hourly"));
    row.fixedPrice = price.fixedPrice;
    row.activityName = std::optional<QString>(price.activityName);
    row.reservationId = reservationId;
    if (membership) {
      // Without an active membership both values stay unset, and the bill reads the missing
      // percent as 0.
      row.memberDiscountPercent = std::optional<int64_t>(membership->discountPercent);
      row.membershipId = std::optional<QString>(membership->id);
    }
    // The first snapshot measures from this mark, so time counts from the moment of insertion.
    row.lastObservedAt = std::optional<DateTime>(now);
    row.employeeId = std::optional<QString>(employeeId);
    row.startTrigger = startTrigger;
    db_.sessionsDao().insertSession(row);

    // Counterpart of the "available" that updateSession writes on completion or cancellation. A
    // second start on the same resource fails on this status.
    resource->status = QStringLiteral("busy");
    resource->updatedAt = now;
    db_.resourcesDao().updateResource(resource->toCompanion());

    const std::optional<SessionModel> stored = db_.sessionsDao().getSessionById(id);
    if (!stored) throw DatabaseException(QStringLiteral("فشل إنشاء الجلسة"), QStringLiteral("SESSION_CREATE_FAILED"));
    return SessionModelMapper::toEntity(*stored);
  } catch (const AppException&) {
    throw;
  } catch (const SqliteException&) {
    // Engine errors leave unwrapped here, unlike in the snapshot and update methods, so the caller
    // sees the original exception type.
    throw;
  } catch (const std::logic_error&) {
    throw;
  } catch (const std::exception& e) {
    Logger::error(QStringLiteral("Failed to create session"), QString::fromUtf8(e.what()));
    throw DatabaseException(QStringLiteral("فشل إنشاء الجلسة: ") + QString::fromUtf8(e.what()),
                            QStringLiteral("SESSION_CREATE_ERROR"));
  }
}

// ---- Pause, resume, void -------------------------------------------------------------------

Session SessionLocalDataSource::changeRunningState(const QString& rawId, const QString& rawActorId, bool pausing) const {
  // Shared body of pause and resume; `pausing` picks the required status, the new status and the
  // messages.
  const QString sessionId = rawId.trimmed();
  if (sessionId.isEmpty()) throw ValidationException(QStringLiteral("معرف الجلسة مطلوب"));
  Logger::info((pausing ? QStringLiteral("Pausing session: %1") : QStringLiteral("Resuming session: %1")).arg(sessionId));
  Session result = db_.transaction([&] {
    // The right is checked before the snapshot, so an actor without it causes no write.
    requireActorPermissionNow(db_, rawActorId.trimmed(), Permission::updateSession);
    // Has to run before the status changes, because the open stretch is booked under the old
    // status. Pausing a session with 600 seconds, last observed 120 seconds ago, first books 720.
    // Resuming it 300 seconds later only moves the mark, and the time stays at 720.
    snapshotSessionTime(sessionId);
    // Read after the snapshot, so the check sees the row as the snapshot left it.
    const std::optional<SessionModel> row = db_.sessionsDao().getSessionById(sessionId);
    if (!row) throwNotFound();
    // A second pause is an error and not a silent success, and the same holds for resuming a
    // session that is already running.
    if (pausing && row->status != QLatin1String("active")) {
      throw DatabaseException(QStringLiteral("الجلسة غير نشطة"), QStringLiteral("SESSION_NOT_ACTIVE"));
    }
    if (!pausing && row->status != QLatin1String("paused")) {
      throw DatabaseException(QStringLiteral("الجلسة غير موقوفة"), QStringLiteral("SESSION_NOT_PAUSED"));
    }
    // Only id and status are set; updateSession reads the row again, so the freshly booked time
    // survives.
    SessionUpdate update;
    update.sessionId = sessionId;
    update.status = pausing ? SessionStatus::Paused : SessionStatus::Active;
    return updateSession(update);
  });
  // Logged after the transaction call has returned, so a failed change leaves no success message.
  Logger::info((pausing ? QStringLiteral("Session paused successfully: %1") : QStringLiteral("Session resumed successfully: %1"))
                   .arg(sessionId));
  return result;
}

Session SessionLocalDataSource::pauseSession(const QString& sessionId, const QString& actorId) const {
  return changeRunningState(sessionId, actorId, true);
}

Session SessionLocalDataSource::resumeSession(const QString& sessionId, const QString& actorId) const {
  return changeRunningState(sessionId, actorId, false);
}

Session SessionLocalDataSource::voidSession(const VoidSessionParams& p) const {
  const QString reason = p.reason.trimmed();
  const QString sessionId = p.sessionId.trimmed();
  const QString actorId = p.actorId.trimmed();
  if (reason.isEmpty()) throw ValidationException(QStringLiteral("سبب الإلغاء مطلوب"));
  return db_.transaction([&] {
    // Brings the time up to now first, since the grace below is judged by the billable seconds.
    // With stale time, a long session could still pass as a short one.
    snapshotSessionTime(sessionId);
    const std::optional<SessionModel> row = db_.sessionsDao().getSessionById(sessionId);
    if (!row) throwNotFound();
    const Session session = SessionModelMapper::toEntity(*row);
    if (row->status != QLatin1String("active") && row->status != QLatin1String("paused")) {
      throw ConflictException(QStringLiteral("لا يمكن إلغاء جلسة منتهية"), QStringLiteral("SESSION_NOT_RUNNING"));
    }
    // Charges or billable orders on the tab block the void, because cancelling writes a total of 0
    // and creates no settlement that would collect them.
    if (!db_.transactionsDao().getSessionChargesBySessionId(sessionId).empty() ||
        !db_.cafeteriaOrdersDao().getBillableOrdersBySessionId(sessionId).empty()) {
      throw ConflictException(
          QStringLiteral("لا يمكن إلغاء جلسة عليها مشتريات أو طلبات كافتيريا. أنهِ الجلسة وسدّد الحساب، أو ألغِ الطلبات أولاً"),
          QStringLiteral("SESSION_HAS_TAB_ITEMS"));
    }
    // Within the grace any active account may void; beyond it only an active administrator.
    const bool beyondGrace = session.billableSeconds() > voidGraceSeconds(db_);
    // The limit itself still counts as within the grace: at 60 seconds, a session with 60 billable
    // seconds can be voided by any active account, while 61 needs an administrator.
    if (!isActiveUser(db_, actorId, beyondGrace)) {
      throw PermissionException(beyondGrace ? QStringLiteral("تجاوزت مهلة الإلغاء")
                                            : QStringLiteral("ليس لديك صلاحية لإلغاء الجلسة"));
    }
    SessionUpdate update;
    update.sessionId = sessionId;
    update.status = SessionStatus::Cancelled;
    // Set explicitly, since an absent cost would keep the stored one.
    update.totalCost = 0;
    update.voidedBy = actorId;
    update.voidReason = reason;
    update.voidedAt = nowLocal().toUtc();
    const Session voided = updateSession(update);
    audit_->logSessionCancellation({sessionId, reason, session.billableSeconds(), actorId, actorId});
    return voided;
  });
}

// ---- The bill --------------------------------------------------------------------------------

SessionBill SessionLocalDataSource::buildSessionBill(const Session& session, int64_t taxRateBps) const {
  // Computes the bill without writing anything. It uses the time held in the `session` passed in
  // and takes no snapshot, so a caller that needs the current amount must take one and read the
  // session again first.
  const std::optional<ResourceModel> resource = readOrThrow("RESOURCE_READ_ERROR", QStringLiteral("فشل قراءة الجهاز: "),
                                                            [&] { return db_.resourcesDao().getResourceById(session.resourceId); });
  if (!resource) throw DatabaseException(QStringLiteral("المورد غير موجود"), QStringLiteral("RESOURCE_NOT_FOUND"));

  SessionBill bill;
  // Charge discounts and charge tax are collected apart from the lines, because the lines show
  // gross amounts and both come back in the final total.
  int64_t chargeDiscount = 0;
  int64_t chargeTax = 0;
  int64_t cafeteriaTotal = 0;
  for (const CafeteriaOrderModel& order : db_.cafeteriaOrdersDao().getBillableOrdersBySessionId(session.id)) {
    BillLine line;
    line.label = QStringLiteral("طلب كافتيريا ") + order.id;
    // An order is billed as a single line for its whole total; its items hang below it for display
    // and are not added again.
    line.unitPrice = line.total = order.total;
    line.source = BillLineSource::cafeteriaOrder;
    line.sourceId = order.id;
    for (const CafeteriaOrderItemModel& item : db_.cafeteriaOrderItemsDao().getItemsByOrderId(order.id)) {
      line.items.push_back({item.id, item.productName, item.quantity, item.total});
    }
    cafeteriaTotal += order.total;
    bill.lines.push_back(std::move(line));
  }
  for (const TransactionModel& charge : db_.transactionsDao().getSessionChargesBySessionId(session.id)) {
    BillLine line;
    line.label = QStringLiteral("مشتريات على الحساب ") + charge.id;
    // The charge's amount already has its discount taken off and its tax added, so both are undone
    // to show the gross price. An amount of 1040 with discount 100 and tax 140 gives a line of
    // 1000; the total later adds 140 and takes off 100, which is 1040 again.
    line.unitPrice = line.total = charge.amount + charge.discount - charge.tax;
    line.source = BillLineSource::posCharge;
    line.sourceId = charge.id;
    chargeDiscount += charge.discount;
    chargeTax += charge.tax;
    bill.lines.push_back(std::move(line));
  }
  for (const BillLine& line : bill.lines) bill.linesTotal += line.total;

  const int64_t minutes = calculateBillableMinutes(session.billableSeconds());
  // A fixed price does not depend on minutes, so such a session uses up no package time. For the
  // others the coverage is only planned here; endSession applies it.
  if (!session.isFixedPrice()) {
    const std::vector<PlannedPackageUsage> takes = PackageLedger(db_, clock_).planCoverage(
        trimmedOrNone(session.customerId), nowLocal(), minutes, session.pricingPlanId);
    for (const PlannedPackageUsage& take : takes) {
      bill.packageCoverages.push_back({take.package.id, take.package.nameSnapshot, take.minutes, take.value});
    }
  }
  // With coverage, only the uncovered whole minutes are charged: 90 billable minutes with 60
  // covered leave 30, passed on as 1800 seconds. Without it, the exact seconds go to the cost
  // calculation.
  const int64_t covered = bill.coveredMinutes();
  const int64_t seconds = covered > 0 ? (minutes - covered) * 60 : session.billableSeconds();
  // Any package coverage lifts the minimum charge, which would otherwise be billed on top of time
  // already paid for by the package.
  const int64_t minimum = covered > 0 ? 0 : session.lockedMinimumCharge;
  const int64_t timeCost = calculateTimeCostPiastres(seconds, session.fixedChargePiastres(), session.lockedHourlyRate,
                                                     minimum, session.lockedRoundingMinutes);

  // The percent and membership id locked at the start are read from the row itself. The lookup
  // includes deleted rows, and when none is found the bill carries no member discount.
  const std::optional<SessionModel> row = db_.sessionsDao().getSessionByIdIncludingDeleted(session.id);
  const int64_t percent = row ? row->memberDiscountPercent.value_or(0) : 0;
  // The member discount applies to the time cost alone; cafeteria orders and charges keep their
  // full price.
  const int64_t memberDiscount = CustomerMembership::discountOn(timeCost, percent);
  // Charges stay out of this base because they bring their own tax, added below; including them
  // would tax them twice. With time 5000, cafeteria 2000 and member discount 500, the base is
  // 6500.
  const int64_t timeTax = InvoiceCalculator::taxOnNet(std::max<int64_t>(0, timeCost + cafeteriaTotal - memberDiscount), taxRateBps);

  bill.sessionId = session.id;
  bill.pricingPlanId = session.pricingPlanId;
  bill.pricingOptionName = session.pricingOptionName;
  bill.activityName = session.activityName;
  bill.resourceName = resource->name;
  bill.startTime = session.startTime;
  bill.endTime = session.endTime;
  bill.billableMinutes = minutes;
  bill.hourlyRate = session.lockedHourlyRate;
  bill.isFixedPrice = session.isFixedPrice();
  bill.timeCost = timeCost;
  bill.discount = chargeDiscount;
  bill.memberDiscount = memberDiscount;
  // Percent and membership are shown only when the discount comes to at least one piastre, so a
  // bill never names a membership that changed nothing.
  bill.memberDiscountPercent = memberDiscount >= 1 ? percent : 0;
  if (memberDiscount >= 1 && row) bill.membershipId = row->membershipId;
  bill.tax = timeTax + chargeTax;
  bill.total = std::max<int64_t>(0, timeCost + bill.linesTotal + bill.tax - memberDiscount - chargeDiscount);
  bill.taxRateBps = taxRateBps;
  return bill;
}

// ---- The allocation snapshot ---------------------------------------------------------------

SettlementAllocations SessionLocalDataSource::settlementSnapshot(const QString& sessionId, int64_t billTotal,
                                                                 int64_t loyaltyDiscount, int64_t billTax,
                                                                 int64_t memberDiscount, int64_t memberDiscountPercent,
                                                                 const std::optional<QString>& membershipId) const {
  // Uses the same two tab queries as buildSessionBill. The amounts passed in fit the rows read
  // here only if the tab has not changed in between, so both belong in one transaction.
  std::vector<SettledPosCharge> charges;
  std::vector<SettledCafeteriaOrder> orders;
  std::vector<SettlementLineSnapshot> lines;
  for (const TransactionModel& charge : db_.transactionsDao().getSessionChargesBySessionId(sessionId)) {
    SettledPosCharge settled{charge.amount, charge.tax, {}};
    for (const TransactionItemModel& item :
         db_.transactionItems().list("WHERE transaction_id = ? ORDER BY rowid", {charge.id})) {
      // The item goes in net of its own discount, with its tax as a separate part.
      settled.lines.push_back({item.id, item.total - item.discount, item.tax});
      // Charge items are marked restockable outright and name no order, unlike the cafeteria lines
      // below.
      lines.push_back({item.id, item.productId, item.productName, item.quantity, item.unitPrice, 0, 0, true, std::nullopt});
    }
    charges.push_back(std::move(settled));
  }
  for (const CafeteriaOrderModel& order : db_.cafeteriaOrdersDao().getBillableOrdersBySessionId(sessionId)) {
    SettledCafeteriaOrder settled{order.total, {}};
    // The kitchen had not completed the order: its items may still go back to stock.
    const bool restockable = order.status == QLatin1String("pending") || order.status == QLatin1String("preparing") ||
                             order.status == QLatin1String("ready");
    for (const CafeteriaOrderItemModel& item : db_.cafeteriaOrderItemsDao().getItemsByOrderId(order.id)) {
      settled.items.emplace_back(item.id, item.total);
      // Carries the order id, which ties the line to the order whose status decided whether it may
      // return to stock.
      lines.push_back({item.id, item.productId, item.productName, item.quantity, item.unitPrice, 0, 0, restockable, order.id});
    }
    orders.push_back(std::move(settled));
  }

  // Splits the full bill, before loyalty. The discount enters in the next step, which is given the
  // reduced sum: a bill of 8440 with 440 off is shared out as 8000 paid.
  const SettlementAllocation allocation = allocateSettlement(billTotal, charges, orders, billTax);
  // The loyalty discount comes off every component, tax included, in proportion.
  SettlementAllocations snapshot = paidShares(allocation, billTotal - loyaltyDiscount, std::move(lines));
  snapshot.loyaltyDiscount = loyaltyDiscount;
  snapshot.memberDiscount = memberDiscount;
  snapshot.memberDiscountPercent = memberDiscountPercent;
  snapshot.membershipId = membershipId;
  return snapshot;
}

// ---- Ending a session ----------------------------------------------------------------------

EndedSession SessionLocalDataSource::endSession(const EndSessionParams& p, int64_t taxRateBps) const {
  const QString sessionId = p.sessionId.trimmed();
  const QString employeeId = p.employeeId.trimmed();
  Logger::info(QStringLiteral("Ending session: %1").arg(sessionId));
  return db_.transaction([&] {
    // Books the time up to this moment, so the bill covers the last stretch. It can also raise the
    // suspicious mark, which the row read next then shows.
    snapshotSessionTime(sessionId);
    const std::optional<SessionModel> row = db_.sessionsDao().getSessionById(sessionId);
    if (!row) throwNotFound();
    // An ended session gets its own code, so a repeated end can be told apart from a status that
    // cannot be ended.
    if (row->status == QLatin1String("completed") || row->status == QLatin1String("cancelled")) {
      throw DatabaseException(QStringLiteral("الجلسة منتهية بالفعل"), QStringLiteral("SESSION_ALREADY_ENDED"));
    }
    if (row->status != QLatin1String("active") && row->status != QLatin1String("paused")) {
      throw DatabaseException(QStringLiteral("لا يمكن إنهاء الجلسة في حالتها الحالية"), QStringLiteral("SESSION_INVALID_STATUS"));
    }
    const Session session = SessionModelMapper::toEntity(*row);
    requireActorPermissionNow(db_, employeeId, Permission::endSession);
    // The mark comes from a clock that ran backwards, which makes the recorded time doubtful; the
    // ordinary right to end sessions is then not enough.
    if (session.isSuspicious && !isActiveUser(db_, employeeId, true)) {
      throw PermissionException(QStringLiteral("يتطلب إنهاء الجلسة المشبوهة صلاحية المدير"));
    }

    const std::optional<QString> customerId = trimmedOrNone(session.customerId);
    // Has to come before the bill, whose package coverage is planned from the same ledger.
    PackageLedger(db_, clock_).expireDue(customerId);
    const SessionBill bill = buildSessionBill(session, taxRateBps);
    const LoyaltyLedger loyalty(db_);
    // Points are valued against the full bill, with member discount and tax already in it. With no
    // points the ledger is not asked.
    const int64_t loyaltyDiscount = p.loyaltyPoints == 0 ? 0 : loyalty.redemptionValue(bill.total, customerId, p.loyaltyPoints);
    const int64_t amountDue = bill.total - loyaltyDiscount;

    const std::optional<SettingModel> loyaltySetting = db_.settingsDao().getSetting(QStringLiteral("loyalty_enabled"));
    const bool loyaltyOn = loyaltySetting && loyaltySetting->value == QLatin1String("true");
    std::optional<SettlementAllocations> snapshot;
    // The detailed allocation is kept only when loyalty is on or a package or member discount
    // shaped the bill. Other settlements carry just the plain notes prefix.
    if (loyaltyOn || !bill.packageCoverages.empty() || bill.memberDiscount > 0) {
      snapshot = settlementSnapshot(sessionId, bill.total, loyaltyDiscount, bill.tax, bill.memberDiscount,
                                    bill.memberDiscountPercent, bill.membershipId);
    }
    // The snapshot's tax is used when there is one, because the loyalty discount lowers the tax
    // share as well.
    const int64_t settlementTax = snapshot ? snapshot->tax() : bill.tax;
    // Compares the amount the caller confirmed with the one due now, since time or the tab may
    // have moved on. It runs before the session is closed; an absent expectation skips the check.
    if (p.expectedTotal && *p.expectedTotal != amountDue) {
      throw DatabaseException(QStringLiteral("تغيّرت الفاتورة، راجع المبلغ الجديد ثم أكّد"), QStringLiteral("BILL_CHANGED"));
    }

    const DateTime now = nowLocal().toUtc();
    SessionUpdate update;
    update.sessionId = sessionId;
    update.status = SessionStatus::Completed;
    update.endTime = now;
    update.totalCost = amountDue;
    // Stores exactly the seconds the bill was worked out from, so the ended row and the settlement
    // agree.
    update.accumulatedSeconds = session.billableSeconds();
    update.lastObservedAt = now;
    update.endTrigger = p.endTrigger;
    // Closes the session and frees the resource before the payment checks below. That order holds
    // only because they share this transaction: a missing shift or a refused credit throws and
    // undoes the closing too.
    const Session ended = updateSession(update);

    // The settlement row.
    const DateTime stamp = nowLocal();
    const QString settlementId = newUuidV4();
    const std::optional<ShiftModel> shift = db_.shiftsDao().getCurrentOpenShift();
    const QString& method = p.paymentMethod;
    // Mixed payment needs its parts, and they are validated against the amount due after loyalty,
    // not the bill total.
    if (method == QLatin1String("mixed")) {
      if (!p.tenderParts || p.tenderParts->empty()) {
        throw DatabaseException(QStringLiteral("الدفع المختلط يحتاج تحديد أجزاء الدفع"), QStringLiteral("MIXED_TENDERS_REQUIRED"));
      }
      TenderSplit::validate(*p.tenderParts, amountDue);
    }
    bool takesCash = method == QLatin1String("cash");
    // One cash part is enough to make a mixed payment count as cash for the shift rule.
    if (method == QLatin1String("mixed")) {
      for (const TenderPart& part : *p.tenderParts) takesCash = takesCash || part.method == QLatin1String("cash");
    }
    const bool reducedByPointsOrPackages = p.loyaltyPoints > 0 || !bill.packageCoverages.empty();
    // Cash needs an open shift. The exception is an amount of 0 brought about by points or
    // packages: a session fully covered by a package can end without a shift, while a zero amount
    // without either still needs one.
    if (takesCash && !shift && (amountDue > 0 || !reducedByPointsOrPackages)) {
      throw DatabaseException(QStringLiteral("لا توجد وردية مفتوحة. افتح وردية قبل تحصيل الجلسة نقداً"),
                              QStringLiteral("NO_OPEN_SHIFT"));
    }
    std::optional<DateTime> dueAt;
    // Authorised before the settlement row is inserted, with the id that row will get. A refusal
    // throws, so no unpaid settlement is left behind.
    if (method == QLatin1String("on_account")) {
      const CreditGuard guard(db_, clock_);
      guard.authorizeOnAccount(amountDue, customerId, employeeId, p.creditOverride, settlementId);
      dueAt = guard.dueAtFor(stamp, customerId);
    }

    TransactionsCompanion settlement = TransactionsCompanion::insert(settlementId, QStringLiteral("session_settlement"), amountDue,
                                                            method, employeeId, stamp, stamp);
    // Holds the loyalty and member discounts only; discounts on charges stay on the charges' own
    // rows.
    settlement.discount = snapshot ? loyaltyDiscount + bill.memberDiscount : 0;
    settlement.tax = settlementTax;
    // Built from the session id and not from the new settlement id, so a second settlement of the
    // same session would carry the same key.
    settlement.idempotencyKey = std::optional<QString>(QStringLiteral("session-settlement:") + sessionId);
    settlement.sessionId = std::optional<QString>(sessionId);
    // An open shift is recorded for every payment method, not just cash.
    settlement.shiftId = shift ? std::optional<QString>(shift->id) : std::nullopt;
    settlement.customerId = customerId;
    settlement.dueAt = dueAt;
    // A first version of the notes: the ledger entry ids do not exist yet and are added further
    // down.
    settlement.notes = std::optional<QString>(snapshot ? snapshot->settlementNotes()
                                                       : SettlementAllocations::kSettlementNotesPrefix);
    // Inserted ahead of the tenders and loyalty entries, which are created against this settlement
    // id.
    db_.transactionsDao().insertTransaction(settlement);
    if (method == QLatin1String("mixed")) db_.transactionTendersDao().insertParts(settlementId, *p.tenderParts, stamp);
    const std::optional<QString> redeemEntry = loyalty.redeem(settlementId, p.loyaltyPoints, loyaltyDiscount);
    const std::optional<QString> earnEntry = loyalty.earn(settlementId);
    // Turns the coverage planned in the bill into real package usage. It takes the bill's own list
    // and does not plan again, so the minutes used are the minutes billed.
    const std::vector<QString> usageEntries =
        PackageLedger(db_, clock_).applyUsage(bill.packageCoverages, employeeId, stamp, sessionId);
    // Now that the entries exist, their ids are put into the snapshot and the notes are written a
    // second time.
    if (snapshot) {
      snapshot->loyaltyEarnEntryId = earnEntry;
      snapshot->loyaltyRedeemEntryId = redeemEntry;
      snapshot->packageUsageEntryIds = usageEntries;
      db_.execute("UPDATE transactions SET notes = ? WHERE id = ?", {snapshot->settlementNotes(), settlementId});
    }
    // Written by its own statement because SessionUpdate has no field for it.
    if (loyaltyDiscount > 0) {
      db_.execute("UPDATE sessions SET loyalty_discount = ? WHERE id = ?", {loyaltyDiscount, sessionId});
    }

    // Only a session linked to a customer adds to a customer's record, with the amount due and the
    // same seconds that were billed.
    if (customerId) db_.customersDao().recordCompletedSession(*customerId, amountDue, session.billableSeconds(), stamp);
    audit_->logSessionEnd({sessionId, amountDue, bill.billableMinutes, employeeId});

    EndedSession result;
    result.session = ended;
    result.coveredMinutes = bill.coveredMinutes();
    result.memberDiscount = bill.memberDiscount;
    result.memberDiscountPercent = bill.memberDiscountPercent;
    result.paymentMethod = method;
    result.tax = settlementTax;
    result.tenderParts = p.tenderParts;
    return result;
  });
}

// ---- Reads ---------------------------------------------------------------------------------

std::optional<Session> SessionLocalDataSource::getSessionById(const QString& sessionId) const {
  // The return type is spelled out because the lambda returns both an empty optional and a
  // Session, which could not be deduced to one type. A missing session gives none, not an error.
  return readOrThrow("SESSION_READ_ERROR", QStringLiteral("فشل قراءة الجلسة: "), [&]() -> std::optional<Session> {
    const std::optional<SessionModel> row = db_.sessionsDao().getSessionById(sessionId);
    if (!row) return std::nullopt;
    return SessionModelMapper::toEntity(*row);
  });
}

std::vector<Session> SessionLocalDataSource::getActiveSessions() const {
  return readOrThrow("SESSIONS_READ_ERROR", QStringLiteral("فشل قراءة الجلسات النشطة: "), [&] {
    std::vector<Session> out;
    // The same two statuses takeSnapshot counts as running, so paused sessions stay on the board.
    for (const SessionModel& row : db_.sessions().list("WHERE is_deleted = 0 AND status IN ('active', 'paused')")) {
      out.push_back(SessionModelMapper::toEntity(row));
    }
    return out;
  });
}

std::vector<Resource> SessionLocalDataSource::getAllResources() const {
  return readOrThrow("RESOURCES_READ_ERROR", QStringLiteral("فشل قراءة الأجهزة: "), [&] {
    std::vector<Resource> out;
    for (const ResourceModel& row : db_.resourcesDao().getAllResources()) {
      Resource resource = ResourceModelMapper::toEntity(row);
      // The image path is cleared from each listed resource, so callers must not expect one from
      // this list.
      resource.imagePath.reset();
      out.push_back(std::move(resource));
    }
    return out;
  });
}

std::vector<Session> SessionLocalDataSource::getSessionHistory(const DateTime& from, const DateTime& to) const {
  return readOrThrow("SESSION_HISTORY_ERROR", QStringLiteral("فشل قراءة سجل الجلسات: "), [&] {
    std::vector<Session> out;
    for (const SessionModel& row : db_.sessionsDao().getSessionsByDateRange(from, to)) {
      out.push_back(SessionModelMapper::toEntity(row));
    }
    return out;
  });
}

std::vector<Session> SessionLocalDataSource::getLatestCompletedSessions(int limit) const {
  return readOrThrow("SESSION_HISTORY_ERROR", QStringLiteral("فشل قراءة سجل الجلسات: "), [&] {
    // Ordering by julianday compares end times as instants and not as text. Sessions that ended at
    // the same instant are ordered by rowid, higher first, which keeps the result stable.
    std::vector<Session> out;
    // "+status" keeps the planner off the status index, which would sort every completed session.
    for (const SessionModel& row : db_.sessions().list("WHERE +status = 'completed' AND is_deleted = 0 AND end_time IS NOT NULL "
                                                       "ORDER BY julianday(end_time) DESC, rowid DESC LIMIT ?",
                                                       {int64_t{limit}})) {
      out.push_back(SessionModelMapper::toEntity(row));
    }
    return out;
  });
}

std::optional<Session> SessionLocalDataSource::getSessionByReservationId(const QString& reservationId) const {
  return readOrThrow("SESSION_READ_ERROR", QStringLiteral("فشل قراءة الجلسة: "), [&]() -> std::optional<Session> {
    // Finds the session whatever its status, ended ones included; startSession uses the same
    // condition to recognise a second start.
    const std::optional<SessionModel> row = db_.sessions().lookup("WHERE reservation_id = ?", {reservationId});
    if (!row) return std::nullopt;
    return SessionModelMapper::toEntity(*row);
  });
}

}  // namespace orvanta
