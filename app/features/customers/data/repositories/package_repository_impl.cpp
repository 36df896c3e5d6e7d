/*
 * Manages prepaid minute packages: the definitions on offer, their sale to customers, refunds of
 * the unused value, and the views and notices built from them. Operations run on the database
 * worker through runRepositoryOperation, and those that can write do so inside one transaction, so
 * money, package, loyalty and audit rows succeed or fail together. PackageLedger owns balances,
 * expiry and status changes, and this code asks it rather than working them out. Sales and refunds
 * store an idempotency key on their transaction, which lets a repeated call return the first
 * outcome instead of moving money twice.
 */
#include "features/customers/data/repositories/package_repository_impl.h"


#include "core/database/app_database.h"
#include "core/database/customer_identity_resolver.h"
#include "core/database/daos/customer_packages_dao.h"
#include "core/database/daos/customers_dao.h"
#include "core/database/daos/package_definitions_dao.h"
#include "core/database/daos/package_entries_dao.h"
#include "core/database/daos/pricing_plans_dao.h"
#include "core/database/daos/shifts_dao.h"
#include "core/database/daos/transactions_dao.h"
#include "core/database/daos/users_dao.h"
#include "core/database/repository_operation.h"
#include "core/database/tables/package_definitions_table.h"
#include "core/database/tables/pricing_plans_table.h"
#include "core/database/tables/shifts_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/database/tables/users_table.h"
#include "core/database/transaction_kinds.h"
#include "core/error/exceptions.h"
#include "core/security/actor_authorizer.h"
#include "core/security/approval_grants.h"
#include "core/utils/id_generator.h"
#include "core/utils/money_entry_limit.h"
#include "core/utils/name_order.h"
#include "core/utils/ordered_json.h"
#include "core/utils/text_validation.h"
#include "features/customers/domain/services/approval_scopes.h"
#include "features/customers/domain/services/customer_audit.h"
#include "features/customers/domain/services/loyalty_ledger.h"

#include <algorithm>

