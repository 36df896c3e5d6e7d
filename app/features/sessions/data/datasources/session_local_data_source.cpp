/*
 * Starts, pauses, resumes, voids and ends sessions and reads them back. SessionReader fetches
 * rows, SessionPlanner holds the rules and builds rows and bills, SessionWriter stores them, and
 * callers receive domain entities. A status change runs in one transaction, so the session, its
 * resource's status and the ledger entries stand or fall together. Running time is not ticked: it
 * is brought up to the clock when a row is observed, which is why pausing, voiding and ending
 * observe the row before they change its status. The failure maps at the top turn unexpected
 * errors into coded exceptions.
 */
#include "features/sessions/data/datasources/session_local_data_source.h"

#include "core/database/app_database.h"
#include "core/database/customer_identity_resolver.h"
#include "core/database/ledgers/package_ledger.h"
#include "core/error/exceptions.h"
#include "core/error/failure_map.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/audit_logger.h"
#include "core/utils/clock.h"
#include "core/utils/id_generator.h"
#include "core/utils/logger.h"
#include "core/utils/text_validation.h"
#include "features/customers/domain/entities/customer_membership.h"
#include "features/customers/domain/services/credit_guard.h"
#include "features/customers/domain/services/loyalty_ledger.h"
#include "features/customers/domain/services/membership_ledger.h"
#include "features/resources/data/models/resource_model_mapper.h"
#include "features/sessions/data/datasources/session_planner.h"
#include "features/sessions/data/datasources/session_reader.h"
#include "features/sessions/data/datasources/session_writer.h"
#include "features/sessions/data/models/session_model_mapper.h"

namespace orvanta {

namespace {

// Runs a read and lets an application exception through unchanged; other failures become a
// database failure with the given code and a text that starts with the prefix. A query that breaks
// inside getSessionById, for example, reaches the caller as SESSION_READ_ERROR.
template <class Read>
auto readOrThrow(const char* code, const QString& prefix, Read&& read) {
  const FailureMap errors = FailureMap().passing({Thrown::appException}).otherwise(
      FailureKind::Database, FailureText::after(prefix), FailureCode::fixed(QString::fromLatin1(code)));
  return wrappingErrors(errors, std::forward<Read>(read));
}

// Programming errors pass through here as they are, so a bug is not reported as a failure to save
// the time.
const FailureMap kSnapshotErrors =
    FailureMap()
        .passing({Thrown::appException, Thrown::programmingError})
        .otherwise(FailureKind::Database, FailureText::after(QStringLiteral("فشل حفظ وقت الجلسة: ")),
                   FailureCode::fixed(QStringLiteral("SESSION_SNAPSHOT_ERROR")));

// Built in a lambda so that one log setting serves two branches: application exceptions are logged
// and passed on, and the fallback is logged and given SESSION_UPDATE_ERROR. A programming error
// passes without this log entry.
const FailureMap kUpdateErrors = [] {
  const FailureLog log = FailureLog::error(QStringLiteral("Failed to update session"));
  return FailureMap()
      .passing({Thrown::appException}, log)
      .passing({Thrown::programmingError})
      .otherwise(FailureKind::Database, FailureText::after(QStringLiteral("فشل تحديث الجلسة: ")),
                 FailureCode::fixed(QStringLiteral("SESSION_UPDATE_ERROR")), log);
}();

// A value the storage refused passes on, for the repository to word in Arabic.
const FailureMap kCreateErrors =
    FailureMap()
        .passing({Thrown::appException, Thrown::storage, Thrown::programmingError})
        .otherwise(FailureKind::Database, FailureText::after(QStringLiteral("فشل إنشاء الجلسة: ")),
                   FailureCode::fixed(QStringLiteral("SESSION_CREATE_ERROR")),
                   FailureLog::error(QStringLiteral("Failed to create session")));

// Keeps the order in which the reader returned the rows.
std::vector<Session> entitiesOf(const std::vector<SessionModel>& rows) {
  std::vector<Session> out;
  for (const SessionModel& row : rows) out.push_back(SessionModelMapper::toEntity(row));
  return out;
}

}  // namespace

// The database is held by reference and must outlive this object. The clock may be null, in which
// case nowLocal uses the system time; the audit logger may not, since starting, voiding and ending
// call it without a check.
SessionLocalDataSource::SessionLocalDataSource(AppDatabase& db, std::shared_ptr<const Clock> clock,
                                               std::shared_ptr<const AuditLogger> audit)
    : db_(db), clock_(std::move(clock)), audit_(std::move(audit)) {}

// Gives local time. The observation, void and end times are converted to UTC where they are used,
// so a new caller has to decide which of the two its column or comparison needs.
DateTime SessionLocalDataSource::nowLocal() const {
  return clock_ ? DateTime::fromQDateTime(clock_->now()) : DateTime::now();
}

// ---- Time snapshots ------------------------------------------------------------------------

bool SessionLocalDataSource::snapshotSessionTime(const QString& sessionId) const {
  // True means that the clock was found set back. False therefore also covers a missing session
  // and one that is not running, not just a normal snapshot.
  return wrappingErrors(kSnapshotErrors, [&] { return takeSnapshot(sessionId); });
}

namespace {

// Brings a running row's time up to `nowUtc`; logs a clock set back. True when it was.
bool observeRunning(SessionModel& row, const DateTime& nowUtc) {
  // The row changes in memory only, and the caller decides what becomes of it: takeSnapshot stores
  // it at once, observedSession hands it on unsaved.
  const SessionPlanner::Observation seen = SessionPlanner::observe(row, sessionStatusFromName(row.status), nowUtc);
  if (seen.rolledBack) {
    Logger::warning(QStringLiteral("Clock rollback detected for session %1: expected >= %2, got %3 (delta: %4s). "
                                   "Session marked as suspicious.")
                        .arg(row.id, seen.anchor.toIso8601(), nowUtc.toIso8601())
                        .arg(seen.deltaMicros / 1000000));
  }
  return seen.rolledBack;
}

}  // namespace

// Reading, observing and writing share one transaction, because the whole row is written back and
// a change made in between would be overwritten. It can also be entered from within a caller's
// transaction, as pausing and voiding do.
bool SessionLocalDataSource::takeSnapshot(const QString& sessionId) const {
  return db_.transaction([&] {
    std::optional<SessionModel> row = SessionReader(db_).session(sessionId);
    if (!row) return false;
    // A session that has ended keeps its stored time; observing it again would move the seconds it
    // was billed for.
    if (!SessionPlanner::isRunning(row->status)) return false;
    const bool rolledBack = observeRunning(*row, nowLocal().toUtc());
    SessionWriter(db_).updateSession(*row);
    return rolledBack;
  });
}

// The counterpart of takeSnapshot that stores nothing: the caller gets the row with its time at
// now and writes it together with its own change. A row that is not running comes back as stored,
// and a missing one as empty.
std::optional<SessionModel> SessionLocalDataSource::observedSession(const QString& sessionId) const {
  return wrappingErrors(kSnapshotErrors, [&] {
    std::optional<SessionModel> row = SessionReader(db_).session(sessionId);
    if (row && SessionPlanner::isRunning(row->status)) observeRunning(*row, nowLocal().toUtc());
    return row;
  });
}

// For callers that must carry on when the snapshot fails. The error is logged and answered with
// false, which is also the answer of a snapshot without a rollback, so the result does not tell
// the two apart.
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
  // With no row given, writeSessionUpdate reads the stored one inside its own transaction and
  // applies the change to that.
  return writeSessionUpdate(std::nullopt, u);
}

