/*
 * Checks the figures kept about a customer: debt, loyalty points, package minutes, visits and
 * tier, and how a customer is found or created by phone and name. The tests write ledger rows
 * through helpers and then read them back through the DAOs, so sums, running balances and list
 * order are worked out by the code under test. Merged customers keep their rows under their own
 * ids, and the reads have to gather the family. Other tests cover sums beyond the 64-bit range,
 * repeated idempotency keys and archived customers.
 */
#include "core/database/daos/customer_packages_dao.h"
#include "core/database/daos/customers_dao.h"
#include "core/database/daos/loyalty_entries_dao.h"
#include "core/database/daos/package_definitions_dao.h"
#include "core/database/daos/package_entries_dao.h"
#include "core/database/daos/sessions_dao.h"
#include "core/database/tables/pricing_plans_table.h"

#include "support/customer_history_fixture.h"

#include <functional>
#include <limits>

namespace orvanta {
namespace {

using testing::newId;
using testing::outcomeOf;

// A fixed base time. Tests add seconds or days to it, so the order of rows does not depend on when
// the test runs.
const DateTime kDay = DateTime::local(2025, 2, 10, 9, 0);

// Adds to the customer history fixture the ledger helpers and the merge step these tests need.
// Seeding of customers, transactions, packages and sessions comes from the base class.
class CustomerDaos : public testing::CustomerHistoryTest {
 protected:
  CustomerDaos() : CustomerHistoryTest(kDay) {}

  // Reads deleted rows too, so a test can compare an archived customer before and after a call.
  // The id must exist, as the result is dereferenced.
  CustomerModel customer(const QString& id) {
    return *sync([&](AppDatabase& d) { return d.customersDao().getCustomerIncludingDeleted(id); });
  }

  // Sets just the marks of a merge: the source points at the survivor and is soft-deleted. No
  // ledger row is moved, so a figure for the whole family is right only if the read follows
  // `merged_into_id`.
  void merge(const QString& source, const QString& survivor) {
    sql("UPDATE customers SET merged_into_id = ?, is_deleted = 1 WHERE id = ?", {survivor, source});
  }

  // Minutes and value are stored as given, with no sign worked out from `kind`. `source` names the
  // entry that a reversal takes back. All entries carry the same time, `kDay`.
  QString addPackageEntry(const QString& package, const char* kind, int64_t minutes, int64_t value,
                          std::optional<QString> source = std::nullopt) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      auto row = PackageEntriesCompanion::insert(id, package, QString::fromLatin1(kind), minutes, value, newId(), kDay);
      row.sourceEntryId = source;
      d.packageEntriesDao().insertEntry(row);
    });
    return id;
  }

  // The caller supplies the sign: a "reverse" passes negative points. `source` links an entry to
  // the one it offsets, which is how `offsets` finds it later.
  QString addPoints(const QString& customerId, const char* kind, int64_t points, DateTime at = kDay,
                    std::optional<QString> source = std::nullopt) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      auto row = LoyaltyEntriesCompanion::insert(id, customerId, QString::fromLatin1(kind), points, newId(), at);
      row.sourceEntryId = source;
      d.loyaltyEntriesDao().insertEntry(row);
    });
    return id;
  }

  const QString& employee = recorder_;
};

// The debt is 10000 - 3000 - 5000 = 2000. The cash sale of 2500 changes no debt and is missing
// from the history. A collection is stored as a positive amount, 5000, but appears as a change of
// -5000.
TEST_F(CustomerDaos, DebtFollowsOnAccountRowsAndTheHistoryRunsNewestFirst) {
  const QString c = seedCustomer(QStringLiteral("منى"));
  const QString sale = addTransaction(c, "sale", 10000, "on_account", kDay);
  addTransaction(c, "sale", 2500, "cash", kDay.addSeconds(30));
  const QString ret = addTransaction(c, "return", -3000, "on_account", kDay.addSeconds(60));
  const QString collection = addTransaction(c, "debt_collection", 5000, "cash", kDay.addSeconds(120));

  EXPECT_EQ(sync([&](AppDatabase& d) { return d.customersDao().currentDebt(c); }), 2000);
  const auto history = sync([&](AppDatabase& d) { return d.customersDao().loadDebtHistory(c); });
  ASSERT_EQ(history.size(), 3U);
  struct Row {
    QString id;
    int64_t change;
    int64_t balance;
  };
  // Balances build up from the oldest row, 10000, then 7000, then 2000, although the list is
  // returned newest first. Each balance is therefore the debt just after its own row.
  const std::vector<Row> expected = {{collection, -5000, 2000}, {ret, -3000, 7000}, {sale, 10000, 10000}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(history[i].transaction.id, expected[i].id) << i;
    EXPECT_EQ(history[i].change, expected[i].change) << i;
    EXPECT_EQ(history[i].runningBalance, expected[i].balance) << i;
  }
}

