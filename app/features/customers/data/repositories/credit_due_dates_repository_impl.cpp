/*
 * Reads and sets a customer's credit terms in days, and serves the debt aging built by
 * DebtAgingLedger. Each call hands a lambda to runCustomerCreditOperation, and that lambda checks
 * the actor's permission before it touches customer data. Calls about one customer first swap the
 * given id for the survivor of its merge chain, so terms are read from and written to the
 * surviving row. The one write does its checks, its patch and its audit entry in a single
 * transaction.
 */
#include "features/customers/data/repositories/credit_due_dates_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/customer_identity_resolver.h"
#include "core/database/daos/customers_dao.h"
#include "core/database/tables/users_table.h"
#include "core/error/exceptions.h"
#include "core/utils/ordered_json.h"
#include "features/customers/data/repositories/customer_credit_operation.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/audit_action.h"
#include "core/utils/clock.h"
#include "features/customers/data/datasources/debt_aging_ledger.h"
#include "features/customers/domain/services/customer_audit.h"

namespace orvanta {

namespace {

// The whole message shown for an error of no known kind; the error's own text is not added to it.
const QString kDueFailure = QStringLiteral("تعذّر تنفيذ عملية مهلة الآجل");

// Every failure but an unknown exception keeps its message; database refusals keep their code.

void requireViewer(AppDatabase& db, const QString& actorId) {
  requireActorPermissionNow(db, actorId, Permission::viewCustomerFinancials);
}

// Accepts the id of a merged customer and returns the survivor's row. An unknown id and an
// archived survivor give the same not-found failure.
CustomerModel requireCanonical(AppDatabase& db, const QString& customerId) {
  const auto survivor = CustomerIdentityResolver(db).canonicalOf(customerId.trimmed());
  if (!survivor || survivor->isDeleted) throw NotFoundException(QStringLiteral("العميل غير موجود"));
  return *survivor;
}

// Stricter than requireViewer: the actor must pass the administrator check for editCustomers, not
// merely hold a viewing right.
void requireDueDatesAdmin(AppDatabase& db, const QString& actorId) {
  requireAdministratorPermissionNow(db, actorId, Permission::editCustomers,
                                    QStringLiteral("تعديل مهلة الآجل متاح للمدير فقط"));
}

// Having no terms is written as an explicit null, so the key is present in both the old and the
// new audit value.
OrderedJson termsJson(const std::optional<int64_t>& days) {
  OrderedJson value = OrderedJson::object();
  value["credit_terms_days"] = days ? OrderedJson(*days) : OrderedJson(nullptr);
  return value;
}

}  // namespace

CreditDueDatesRepositoryImpl::CreditDueDatesRepositoryImpl(std::shared_ptr<AppDatabase> db,
                                                           std::shared_ptr<const Clock> clock)
    : db_(std::move(db)), clock_(std::move(clock)) {}

Future<std::optional<int64_t>> CreditDueDatesRepositoryImpl::creditTermsOf(const QString& actorId,
                                                                           const QString& customerId) {
  return runCustomerCreditOperation<std::optional<int64_t>>(*db_, kDueFailure, [actorId, customerId](AppDatabase& d) {
    requireViewer(d, actorId);
    return requireCanonical(d, customerId).creditTermsDays;
  });
}

Future<DebtAging> CreditDueDatesRepositoryImpl::agingOf(const QString& actorId, const QString& customerId,
                                                        const DateTime& now) {
  return runCustomerCreditOperation<DebtAging>(*db_, kDueFailure, [actorId, customerId, now](AppDatabase& d) {
    requireViewer(d, actorId);
    // Resolving first makes an unknown or archived customer fail as not found instead of reaching
    // the ledger.
    const CustomerModel customer = requireCanonical(d, customerId);
    return DebtAgingLedger().agingOf(d, customer.id, now);
  });
}

Future<std::vector<OverdueCustomer>> CreditDueDatesRepositoryImpl::overdueCustomers(const QString& actorId,
                                                                                    const DateTime& now) {
  return runCustomerCreditOperation<std::vector<OverdueCustomer>>(*db_, kDueFailure, [actorId, now](AppDatabase& d) {
    requireViewer(d, actorId);
    return DebtAgingLedger().overdueCustomers(d, now);
  });
}

Future<std::optional<int64_t>> CreditDueDatesRepositoryImpl::setCreditTerms(
    const QString& actorId, const QString& customerId, const std::optional<int64_t>& creditTermsDays) {
  // The clock is copied into the lambda rather than reached through the repository, and the time
  // is read when the body runs.
  return runCustomerCreditOperation<std::optional<int64_t>>(*db_, kDueFailure, [clock = clock_, actorId, customerId, creditTermsDays](AppDatabase& d) {
    return d.transaction([&]() -> std::optional<int64_t> {
      requireDueDatesAdmin(d, actorId);
      // An empty value passes and clears the terms. Otherwise both ends are allowed: 1 and 365 are
      // accepted, 0 and 366 refused.
      if (creditTermsDays && (*creditTermsDays < 1 || *creditTermsDays > 365)) {
        throw ValidationException(QStringLiteral("مهلة الآجل يجب أن تكون بين 1 و365 يوماً"));
      }
      const CustomerModel customer = requireCanonical(d, customerId);
      // Setting the value already stored succeeds without a write, so neither updatedAt nor the
      // audit trail shows a change that did not happen.
      if (customer.creditTermsDays == creditTermsDays) return creditTermsDays;
      // Read once, so the row's updatedAt and its audit entry carry the same instant.
      const DateTime now = localNowOf(clock);
      CustomersCompanion patch;
      patch.creditTermsDays = creditTermsDays;
      patch.updatedAt = now;
      // Assigned an empty value on purpose, so the patch clears the sync time along with the
      // change.
      patch.syncedAt = std::optional<DateTime>();
      d.customersDao().patchCustomer(customer.id, patch);
      // Holds the terms before and after: removing a 30-day term records credit_terms_days 30 as
      // the old value and null as the new one.
      writeCustomerAudit(d, actorId.trimmed(), auditActionName(AuditAction::creditTermsChanged),
                         QStringLiteral("customer"), customer.id, termsJson(customer.creditTermsDays),
                         termsJson(creditTermsDays), now);
      return creditTermsDays;
    });
  });
}

}  // namespace orvanta