// Applies a change to the row it is given or, without one, to the stored row. A given row must
// have been read in the same transaction, since a stale copy would put old values back into
// columns the update never mentions. Ending a session passes its own row, so that values it has
// only in memory are saved too.
Session SessionLocalDataSource::writeSessionUpdate(std::optional<SessionModel> row, const SessionUpdate& u) const {
  Logger::info(QStringLiteral("Updating session: %1").arg(u.sessionId));
  return wrappingErrors(kUpdateErrors, [&] {
    return db_.transaction([&] {
      const SessionReader reader(db_);
      const SessionWriter writer(db_);
      if (!row) row = reader.session(u.sessionId);
      if (!row) SessionPlanner::throwNotFound();
      const DateTime now = nowLocal();
      SessionPlanner::apply(*row, u, now);
      // Every column is written from the row, so the row is what is stored now.
      if (!writer.updateSession(*row)) {
        // Thrown before the resource is touched, so a session that could not be saved does not
        // free its device.
        throw DatabaseException(QStringLiteral("فشل تحديث الجلسة"), QStringLiteral("SESSION_UPDATE_FAILED"));
      }
      // Only the two closing statuses free the resource. A paused session keeps it, and since
      // startSession demands an available resource, nobody else can start on it meanwhile.
      if (u.status == SessionStatus::Completed || u.status == SessionStatus::Cancelled) {
        writer.setResourceStatus(row->resourceId, QStringLiteral("available"), now);
      }
      Logger::info(QStringLiteral("Session updated successfully: %1").arg(u.sessionId));
      return SessionModelMapper::toEntity(*row);
    });
  });
}

// ---- Start ---------------------------------------------------------------------------------

