/*
 * Checks the prepaid package ledger, which plans how packages cover the minutes of a session,
 * writes usage, reversal and expiry entries, and derives a package's balance from them. Planning
 * yields minutes and values per package, and applying that coverage writes the usage entries and
 * moves emptied packages to used_up. Idempotency keys built from session, package or entry ids
 * keep a repeated call from writing twice. The fixture's helpers write rows directly, so a test
 * that needs a status to match its entries must set both. The last test reaches the same ledger
 * through the settlement correction hook.
 */
#include "core/database/ledgers/package_ledger.h"
#include "features/customers/domain/services/package_settlement_correction_hook.h"
#include "core/database/ledgers/bill_package_coverage.h"

#include "../customers_fixture.h"

namespace orvanta {
namespace {

using testing::CustomersTest;
using testing::kCustomerDay;
using testing::newId;
using testing::outcomeOf;

class PackageLedgerTest : public CustomersTest {
 protected:
  // A package of `minutes` bought for `price`, created at `createdAt` (the fixture's day when none).
  QString package(const QString& customer, int64_t minutes, int64_t price, std::optional<DateTime> expiresAt,
                  std::optional<DateTime> createdAt = std::nullopt, QString id = newId(), const char* status = "active") {
    // The package row stores the id of its sale, so the sale transaction is written first.
    const QString sale = addTransaction(customer, "package_sale", price, "cash");
    sync([&](AppDatabase& d) {
      auto row = CustomerPackagesCompanion::insert(id, customer, definition, QStringLiteral("باقة"), plan,
                                                   QStringLiteral("ساعة"), minutes, price, sale,
                                                   QString::fromLatin1(status), createdAt.value_or(kCustomerDay),
                                                   createdAt.value_or(kCustomerDay));
      row.expiresAt = expiresAt;
      d.customerPackagesDao().insertPackage(row);
    });
    return id;
  }
  CustomerPackageModel stored(const QString& id) {
    // Dereferences the lookup without a check, so the id must belong to a stored package.
    return *sync([&](AppDatabase& d) { return d.customerPackagesDao().getById(id); });
  }
  std::vector<PackageEntryModel> entries(const QString& id) {
    return sync([&](AppDatabase& d) { return d.packageEntriesDao().getForPackage(id); });
  }
  PackageBalance balance(const QString& id) {
    // Reads the package row again inside the call, so the balance reflects the entries and status
    // as they are now. PackageBalance lists used minutes, remaining minutes and remaining value,
    // in that order.
    return sync([&](AppDatabase& d) { return PackageLedger(d).balanceOf(*d.customerPackagesDao().getById(id)); });
  }
  std::vector<PlannedPackageUsage> plan_(const QString& customer, int64_t minutes, DateTime at = kCustomerDay) {
    return sync([&](AppDatabase& d) { return PackageLedger(d).planCoverage(customer, at, minutes, plan); });
  }
  // A usage entry as a settlement writes it.
  QString use(const QString& packageId, int64_t minutes, int64_t value, const QString& sessionId) {
    // Writes the entry alone and leaves the package's status as it was; a test that uses a package
    // up this way calls setStatus as well. The key joins session and package, so two usages of one
    // package need different sessions.
    const QString id = newId();
    sync([&](AppDatabase& d) {
      auto row = PackageEntriesCompanion::insert(id, packageId, QStringLiteral("usage"), minutes, value,
                                                 PackageLedger::usageKey(sessionId, packageId), kCustomerDay);
      row.sessionId = std::optional<QString>(sessionId);
      d.packageEntriesDao().insertEntry(row);
    });
    return id;
  }
  void setStatus(const QString& id, const char* status) {
    sql("UPDATE customer_packages SET status = ? WHERE id = ?", {QString::fromLatin1(status), id});
  }
};

TEST_F(PackageLedgerTest, PlansNothingWithoutACustomerAPlanMinutesOrAnActivePackageOfThePlan) {
  const QString c = seedCustomer(QStringLiteral("عميل"));
  (void)package(c, 600, 10000, std::nullopt, std::nullopt, newId(), "used_up");
  sync([&](AppDatabase& d) {
    const PackageLedger ledger(d);
    EXPECT_TRUE(ledger.planCoverage(std::nullopt, kCustomerDay, 60, plan).empty());
    EXPECT_TRUE(ledger.planCoverage(QString(), kCustomerDay, 60, plan).empty());
    EXPECT_TRUE(ledger.planCoverage(c, kCustomerDay, 60, std::nullopt).empty());
    EXPECT_TRUE(ledger.planCoverage(c, kCustomerDay, 0, plan).empty());
    // All the arguments are valid here, so the used_up status alone keeps the package out,
    // although no entry has touched its 600 minutes.
    EXPECT_TRUE(ledger.planCoverage(c, kCustomerDay, 60, plan).empty());
  });
}

TEST_F(PackageLedgerTest, UsesTheSoonestExpiryFirstThenTheOlderThenTheSmallerIdAndNoExpiryLast) {
  const QString c = seedCustomer(QStringLiteral("عميل"));
  const DateTime tomorrow = kCustomerDay.addDays(1);
  // Created first but expected last, so insertion order cannot explain the result. The same holds
  // for the two ids below, where the one starting with "b" is inserted before the one starting
  // with "a".
  const QString never = package(c, 60, 1000, std::nullopt);
  const QString later = package(c, 60, 1000, tomorrow, kCustomerDay, QStringLiteral("b") + newId().mid(1));
  const QString sameTimeSmallerId = package(c, 60, 1000, tomorrow, kCustomerDay, QStringLiteral("a") + newId().mid(1));
  // Shares tomorrow's expiry with the two packages above but was created 60 seconds earlier, so
  // creation time decides before the id does.
  const QString older = package(c, 60, 1000, tomorrow, kCustomerDay.addSeconds(-60));
  const QString soonest = package(c, 60, 1000, kCustomerDay.addSeconds(3600));
  // Five packages of 60 minutes hold 300. Asking for 290 empties the first four (240) and takes 50
  // from the last, so the plan must include all five and reveals their order.
  const auto planned = plan_(c, 290);
  std::vector<QString> order;
  for (const auto& p : planned) order.push_back(p.package.id);
  EXPECT_EQ(order, (std::vector<QString>{soonest, older, sameTimeSmallerId, later, never}));
  EXPECT_EQ(planned.back().minutes, 50);
}

TEST_F(PackageLedgerTest, ExpiryIsExclusiveAtTheInstantForPlanningAndExpiring) {
  const QString c = seedCustomer(QStringLiteral("عميل"));
  const DateTime at = kCustomerDay.addSeconds(7200);
  const QString p = package(c, 60, 600, at);
  // A package still covers minutes at its exact expiry instant and stops one microsecond later.
  // Memberships differ: they are already inactive at the instant they expire.
  EXPECT_EQ(plan_(c, 10, at).size(), 1u);
  EXPECT_TRUE(plan_(c, 10, at.addMicroseconds(1)).empty());
  sync([&](AppDatabase& d) {
    const PackageLedger ledger(d);
    // expireIfDue uses the same boundary as planning and returns the row with its resulting
    // status. At the exact instant it changes nothing, which is why a single entry is found
    // afterwards.
    EXPECT_EQ(ledger.expireIfDue(*d.customerPackagesDao().getById(p), at).status, QStringLiteral("active"));
    EXPECT_EQ(ledger.expireIfDue(*d.customerPackagesDao().getById(p), at.addMicroseconds(1)).status,
              QStringLiteral("expired"));
  });
  const auto written = entries(p);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].kind, QStringLiteral("expiry"));
  // An expiry entry carries its minutes as a negative number but its value as a positive one: 60
  // minutes worth 600 are written off, leaving a balance of zero.
  EXPECT_EQ(written[0].minutes, -60);
  EXPECT_EQ(written[0].value, 600);
  EXPECT_EQ(written[0].idempotencyKey, PackageLedger::expiryKey(p));
  EXPECT_EQ(balance(p), (PackageBalance{0, 0, 0}));
}