// Both rows have the same time, so the id decides. `high` is inserted first on purpose: ordering
// by insertion would swap the rows. Counting from the lower id gives 300 and then 300 + 700 =
// 1000, and the newest-first list puts `high` on top.
TEST_F(CustomerDaos, DebtRowsOfOneInstantAreOrderedById) {
  const QString c = seedCustomer(QStringLiteral("منى"));
  const QString low = QStringLiteral("00000000-0000-4000-8000-00000000000a");
  const QString high = QStringLiteral("00000000-0000-4000-8000-00000000000b");
  addTransaction(c, "sale", 700, "on_account", kDay, high);
  addTransaction(c, "sale", 300, "on_account", kDay, low);
  const auto history = sync([&](AppDatabase& d) { return d.customersDao().loadDebtHistory(c); });
  ASSERT_EQ(history.size(), 2U);
  EXPECT_EQ(history[0].transaction.id, high);
  EXPECT_EQ(history[0].runningBalance, 1000);
  EXPECT_EQ(history[1].transaction.id, low);
  EXPECT_EQ(history[1].runningBalance, 300);
}

// The survivor and the merged customer must give the same answers: a debt of 1000 + 4000, points
// of 10 + 25, and the package bought under the merged id.
TEST_F(CustomerDaos, LedgerFiguresCoverTheWholeMergeFamily) {
  const QString a = seedCustomer(QStringLiteral("أحمد"));
  const QString b = seedCustomer(QStringLiteral("أحمد علي"));
  addTransaction(a, "sale", 1000, "on_account");
  addTransaction(b, "sale", 4000, "on_account");
  addPoints(a, "earn", 10);
  addPoints(b, "earn", 25);
  const QString packageOfB = addPackage(b, 600);
  merge(b, a);

  for (const QString& id : {a, b}) {
    SCOPED_TRACE(id == a ? "survivor" : "merged");
    EXPECT_EQ(sync([&](AppDatabase& d) { return d.customersDao().currentDebt(id); }), 5000);
    EXPECT_EQ(sync([&](AppDatabase& d) { return d.loyaltyEntriesDao().balance(id); }), 35);
    EXPECT_EQ(sync([&](AppDatabase& d) { return d.loyaltyEntriesDao().getForCustomer(id); }).size(), 2U);
    const auto packages = sync([&](AppDatabase& d) { return d.customerPackagesDao().getForCustomer(id); });
    ASSERT_EQ(packages.size(), 1U);
    EXPECT_EQ(packages[0].id, packageOfB);
    const auto facts = sync([&](AppDatabase& d) { return d.customersDao().loadProfileFacts(id); });
    ASSERT_TRUE(facts.has_value());
    // Asking with the merged id returns the survivor's row, so a caller still holding the old id
    // lands on the live customer.
    EXPECT_EQ(facts->customer.id, a);
    EXPECT_EQ(facts->debt, 5000);
    EXPECT_EQ(facts->loyaltyBalance, 35);
  }

  // The result is the number of rows changed: 1 the first time and 0 once the customer is already
  // archived. With the survivor archived, the merged id has no live customer to lead to, so
  // neither id yields a profile.
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.customersDao().archiveCustomer(a); }), 1);
  for (const QString& id : {a, b}) {
    EXPECT_FALSE(sync([&](AppDatabase& d) { return d.customersDao().loadProfileFacts(id); }).has_value());
  }
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.customersDao().archiveCustomer(a); }), 0);
}