Session SessionLocalDataSource::startSession(const StartSessionParams& p) const {
  // Blank ids are refused before a transaction is opened. Everything after that runs in one, so a
  // refusal at a late step also takes back a customer, a session or a busy mark written earlier.
  const QString resourceId = p.resourceId.trimmed();
  const QString employeeId = p.employeeId.trimmed();
  if (resourceId.isEmpty()) throw ValidationException(QStringLiteral("معرف الجهاز مطلوب"));
  if (employeeId.isEmpty()) throw ValidationException(QStringLiteral("معرف الموظف مطلوب"));
  Logger::info(QStringLiteral("Starting session on resource: %1").arg(resourceId));
  const QString alreadyStarted = QStringLiteral("تم بدء جلسة لهذا الحجز بالفعل");

  return db_.transaction([&] {
    const SessionReader reader(db_);
    const SessionWriter writer(db_);
    const std::optional<QString> reservationId = SessionPlanner::trimmedOrNone(p.reservationId);
    std::optional<ReservationModel> reservation;
    if (reservationId) reservation = reader.reservation(*reservationId);
    // Weighs the request against the reservation, if there is one. From here on the customer and
    // the plan are read from choice and not from p, so a new check on them belongs after this
    // line.
    StartChoice choice = SessionPlanner::choiceOf(p, reservationId, reservation, resourceId, alreadyStarted);

    CustomerIdentityResolver(db_).requireUnmerged(choice.customerId);
    const QString typedName = choice.customerName.value_or(QString()).trimmed();
    // A known customer may come without a typed name, because the stored name replaces it further
    // down. Without a customer id the typed name is all there is.
    if (!choice.customerId && typedName.isEmpty()) throw ValidationException(QStringLiteral("اسم العميل مطلوب"));
    refuseControlCharacters(typedName, QStringLiteral("اسم العميل"));
    refuseControlCharacters(choice.customerPhone, QStringLiteral("رقم الهاتف"));

    const std::optional<ResourceModel> resource = reader.resource(resourceId);
    if (!resource) throw DatabaseException(QStringLiteral("المورد غير موجود"), QStringLiteral("RESOURCE_NOT_FOUND"));
    // A resource that is taken by the session of this very reservation means the start was
    // repeated; that case gets its own conflict text instead of being told that the device is
    // unavailable.
    if (resource->status != QLatin1String("available")) {
      if (reservationId && reader.sessionByReservation(*reservationId)) throw ConflictException(alreadyStarted);
      throw DatabaseException(SessionPlanner::unavailableText(*resource), QStringLiteral("RESOURCE_NOT_AVAILABLE"));
    }

    // Checked ahead of the permission, so that an unknown or inactive employee is reported with
    // EMPLOYEE_NOT_ACTIVE and not as lacking a right.
    if (!reader.isActiveUser(employeeId, false)) {
      throw DatabaseException(QStringLiteral("الموظف غير موجود أو غير نشط"), QStringLiteral("EMPLOYEE_NOT_ACTIVE"));
    }
    requireActorPermissionNow(db_, employeeId, Permission::createSession);

    std::optional<ActivityModel> activity;
    if (resource->activityId) activity = reader.activity(*resource->activityId);
    const std::vector<PricingPlanModel> selectable = reader.selectablePlans(resourceId);
    // The plan may refer to an element of selectable, so that vector has to stay alive and
    // unchanged until the price is locked.
    const PricingPlanModel& plan = SessionPlanner::choosePlan(selectable, *resource, choice.planId);
    // The price is worked out once, at the start, and travels into the session row through
    // createSession.
    const LockedPrice price = SessionPlanner::lockPrice(plan, activity);

    QString name = typedName;
    const std::optional<QString> phone = SessionPlanner::trimmedOrNone(choice.customerPhone);
    // Three cases. With an id, the stored name replaces the typed one. With only a phone number, a
    // customer is found or created and its id is attached to the session. With neither, the
    // session carries the typed name and no customer id, so its end is not recorded against a
    // customer.
    if (choice.customerId) {
      const std::optional<CustomerModel> customer = reader.customer(*choice.customerId);
      if (!customer) throw DatabaseException(QStringLiteral("العميل غير موجود أو مؤرشف"), QStringLiteral("CUSTOMER_NOT_AVAILABLE"));
      name = customer->name;
    } else if (phone) {
      // A customer found by phone keeps its stored name; the session carries that name.
      const CustomerModel customer = writer.upsertSessionCustomer(newUuidV4(), typedName, phone);
      choice.customerId = customer.id;
      name = customer.name;
    }
    // The name can have come from a stored customer by now, which the earlier check on the typed
    // name did not cover.
    if (name.trimmed().isEmpty()) throw ValidationException(QStringLiteral("اسم العميل مطلوب"));

    const Session session = createSession(resourceId, name, choice.customerId, employeeId, reservationId, p.startTrigger, price);

    // The reservation is completed only once the session exists. If that is refused, the exception
    // undoes the new session and the busy mark as well, so a reservation does not end up with a
    // second session.
    if (reservation) {
      if (!writer.completeReservation(*reservationId, nowLocal())) throw ConflictException(alreadyStarted);
      // The reservation was read before it was completed, so the status logged here is the one it
      // had until then.
      audit_->logReservationSessionStart({*reservationId, session.id, reservation->status, employeeId});
    }
    audit_->logSessionStart({session.id, resourceId, session.customerName, session.lockedHourlyRate, employeeId});
    Logger::info(QStringLiteral("Session started successfully: %1").arg(session.id));
    return session;
  });
}