TEST_F(PackageLedgerTest, TakesArePricedHalfUpAndAnEmptyingTakeIsWorthExactlyWhatRemains) {
  const QString c = seedCustomer(QStringLiteral("عميل"));
  struct Case {
    const char* name;
    int64_t total;
    int64_t price;
    std::vector<std::pair<int64_t, int64_t>> earlier;  // usages already written: minutes, value
    // The minutes asked for; `minutes` and `value` below are what the plan should take, which is
    // less when the package holds less.
    int64_t need;
    int64_t minutes;
    int64_t value;
  };
  // Pro rata value is take × price / total, rounded half up: 7 × 10000 / 600 = 116.67 gives 117,
  // and 3 × 100 / 120 = 2.5 gives 3. With 99 of 100 already used, 30 minutes would be worth 25 but
  // are capped at the remaining 1. After two takes of 33, the last minute gets 100 − 66 = 34, so
  // no value is lost to rounding. In the last case the product is 10^19, above the signed 64-bit
  // maximum of about 9.22 × 10^18.
  const std::vector<Case> cases = {
      {"600 minutes for 10,000: seven minutes", 600, 10000, {}, 7, 7, 117},
      {"120 minutes for 100: 2.5 rounds up", 120, 100, {}, 3, 3, 3},
      {"a partial take never exceeds the remaining value", 120, 100, {{60, 99}}, 30, 30, 1},
      {"the last minutes take the remainder, not the pro rata", 3, 100, {{1, 33}, {1, 33}}, 5, 1, 34},
      {"a whole package in one take", 7, 1000, {}, 7, 7, 1000},
      {"take × price past 64 bits", 200000000, 100000000000, {}, 100000000, 100000000, 50000000000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A new customer per case keeps packages left over from earlier cases out of the plan.
    const QString customer = seedCustomer(QString::fromUtf8(k.name).left(40));
    const QString p = package(customer, k.total, k.price, std::nullopt);
    // A new session for each earlier usage gives each entry its own key, as two of them may fall
    // on the same package.
    for (const auto& [m, v] : k.earlier) (void)use(p, m, v, addSession(customer, "completed"));
    const auto planned = plan_(customer, k.need);
    ASSERT_EQ(planned.size(), 1u);
    EXPECT_EQ(planned[0].minutes, k.minutes);
    EXPECT_EQ(planned[0].value, k.value);
  }
  (void)c;
}

TEST_F(PackageLedgerTest, PlansOverTheMergeFamily) {
  const QString survivor = seedCustomer(QStringLiteral("الباقي"));
  const QString merged = seedCustomer(QStringLiteral("المدموج"));
  const QString p = package(merged, 60, 600, std::nullopt);
  // The package keeps the merged customer's id; planning for the survivor finds it by way of the
  // family.
  sql("UPDATE customers SET merged_into_id = ?, is_deleted = 1 WHERE id = ?", {survivor, merged});
  const auto planned = plan_(survivor, 30);
  ASSERT_EQ(planned.size(), 1u);
  EXPECT_EQ(planned[0].package.id, p);
}

TEST_F(PackageLedgerTest, AReversedUsageOfAUsedUpPackageMakesItActiveWithTheMinutesBackOnce) {
  const QString c = seedCustomer(QStringLiteral("عميل"));
  const QString p = package(c, 60, 600, std::nullopt);
  const QString session = addSession(c, "completed");
  const QString usage = use(p, 60, 600, session);
  setStatus(p, "used_up");
  for (int round = 0; round < 2; ++round) {
    // The second round repeats the same reversal. Its key derives from the usage id, so no second
    // entry is written and the minutes come back once. The employee id is padded to show that it
    // is trimmed before it is stored.
    sync([&](AppDatabase& d) { PackageLedger(d).reverseUsage(QStringLiteral(" ") + admin, kCustomerDay, usage); });
  }
  EXPECT_EQ(stored(p).status, QStringLiteral("active"));
  EXPECT_EQ(balance(p), (PackageBalance{0, 60, 600}));
  const auto written = entries(p);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[1].kind, QStringLiteral("usage_reversal"));
  // A reversal carries the negated value of its usage, so the pair cancels out and the balance
  // returns to the full 600.
  EXPECT_EQ(written[1].value, -600);
  EXPECT_EQ(written[1].sourceEntryId, std::optional(usage));
  EXPECT_EQ(written[1].sessionId, std::optional(session));
  EXPECT_EQ(written[1].employeeId, std::optional(admin));
  EXPECT_EQ(written[1].idempotencyKey, PackageLedger::reversalKey(usage));
}

