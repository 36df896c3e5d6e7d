/*
 * Folds one customer into another in two steps, a preview to confirm and then the merge itself.
 * Both go through the same private preview(), which gathers each side's figures, refuses open
 * sessions and adds the sides up; the merge recomputes it and goes on only if it equals the
 * confirmed one. It then writes the survivor's counters, the links of the source family, the
 * stored merge row and an audit row, in that order and in one transaction. A stored request id is
 * answered before any of this, because a finished merge can no longer be previewed.
 */
#include "features/customers/data/datasources/customer_merge_service.h"

#include "core/database/app_database.h"
#include "core/database/customer_identity_resolver.h"
#include "core/database/daos/audit_logs_dao.h"
#include "core/database/daos/customer_packages_dao.h"
#include "core/database/daos/customers_dao.h"
#include "core/database/daos/dao_support.h"
#include "core/database/daos/loyalty_entries_dao.h"
#include "core/database/ledgers/package_ledger.h"
#include "core/database/tables/customer_merges_table.h"
#include "core/error/exceptions.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/clock.h"
#include "core/utils/id_generator.h"
#include "core/utils/ordered_json.h"
#include "core/utils/text_validation.h"

#include <algorithm>
#include "features/customers/domain/services/customer_audit.h"

namespace orvanta {

namespace {

const QString kRootRequired = QStringLiteral("اختر عميلين نشطين لم يتم دمجهما من قبل");

void requireMergeAdmin(AppDatabase& db, const QString& actorId) {
  requireAdministratorPermissionNow(db, actorId, Permission::editCustomers, QStringLiteral("دمج العملاء متاح للمدير فقط"));
}

// Accepts only an id that is its own canonical customer. canonicalOf follows merge links, so an
// already merged id comes back as a different customer, which the last comparison catches.
CustomerModel requireRoot(AppDatabase& db, const QString& id) {
  const auto root = CustomerIdentityResolver(db).canonicalOf(id);
  if (!root || root->isDeleted || root->id != id) {
    throw ValidationException(kRootRequired, QStringLiteral("CUSTOMER_MERGE_ROOT_REQUIRED"));
  }
  return *root;
}

// Sums the minutes left in packages that have not expired at `now`. The time is passed in so that
// both customers are measured at the same moment; a package expiring between preview and merge
// changes the sum and makes the confirmed preview stale.
int64_t packageMinutes(AppDatabase& db, const QString& rootId, const DateTime& now) {
  const PackageLedger ledger(db);
  int64_t minutes = 0;
  for (const auto& package : db.customerPackagesDao().getForCustomer(rootId)) {
    if (PackageLedger::isPastExpiry(package, now)) continue;
    minutes += ledger.balanceOf(package).remainingMinutes;
  }
  return minutes;
}

// Draws on two kinds of source. Visits, spend, play time, legacy points and free minutes are
// counters on the root's own row, which is why a merge must add them to the survivor; points and
// shop activity are computed over the ids of the whole family.
CustomerMergeFigures figures(AppDatabase& db, const CustomerModel& root, const DateTime& now) {
  CustomerMergeFigures f;
  f.customerId = root.id;
  f.name = root.name;
  const auto family = CustomerIdentityResolver(db).familyOfRoot(root.id);
  for (const auto& id : family) f.familyIds.push_back(id);
  f.debtPiastres = db.customersDao().currentDebt(root.id);
  f.points = db.loyaltyEntriesDao().familyBalance(family);
  f.packageMinutes = packageMinutes(db, root.id, now);
  f.visits = root.totalVisits;
  f.spendPiastres = root.totalSpent;
  const CustomerShopActivity shop = db.customersDao().shopActivity(family);
  f.shopVisits = shop.visits;
  f.shopSpendPiastres = shop.spent;
  f.playSeconds = root.totalPlaySeconds;
  f.legacyLoyaltyPoints = root.loyaltyPoints;
  f.freeMinutes = root.freeMinutesBalance;
  f.creditEnabled = root.creditEnabled;
  f.creditLimitPiastres = root.creditLimit;
  f.updatedAt = root.updatedAt;
  return f;
}

// Checks all family ids, not just the two roots, because a merge leaves the customer_id of
// existing sessions as it was. The placeholders and arguments both come from `familyIds`, so their
// counts match.
void refuseOpenSessions(AppDatabase& db, const QStringList& familyIds) {
  SqlArgs args;
  for (const auto& id : familyIds) args.emplace_back(id);
  if (db.selectOne("SELECT 1 FROM sessions WHERE customer_id IN (" + dao::placeholders(familyIds.size()) +
                       ") AND is_deleted = 0 AND status IN ('active', 'paused') LIMIT 1",
                   args)) {
    throw ValidationException(QStringLiteral("أغلق الجلسات النشطة أو المتوقفة قبل دمج العملاء"),
                              QStringLiteral("CUSTOMER_MERGE_OPEN_SESSION"));
  }
}

// Starts from a copy of the survivor and adds the source's amounts, so the name, credit switch,
// limit and update time remain the survivor's. Debts of 300 and 200 become 500 under the
// survivor's limit alone.
CustomerMergeFigures combined(const CustomerMergeFigures& source, const CustomerMergeFigures& survivor) {
  CustomerMergeFigures r = survivor;
  r.familyIds = source.familyIds + survivor.familyIds;
  // Sorting makes the joined list independent of which customer is the source, and gives a stable
  // order to compare and store.
  std::sort(r.familyIds.begin(), r.familyIds.end());
  r.debtPiastres += source.debtPiastres;
  r.points += source.points;
  r.packageMinutes += source.packageMinutes;
  r.visits += source.visits;
  r.spendPiastres += source.spendPiastres;
  r.shopVisits += source.shopVisits;
  r.shopSpendPiastres += source.shopSpendPiastres;
  r.playSeconds += source.playSeconds;
  r.legacyLoyaltyPoints += source.legacyLoyaltyPoints;
  r.freeMinutes += source.freeMinutes;
  return r;
}

// Rebuilds the receipt, its preview included, from the stored row alone, so a first answer and a
// repeated one are produced the same way.
CustomerMergeReceipt receiptFrom(const CustomerMergeModel& row) {
  return {row.requestId, row.sourceId, row.survivorId, row.actorId, row.reason, row.mergedAt,
          CustomerMergePreview::fromJsonText(row.previewJson)};
}

std::optional<CustomerMergeModel> storedMerge(AppDatabase& db, const QString& requestId) {
  return db.customerMerges().lookup("WHERE request_id = ?", {requestId});
}

}  // namespace

CustomerMergeService::CustomerMergeService(std::shared_ptr<const Clock> clock, std::function<QString()> newId)
    : clock_(std::move(clock)), newId_(std::move(newId)) {
  // Calling an empty std::function throws, so a missing generator is replaced here. It supplies
  // only the audit row's id; the merge row is keyed by the request id.
  if (!newId_) newId_ = [] { return newUuidV4(); };
}

DateTime CustomerMergeService::now() const {
  return localNowOf(clock_);
}

// Computes the figures for both public methods. It neither checks the actor nor opens a
// transaction, so the caller must have done both.
CustomerMergePreview CustomerMergeService::preview(AppDatabase& db, const QString& sourceId,
                                                   const QString& survivorId) const {
  if (sourceId == survivorId) throw ValidationException(QStringLiteral("لا يمكن دمج العميل مع نفسه"));
  const CustomerModel sourceRoot = requireRoot(db, sourceId);
  const CustomerModel survivorRoot = requireRoot(db, survivorId);
  const DateTime at = now();
  CustomerMergePreview p;
  p.source = figures(db, sourceRoot, at);
  p.survivor = figures(db, survivorRoot, at);
  // Sessions of either family block the merge, so the two lists are checked together.
  refuseOpenSessions(db, p.source.familyIds + p.survivor.familyIds);
  p.result = combined(p.source, p.survivor);
  // Exceeding the limit warns but does not refuse. With a limit of 400, a combined debt of 500
  // warns and one of exactly 400 does not. The next check is independent, so both warnings can
  // appear.
  if (p.result.debtPiastres > p.survivor.creditLimitPiastres) {
    p.warnings.push_back(QStringLiteral("الدين المجمع يتجاوز حد الآجل للعميل الباقي"));
  }
  if (!p.survivor.creditEnabled && p.result.debtPiastres > 0) {
    p.warnings.push_back(QStringLiteral("الآجل غير مفعّل للعميل الباقي وسيظل الدين مستحقاً"));
  }
  return p;
}

CustomerMergePreview CustomerMergeService::previewMerge(AppDatabase& db, const QString& sourceId,
                                                        const QString& survivorId, const QString& actorId) const {
  // The transaction lets the many reads behind a preview describe one state of the database.
  return db.transaction([&] {
    requireMergeAdmin(db, actorId);
    return preview(db, sourceId, survivorId);
  });
}

CustomerMergeReceipt CustomerMergeService::mergeCustomers(AppDatabase& db, const QString& actorId,
                                                          const CustomerMergePreview& expectedPreview,
                                                          const QString& reason, const QString& requestId,
                                                          const QString& sourceId, const QString& survivorId) const {
  return db.transaction([&] {
    // The trimmed forms are used for both storing and comparing, so a repeat that differs only in
    // outer blanks still matches its first request.
    const QString actor = actorId.trimmed();
    const QString why = reason.trimmed();
    const QString request = requestId.trimmed();
    requireMergeAdmin(db, actor);
    if (request.isEmpty() || why.isEmpty()) {
      throw ValidationException(QStringLiteral("معرف الطلب وسبب دمج العملاء مطلوبان"),
                                QStringLiteral("CUSTOMER_MERGE_REASON_REQUIRED"));
    }
    refuseControlCharacters(why, QStringLiteral("سبب الدمج"), TextLines::multi);
    // Must come before preview(): once the merge is done the source is deleted and linked, and
    // requireRoot would refuse the repeat instead of returning its receipt.
    if (const auto earlier = storedMerge(db, request)) {
      if (earlier->sourceId == sourceId && earlier->survivorId == survivorId && earlier->actorId == actor &&
          earlier->reason == why) {
        return receiptFrom(*earlier);
      }
      throw ValidationException(QStringLiteral("معرف الطلب مستخدم لعملية دمج أخرى"),
                                QStringLiteral("CUSTOMER_MERGE_REQUEST_CONFLICT"));
    }

    const CustomerMergePreview fresh = preview(db, sourceId, survivorId);
    // Compares against figures read in this transaction, so a change made after the administrator
    // confirmed, such as a new debt, stops the merge before anything is written.
    if (!(fresh == expectedPreview)) {
      throw ValidationException(QStringLiteral("تغيرت بيانات العملاء. راجع معاينة الدمج مرة أخرى"),
                                QStringLiteral("CUSTOMER_MERGE_STALE_PREVIEW"));
    }
    const DateTime mergedAt = now();

    // The survivor takes the counters; its identity, contact and credit settings stay.
    const CustomerModel sourceRoot = *db.customersDao().getCustomerIncludingDeleted(sourceId);
    // Both rows can be dereferenced because preview() has just found them in this same
    // transaction.
    const CustomerModel survivorRoot = *db.customersDao().getCustomerIncludingDeleted(survivorId);
    CustomersCompanion counters;
    // These are final totals, not increments, and hold because they were summed from rows read in
    // this transaction. Debt, ledger points and package minutes also appear in the result but are
    // not written to the customer.
    counters.totalVisits = fresh.result.visits;
    counters.totalSpent = fresh.result.spendPiastres;
    counters.totalPlaySeconds = fresh.result.playSeconds;
    counters.loyaltyPoints = fresh.result.legacyLoyaltyPoints;
    counters.freeMinutesBalance = fresh.result.freeMinutes;
    // Keeps the later of the two visits. The field is left unset, and so unchanged, when the
    // source has no visit or none later than the survivor's.
    if (sourceRoot.lastVisitAt && (!survivorRoot.lastVisitAt || *survivorRoot.lastVisitAt < *sourceRoot.lastVisitAt)) {
      counters.lastVisitAt = sourceRoot.lastVisitAt;
    }
    counters.updatedAt = mergedAt;
    // Assigning an empty optional stores null, unlike leaving the field unset, and so clears the
    // survivor's sync time along with the change.
    counters.syncedAt = std::optional<DateTime>();
    db.customersDao().patchCustomer(survivorId, counters);

    // The whole source family follows the survivor; earlier members keep their own merge time.
    CustomersCompanion link;
    // Points all members straight at the new survivor. If A was merged into B earlier and B now
    // goes into C, both A and B end up linked to C, with no chain to follow.
    link.isDeleted = true;
    link.mergedIntoId = std::optional<QString>(survivorId);
    link.updatedAt = mergedAt;
    link.syncedAt = std::optional<DateTime>();
    SqlArgs family;
    for (const auto& id : fresh.source.familyIds) family.emplace_back(id);
    db.customers().write(link, "WHERE id IN (" + dao::placeholders(family.size()) + ")", family);
    CustomersCompanion stamp;
    stamp.mergedAt = std::optional<DateTime>(mergedAt);
    db.customersDao().patchCustomer(sourceId, stamp);

    // The same text goes into the merge row and the audit row's old value, so the two records
    // cannot differ.
    const QString previewJson = fresh.toJsonText();
    db.customerMerges().insert(
        CustomerMergesCompanion::insert(request, sourceId, survivorId, actor, why, previewJson, mergedAt));
    // Read back from the table so that this answer has the form a repeated request will get. The
    // lookup finds the row inserted just above.
    const CustomerMergeReceipt receipt = receiptFrom(*storedMerge(db, request));

    OrderedJson newValue = OrderedJson::object();
    newValue["request_id"] = toStd(request);
    newValue["survivor_id"] = toStd(survivorId);
    newValue["reason"] = toStd(why);
    // The entry is filed under the source, the customer that disappears, and takes its time from
    // the stored receipt.
    db.auditLogsDao().writeAuditRow({.action = QStringLiteral("customer_merged"),
                                     .entityType = QStringLiteral("customer"),
                                     .entityId = sourceId,
                                     .userId = actor,
                                     .oldValue = previewJson,
                                     .newValue = jsonText(newValue),
                                     .createdAt = receipt.mergedAt,
                                     .id = newId_()});
    return receipt;
  });
}

}  // namespace orvanta
