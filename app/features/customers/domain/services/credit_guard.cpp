/*
 * Decides on-account charges by reading the customer and the current debt from the database,
 * working out the excess over the limit and, when there is one, demanding an approved override
 * that ends as an audit row. The checks run from the customer's identity through the credit switch
 * to the limit, and the first that fails throws. The same debt figure divides refunds, while the
 * payment terms give due dates. The guard keeps no debt between calls, so each decision reads it
 * anew.
 */
#include "features/customers/domain/services/credit_guard.h"

#include "core/database/app_database.h"
#include "core/database/customer_identity_resolver.h"
#include "core/database/daos/customers_dao.h"
#include "core/database/transaction_kinds.h"
#include "core/error/exceptions.h"
#include "core/security/actor_authorizer.h"
#include "core/security/approval_grants.h"
#include "core/utils/arabic_format.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "core/utils/ordered_json.h"
#include "core/utils/text_validation.h"
#include "features/customers/domain/entities/debt_aging.h"
#include "features/customers/domain/services/approval_scopes.h"
#include "features/customers/domain/services/customer_audit.h"

#include <algorithm>

namespace orvanta {

namespace {

const char* kCustomerRequired = "CREDIT_CUSTOMER_REQUIRED";

}  // namespace

CreditGuard::CreditGuard(AppDatabase& db, std::shared_ptr<const Clock> clock, std::shared_ptr<ApprovalGrants> grants)
    : db_(db), clock_(std::move(clock)), grants_(grants ? std::move(grants) : ApprovalGrants::shared()) {}

void CreditGuard::authorizeOnAccount(int64_t amount, const std::optional<QString>& customerId,
                                     const QString& employeeId, const std::optional<CreditOverride>& override,
                                     const QString& transactionId) const {
  const std::optional<QString> id = normalizedCustomerId(customerId);
  if (!id) {
    throw DatabaseException(QStringLiteral("اختر العميل أولاً. البيع الآجل يحتاج عميلاً"),
                            QString::fromLatin1(kCustomerRequired));
  }
  // A merged id is refused here rather than followed to its survivor, so the caller cannot write
  // its money row on an account that was merged away.
  CustomerIdentityResolver(db_).requireUnmerged(id);
  const std::optional<CustomerModel> customer = db_.customersDao().getCustomerById(*id);
  if (!customer) throw DatabaseException(QStringLiteral("العميل غير موجود"), QString::fromLatin1(kCustomerRequired));
  if (!customer->creditEnabled) {
    throw DatabaseException(QStringLiteral("الآجل غير مفعّل لهذا العميل"), QStringLiteral("CREDIT_NOT_ENABLED"));
  }
  const int64_t debt = db_.customersDao().currentDebt(*id);
  const QString what = QStringLiteral("credit excess");
  // Example: 30000 owed, a limit of 50000 and a charge of 25000 give an excess of 5000; a charge
  // of 20000 gives exactly 0 and passes. Plain arithmetic could wrap a huge amount into a negative
  // excess, which would count as within the limit.
  const int64_t excess =
      checkedSubtractSignedInt64(checkedAddSignedInt64(amount, debt, what), customer->creditLimit, what);
  if (excess <= 0) return;
  if (!override) {
    throw DatabaseException(QStringLiteral("تجاوز حد الآجل. المستحق ") + formatMoney(Money::fromPiastres(debt)) +
                                QStringLiteral(" والحد ") + formatMoney(Money::fromPiastres(customer->creditLimit)) +
                                QStringLiteral(" والزيادة ") + formatMoney(Money::fromPiastres(excess)) +
                                QStringLiteral(" ج.م"),
                            QStringLiteral("CREDIT_LIMIT_EXCEEDED"));
  }
  recordOverride(*override, employeeId, *id, debt, customer->creditLimit, amount, excess, transactionId);
}

void CreditGuard::recordOverride(const CreditOverride& override, const QString& employeeId, const QString& customerId,
                                 int64_t debt, int64_t limit, int64_t amount, int64_t excess,
                                 const QString& transactionId) const {
  const QString reason = override.reason.trimmed();
  if (reason.isEmpty()) {
    throw DatabaseException(QStringLiteral("سبب تجاوز حد الآجل مطلوب"), QStringLiteral("CREDIT_OVERRIDE_REASON_REQUIRED"));
  }
  refuseControlCharacters(reason, QStringLiteral("سبب تجاوز حد الآجل"), TextLines::multi);
  const QString approver = override.approverId.trimmed();
  // A PermissionException from either check leaves as the same override code, so the caller
  // handles one refusal whether the grant or the approver's right was at fault.
  try {
    // An approver id alone proves nothing: only a grant from the password check does.
    grants_->consume(override.grant, approver, creditOverrideScope(customerId, amount));
    // The approver may have lost the right after the grant was issued, so holding a grant is not
    // enough.
    requireActorPermissionNow(db_, approver, Permission::overrideCreditLimit);
  } catch (const PermissionException&) {
    throw DatabaseException(QStringLiteral("المعتمِد غير مخوّل بتجاوز حد الآجل"),
                            QStringLiteral("CREDIT_OVERRIDE_NOT_AUTHORIZED"));
  }
  // The row is filed under the approver, and the employee who made the charge appears only in the
  // JSON. The debt is the one before the charge, so owed_before + amount - credit_limit equals
  // excess.
  OrderedJson value = OrderedJson::object();
  value["approver_id"] = toStd(approver);
  value["employee_id"] = toStd(employeeId);
  value["customer_id"] = toStd(customerId);
  value["reason"] = toStd(reason);
  value["owed_before"] = debt;
  value["credit_limit"] = limit;
  value["amount"] = amount;
  value["excess"] = excess;
  const DateTime now = localNowOf(clock_);
  writeCustomerAudit(db_, approver, QStringLiteral("credit_override"), QStringLiteral("transaction"), transactionId,
                     std::nullopt, value, now);
}

std::optional<DateTime> CreditGuard::dueAtFor(const DateTime& now, const std::optional<QString>& customerId) const {
  const std::optional<QString> id = normalizedCustomerId(customerId);
  if (!id) return std::nullopt;
  // Unlike authorizeOnAccount, a merged id is followed to its survivor here, whose terms then
  // apply.
  const std::optional<CustomerModel> survivor = CustomerIdentityResolver(db_).canonicalOf(id);
  if (!survivor || !survivor->creditTermsDays) return std::nullopt;
  return addCalendarDays(now, static_cast<int>(*survivor->creditTermsDays));
}

OnAccountCorrectionSplit CreditGuard::splitCorrection(int64_t amount, const std::optional<QString>& customerId) const {
  const std::optional<QString> id = normalizedCustomerId(customerId);
  const int64_t debt = id ? db_.customersDao().currentDebt(*id) : 0;
  OnAccountCorrectionSplit split;
  // Takes amount as a positive figure. Refunding 8000 against a debt of 5000 gives 5000 off the
  // debt and 3000 in money; with no customer, or a debt of zero or below, all 8000 is money. The
  // two parts add up to amount.
  split.debtPart = debt < 1 ? 0 : std::min(amount, debt);
  split.moneyPart = amount - split.debtPart;
  return split;
}

}  // namespace orvanta