namespace orvanta {

namespace {

const QString kUnexpected = QStringLiteral("فشل تنفيذ عملية الباقة");
// Audit rows use this entity type for definitions and for sold packages alike; the action name
// tells which of the two the entity id belongs to.
const QString kEntityPackage = QStringLiteral("package");
const QString kInvalidDefinition = QStringLiteral("أدخل اسماً ودقائق وسعراً صحيحين، ومدة صلاحية موجبة إن وُجدت");
const QString kPackageNoOpenShift = QStringLiteral("لا توجد وردية مفتوحة. افتح وردية قبل أي حركة نقدية");
const QString kApproverNotAuthorized = QStringLiteral("المعتمِد غير مخوّل باسترداد الباقات");

PackageDefinition definitionOf(const PackageDefinitionModel& row) {
  return {row.id, row.name, row.pricingPlanId, row.minutes, row.price, row.validityDays, row.isActive};
}

// A missing validity is written as an explicit null, so the key is present in each snapshot and a
// change to or from no expiry shows up.
OrderedJson definitionJson(const QString& name, const QString& planId, int64_t minutes, int64_t price,
                           const std::optional<int64_t>& validityDays) {
  OrderedJson json = OrderedJson::object();
  json["name"] = toStd(name);
  json["pricing_plan_id"] = toStd(planId);
  json["minutes"] = minutes;
  json["price"] = price;
  json["validity_days"] = validityDays ? OrderedJson(*validityDays) : OrderedJson(nullptr);
  return json;
}

// Shared by sales and refunds. Split and on-account payments are left out, so a package is paid
// for in full by one method and its refund has one method to go back to.
bool isPackageMethod(PaymentMethodKind method) {
  return method == PaymentMethodKind::cash || method == PaymentMethodKind::card || method == PaymentMethodKind::eWallet;
}

// Shared by create and update, and run inside their transaction so the plan it checks can't change
// before the write. It trims only its own copy of the name; callers must trim again before
// storing.
void validateInput(AppDatabase& db, const PackageDefinitionInput& input) {
  const QString name = input.name.trimmed();
  // The name must have 1 to 100 characters after trimming. An empty validity means no expiry,
  // while a validity of 0 days is refused.
  if (name.isEmpty() || name.size() > 100 || input.minutes <= 0 || input.price <= 0 ||
      (input.validityDays && *input.validityDays <= 0)) {
    throw ValidationException(kInvalidDefinition, QStringLiteral("PACKAGE_DEFINITION_INVALID"));
  }
  refuseControlCharacters(name, QStringLiteral("اسم الباقة"));
  requireWithinMoneyEntryLimit({input.price});
  // A definition needs a plan that is active now. Selling is less strict and refuses only a
  // missing or deleted plan, so deactivating a plan doesn't stop sales of packages already defined
  // on it.
  const auto plan = db.pricingPlansDao().getPricingPlanById(input.pricingPlanId);
  if (!plan || plan->isDeleted || !plan->isActive) {
    throw ValidationException(QStringLiteral("اختر خيار تسعير صالحاً للباقة"), QStringLiteral("PACKAGE_PLAN_INVALID"));
  }
}

PackageDefinitionModel requireDefinition(AppDatabase& db, const QString& id) {
  auto row = db.packageDefinitionsDao().getById(id);
  if (!row) {
    throw NotFoundException(QStringLiteral("الباقة المطلوبة غير موجودة"), QStringLiteral("PACKAGE_DEFINITION_NOT_FOUND"));
  }
  return *row;
}

// Leaves the audit's old-value slot empty. Where an earlier state matters, the caller puts it
// inside the value under "before".
void audit(AppDatabase& db, const QString& actor, const QString& action, const QString& entityType,
           const QString& entityId, const OrderedJson& value, const DateTime& at) {
  writeCustomerAudit(db, actor.trimmed(), action, entityType, entityId, std::nullopt, value, at);
}

// Joins the stored row with the balance worked out by the ledger. It changes nothing, so a caller
// that needs an up-to-date expiry must run that first, as listCustomerPackages does.
CustomerPackage viewOf(AppDatabase& db, const PackageLedger& ledger, const CustomerPackageModel& row) {
  const PackageBalance balance = ledger.balanceOf(row);
  CustomerPackage view;
  view.id = row.id;
  view.customerId = row.customerId;
  view.nameSnapshot = row.nameSnapshot;
  view.pricingPlanId = row.pricingPlanId;
  view.pricingOptionNameSnapshot = row.pricingOptionNameSnapshot;
  view.totalMinutes = row.totalMinutes;
  view.pricePaid = row.pricePaid;
  // An unknown stored status is shown as active, which affects only the view; refundPackage reads
  // the status itself and refuses an unknown one.
  view.status = customer_package_status::fromStorage(row.status).value_or(CustomerPackageStatus::active);
  view.usedMinutes = balance.usedMinutes;
  view.remainingMinutes = balance.remainingMinutes;
  view.remainingValue = balance.remainingValue;
  view.saleTransactionId = row.saleTransactionId;
  view.createdAt = row.createdAt;
  view.expiresAt = row.expiresAt;
  // The payment method is stored on the sale and not on the package. If the sale can't be found or
  // its token can't be parsed, the field stays empty.
  if (const auto sale = db.transactionsDao().getTransactionById(row.saleTransactionId)) {
    view.paymentMethod = parsePaymentMethod(sale->paymentMethod);
  }
  return view;
}

// The link is held by the package row, so the search goes from the sale's id to the package that
// names it.
std::optional<CustomerPackageModel> packageOfSale(AppDatabase& db, const QString& transactionId) {
  return db.customerPackages().lookup("WHERE sale_transaction_id = ?", {transactionId});
}

// Returned minutes win over the status: a reversal that gave 30 minutes back says so even if the
// package has since been refunded. Otherwise only refunded has its own text, and any other status
// gets the expiry message.
QString noticeMessage(bool minutesReturned, CustomerPackageStatus status, int64_t minutes, const QString& name) {
  if (minutesReturned) {
    return QStringLiteral("أُعيدت ") + QString::number(minutes) + QStringLiteral(" دقيقة إلى باقة «") + name +
           QStringLiteral("»");
  }
  if (status == CustomerPackageStatus::refunded) {
    return QStringLiteral("سبق استرداد باقة «") + name + QStringLiteral("» فلم تُعد الدقائق إلى رصيدها ولا يُرد أي مبلغ");
  }
  return QStringLiteral("انتهت صلاحية باقة «") + name + QStringLiteral("» فلم تُعد الدقائق إلى رصيدها ولا يُرد أي مبلغ");
}

// The approver of a refund by another method: an active, non-deleted account holding
// refundPackages by its role and its own overrides, read now.
void requireRefundApprover(AppDatabase& db, ApprovalGrants& grants, const PackageRefundApproval& approval,
                           const QString& packageId) {
  // Trimmed once so the grant and the permission check are both made against the same id.
  const QString approver = approval.approverId.trimmed();
  // The scope names this package, which ties the approval to it. The permission is then checked as
  // well, since a valid grant doesn't show what the approver may do today.
  try {
    // An approver id alone proves nothing: only a grant from the password check does.
    grants.consume(approval.grant, approver, packageRefundScope(packageId));
    requireActorPermissionNow(db, approver, Permission::refundPackages);
  } catch (const PermissionException&) {
    // Turned into a database refusal with its own code, so the caller can tell an unfit approver
    // from an acting user who lacks permission.
    throw DatabaseException(kApproverNotAuthorized, QStringLiteral("PACKAGE_REFUND_APPROVER_NOT_AUTHORIZED"));
  }
}

}  // namespace

// Without grants of its own the repository uses the shared store, so a grant issued there can be
// found here.
PackageRepositoryImpl::PackageRepositoryImpl(std::shared_ptr<AppDatabase> db, std::shared_ptr<const Clock> clock,
                                             std::shared_ptr<ApprovalGrants> grants)
    : db_(std::move(db)), clock_(std::move(clock)), grants_(grants ? std::move(grants) : ApprovalGrants::shared()) {}

// Used both to store a sale and to find it again, also by the receipt lookup. Trimming makes " r1
// " and "r1" the same request. Changing the prefix would cut existing sales off from their retries
// and receipts.
QString PackageRepositoryImpl::saleKey(const QString& requestId) {
  return QStringLiteral("package-sale:") + requestId.trimmed();
}

Future<std::vector<PackageDefinition>> PackageRepositoryImpl::listDefinitions(const QString& actorId,
                                                                             bool includeArchived) {
  return runRepositoryOperation<std::vector<PackageDefinition>>(*db_, kUnexpected, [actorId, includeArchived](AppDatabase& d) {
    // Seeing archived definitions needs the managing permission; the active list is open to those
    // who may view customers.
    requireActorPermissionNow(d, actorId, includeArchived ? Permission::managePackages : Permission::viewCustomers);
    std::vector<PackageDefinition> definitions;
    // Ordering by id within a name gives equal names a fixed order, which the natural sort below
    // relies on.
    for (const auto& row : d.packageDefinitions().list(includeArchived ? "ORDER BY name ASC, id ASC"
                                                                       : "WHERE is_active = 1 ORDER BY name ASC, id ASC")) {
      definitions.push_back(definitionOf(row));
    }
    // "باقة 5 ساعات" before "باقة 10 ساعات"; equal names stay in id order.
    sortByNaturalName(definitions, &PackageDefinition::name);
    return definitions;
  });
}

Future<PackageDefinition> PackageRepositoryImpl::createDefinition(const QString& actorId,
                                                                 const PackageDefinitionInput& input) {
  return runRepositoryOperation<PackageDefinition>(*db_, kUnexpected, [actorId, input, clock = clock_](AppDatabase& d) {
    return d.transaction([&] {
      requireActorPermissionNow(d, actorId, Permission::managePackages);
      validateInput(d, input);
      // One moment serves as created time, updated time and audit time.
      const DateTime at = localNowOf(clock);
      const QString id = newUuidV4();
      const QString name = input.name.trimmed();
      PackageDefinitionsCompanion row =
          PackageDefinitionsCompanion::insert(id, name, input.pricingPlanId, input.minutes, input.price, at, at);
      row.validityDays = input.validityDays;
      d.packageDefinitionsDao().insertDefinition(row);
      OrderedJson value = OrderedJson::object();
      // Only an "after" side is written, since nothing existed before.
      value["after"] = definitionJson(name, input.pricingPlanId, input.minutes, input.price, input.validityDays);
      audit(d, actorId, QStringLiteral("package_definition_create"), kEntityPackage, id, value, at);
      // The row is read back because isActive isn't set above; its returned value is the one the
      // table holds.
      return definitionOf(requireDefinition(d, id));
    });
  });
}

Future<PackageDefinition> PackageRepositoryImpl::updateDefinition(const QString& actorId, const QString& definitionId,
                                                                 const PackageDefinitionInput& input) {
  return runRepositoryOperation<PackageDefinition>(*db_, kUnexpected, [actorId, definitionId, input, clock = clock_](AppDatabase& d) {
    return d.transaction([&] {
      requireActorPermissionNow(d, actorId, Permission::managePackages);
      // Read before the write for the audit's "before" side, and so that an unknown id is refused
      // before the input is checked.
      const PackageDefinitionModel before = requireDefinition(d, definitionId);
      validateInput(d, input);
      const DateTime at = localNowOf(clock);
      const QString name = input.name.trimmed();
      PackageDefinitionsCompanion change;
      change.name = name;
      change.pricingPlanId = input.pricingPlanId;
      change.minutes = input.minutes;
      change.price = input.price;
      change.validityDays = input.validityDays;
      change.updatedAt = at;
      // Packages already sold keep their terms: sellPackage copies the name, minutes and price
      // into the package row, and viewOf reads them from there.
      d.packageDefinitions().write(change, "WHERE id = ?", {before.id});
      OrderedJson value = OrderedJson::object();
      value["before"] = definitionJson(before.name, before.pricingPlanId, before.minutes, before.price, before.validityDays);
      value["after"] = definitionJson(name, input.pricingPlanId, input.minutes, input.price, input.validityDays);
      audit(d, actorId, QStringLiteral("package_definition_update"), kEntityPackage, before.id, value, at);
      return definitionOf(requireDefinition(d, before.id));
    });
  });
}

Future<PackageDefinition> PackageRepositoryImpl::setDefinitionActive(const QString& actorId, const QString& definitionId,
                                                                    bool active) {
  return runRepositoryOperation<PackageDefinition>(*db_, kUnexpected, [actorId, definitionId, active, clock = clock_](AppDatabase& d) {
    return d.transaction([&] {
      requireActorPermissionNow(d, actorId, Permission::managePackages);
      const PackageDefinitionModel row = requireDefinition(d, definitionId);
      // Setting the state it already has returns early, leaving the updated time alone and adding
      // no audit row.
      if (row.isActive == active) return definitionOf(row);
      const DateTime at = localNowOf(clock);
      PackageDefinitionsCompanion change;
      change.isActive = active;
      change.updatedAt = at;
      // Archiving only clears the flag. The row stays, so it can be restored and the definition id
      // kept in sold packages still resolves.
      d.packageDefinitions().write(change, "WHERE id = ?", {row.id});
      OrderedJson value = OrderedJson::object();
      value["is_active"] = active;
      audit(d, actorId, active ? QStringLiteral("package_definition_restore") : QStringLiteral("package_definition_archive"),
            kEntityPackage, row.id, value, at);
      return definitionOf(requireDefinition(d, row.id));
    });
  });
}

Future<std::vector<CustomerPackage>> PackageRepositoryImpl::listCustomerPackages(const QString& actorId,
                                                                                const QString& customerId) {
  return runRepositoryOperation<std::vector<CustomerPackage>>(*db_, kUnexpected, [actorId, customerId, clock = clock_](AppDatabase& d) {
    // A transaction is used for this listing because the expiry step can write. It runs before the
    // rows are read, so statuses and balances already reflect packages whose time is up.
    return d.transaction([&] {
      requireActorPermissionNow(d, actorId, Permission::viewCustomers);
      const PackageLedger ledger(d, clock);
      (void)ledger.expireDue(customerId);
      std::vector<CustomerPackageModel> rows = d.customerPackagesDao().getForCustomer(customerId.trimmed());
      // Newest first, compared as instants. The stable sort keeps the DAO's order for packages
      // created at the same microsecond.
      std::stable_sort(rows.begin(), rows.end(), [](const CustomerPackageModel& a, const CustomerPackageModel& b) {
        return a.createdAt.microsecondsSinceEpoch() > b.createdAt.microsecondsSinceEpoch();
      });
      std::vector<CustomerPackage> packages;
      packages.reserve(rows.size());
      for (const auto& row : rows) packages.push_back(viewOf(d, ledger, row));
      return packages;
    });
  });
}

Future<std::vector<PackageHistoryEntry>> PackageRepositoryImpl::getHistory(const QString& actorId,
                                                                          const QString& customerPackageId) {
  return runRepositoryOperation<std::vector<PackageHistoryEntry>>(*db_, kUnexpected, [actorId, customerPackageId](AppDatabase& d) {
    // Entries show money values as well as minutes, so this asks for the financial permission and
    // not the plain customer view that the package list needs.
    requireActorPermissionNow(d, actorId, Permission::viewCustomerFinancials);
    // Goes through the ledger first so that an unknown package is refused instead of looking like
    // one with an empty history.
    const CustomerPackageModel package = PackageLedger(d).requirePackage(customerPackageId);
    std::vector<PackageHistoryEntry> history;
    for (const auto& e : d.packageEntriesDao().getForPackage(package.id)) {
      history.push_back({e.id, e.kind, e.minutes, e.value, e.createdAt, e.sessionId, e.sourceEntryId, e.employeeId});
    }
    return history;
  });
}

Future<CustomerPackage> PackageRepositoryImpl::sellPackage(const QString& actorId, const QString& customerId,
                                                          const QString& definitionId, PaymentMethodKind paymentMethod,
                                                          const QString& requestId) {
  return runRepositoryOperation<CustomerPackage>(
      *db_, kUnexpected, [actorId, customerId, definitionId, paymentMethod, requestId, clock = clock_](AppDatabase& d) {
        return d.transaction([&] {
          requireActorPermissionNow(d, actorId, Permission::sellPackages);
          // Without an id all such sales would share one key, and the second would be mistaken for
          // a repeat of the first.
          if (requestId.trimmed().isEmpty()) throw ValidationException(QStringLiteral("معرف الطلب مطلوب"));
          const PackageLedger ledger(d, clock);
          const QString key = saleKey(requestId);
          const QString customer = customerId.trimmed();
          // Checked before the customer, plan and shift, so a retry gets its package back even if
          // the definition was archived or the shift closed meanwhile. The customer and definition
          // must match the first sale; a key whose sale has no package or another one is a
          // conflict.
          if (const auto earlier = d.transactionsDao().getTransactionByIdempotencyKey(key)) {
            const auto package = packageOfSale(d, earlier->id);
            if (package && package->customerId == customer && package->definitionId == definitionId) {
              return viewOf(d, ledger, *package);
            }
            throw DatabaseException(QStringLiteral("معرف الطلب مستخدم لعملية أخرى"), QStringLiteral("PACKAGE_REQUEST_CONFLICT"));
          }
          // Comes before the customer lookup so a merged id gets its own refusal and not the
          // request to choose a customer.
          CustomerIdentityResolver(d).requireUnmerged(customer);
          const auto customerRow = customer.isEmpty() ? std::nullopt : d.customersDao().getCustomerById(customer);
          if (!customerRow) {
            throw DatabaseException(QStringLiteral("اختر العميل أولاً. بيع الباقة يحتاج عميلاً"),
                                    QStringLiteral("PACKAGE_CUSTOMER_REQUIRED"));
          }
          if (!isPackageMethod(paymentMethod)) {
            throw DatabaseException(QStringLiteral("تُباع الباقة نقداً أو بالبطاقة أو بالمحفظة فقط"),
                                    QStringLiteral("PACKAGE_METHOD_INVALID"));
          }
          const PackageDefinitionModel definition = requireDefinition(d, definitionId);
          if (!definition.isActive) {
            throw DatabaseException(QStringLiteral("هذه الباقة مؤرشفة ولا يمكن بيعها"), QStringLiteral("PACKAGE_DEFINITION_ARCHIVED"));
          }
          const auto plan = d.pricingPlansDao().getPricingPlanById(definition.pricingPlanId);
          // The plan's name is copied into the package below, so the row has to exist.
          if (!plan || plan->isDeleted) {
            throw DatabaseException(QStringLiteral("خيار التسعير الخاص بالباقة غير متاح"), QStringLiteral("PACKAGE_PLAN_INVALID"));
          }
          // The open shift is looked up for each sale but demanded only for cash, because cash has
          // to be counted in a drawer. A card sale without a shift goes through with an empty
          // shift id.
          const auto shift = d.shiftsDao().getCurrentOpenShift();
          if (paymentMethod == PaymentMethodKind::cash && !shift) {
            throw DatabaseException(kPackageNoOpenShift, QStringLiteral("NO_OPEN_SHIFT"));
          }
          const DateTime at = localNowOf(clock);
          const QString actor = actorId.trimmed();
          const QString transactionId = newUuidV4();
          const QString token = paymentMethodToken(paymentMethod);
          // The amount is taken from the stored definition and not from the caller, so the price
          // can't differ from the one on offer.
          TransactionsCompanion sale =
              TransactionsCompanion::insert(transactionId, TransactionType::packageSale, definition.price, token, actor, at, at);
          sale.discount = int64_t{0};
          sale.tax = int64_t{0};
          // This stored key is what the retry check at the top finds.
          sale.idempotencyKey = std::optional<QString>(key);
          sale.shiftId = shift ? std::optional<QString>(shift->id) : std::nullopt;
          sale.customerId = std::optional<QString>(customerRow->id);
          sale.notes = std::optional<QString>(QStringLiteral("بيع باقة"));
          // The sale goes in first because both the package row and the loyalty step refer to its
          // id.
          d.transactionsDao().insertTransaction(sale);
          const QString packageId = newUuidV4();
          // The name, plan name, minutes and price are copied as they are now, so later edits to
          // the definition or plan don't alter what the customer bought.
          CustomerPackagesCompanion row = CustomerPackagesCompanion::insert(
              packageId, customerRow->id, definition.id, definition.name, definition.pricingPlanId, plan->name,
              definition.minutes, definition.price, transactionId, toStorage(CustomerPackageStatus::active), at, at);
          // Days are counted as 86400 seconds from the moment of sale: 30 days is 2,592,000
          // seconds, so a package sold at 15:20 runs out at a time of day and not at midnight. No
          // validity leaves the expiry empty.
          row.expiresAt = definition.validityDays ? std::optional(at.addSeconds(*definition.validityDays * 86400))
                                                  : std::optional<DateTime>();
          d.customerPackagesDao().insertPackage(row);
          // Given only the transaction id, so the sale must already be stored. Running inside the
          // same transaction means a failure here also undoes the sale.
          LoyaltyLedger(d).earn(transactionId);
          OrderedJson value = OrderedJson::object();
          value["customer_id"] = toStd(customerRow->id);
          value["definition_id"] = toStd(definition.id);
          value["price_paid"] = definition.price;
          value["total_minutes"] = definition.minutes;
          value["payment_method"] = toStd(token);
          value["transaction_id"] = toStd(transactionId);
          audit(d, actor, QStringLiteral("package_sale"), kEntityPackage, packageId, value, at);
          return viewOf(d, ledger, ledger.requirePackage(packageId));
        });
      });
}

Future<PackageRefund> PackageRepositoryImpl::refundPackage(const QString& actorId,
                                                          const std::optional<PackageRefundApproval>& approval,
                                                          const QString& customerPackageId,
                                                          std::optional<PaymentMethodKind> paymentMethod) {
  return runRepositoryOperation<PackageRefund>(
      *db_, kUnexpected,
      [actorId, approval, customerPackageId, paymentMethod, clock = clock_, grants = grants_](AppDatabase& d) {
        return d.transaction([&] {
          // The acting user needs this permission even when a second person approves the method;
          // the approval adds to it and doesn't replace it.
          requireActorPermissionNow(d, actorId, Permission::refundPackages);
          const PackageLedger ledger(d, clock);
          const CustomerPackageModel stored = ledger.requirePackage(customerPackageId);
          // The key depends on the package alone, so a package has at most one refund and no
          // request id is needed.
          const QString key = PackageLedger::refundKey(stored.id);
          if (const auto earlier = d.transactionsDao().getTransactionByIdempotencyKey(key)) {
            // Refunds are stored as negative amounts and reported as positive ones: a row of -1500
            // comes back as 1500. The method is the one actually used then, whatever this call
            // asked for.
            return PackageRefund{stored.id, earlier->id, std::abs(earlier->amount), earlier->paymentMethod};
          }
          const DateTime at = localNowOf(clock);
          // The status is brought up to date first, so a package past its expiry but still marked
          // active is not refunded. It comes after the retry check, so an earlier refund is still
          // returned once that date has passed.
          const CustomerPackageModel package = ledger.expireIfDue(stored, at);
          const auto status = customer_package_status::fromStorage(package.status);
          // Only a status read as active passes. An unknown stored value gives an empty optional,
          // which differs from active and gets the last message along with refunded.
          if (status != CustomerPackageStatus::active) {
            const QString message = status == CustomerPackageStatus::usedUp
                                        ? QStringLiteral("استُهلكت الباقة بالكامل ولا يوجد رصيد للاسترداد")
                                    : status == CustomerPackageStatus::expired
                                        ? QStringLiteral("انتهت صلاحية الباقة ولا يمكن استردادها")
                                        : QStringLiteral("تم استرداد هذه الباقة من قبل");
            throw DatabaseException(message, QStringLiteral("PACKAGE_NOT_REFUNDABLE"));
          }
          // The refund is the value of what is left and not the price paid, as worked out by the
          // ledger. Less than one piastre leaves nothing to pay back.
          const int64_t amount = ledger.balanceOf(package).remainingValue;
          if (amount < 1) {
            throw DatabaseException(QStringLiteral("لا يوجد رصيد قابل للاسترداد في هذه الباقة"),
                                    QStringLiteral("PACKAGE_NOTHING_TO_REFUND"));
          }
          // Without its sale row the refund has no method or origin to refer to.
          const auto sale = d.transactionsDao().getTransactionById(package.saleTransactionId);
          if (!sale) {
            throw NotFoundException(QStringLiteral("عملية شراء الباقة غير موجودة"), QStringLiteral("PACKAGE_SALE_NOT_FOUND"));
          }
          const QString saleMethod = sale->paymentMethod;
          // No method given means the one used for the sale. The check below covers that case too,
          // so an unsuitable method stored on the sale is refused just like one the caller picked.
          const QString method = paymentMethod ? paymentMethodToken(*paymentMethod) : saleMethod;
          const auto methodKind = parsePaymentMethod(method);
          if (!methodKind || !isPackageMethod(*methodKind)) {
            throw DatabaseException(QStringLiteral("يتم الاسترداد نقداً أو بالبطاقة أو بالمحفظة فقط"),
                                    QStringLiteral("PACKAGE_METHOD_INVALID"));
          }
          // Created before the override audit, which names the refund transaction as its entity
          // ahead of the row being inserted.
          const QString refundId = newUuidV4();
          const QString actor = actorId.trimmed();
          // Only a real difference needs approval. Asking for cash on a cash sale passes without
          // one, and an approval sent along is then not looked at.
          if (method != saleMethod) {
            if (!approval) {
              throw DatabaseException(QStringLiteral("الاسترداد بطريقة مختلفة عن الدفع الأصلي يحتاج اعتماد المدير"),
                                      QStringLiteral("PACKAGE_REFUND_APPROVAL_REQUIRED"));
            }
            const QString reason = approval->reason.trimmed();
            if (reason.isEmpty()) {
              throw DatabaseException(QStringLiteral("سبب الاسترداد بطريقة مختلفة مطلوب"),
                                      QStringLiteral("PACKAGE_REFUND_REASON_REQUIRED"));
            }
            refuseControlCharacters(reason, QStringLiteral("سبب الاسترداد"), TextLines::multi);
            // The grant is consumed only after the reason has passed its checks, so a blank reason
            // doesn't reach it.
            requireRefundApprover(d, *grants, *approval, package.id);
            OrderedJson value = OrderedJson::object();
            value["approver_id"] = toStd(approval->approverId.trimmed());
            value["employee_id"] = toStd(actor);
            value["package_id"] = toStd(package.id);
            value["original_method"] = toStd(saleMethod);
            value["refund_method"] = toStd(method);
            value["reason"] = toStd(reason);
            // Recorded under the approver, with the employee inside the value. The refund itself
            // gets a second audit row under the employee further down.
            audit(d, approval->approverId, QStringLiteral("package_refund_method_override"), QStringLiteral("transaction"),
                  refundId, value, at);
          }
          // The refund belongs to the shift open now, which may not be the one the sale was made
          // in, because the cash leaves today's drawer.
          const auto shift = d.shiftsDao().getCurrentOpenShift();
          if (*methodKind == PaymentMethodKind::cash && !shift) {
            throw DatabaseException(kPackageNoOpenShift, QStringLiteral("NO_OPEN_SHIFT"));
          }
          // Money going out is negative on the transaction, while the package entry below holds
          // the same sum as positive with 0 minutes: a refund of 1500 gives -1500 here and 1500
          // there.
          TransactionsCompanion refund =
              TransactionsCompanion::insert(refundId, TransactionType::packageRefund, -amount, method, actor, at, at);
          refund.discount = int64_t{0};
          refund.tax = int64_t{0};
          // The transaction and the package entry share this key, and the transaction's copy is
          // what a repeated call finds.
          refund.idempotencyKey = std::optional<QString>(key);
          refund.shiftId = shift ? std::optional<QString>(shift->id) : std::nullopt;
          refund.originalSaleId = std::optional<QString>(sale->id);
          refund.customerId = std::optional<QString>(package.customerId);
          refund.notes = std::optional<QString>(QStringLiteral("استرداد باقة"));
          d.transactionsDao().insertTransaction(refund);
          PackageEntriesCompanion entry =
              PackageEntriesCompanion::insert(newUuidV4(), package.id, PackageEntryKind::refund, 0, amount, key, at);
          entry.transactionId = std::optional<QString>(refundId);
          entry.employeeId = std::optional<QString>(actor);
          d.packageEntriesDao().insertEntry(entry);
          // Moves the package out of active in the same transaction as the payment, so there is no
          // state where the money is back but the minutes can still be used.
          ledger.markRefunded(package.id, at);
          // Finds the refund by its id, so the transaction above has to be inserted first.
          LoyaltyLedger(d).reversePackageRefund(refundId);
          OrderedJson value = OrderedJson::object();
          value["amount"] = amount;
          value["payment_method"] = toStd(method);
          value["original_method"] = toStd(saleMethod);
          value["transaction_id"] = toStd(refundId);
          audit(d, actor, QStringLiteral("package_refund"), kEntityPackage, package.id, value, at);
          return PackageRefund{package.id, refundId, amount, method};
        });
      });
}

Future<std::vector<PackageReversalNotice>> PackageRepositoryImpl::reversalNotices(const QString& actorId,
                                                                                 const QString& sessionId) {
  return runRepositoryOperation<std::vector<PackageReversalNotice>>(*db_, kUnexpected, [actorId, sessionId](AppDatabase& d) {
    requireActorPermissionNow(d, actorId, Permission::reverseSettlement);
    const PackageLedger ledger(d);
    std::vector<PackageReversalNotice> notices;
    // Ordered by the time itself, with the row id settling entries stamped at the same moment, so
    // notices follow the order in which the reversals were written.
    const auto reversals = d.packageEntries().list(
        "WHERE session_id = ? AND kind = 'usage_reversal' ORDER BY " + std::string("julianday(created_at) ASC, rowid ASC"),
        {sessionId});
    for (const auto& reversal : reversals) {
      const CustomerPackageModel package = ledger.requirePackage(reversal.customerPackageId);
      // An expiry entry that names this reversal as its source means the minutes it gave back were
      // written off again. The notice then reports them as not returned, although the reversal
      // entry exists.
      const bool writtenOff =
          !d.packageEntries().list("WHERE source_entry_id = ? AND kind = 'expiry' LIMIT 1", {reversal.id}).empty();
      // This is the package's status at the time of asking, not at the time of the reversal.
      const auto status = customer_package_status::fromStorage(package.status).value_or(CustomerPackageStatus::active);
      // The value's sign is turned around for the notice, so a stored -400 is reported as 400; the
      // minutes are passed on as stored.
      notices.push_back({package.id, package.nameSnapshot, reversal.minutes, -reversal.value, status, !writtenOff,
                         noticeMessage(!writtenOff, status, reversal.minutes, package.nameSnapshot)});
    }
    return notices;
  });
}

// Takes no actor, unlike the other operations here, and names no customer to expireDue. It passes
// on the number the ledger returns, and the transaction keeps the whole pass together if one
// package fails.
Future<int> PackageRepositoryImpl::expireDuePackages() {
  return runRepositoryOperation<int>(*db_, kUnexpected, [clock = clock_](AppDatabase& d) {
    return d.transaction([&] { return PackageLedger(d, clock).expireDue(); });
  });
}

}  // namespace orvanta
