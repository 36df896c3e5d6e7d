/*
 * Works out a customer's on-account standing and records changes to it. An id is resolved to the
 * customer that survives any merges, and the debt is then read through the customers DAO; no
 * balance is written here, so a collection lowers the debt by adding a transaction row. The reads
 * accept a merged-away id, while the two writes refuse it before resolving. Inside its transaction
 * a write goes from permission to checks to the row itself, and only then to the audit entry or
 * loyalty points that follow from it.
 */
#include "features/customers/data/datasources/customer_credit_local_data_source.h"

#include "core/database/app_database.h"
#include "core/database/customer_identity_resolver.h"
#include "core/database/daos/customers_dao.h"
#include "core/database/daos/shifts_dao.h"
#include "core/database/daos/transactions_dao.h"
#include "core/database/tables/shifts_table.h"
#include "core/database/transaction_kinds.h"
#include "core/error/exceptions.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/clock.h"
#include "core/utils/id_generator.h"
#include "core/utils/ordered_json.h"
#include "features/customers/domain/services/customer_audit.h"
#include "features/customers/domain/services/loyalty_ledger.h"

namespace orvanta {

namespace {

// The surviving customer of an id; none or an archived survivor is not found.
CustomerModel requireCustomer(AppDatabase& db, const QString& customerId) {
  const std::optional<CustomerModel> survivor = CustomerIdentityResolver(db).canonicalOf(customerId.trimmed());
  if (!survivor || survivor->isDeleted) throw NotFoundException(QStringLiteral("العميل غير موجود"));
  return *survivor;
}

// Takes the switch and limit from the row passed in but reads the debt at call time, so after a
// write the caller has to pass a freshly loaded customer.
CustomerCreditFigures figuresOf(AppDatabase& db, const CustomerModel& customer) {
  return CustomerCreditFigures::of(customer.id, customer.creditEnabled, customer.creditLimit,
                                   db.customersDao().currentDebt(customer.id));
}

// Builds both the old and the new audit value, which keeps their keys identical and the two
// comparable.
OrderedJson creditTermsJson(bool enabled, int64_t limit) {
  OrderedJson value = OrderedJson::object();
  value["credit_enabled"] = enabled;
  value["credit_limit"] = limit;
  return value;
}

}  // namespace

CustomerCreditLocalDataSource::CustomerCreditLocalDataSource(std::shared_ptr<const Clock> clock)
    : clock_(std::move(clock)) {}

DateTime CustomerCreditLocalDataSource::now() const {
  return localNowOf(clock_);
}

CustomerCreditFigures CustomerCreditLocalDataSource::figures(AppDatabase& db, const QString& actorId,
                                                             const QString& customerId) const {
  // The permission comes before the lookup, so an actor without it is refused without learning
  // whether the customer exists.
  requireActorPermissionNow(db, actorId, Permission::viewCustomers);
  return figuresOf(db, requireCustomer(db, customerId));
}

std::vector<DebtHistoryEntry> CustomerCreditLocalDataSource::debtHistory(AppDatabase& db, const QString& actorId,
                                                                         const QString& customerId) const {
  requireActorPermissionNow(db, actorId, Permission::viewCustomerFinancials);
  const CustomerModel customer = requireCustomer(db, customerId);
  std::vector<DebtHistoryEntry> entries;
  // The DAO has already worked out the change and running balance of each transaction; the loop
  // only reshapes them and keeps the DAO's order.
  for (const DebtHistoryFact& fact : db.customersDao().loadDebtHistory(customer.id)) {
    const TransactionModel& t = fact.transaction;
    entries.push_back({t.id, t.type, t.paymentMethod, fact.change, fact.runningBalance, t.createdAt, t.originalSaleId,
                       t.sessionId});
  }
  return entries;
}

CustomerCreditFigures CustomerCreditLocalDataSource::setCreditTerms(AppDatabase& db, const QString& actorId,
                                                                    const QString& customerId, bool creditEnabled,
                                                                    int64_t creditLimit) const {
  // Zero is accepted as a limit; only negative values are refused, before a transaction is opened.
  if (creditLimit < 0) throw ValidationException(QStringLiteral("حد الآجل لا يمكن أن يكون سالباً"));
  return db.transaction([&] {
    requireActorPermissionNow(db, actorId, Permission::manageCustomerCredit);
    // Has to run before requireCustomer, which follows a merged id to its survivor: without this
    // check the new terms would land on the surviving customer instead of being refused.
    CustomerIdentityResolver(db).requireUnmerged(customerId.trimmed());
    // Loaded ahead of the update because the audit row needs the old switch and limit.
    const CustomerModel before = requireCustomer(db, customerId);
    const DateTime at = now();
    db.customersDao().updateCreditTerms(before.id, creditEnabled, creditLimit);
    writeCustomerAudit(db, actorId.trimmed(), QStringLiteral("credit_terms_changed"), QStringLiteral("customer"),
                       customerId, creditTermsJson(before.creditEnabled, before.creditLimit),
                       creditTermsJson(creditEnabled, creditLimit), at);
    // Loaded again because `before` still holds the terms from ahead of the update.
    return figuresOf(db, requireCustomer(db, before.id));
  });
}

// Answers a repeated request from its stored row, otherwise checks the amount, method, debt and
// shift and inserts one collection row. The debt is read in the same transaction as the insert, so
// the limit on the amount is tested against the balance the row will reduce.
DebtCollectionReceipt CustomerCreditLocalDataSource::collectDebt(AppDatabase& db, const QString& actorId,
                                                                 int64_t amount, const QString& customerId,
                                                                 PaymentMethodKind method,
                                                                 const QString& requestId) const {
  const QString request = requestId.trimmed();
  // A blank id would give unrelated collections the same idempotency key, and the second would be
  // taken for a repeat of the first.
  if (request.isEmpty()) throw ValidationException(QStringLiteral("معرف الطلب مطلوب"));
  return db.transaction([&]() -> DebtCollectionReceipt {
    requireActorPermissionNow(db, actorId, Permission::collectCustomerDebt);
    const QString key = debtCollectionIdempotencyKey(request);
    // Looked up ahead of the other checks, since a repeat must succeed even where a new collection
    // would not. After a debt of 5000 is collected in full, the repeat finds a debt of 0 and would
    // otherwise be refused as exceeding it.
    if (const auto existing = db.transactionsDao().getTransactionByIdempotencyKey(key)) {
      if (existing->type != TransactionType::debtCollection || existing->customerId != std::optional(customerId)) {
        throw DatabaseException(QStringLiteral("معرف الطلب مستخدم لعملية أخرى"),
                                QStringLiteral("COLLECTION_REQUEST_CONFLICT"));
      }
      // Amount, method and time come from the stored row, not from this call's arguments, while
      // the debt is the current one and may have moved since the first answer.
      return {existing->id,      customerId, existing->amount, existing->paymentMethod,
              db.customersDao().currentDebt(customerId), existing->createdAt};
    }
    CustomerIdentityResolver(db).requireUnmerged(customerId.trimmed());
    if (amount < 1) throw ValidationException(QStringLiteral("مبلغ التحصيل يجب أن يكون أكبر من صفر"));
    if (method != PaymentMethodKind::cash && method != PaymentMethodKind::card && method != PaymentMethodKind::eWallet) {
      throw DatabaseException(QStringLiteral("يتم التحصيل نقداً أو بالبطاقة أو بالمحفظة فقط"),
                              QStringLiteral("COLLECTION_METHOD_INVALID"));
    }
    const CustomerModel customer = requireCustomer(db, customerId);
    const int64_t debt = db.customersDao().currentDebt(customer.id);
    // An amount equal to the debt passes and settles it. As the amount is at least 1 here, a
    // customer who owes nothing is refused at this point.
    if (amount > debt) {
      throw DatabaseException(QStringLiteral("مبلغ التحصيل أكبر من المستحق على العميل"),
                              QStringLiteral("COLLECTION_EXCEEDS_DEBT"));
    }
    // Fetched for all methods but required only for cash. A card or wallet collection is tied to
    // the open shift when there is one and stored without a shift otherwise.
    const std::optional<ShiftModel> shift = db.shiftsDao().getCurrentOpenShift();
    if (method == PaymentMethodKind::cash && !shift) {
      throw DatabaseException(QStringLiteral("لا توجد وردية مفتوحة. افتح وردية قبل أي حركة نقدية"),
                              QStringLiteral("NO_OPEN_SHIFT"));
    }
    // One clock reading serves both timestamps of the row and the receipt, so they agree.
    const DateTime at = now();
    const QString id = newUuidV4();
    const QString token = paymentMethodToken(method);
    TransactionsCompanion row =
        TransactionsCompanion::insert(id, TransactionType::debtCollection, amount, token, actorId.trimmed(), at, at);
    row.idempotencyKey = std::optional<QString>(key);
    row.shiftId = shift ? std::optional<QString>(shift->id) : std::nullopt;
    row.customerId = std::optional<QString>(customerId);
    row.notes = std::optional<QString>(QStringLiteral("تحصيل دين"));
    db.transactionsDao().insertTransaction(row);
    // The ledger is given only the transaction id, so the row must already be inserted. Running in
    // the same transaction keeps the collection and its points together.
    LoyaltyLedger(db).earn(id);
    // The remaining debt is computed, not read again: a debt of 5000 less a collection of 2000
    // gives 3000.
    return {id, customerId, amount, token, debt - amount, at};
  });
}

}  // namespace orvanta