// Inserts the session and marks its resource busy. It opens no transaction of its own and relies
// on the one startSession holds; called outside one, a failure between the two writes would leave
// a session on a resource that still looks available.
Session SessionLocalDataSource::createSession(const QString& resourceId, const QString& customerName,
                                              const std::optional<QString>& customerId, const QString& employeeId,
                                              const std::optional<QString>& reservationId, const QString& startTrigger,
                                              const LockedPrice& price) const {
  return wrappingErrors(kCreateErrors, [&]() -> Session {
    const SessionReader reader(db_);
    const SessionWriter writer(db_);
    // Checked again because the id may have come from the phone lookup, after the first check had
    // already run.
    CustomerIdentityResolver(db_).requireUnmerged(customerId);
    std::optional<ResourceModel> resource = reader.resource(resourceId);
    if (!resource) throw DatabaseException(QStringLiteral("الجهاز غير موجود"), QStringLiteral("RESOURCE_NOT_FOUND"));
    if (resource->status != QLatin1String("available")) {
      throw DatabaseException(QStringLiteral("المورد غير متاح"), QStringLiteral("RESOURCE_NOT_AVAILABLE"));
    }
    const DateTime now = nowLocal();
    const QString id = newUuidV4();
    std::optional<CustomerMembership> membership;
    // The membership active at this moment is written into the row, and billing is later handed
    // that row. A session without a customer id has none.
    if (customerId) membership = MembershipLedger(db_).activeFor(*customerId, now);

    writer.insertSession(SessionPlanner::sessionRow(id, resourceId, customerName, customerId, employeeId, reservationId,
                                                    startTrigger, price, membership, now));
    writer.setResourceStatus(resource->id, QStringLiteral("busy"), now);

    // The row is read back so that the entity returned shows what was stored and not merely what
    // was sent.
    const std::optional<SessionModel> stored = reader.session(id);
    if (!stored) throw DatabaseException(QStringLiteral("فشل إنشاء الجلسة"), QStringLiteral("SESSION_CREATE_FAILED"));
    return SessionModelMapper::toEntity(*stored);
  });
}

// ---- Pause, resume, void -------------------------------------------------------------------