TEST_F(PackageLedgerTest, AReversalOnAnExpiredOrRefundedPackageIsWrittenOffAtOnce) {
  for (const char* status : {"past expiry", "refunded"}) {
    SCOPED_TRACE(status);
    const QString c = seedCustomer(QStringLiteral("عميل"));
    const bool expiring = std::string(status) == "past expiry";
    // The usage is written at the fixture's day, before this expiry at 60 seconds, and the
    // reversal comes at 120 seconds, after it. The package is still marked active when the
    // reversal arrives.
    const QString p = package(c, 60, 600, expiring ? std::optional(kCustomerDay.addSeconds(60)) : std::nullopt);
    const QString session = addSession(c, "completed");
    const QString usage = use(p, 20, 200, session);
    if (!expiring) {
      sync([&](AppDatabase& d) {
        // 200 of the 600 was used, so the refund takes the remaining 400 and leaves no value
        // before the reversal.
        auto refund = PackageEntriesCompanion::insert(newId(), p, QStringLiteral("refund"), 0, 400,
                                                      PackageLedger::refundKey(p), kCustomerDay);
        d.packageEntriesDao().insertEntry(refund);
        PackageLedger(d).markRefunded(p, kCustomerDay);
      });
    }
    sync([&](AppDatabase& d) { PackageLedger(d).reverseUsage(admin, kCustomerDay.addSeconds(120), usage); });
    // Neither package becomes active again, unlike a used_up one, so minutes handed back here
    // cannot be spent.
    EXPECT_EQ(stored(p).status, QString::fromLatin1(expiring ? "expired" : "refunded"));
    EXPECT_EQ(balance(p).remainingValue, 0);
    const auto written = entries(p);
    ASSERT_GE(written.size(), 3u);
    // Taken from the end, so the check does not depend on how many entries came before the pair.
    // The write-off must directly follow the reversal it cancels.
    const auto& reversal = written[written.size() - 2];
    const auto& writeOff = written.back();
    EXPECT_EQ(reversal.kind, QStringLiteral("usage_reversal"));
    EXPECT_EQ(writeOff.kind, QStringLiteral("expiry"));
    // Covers just the 20 minutes and 200 that the reversal returned. The key derives from the
    // reversal's id, which keeps it apart from the package's own expiry entry.
    EXPECT_EQ(writeOff.minutes, -20);
    EXPECT_EQ(writeOff.value, 200);
    EXPECT_EQ(writeOff.sourceEntryId, std::optional(reversal.id));
    EXPECT_EQ(writeOff.idempotencyKey, PackageLedger::postTerminalExpiryKey(reversal.id));
  }
}