// Each customer is merged into the other, so following the chain has no end. The walk has to
// notice the repeat and fail with its own code.
TEST_F(CustomerDaos, ALoopingMergeChainIsAnErrorNotAHang) {
  const QString a = seedCustomer(QStringLiteral("أ"));
  const QString b = seedCustomer(QStringLiteral("ب"));
  merge(a, b);
  merge(b, a);
  EXPECT_EQ(outcomeOf([&] { sync([&](AppDatabase& d) { d.customersDao().currentDebt(a); }); }),
            QStringLiteral("CUSTOMER_ALIAS_CYCLE: سلسلة دمج العملاء غير صالحة"));
}

// Every total the customer figures add is checked: a sum that leaves the 64-bit range fails with
// the money overflow code instead of wrapping (two on-account sales of 5×10¹⁸ once read as a debt
// of −8,446,744,073,709,551,616).
TEST_F(CustomerDaos, TotalsThatLeaveThe64BitRangeFailWithTheOverflowCode) {
  // One such value fits in 64 bits, whose upper limit is about 9.22×10¹⁸, but two add up to 10¹⁹
  // and do not. Each row can therefore be stored, and the failure comes from the adding.
  constexpr int64_t kHuge = 5'000'000'000'000'000'000;
  // Compares just the code at the start, so the text after it may differ from one total to
  // another.
  const auto overflows = [](const QString& outcome) { return outcome.startsWith(QStringLiteral("MONEY_ARITHMETIC_OVERFLOW: ")); };
  // `seed` stores rows that are valid one by one, and `read` makes the single call expected to
  // overflow.
  struct Case {
    const char* name;
    std::function<void(const QString& customer)> seed;
    std::function<void(AppDatabase&, const QString& customer)> read;
  };
  // On-account sales raise the debt, so the same pair serves the plain debt, the history's running
  // balance and the debt inside the profile.
  const auto twoHugeSales = [this](const QString& c) {
    addTransaction(c, "sale", kHuge, "on_account");
    addTransaction(c, "sale", kHuge, "on_account", kDay.addSeconds(1));
  };
  // The minutes stay small, 20 of 600, so the value is the sum that overflows and not the minutes.
  const auto hugeUsage = [this](const QString& c) {
    const QString package = addPackage(c, 600);
    addPackageEntry(package, "usage", 10, kHuge);
    addPackageEntry(package, "usage", 10, kHuge);
  };
  const std::vector<Case> cases = {
      {"the debt", twoHugeSales, [](AppDatabase& d, const QString& c) { (void)d.customersDao().currentDebt(c); }},
      {"the running balance", twoHugeSales,
       [](AppDatabase& d, const QString& c) { (void)d.customersDao().loadDebtHistory(c); }},
      {"the profile's debt", twoHugeSales,
       [](AppDatabase& d, const QString& c) { (void)d.customersDao().loadProfileFacts(c); }},
      {"the money paid",
       [this](const QString& c) {
         // Cash and card sales add no debt, so the profile's debt stays at zero and cannot be the
         // sum that fails.
         addTransaction(c, "sale", kHuge, "cash");
         addTransaction(c, "sale", kHuge, "card", kDay.addSeconds(1));
       },
       [](AppDatabase& d, const QString& c) { (void)d.customersDao().loadProfileFacts(c); }},
      {"the package usage value", hugeUsage,
       [](AppDatabase& d, const QString& c) { (void)d.customersDao().loadProfileFacts(c); }},
      {"the service value", hugeUsage, [](AppDatabase& d, const QString& c) { (void)d.customersDao().loadProfileFacts(c); }},
      {"the package minutes",
       [this](const QString& c) {
         // The reverse of the usage case above: the value is zero and the minutes overflow.
         const QString package = addPackage(c, 600);
         addPackageEntry(package, "usage", kHuge, 0);
         addPackageEntry(package, "usage", kHuge, 0);
       },
       [](AppDatabase& d, const QString& c) { (void)d.customersDao().loadProfileFacts(c); }},
      {"the completed-session total",
       [this](const QString& c) { sql("UPDATE customers SET total_spent = ? WHERE id = ?", {kHuge, c}); },
       [](AppDatabase& d, const QString& c) { (void)d.customersDao().recordCompletedSession(c, kHuge, 60, kDay); }},
      {"the completed-session play time",
       [this](const QString& c) {
         // Starts at the largest 64-bit value, so a single second of play is enough to leave the
         // range while the spent amount adds 0.
         sql("UPDATE customers SET total_play_seconds = ? WHERE id = ?", {std::numeric_limits<int64_t>::max(), c});
       },
       [](AppDatabase& d, const QString& c) { (void)d.customersDao().recordCompletedSession(c, 0, 1, kDay); }},
  };
  for (const Case& c : cases) {
    const QString customerId = seedCustomer(QStringLiteral("عميل ") + QString::fromUtf8(c.name));
    c.seed(customerId);
    // Seeding stays outside `outcomeOf`, so an error while storing the rows is not mistaken for
    // the overflow that `read` should raise.
    const QString outcome = sync([&](AppDatabase& d) { return outcomeOf([&] { c.read(d, customerId); }); });
    EXPECT_TRUE(overflows(outcome)) << c.name << ": " << outcome.toStdString();
  }
  // A completed session that overflows writes nothing.
  const QString last = seedCustomer(QStringLiteral("سالم"));
  // The new total would be 10¹⁹. Both the total and the visit count are checked, since a visit
  // counted without its money would leave the customer's figures at odds with each other.
  sql("UPDATE customers SET total_spent = ? WHERE id = ?", {kHuge, last});
  (void)sync([&](AppDatabase& d) { return outcomeOf([&] { d.customersDao().recordCompletedSession(last, kHuge, 60, kDay); }); });
  EXPECT_EQ(customer(last).totalSpent, kHuge);
  EXPECT_EQ(customer(last).totalVisits, 0);
}

