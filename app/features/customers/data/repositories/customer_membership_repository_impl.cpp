/*
 * Grants, revokes and lists customer memberships, with MembershipLedger doing the reads. Both
 * writes follow one path inside a transaction: administrator check, input checks, state checks
 * against the ledger, the row write, the audit entry, then a fresh read of the row as the result.
 * That order matters, since the state checks and the write must see the same data, and a refusal
 * must come before anything is written. The reads need only the viewCustomers permission and open
 * no transaction here.
 */
#include "features/customers/data/repositories/customer_membership_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/customer_identity_resolver.h"
#include "core/database/daos/customers_dao.h"
#include "core/database/tables/customer_memberships_table.h"
#include "core/database/tables/users_table.h"
#include "core/error/exceptions.h"
#include "core/utils/id_generator.h"
#include "core/utils/ordered_json.h"
#include "features/customers/data/repositories/customer_credit_operation.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/audit_action.h"
#include "core/utils/clock.h"
#include "core/utils/text_validation.h"
#include "features/customers/domain/services/customer_audit.h"
#include "features/customers/domain/services/membership_ledger.h"

namespace orvanta {

namespace {


void requireAdministrator(AppDatabase& db, const QString& actorId, const QString& message) {
  requireAdministratorPermissionNow(db, actorId, Permission::editCustomers, message);
}

// Passes no earlier value, for a grant and a revocation alike; the entry holds only the value
// describing the action.
void auditMembership(AppDatabase& db, const QString& actor, AuditAction action, const QString& membershipId,
                     const OrderedJson& value, const DateTime& at) {
  writeCustomerAudit(db, actor, auditActionName(action), QStringLiteral("customer_membership"), membershipId,
                     std::nullopt, value, at);
}

const QString kMembershipUnexpected = QStringLiteral("تعذّر تنفيذ عملية العضوية");

}  // namespace

CustomerMembershipRepositoryImpl::CustomerMembershipRepositoryImpl(std::shared_ptr<AppDatabase> db,
                                                                   std::shared_ptr<const Clock> clock,
                                                                   std::function<QString()> newId)
    : db_(std::move(db)), clock_(std::move(clock)), newId_(std::move(newId)) {
  // An empty generator falls back to random version 4 UUIDs, so newId_ can be called without a
  // test later on.
  if (!newId_) newId_ = [] { return newUuidV4(); };
}

DateTime CustomerMembershipRepositoryImpl::now() const { return localNowOf(clock_); }

// The time is taken when the method is called, as the lambda is built, and not when the worker
// gets to it. A membership is therefore judged as of the request.
Future<std::optional<CustomerMembership>> CustomerMembershipRepositoryImpl::activeMembershipOf(
    const QString& actorId, const QString& customerId) {
  return runCustomerCreditOperation<std::optional<CustomerMembership>>(*db_, kMembershipUnexpected, [actorId, customerId, at = now()](AppDatabase& d) {
    requireActorPermissionNow(d, actorId, Permission::viewCustomers);
    return MembershipLedger(d).activeFor(customerId, at);
  });
}

Future<std::vector<CustomerMembership>> CustomerMembershipRepositoryImpl::history(const QString& actorId,
                                                                                 const QString& customerId) {
  return runCustomerCreditOperation<std::vector<CustomerMembership>>(*db_, kMembershipUnexpected, [actorId, customerId](AppDatabase& d) {
    requireActorPermissionNow(d, actorId, Permission::viewCustomers);
    return MembershipLedger(d).historyFor(customerId);
  });
}

// At most one membership may be in force per customer. The check for an existing one and the
// insert share a transaction, so they must stay together.
Future<CustomerMembership> CustomerMembershipRepositoryImpl::grant(const GrantMembershipParams& p) {
  // Copies the clock, so the lambda does not depend on the repository object. Unlike
  // activeMembershipOf, the time is read on the worker, just before the expiry check.
  const auto clockNow = [clock = clock_] { return localNowOf(clock); };
  return runCustomerCreditOperation<CustomerMembership>(*db_, kMembershipUnexpected, [p, clockNow, newId = newId_](AppDatabase& d) {
    return d.transaction([&] {
      // Comes before the input checks, so an actor without the right gets the permission failure
      // whatever the other parameters hold.
      requireAdministrator(d, p.actorId, QStringLiteral("منح العضوية متاح للمدير فقط"));
      // The trimmed text is what gets checked, stored and audited, so a reason made only of spaces
      // counts as missing.
      const QString reason = p.reason.trimmed();
      if (reason.isEmpty()) throw ValidationException(QStringLiteral("سبب منح العضوية مطلوب"));
      refuseControlCharacters(reason, QStringLiteral("سبب المنح"), TextLines::multi);
      // Whole percentages with both ends allowed: 1 and 50 pass, 0 and 51 are refused.
      if (p.discountPercent < 1 || p.discountPercent > 50) {
        throw ValidationException(QStringLiteral("نسبة الخصم يجب أن تكون بين 1% و50%"));
      }
      // This one instant serves the expiry check, the search for an active membership, the row's
      // times and the audit entry, so they cannot disagree.
      const DateTime at = clockNow();
      // The expiry must be strictly later than now; one equal to the current instant is refused.
      if (!(p.expiresAt > at)) throw ValidationException(QStringLiteral("تاريخ انتهاء العضوية يجب أن يكون في المستقبل"));
      const auto customer = d.customersDao().getCustomerIncludingDeleted(p.customerId.trimmed());
      if (!customer || customer->isDeleted) throw NotFoundException(QStringLiteral("العميل غير موجود"));
      // A merged customer is refused here, not replaced by its survivor, so the caller has to
      // grant to the surviving customer itself.
      CustomerIdentityResolver(d).requireUnmerged(customer->id);
      const MembershipLedger ledger(d);
      if (ledger.activeFor(customer->id, at)) {
        throw ConflictException(QStringLiteral("للعميل عضوية سارية بالفعل. ألغها أولاً قبل منح عضوية جديدة"),
                                QStringLiteral("MEMBERSHIP_ALREADY_ACTIVE"));
      }
      const QString id = newId();
      const QString actor = p.actorId.trimmed();
      d.customerMemberships().insert(CustomerMembershipsCompanion::insert(id, customer->id, p.discountPercent, at,
                                                                          p.expiresAt, actor, reason, at, at));
      OrderedJson value = OrderedJson::object();
      value["customer_id"] = toStd(customer->id);
      value["discount_percent"] = p.discountPercent;
      // Written in UTC, so the audit text does not depend on the local time zone.
      value["expires_at"] = toStd(p.expiresAt.toUtc().toIso8601());
      value["reason"] = toStd(reason);
      auditMembership(d, actor, AuditAction::membershipGranted, id, value, at);
      // The row was inserted above in this same transaction, which is why the result is
      // dereferenced without a test.
      return *ledger.byId(id);
    });
  });
}

// Keeps the row and marks it revoked, so it can still be read back by id afterwards.
Future<CustomerMembership> CustomerMembershipRepositoryImpl::revoke(const RevokeMembershipParams& p) {
  const auto clockNow = [clock = clock_] { return localNowOf(clock); };
  return runCustomerCreditOperation<CustomerMembership>(*db_, kMembershipUnexpected, [p, clockNow](AppDatabase& d) {
    return d.transaction([&] {
      requireAdministrator(d, p.actorId, QStringLiteral("إلغاء العضوية متاح للمدير فقط"));
      const QString reason = p.reason.trimmed();
      if (reason.isEmpty()) throw ValidationException(QStringLiteral("سبب إلغاء العضوية مطلوب"));
      refuseControlCharacters(reason, QStringLiteral("سبب الإلغاء"), TextLines::multi);
      const MembershipLedger ledger(d);
      const auto membership = ledger.byId(p.membershipId);
      if (!membership) throw NotFoundException(QStringLiteral("العضوية غير موجودة"));
      // A second revocation is refused, which keeps the first one's time, actor and reason from
      // being overwritten. Only revokedAt is tested, so a membership past its expiry can still be
      // revoked.
      if (membership->revokedAt) {
        throw ConflictException(QStringLiteral("العضوية ملغاة بالفعل"), QStringLiteral("MEMBERSHIP_ALREADY_REVOKED"));
      }
      const DateTime at = clockNow();
      const QString actor = p.actorId.trimmed();
      CustomerMembershipsCompanion change;
      change.revokedAt = std::optional<DateTime>(at);
      change.revokedBy = std::optional<QString>(actor);
      change.revokeReason = std::optional<QString>(reason);
      change.updatedAt = at;
      // Cleared together with the change, as an assigned empty value and not a field left out.
      change.syncedAt = std::optional<DateTime>();
      d.customerMemberships().write(change, "WHERE id = ?", {membership->id});
      OrderedJson value = OrderedJson::object();
      value["customer_id"] = toStd(membership->customerId);
      value["reason"] = toStd(reason);
      auditMembership(d, actor, AuditAction::membershipRevoked, p.membershipId, value, at);
      // Read again after the write, so the caller gets the stored row with its revocation fields
      // and not the copy fetched for the checks.
      return *ledger.byId(membership->id);
    });
  });
}

}  // namespace orvanta