TEST_F(PackageLedgerTest, AReversalOfAnUnknownEntryOrOfNoUsageIsRefused) {
  const QString c = seedCustomer(QStringLiteral("عميل"));
  const QString p = package(c, 60, 600, kCustomerDay);
  // Expiring the package gives an entry that exists but is not a usage. Reversing it is refused
  // with the same outcome as an unknown id.
  sync([&](AppDatabase& d) { (void)PackageLedger(d).expireIfDue(*d.customerPackagesDao().getById(p), kCustomerDay.addSeconds(1)); });
  const QString expiry = entries(p).front().id;
  for (const QString& id : {newId(), expiry}) {
    EXPECT_EQ(outcomeOf([&] { sync([&](AppDatabase& d) { PackageLedger(d).reverseUsage(admin, kCustomerDay, id); }); }),
              QStringLiteral("PACKAGE_NOT_FOUND: حركة استخدام الباقة غير موجودة"));
  }
  EXPECT_EQ(outcomeOf([&] { sync([&](AppDatabase& d) { (void)PackageLedger(d).requirePackage(newId()); }); }),
            QStringLiteral("PACKAGE_NOT_FOUND: الباقة غير موجودة"));
}

TEST_F(PackageLedgerTest, TheSweepExpiresEveryDuePackageAndWritesNoEntryWhenNothingIsLeft) {
  const QString a = seedCustomer(QStringLiteral("أ"));
  const QString b = seedCustomer(QStringLiteral("ب"));
  // expireDue takes no time argument and goes by the ledger's clock, so the expiries below are set
  // relative to that clock and not to kCustomerDay.
  const DateTime now = DateTime::fromQDateTime(clock->now()).toLocal();
  const QString dueA = package(a, 60, 600, now.addSeconds(-1));
  const QString emptied = package(b, 60, 600, now.addSeconds(-3600));
  (void)use(emptied, 60, 600, addSession(b, "completed"));
  setStatus(emptied, "used_up");
  const QString notYet = package(b, 60, 600, now.addSeconds(5));
  // Past its expiry but already refunded, so the sweep must leave it alone.
  const QString refunded = package(b, 60, 600, now.addSeconds(-5), std::nullopt, newId(), "refunded");
  const QString other = package(b, 60, 600, std::nullopt);

  // With a customer id the sweep is limited to that customer: dueA expires while the overdue
  // package of the other customer keeps its status.
  EXPECT_EQ(sync([&](AppDatabase& d) { return PackageLedger(d, clock).expireDue(a); }), 1);
  EXPECT_EQ(stored(emptied).status, QStringLiteral("used_up"));
  // Counts just the emptied package, since dueA is expired by now. A used_up package also moves to
  // expired, but with no minutes left there is nothing to write off. A further sweep counts 0.
  EXPECT_EQ(sync([&](AppDatabase& d) { return PackageLedger(d, clock).expireDue(); }), 1);
  EXPECT_EQ(stored(dueA).status, QStringLiteral("expired"));
  EXPECT_EQ(stored(emptied).status, QStringLiteral("expired"));
  EXPECT_EQ(entries(emptied).size(), 1u);  // the usage only
  for (const QString& untouched : {notYet, other}) EXPECT_EQ(stored(untouched).status, QStringLiteral("active"));
  EXPECT_EQ(stored(refunded).status, QStringLiteral("refunded"));
  EXPECT_EQ(sync([&](AppDatabase& d) { return PackageLedger(d, clock).expireDue(); }), 0);
}