// Reaching a limit exactly is enough for the VIP tier. Amounts are in hundredths: 499000 + 1000 =
// 500000, which is 5,000.00. Play time is in seconds: 359999 + 1 = 360000, which is 100 hours. One
// unit short of both limits, at 499999 and 359999, the customer stays regular.
TEST_F(CustomerDaos, ACompletedSessionAddsAVisitAndMayRaiseTheTier) {
  // The figures stored before the session, what the session adds, and the figures expected
  // afterwards. Keeping them side by side lets each row be checked by hand.
  struct Case {
    const char* name;
    int64_t spentBefore;
    int64_t playBefore;
    const char* tierBefore;
    double discountBefore;
    int64_t spent;
    int64_t play;
    int64_t expectedSpent;
    int64_t expectedPlay;
    const char* expectedTier;
    double expectedDiscount;
  };
  const std::vector<Case> cases = {
      {"spent reaches 5,000.00", 499000, 0, "regular", 0.0, 1000, 60, 500000, 60, "vip", 10.0},
      {"play reaches 100 hours", 0, 359999, "regular", 0.0, 0, 1, 0, 360000, "vip", 10.0},
      {"below both", 499000, 359000, "regular", 0.0, 999, 999, 499999, 359999, "regular", 0.0},
      {"negative play counts as none", 100, 500, "regular", 0.0, 200, -90, 300, 500, "regular", 0.0},
      {"a refund below the line keeps VIP", 600000, 0, "vip", 15.0, -200000, 0, 400000, 0, "vip", 15.0},
  };
  const DateTime visit = DateTime::local(2025, 3, 4, 18, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString id = seedCustomer(QStringLiteral("زبون"));
    // Sets just the figures the case depends on. Visits start at 4, so the 5 expected below shows
    // that each session counts once, including the refund and the one with negative play.
    CustomersCompanion before;
    before.totalSpent = c.spentBefore;
    before.totalPlaySeconds = c.playBefore;
    before.totalVisits = 4;
    before.tier = QString::fromLatin1(c.tierBefore);
    before.vipDiscountPercent = c.discountBefore;
    sync([&](AppDatabase& d) { d.customersDao().patchCustomer(id, before); });

    const auto updated =
        sync([&](AppDatabase& d) { return d.customersDao().recordCompletedSession(id, c.spent, c.play, visit); });
    ASSERT_TRUE(updated.has_value());
    EXPECT_EQ(updated->totalSpent, c.expectedSpent);
    EXPECT_EQ(updated->totalPlaySeconds, c.expectedPlay);
    EXPECT_EQ(updated->totalVisits, 5);
    EXPECT_EQ(updated->tier, QString::fromLatin1(c.expectedTier));
    // The discount is set to 10 when the tier is raised, but a customer who is already VIP keeps
    // the stored one. The refund case stays at 15 even though the total falls from 600000 to
    // 400000, so the tier is not taken back either.
    EXPECT_DOUBLE_EQ(updated->vipDiscountPercent, c.expectedDiscount);
    EXPECT_EQ(updated->lastVisitAt, visit);
  }

  // For an archived customer the call returns no row, and the whole stored row is compared to show
  // that no visit, money or time was added to it.
  const QString archived = seedCustomer(QStringLiteral("مؤرشف"));
  sync([&](AppDatabase& d) { d.customersDao().archiveCustomer(archived); });
  const CustomerModel before = customer(archived);
  EXPECT_FALSE(sync([&](AppDatabase& d) { return d.customersDao().recordCompletedSession(archived, 1000, 60, visit); }));
  EXPECT_EQ(customer(archived), before);
}