Session SessionLocalDataSource::changeRunningState(const QString& rawId, const QString& rawActorId, bool pausing) const {
  // Pausing and resuming share this path. A pause needs an active session and a resume a paused
  // one, so pausing twice fails with SESSION_NOT_ACTIVE instead of passing unnoticed.
  const QString sessionId = rawId.trimmed();
  if (sessionId.isEmpty()) throw ValidationException(QStringLiteral("معرف الجلسة مطلوب"));
  Logger::info((pausing ? QStringLiteral("Pausing session: %1") : QStringLiteral("Resuming session: %1")).arg(sessionId));
  Session result = db_.transaction([&] {
    requireActorPermissionNow(db_, rawActorId.trimmed(), Permission::updateSession);
    // The time is settled while the old status still holds, because observing goes by the row's
    // status. For a session started at 10:00 and paused at 10:30, that half hour has to be
    // observed as active; switching first would treat it as paused. updateSession then reads the
    // row afresh and so keeps the time stored here.
    snapshotSessionTime(sessionId);
    const std::optional<SessionModel> row = SessionReader(db_).session(sessionId);
    if (!row) SessionPlanner::throwNotFound();
    if (pausing && row->status != QLatin1String("active")) {
      throw DatabaseException(QStringLiteral("الجلسة غير نشطة"), QStringLiteral("SESSION_NOT_ACTIVE"));
    }
    if (!pausing && row->status != QLatin1String("paused")) {
      throw DatabaseException(QStringLiteral("الجلسة غير موقوفة"), QStringLiteral("SESSION_NOT_PAUSED"));
    }
    SessionUpdate update;
    update.sessionId = sessionId;
    update.status = pausing ? SessionStatus::Paused : SessionStatus::Active;
    return updateSession(update);
  });
  // Logged after the transaction has returned, so success is not reported for a change that was
  // rolled back.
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

// Cancels a running session at no cost, with a mandatory reason. The actor's rights are judged
// late because the right needed depends on how long the session has run; updateSession then frees
// the resource.
Session SessionLocalDataSource::voidSession(const VoidSessionParams& p) const {
  const QString reason = p.reason.trimmed();
  const QString sessionId = p.sessionId.trimmed();
  const QString actorId = p.actorId.trimmed();
  if (reason.isEmpty()) throw ValidationException(QStringLiteral("سبب الإلغاء مطلوب"));
  refuseControlCharacters(reason, QStringLiteral("سبب الإلغاء"), TextLines::multi);
  return db_.transaction([&] {
    // Comes first so that the grace below is measured against the time up to now and not up to the
    // last snapshot.
    snapshotSessionTime(sessionId);
    const SessionReader reader(db_);
    const std::optional<SessionModel> row = reader.session(sessionId);
    if (!row) SessionPlanner::throwNotFound();
    const Session session = SessionModelMapper::toEntity(*row);
    if (!SessionPlanner::isRunning(row->status)) {
      throw ConflictException(QStringLiteral("لا يمكن إلغاء جلسة منتهية"), QStringLiteral("SESSION_NOT_RUNNING"));
    }
    // A void writes no settlement, so purchases on the tab would be left with no bill to collect
    // them.
    if (reader.hasTabItems(sessionId)) {
      throw ConflictException(
          QStringLiteral("لا يمكن إلغاء جلسة عليها مشتريات أو طلبات كافتيريا. أنهِ الجلسة وسدّد الحساب، أو ألغِ الطلبات أولاً"),
          QStringLiteral("SESSION_HAS_TAB_ITEMS"));
    }
    // Within the grace any active account that may update sessions may void; beyond it only an
    // active administrator who may also delete them. Overrides taking a right away count.
    const bool beyondGrace = session.billableSeconds() > reader.voidGraceSeconds();
    const std::optional<ActingAccount> actor = activeActorNow(db_, actorId);
    // With a grace of 300 seconds, say, a session of exactly 300 billable seconds needs
    // updateSession alone, while 301 also needs the administrator role and deleteSession. An id
    // that matches no active account yields no actor and is refused in both cases.
    const bool allowed = actor && actor->holds(Permission::updateSession) &&
                         (!beyondGrace || (actor->role == UserRole::admin && actor->holds(Permission::deleteSession)));
    if (!allowed) {
      throw PermissionException(beyondGrace ? QStringLiteral("تجاوزت مهلة الإلغاء")
                                            : QStringLiteral("ليس لديك صلاحية لإلغاء الجلسة"));
    }
    SessionUpdate update;
    update.sessionId = sessionId;
    update.status = SessionStatus::Cancelled;
    update.totalCost = 0;
    update.voidedBy = actorId;
    update.voidReason = reason;
    update.voidedAt = nowLocal().toUtc();
    const Session voided = updateSession(update);
    // Takes its seconds from the entity read before the update, so the log shows the time that had
    // run when the session was voided.
    audit_->logSessionCancellation({sessionId, reason, session.billableSeconds(), actorId, actorId});
    return voided;
  });
}

// ---- The bill --------------------------------------------------------------------------------

SessionBill SessionLocalDataSource::buildSessionBill(const Session& session, int64_t taxRateBps) const {
  // Nothing is observed or written here: the time billed is the one in the session passed in, so a
  // running session has to be brought up to date by the caller. Package use is planned, and only
  // endSession applies it.
  const SessionReader reader(db_);
  const ResourceModel resource = billedResource(session);
  return billOver(session, resource, reader.billableOrders(session.id), reader.sessionCharges(session.id),
                  reader.sessionIncludingDeleted(session.id), taxRateBps);
}

// A resource that no longer exists stops the bill with RESOURCE_NOT_FOUND, while a read that
// breaks gives RESOURCE_READ_ERROR.
ResourceModel SessionLocalDataSource::billedResource(const Session& session) const {
  std::optional<ResourceModel> resource = readOrThrow("RESOURCE_READ_ERROR", QStringLiteral("فشل قراءة الجهاز: "),
                                                      [&] { return SessionReader(db_).resource(session.resourceId); });
  if (!resource) throw DatabaseException(QStringLiteral("المورد غير موجود"), QStringLiteral("RESOURCE_NOT_FOUND"));
  return std::move(*resource);
}

// Used by buildSessionBill and by endSession, so that a bill asked for on its own and the one
// settled follow the same calculation. The rows are parameters because ending a session needs them
// again for its snapshot.
SessionBill SessionLocalDataSource::billOver(
    const Session& session, const ResourceModel& resource,
    const std::vector<std::pair<CafeteriaOrderModel, std::vector<CafeteriaOrderItemModel>>>& orders,
    const std::vector<TransactionModel>& charges, const std::optional<SessionModel>& row, int64_t taxRateBps) const {
  std::vector<PlannedPackageUsage> takes;
  // A fixed-price session uses up no package minutes. The list then stays empty and the bill has
  // no coverage to apply.
  if (!session.isFixedPrice()) {
    takes = PackageLedger(db_, clock_).planCoverage(SessionPlanner::trimmedOrNone(session.customerId), nowLocal(),
                                                    calculateBillableMinutes(session.billableSeconds()),
                                                    session.pricingPlanId);
  }
  return SessionPlanner::bill(session, resource.name, orders, charges, takes, row, taxRateBps);
}

// ---- The allocation snapshot ---------------------------------------------------------------

SettlementAllocations SessionLocalDataSource::settlementSnapshot(const QString& sessionId, int64_t billTotal,
                                                                 int64_t loyaltyDiscount, int64_t billTax,
                                                                 int64_t memberDiscount, int64_t memberDiscountPercent,
                                                                 const std::optional<QString>& membershipId) const {
  // Reads the stored bill itself. endSession calls the planner directly instead, since it already
  // holds the orders and charges.
  return SessionPlanner::snapshot(SessionReader(db_).storedBill(sessionId), billTotal, loyaltyDiscount, billTax,
                                  memberDiscount, memberDiscountPercent, membershipId);
}

// ---- Ending a session ----------------------------------------------------------------------

EndedSession SessionLocalDataSource::endSession(const EndSessionParams& p, int64_t taxRateBps) const {
  // The order is fixed: observe and bill, compare with the expected total, close the session,
  // write the settlement, then the ledger entries that point to it. A failure at any step undoes
  // them all.
  const QString sessionId = p.sessionId.trimmed();
  const QString employeeId = p.employeeId.trimmed();
  Logger::info(QStringLiteral("Ending session: %1").arg(sessionId));
  return db_.transaction([&] {
    const SessionReader reader(db_);
    const SessionWriter writer(db_);
    // The time is brought up to now here and written once, with the end itself: a failed end
    // undoes the snapshot with everything else, so writing it first changed nothing that lasts.
    std::optional<SessionModel> row = observedSession(sessionId);
    if (!row) SessionPlanner::throwNotFound();
    SessionPlanner::requireEndable(*row);
    const Session session = SessionModelMapper::toEntity(*row);
    requireActorPermissionNow(db_, employeeId, Permission::endSession);
    // The observation above may itself have found the clock set back, so a session can turn
    // suspicious within this call and need the stricter check at once.
    if (session.isSuspicious && !reader.isActiveUser(employeeId, true)) {
      throw PermissionException(QStringLiteral("يتطلب إنهاء الجلسة المشبوهة صلاحية المدير"));
    }

    const std::optional<QString> customerId = SessionPlanner::trimmedOrNone(session.customerId);
    // Runs before the bill is planned, so that the minutes of a package already past its date do
    // not cover this session.
    PackageLedger(db_, clock_).expireDue(customerId);
    // The tab is read once, for the bill and for the snapshot; the row's membership is the one
    // just read (observing the time changes nothing else in it).
    ResourceModel resource = billedResource(session);
    // Orders and charges are left non-const because they are moved into the snapshot below. After
    // that they are empty shells and must not be read.
    auto orders = reader.billableOrders(sessionId);
    std::vector<TransactionModel> charges = reader.sessionCharges(sessionId);
    const SessionBill bill = billOver(session, resource, orders, charges, row, taxRateBps);
    const LoyaltyLedger loyalty(db_);
    // The redemption is valued against the bill total only when points are used. A total of 5000
    // with points worth 500 leaves 4500 due, and that is the amount stored, settled and audited.
    const int64_t loyaltyDiscount = p.loyaltyPoints == 0 ? 0 : loyalty.redemptionValue(bill.total, customerId, p.loyaltyPoints);
    const int64_t amountDue = bill.total - loyaltyDiscount;

    std::optional<SettlementAllocations> snapshot;
    // Taken when loyalty is switched on, a package covers part of the time or a member discount
    // applies. Otherwise the settlement goes without one and no ledger ids are reserved.
    if (loyalty.settings().enabled || !bill.packageCoverages.empty() || bill.memberDiscount > 0) {
      snapshot = SessionPlanner::snapshot(reader.storedBill(std::move(charges), std::move(orders)), bill.total,
                                          loyaltyDiscount, bill.tax, bill.memberDiscount, bill.memberDiscountPercent,
                                          bill.membershipId);
    }
    // The bill was calculated before the loyalty discount was known, whereas the snapshot is given
    // that discount; its tax therefore takes precedence.
    const int64_t settlementTax = snapshot ? snapshot->tax() : bill.tax;
    // Protects a total the caller has already seen. If 5000 was expected and 4500 is now due, the
    // end stops with BILL_CHANGED before the session is closed; without an expected total nothing
    // is compared.
    if (p.expectedTotal && *p.expectedTotal != amountDue) {
      throw DatabaseException(QStringLiteral("تغيّرت الفاتورة، راجع المبلغ الجديد ثم أكّد"), QStringLiteral("BILL_CHANGED"));
    }

    const DateTime now = nowLocal().toUtc();
    SessionUpdate update;
    update.sessionId = sessionId;
    update.status = SessionStatus::Completed;
    update.endTime = now;
    update.totalCost = amountDue;
    // The seconds that were billed become the stored total, and the observation mark moves to the
    // end time, so the closed row agrees with the amount charged.
    update.accumulatedSeconds = session.billableSeconds();
    update.lastObservedAt = now;
    update.endTrigger = p.endTrigger;
    // The observed row itself is passed on. Were it read again, the discount set here and whatever
    // observedSession changed would be lost, as both exist only in memory. A discount of zero
    // leaves the row's field as it was.
    SessionModel completed = *row;
    if (loyaltyDiscount > 0) completed.loyaltyDiscount = loyaltyDiscount;
    const Session ended = writeSessionUpdate(std::move(completed), update);

    // The settlement row.
    const DateTime stamp = nowLocal();
    // Chosen ahead of the write because the credit check already names the settlement, and the
    // ledger entries refer to it afterwards.
    const QString settlementId = newUuidV4();
    const std::optional<QString> shiftId = reader.currentOpenShiftId();
    const QString& method = p.paymentMethod;
    const bool takesCash = SessionPlanner::takesCash(method, p.tenderParts, amountDue);
    const bool reducedByPointsOrPackages = p.loyaltyPoints > 0 || !bill.packageCoverages.empty();
    // Taking cash needs an open shift. Without one, 4500 due is refused; 0 due passes only if
    // points or package minutes had a part in the bill, and is refused otherwise.
    if (takesCash && !shiftId && (amountDue > 0 || !reducedByPointsOrPackages)) {
      throw DatabaseException(QStringLiteral("لا توجد وردية مفتوحة. افتح وردية قبل تحصيل الجلسة نقداً"),
                              QStringLiteral("NO_OPEN_SHIFT"));
    }
    std::optional<DateTime> dueAt;
    // Only a settlement on account gets a due date, counted from the settlement's own time stamp.
    // If the guard refuses the credit, its exception also reopens the session closed above.
    if (method == QLatin1String("on_account")) {
      const CreditGuard guard(db_, clock_);
      guard.authorizeOnAccount(amountDue, customerId, employeeId, p.creditOverride, settlementId);
      dueAt = guard.dueAtFor(stamp, customerId);
    }

    // The snapshot names the ledger entries written after the settlement: their ids are chosen
    // now, so the settlement is written once with its final notes.
    std::optional<QString> redeemId;
    std::optional<QString> earnId;
    std::vector<QString> usageIds;
    // An id is drawn only for an entry that is expected, and the usage ids match the coverages one
    // to one. Where nothing is expected the id stays empty, so it equals the ledger's answer when
    // nothing was written.
    if (snapshot) {
      if (p.loyaltyPoints != 0) redeemId = newUuidV4();
      if (loyalty.earnablePoints(QStringLiteral("session_settlement"), amountDue, method, customerId) > 0) earnId = newUuidV4();
      for (size_t i = 0; i < bill.packageCoverages.size(); ++i) usageIds.push_back(newUuidV4());
      snapshot->loyaltyRedeemEntryId = redeemId;
      snapshot->loyaltyEarnEntryId = earnId;
      snapshot->packageUsageEntryIds = usageIds;
    }
    // Has to precede the ledger calls, which are given this settlement's id. A mixed payment hands
    // over its parts; other methods pass an empty list.
    writer.writeSettlement(SessionPlanner::settlementRow(settlementId, sessionId, p, employeeId, amountDue, loyaltyDiscount,
                                                         bill, snapshot, shiftId, customerId, dueAt, stamp),
                           method == QLatin1String("mixed") ? *p.tenderParts : std::vector<TenderPart>{});
    // These calls are made without a snapshot too, with empty ids. What they return is compared
    // with the reserved ids below, so a new kind of entry has to be added in both places.
    const std::optional<QString> redeemEntry = loyalty.redeem(settlementId, p.loyaltyPoints, loyaltyDiscount, redeemId);
    const std::optional<QString> earnEntry = loyalty.earn(settlementId, earnId);
    const std::vector<QString> usageEntries =
        PackageLedger(db_, clock_).applyUsage(bill.packageCoverages, employeeId, stamp, sessionId, usageIds);
    if (snapshot && (redeemEntry != redeemId || earnEntry != earnId || usageEntries != usageIds)) {
      // An entry already there under its key answered instead: the notes name what was found.
      snapshot->loyaltyEarnEntryId = earnEntry;
      snapshot->loyaltyRedeemEntryId = redeemEntry;
      snapshot->packageUsageEntryIds = usageEntries;
      writer.setSettlementNotes(settlementId, snapshot->settlementNotes());
    }

    // Visits and spending are recorded with the amount after the loyalty discount; a session
    // without a customer id has nobody to record them for.
    if (customerId) writer.recordCompletedSession(*customerId, amountDue, session.billableSeconds(), stamp);
    audit_->logSessionEnd({sessionId, amountDue, bill.billableMinutes, employeeId});

    EndedSession result;
    result.session = ended;
    result.coveredMinutes = bill.coveredMinutes();
    result.memberDiscount = bill.memberDiscount;
    result.memberDiscountPercent = bill.memberDiscountPercent;
    result.paymentMethod = method;
    // Reports the tax of the settlement, which can differ from bill.tax when a snapshot was taken.
    result.tax = settlementTax;
    result.tenderParts = p.tenderParts;
    return result;
  });
}

// ---- Reads ---------------------------------------------------------------------------------

std::optional<Session> SessionLocalDataSource::getSessionById(const QString& sessionId) const {
  // A session that does not exist is an empty answer and not an error; only a read that breaks
  // throws.
  return readOrThrow("SESSION_READ_ERROR", QStringLiteral("فشل قراءة الجلسة: "), [&]() -> std::optional<Session> {
    const std::optional<SessionModel> row = SessionReader(db_).session(sessionId);
    if (!row) return std::nullopt;
    return SessionModelMapper::toEntity(*row);
  });
}

// Rows come back as stored. Unlike observedSession, this does not bring the running time up to
// now.
std::vector<Session> SessionLocalDataSource::getActiveSessions() const {
  return readOrThrow("SESSIONS_READ_ERROR", QStringLiteral("فشل قراءة الجلسات النشطة: "),
                     [&] { return entitiesOf(SessionReader(db_).runningSessions()); });
}

std::vector<Resource> SessionLocalDataSource::getAllResources() const {
  return readOrThrow("RESOURCES_READ_ERROR", QStringLiteral("فشل قراءة الأجهزة: "), [&] {
    std::vector<Resource> out;
    for (const ResourceModel& row : SessionReader(db_).allResources()) {
      Resource resource = ResourceModelMapper::toEntity(row);
      // Callers get no image path from this list, whatever the row holds.
      resource.imagePath.reset();
      out.push_back(std::move(resource));
    }
    return out;
  });
}

std::vector<Session> SessionLocalDataSource::getSessionHistory(const DateTime& from, const DateTime& to) const {
  return readOrThrow("SESSION_HISTORY_ERROR", QStringLiteral("فشل قراءة سجل الجلسات: "),
                     [&] { return entitiesOf(SessionReader(db_).sessionsBetween(from, to)); });
}

// The limit and the optional session id go to the reader unchanged. A failure carries the same
// code as in getSessionHistory, so the code alone does not tell which of the two reads broke.
std::vector<Session> SessionLocalDataSource::getLatestCompletedSessions(int limit,
                                                                       const std::optional<QString>& afterSessionId) const {
  return readOrThrow("SESSION_HISTORY_ERROR", QStringLiteral("فشل قراءة سجل الجلسات: "),
                     [&] { return entitiesOf(SessionReader(db_).latestCompleted(limit, afterSessionId)); });
}

// The same lookup by which startSession recognises a reservation that was already started; empty
// when the reservation has no session.
std::optional<Session> SessionLocalDataSource::getSessionByReservationId(const QString& reservationId) const {
  return readOrThrow("SESSION_READ_ERROR", QStringLiteral("فشل قراءة الجلسة: "), [&]() -> std::optional<Session> {
    const std::optional<SessionModel> row = SessionReader(db_).sessionByReservation(reservationId);
    if (!row) return std::nullopt;
    return SessionModelMapper::toEntity(*row);
  });
}

}  // namespace orvanta