TEST_F(PackageLedgerTest, ASettlementAppliedTwiceWritesOneUsagePerPackageAndEmptiesTheLast) {
  const QString c = seedCustomer(QStringLiteral("عميل"));
  const QString soon = package(c, 30, 300, kCustomerDay.addDays(1));
  const QString later = package(c, 120, 1200, std::nullopt);
  const QString session = addSession(c, "completed");
  std::vector<BillPackageCoverage> coverage;
  // The 60 minutes split into 30 worth 300 from the package that expires first, which empties it,
  // and 30 worth 300 from the other.
  for (const auto& p : plan_(c, 60)) coverage.push_back({p.package.id, p.package.nameSnapshot, p.minutes, p.value});
  ASSERT_EQ(coverage.size(), 2u);
  const auto first = sync([&](AppDatabase& d) { return PackageLedger(d).applyUsage(coverage, admin, kCustomerDay, session); });
  const auto second = sync([&](AppDatabase& d) { return PackageLedger(d).applyUsage(coverage, admin, kCustomerDay, session); });
  // The repeated call returns the same result as the first and leaves two entries in total, so a
  // settlement can be retried without charging the packages again.
  EXPECT_EQ(first, second);
  EXPECT_EQ(stored(soon).status, QStringLiteral("used_up"));
  EXPECT_EQ(stored(later).status, QStringLiteral("active"));
  // 30 of 120 minutes are used, leaving 90 worth 1200 − 300 = 900.
  EXPECT_EQ(balance(later), (PackageBalance{30, 90, 900}));
  EXPECT_EQ(entries(soon).size() + entries(later).size(), 2u);
  EXPECT_EQ(entries(soon).front().idempotencyKey, PackageLedger::usageKey(session, soon));
}

TEST_F(PackageLedgerTest, OnlyAFullReversalGivesTheSettlementsMinutesBackThroughTheHook) {
  const QString c = seedCustomer(QStringLiteral("عميل"));
  const QString p = package(c, 60, 600, std::nullopt);
  const QString session = addSession(c, "completed");
  const QString usage = use(p, 60, 600, session);
  setStatus(p, "used_up");
  PackageSettlementCorrectionHook hook(db, clock);
  SettlementCorrectionContext context;
  // A credit note leaves the usage standing, so the package stays used_up. Changing only the kind
  // to a reversal, with the same usage id, gives the minutes back.
  context.correction.kind = SettlementCorrectionKind::creditNote;
  context.correction.employeeId = admin;
  // The allocations are optional and must be given a value before a usage id can be set through
  // them.
  context.allocations = SettlementAllocations{};
  context.allocations->packageUsageEntryIds = {usage};
  sync([&](AppDatabase&) { hook.afterCorrection(context); });
  EXPECT_EQ(stored(p).status, QStringLiteral("used_up"));
  context.correction.kind = SettlementCorrectionKind::reversal;
  sync([&](AppDatabase&) { hook.afterCorrection(context); });
  EXPECT_EQ(stored(p).status, QStringLiteral("active"));
  EXPECT_EQ(balance(p).remainingMinutes, 60);
  // An unknown usage id makes the hook fail with the ledger's own error; it is not skipped.
  context.allocations->packageUsageEntryIds = {newId()};
  EXPECT_EQ(outcomeOf([&] { sync([&](AppDatabase&) { hook.afterCorrection(context); }); }),
            QStringLiteral("PACKAGE_NOT_FOUND: حركة استخدام الباقة غير موجودة"));
}

}  // namespace
}  // namespace orvanta