// A phone is compared by its digits, with Arabic-Indic digits read as 0 to 9 and signs and spaces
// dropped. "+20 (10) 1234-5678" and the typed form both become 201012345678, so they meet although
// no character sequence matches. The match by phone wins over the typed name, which is ignored.
TEST_F(CustomerDaos, TheSessionUpsertFindsByPhoneWithoutRenamingAndKeepsStoredPhones) {
  const QString byPhone = seedCustomer(QStringLiteral("Karim Adel"), QStringLiteral("+20 (10) 1234-5678"));
  const QString byName = seedCustomer(QStringLiteral("Mona"), QStringLiteral("0111 222 333"));

  // The cases run one after another on the same two stored customers, so each also sees what the
  // earlier ones wrote.
  struct Case {
    const char* name;
    QString typedName;
    std::optional<QString> typedPhone;
    QString expectedId;  // empty: a new customer with the given id
    QString expectedName;
    std::optional<QString> expectedPhone;
  };
  const std::vector<Case> cases = {
      {"Arabic-Indic digits with dashes find the stored phone; the name stays", QStringLiteral("  كريم "),
       QStringLiteral("٢٠-١٠-١٢٣٤-٥٦٧٨"), byPhone, QStringLiteral("Karim Adel"), QStringLiteral("201012345678")},
      {"a phone without digits finds by name and keeps the stored phone", QStringLiteral(" Mona "),
       QStringLiteral("---"), byName, QStringLiteral("Mona"), QStringLiteral("0111 222 333")},
      {"no phone at all finds by name", QStringLiteral("Mona"), std::nullopt, byName, QStringLiteral("Mona"),
       QStringLiteral("0111 222 333")},
      {"nobody matches: a new customer", QStringLiteral("  Hana "), QStringLiteral("٠١٠ ٩٩"), QString(),
       QStringLiteral("Hana"), QStringLiteral("01099")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new id is offered on each call but is taken up only when nobody matches. In the other
    // cases the result must carry the id of the customer found.
    const QString newCustomer = newId();
    const CustomerModel got = sync(
        [&](AppDatabase& d) { return d.customersDao().upsertSessionCustomer(newCustomer, c.typedName, c.typedPhone); });
    EXPECT_EQ(got.id, c.expectedId.isEmpty() ? newCustomer : c.expectedId);
    EXPECT_EQ(got.name, c.expectedName);
    EXPECT_EQ(got.phone, c.expectedPhone);
    // Reading the row again shows that the returned model is what was stored. In the last case
    // that means the name without its outer spaces and the phone as 01099.
    EXPECT_EQ(customer(got.id), got);
  }
}

// A name shared by two active customers is an error and not a pick of the first, because the
// session would otherwise be charged to the wrong person. Archived customers do not take part, so
// the name Omar still leads to one row.
TEST_F(CustomerDaos, TwoActiveCustomersOfOneNameAreNotGuessedBetween) {
  seedCustomer(QStringLiteral("Ali"), QStringLiteral("0100"));
  seedCustomer(QStringLiteral("Ali"), QStringLiteral("0122"));
  const QString archivedNamesake = seedCustomer(QStringLiteral("Omar"));
  sync([&](AppDatabase& d) { d.customersDao().archiveCustomer(archivedNamesake); });
  const QString omar = seedCustomer(QStringLiteral("Omar"));

  const QString ambiguous = QStringLiteral(
      "CUSTOMER_NAME_AMBIGUOUS: يوجد أكثر من عميل بهذا الاسم. أدخل رقم الهاتف أو اختر العميل من القائمة");
  EXPECT_EQ(outcomeOf([&] { sync([&](AppDatabase& d) { d.customersDao().getCustomerByName(QStringLiteral("Ali")); }); }),
            ambiguous);
  const QString fresh = newId();
  EXPECT_EQ(outcomeOf([&] {
              sync([&](AppDatabase& d) { d.customersDao().upsertSessionCustomer(fresh, QStringLiteral("Ali"), std::nullopt); });
            }),
            ambiguous);
  // The refused upsert must not have created a third customer under the id it was offered.
  EXPECT_FALSE(sync([&](AppDatabase& d) { return d.customersDao().getCustomerIncludingDeleted(fresh); }));
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.customersDao().getCustomerByName(QStringLiteral("Omar")); })->id, omar);
  // The same name is accepted once a phone comes with it, since the phone singles out one of the
  // two.
  EXPECT_EQ(sync([&](AppDatabase& d) {
              return d.customersDao().upsertSessionCustomer(newId(), QStringLiteral("Ali"), QStringLiteral("0122")).phone;
            }),
            QStringLiteral("0122"));
}

// A customer without a visit has no time to sort by, so the ordering must place the missing value
// last explicitly.
TEST_F(CustomerDaos, ActiveCustomersListByLastVisitWithTheNeverSeenLast) {
  const QString never = seedCustomer(QStringLiteral("جديد"));
  const QString old = seedCustomer(QStringLiteral("قديم"), std::nullopt, kDay);
  const QString recent = seedCustomer(QStringLiteral("حديث"), std::nullopt, kDay.addDays(3));
  const auto listed = sync([](AppDatabase& d) { return d.customersDao().listActiveCustomers(); });
  ASSERT_EQ(listed.size(), 3U);
  EXPECT_EQ(listed[0].id, recent);
  EXPECT_EQ(listed[1].id, old);
  EXPECT_EQ(listed[2].id, never);
}

TEST_F(CustomerDaos, CreditTermsChangeOnlyTheirColumns) {
  const QString c = seedCustomer(QStringLiteral("منى"));
  // The number of days is written first through `patchCustomer`. It must still be 30 after
  // `updateCreditTerms`, which is given just the switch and the limit.
  CustomersCompanion terms;
  terms.creditTermsDays = std::optional<int64_t>(30);
  sync([&](AppDatabase& d) { d.customersDao().patchCustomer(c, terms); });
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.customersDao().updateCreditTerms(c, true, 50000); }), 1);
  const CustomerModel row = customer(c);
  EXPECT_TRUE(row.creditEnabled);
  EXPECT_EQ(row.creditLimit, 50000);
  EXPECT_EQ(row.creditTermsDays, 30);
  // An unknown id changes no row and gives 0 instead of an error, so a caller has to look at the
  // count.
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.customersDao().updateCreditTerms(newId(), true, 1); }), 0);
}

// Four packages cover the cases: one partly used, one used beyond its size, one past its end time,
// and one with a status other than active.
TEST_F(CustomerDaos, ActivePackagesShowWhatRemainsOfTheirMinutes) {
  const QString c = seedCustomer(QStringLiteral("منى"));
  // The end time must lie after the moment the test runs, because expiry is judged by the current
  // clock and not by `kDay`.
  const QString partlyUsed = addPackage(c, 600, "active", kDay.addDays(3650));
  const QString u1 = addPackageEntry(partlyUsed, "usage", 120, 8000);
  addPackageEntry(partlyUsed, "usage", 60, 4000);
  // The minutes are stored as a positive 60 and given back because of the kind, while the value
  // carries its own minus sign. What remains is 600 - 120 - 60 + 60 = 480.
  addPackageEntry(partlyUsed, "usage_reversal", 60, -4000, u1);
  // Uses 90 of 60 minutes. The difference of -30 is shown as 0, so a profile does not display
  // negative minutes.
  const QString overUsed = addPackage(c, 60);
  addPackageEntry(overUsed, "usage", 90, 6000);
  addPackageEntry(overUsed, "expiry", 0, 0);
  // Still has the status "active", but its end time passed a minute ago, so it must be left out of
  // the active list. Its usage of 2000 counts towards the service value all the same.
  const QString expired = addPackage(c, 600, "active", DateTime::now().addSeconds(-60));
  addPackageEntry(expired, "usage", 30, 2000);
  addPackage(c, 600, "used_up");

  const auto facts = sync([&](AppDatabase& d) { return d.customersDao().loadProfileFacts(c); });
  ASSERT_TRUE(facts.has_value());
  // Keyed by package id, because the order of the list is not part of what is checked. Comparing
  // the whole map also proves that no other package is listed.
  std::map<QString, int64_t> remaining;
  for (const auto& p : facts->activePackages) {
    EXPECT_EQ(p.status, "active");
    remaining[p.packageId] = p.remainingMinutes;
  }
  EXPECT_EQ(remaining, (std::map<QString, int64_t>{{partlyUsed, 480}, {overUsed, 0}}));
  // Package usage counts as service value: 8000 + 4000 - 4000 + 6000 + 2000.
  EXPECT_EQ(facts->serviceValue, 16000);
  // Each of the four packages brings in 30000, whatever its status or end time, because the money
  // was paid when it was bought.
  EXPECT_EQ(facts->moneyPaid, 4 * 30000);
}

// More rows than the limit are stored for each list, so both the cut at 20 and the end it cuts
// from become visible.
TEST_F(CustomerDaos, ProfileListsHoldTheNewestTwentyOfEach) {
  const QString c = seedCustomer(QStringLiteral("منى"));
  std::vector<QString> sales;
  // Sales are one minute apart. The newest is number 24 and the twentieth from the top is number
  // 5, so 0 to 4 fall off the end.
  for (int i = 0; i < 25; ++i) sales.push_back(addTransaction(c, "sale", 100, "cash", kDay.addSeconds(i * 60)));
  const QString latestCollection = addTransaction(c, "debt_collection", 50, "cash", kDay.addDays(1));
  std::vector<QString> sessions;
  for (int i = 0; i < 30; ++i) {
    const DateTime start = kDay.addSeconds(i * 3600);
    // Even numbers are completed and odd ones cancelled, which makes 15 of each. Number 28 is the
    // last completed session and has no end time.
    sessions.push_back(addSession(c, i % 2 == 0 ? "completed" : "cancelled", start,
                                  i == 28 ? std::nullopt : std::optional<DateTime>(start.addSeconds(1800))));
  }

  const auto facts = *sync([&](AppDatabase& d) { return d.customersDao().loadProfileFacts(c); });
  ASSERT_EQ(facts.recentSales.size(), 20U);
  EXPECT_EQ(facts.recentSales.front().id, sales[24]);
  EXPECT_EQ(facts.recentSales.back().id, sales[5]);
  ASSERT_EQ(facts.recentTransactions.size(), 20U);
  // This list mixes transaction types, so the later debt collection is on top, while the sales
  // list above leaves it out.
  EXPECT_EQ(facts.recentTransactions.front().id, latestCollection);
  ASSERT_EQ(facts.recentSessions.size(), 20U);
  // Number 29 is cancelled, so recent sessions are listed whatever their status, while the visit
  // count below takes completed ones alone.
  EXPECT_EQ(facts.recentSessions.front().id, sessions[29]);
  EXPECT_EQ(facts.recentSessions.back().id, sessions[10]);
  EXPECT_EQ(facts.completedVisits, 15);
  // The latest completed session (28) has no end time: its start counts.
  EXPECT_EQ(facts.lastCompletedVisitAt, kDay.addSeconds(28 * 3600));
  // Service value counts the 25 sales of 100. Money paid adds the collection of 50, giving 2550.
  // As no sale was on account, that collection takes the debt to -50, and the figure is not held
  // at zero.
  EXPECT_EQ(facts.serviceValue, 2500);
  EXPECT_EQ(facts.moneyPaid, 2550);
  EXPECT_EQ(facts.debt, -50);
}

// The balance is a plain sum over the entries, 40 + 15 - 40 + 40 = 55, and is 0 for a customer
// without any.
TEST_F(CustomerDaos, LoyaltyLedgerReads) {
  const QString c = seedCustomer(QStringLiteral("منى"));
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.loyaltyEntriesDao().balance(c); }), 0);
  const QString first = addPoints(c, "earn", 40, kDay);
  const QString second = addPoints(c, "earn", 15, kDay);
  const QString reversal = addPoints(c, "reverse", -40, kDay.addSeconds(5), first);
  addPoints(c, "restore", 40, kDay.addSeconds(9), reversal);

  const auto entries = sync([&](AppDatabase& d) { return d.loyaltyEntriesDao().getForCustomer(c); });
  ASSERT_EQ(entries.size(), 4U);
  // Both "earn" entries have the same time, and the one inserted later is listed first.
  EXPECT_EQ(entries[2].id, second);
  EXPECT_EQ(entries[3].id, first);
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.loyaltyEntriesDao().balance(c); }), 55);

  // `offsets` follows one link and filters by kind. The "restore" entry has the reversal as its
  // source and not the first entry, so asking the first entry for restores finds nothing.
  const auto reverses = sync([&](AppDatabase& d) { return d.loyaltyEntriesDao().offsets(first, QStringLiteral("reverse")); });
  ASSERT_EQ(reverses.size(), 1U);
  EXPECT_EQ(reverses[0].id, reversal);
  EXPECT_TRUE(sync([&](AppDatabase& d) { return d.loyaltyEntriesDao().offsets(first, QStringLiteral("restore")); }).empty());
  EXPECT_TRUE(sync([&](AppDatabase& d) { return d.loyaltyEntriesDao().offsets(second, QStringLiteral("reverse")); }).empty());

  const auto stored = *sync([&](AppDatabase& d) { return d.loyaltyEntriesDao().getById(second); });
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.loyaltyEntriesDao().getByIdempotencyKey(stored.idempotencyKey); })->id,
            second);
  // A replay with a new row id but the same idempotency key. The store must refuse it, otherwise a
  // repeated request would add the points twice. 2067 is SQLite's extended code for a violated
  // unique constraint.
  auto replay = stored.toCompanion();
  replay.id = newId();
  EXPECT_EQ(outcomeOf([&] { sync([&](AppDatabase& d) { d.loyaltyEntriesDao().insertEntry(replay); }); }),
            QStringLiteral("SqliteException(2067)"));
}

// Buying a package writes no ledger entry, so the list starts empty and the first usage brings it
// to one.
TEST_F(CustomerDaos, PackageLedgerReads) {
  const QString c = seedCustomer(QStringLiteral("منى"));
  const QString p = addPackage(c, 600);
  EXPECT_TRUE(sync([&](AppDatabase& d) { return d.packageEntriesDao().getForPackage(p); }).empty());
  const QString usage = addPackageEntry(p, "usage", 30, 2000);
  // The helper makes the idempotency key itself and returns just the row id, so the key has to be
  // read from the stored entry before the lookup by key can be tried.
  const auto entry = *sync([&](AppDatabase& d) { return d.packageEntriesDao().getById(usage); });
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.packageEntriesDao().getByIdempotencyKey(entry.idempotencyKey); })->id,
            usage);
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.packageEntriesDao().getForPackage(p); }).size(), 1U);
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.customerPackagesDao().getById(p); })->totalMinutes, 600);
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.packageDefinitionsDao().getById(definition); })->minutes, 600);
}

}  // namespace
}  // namespace orvanta
