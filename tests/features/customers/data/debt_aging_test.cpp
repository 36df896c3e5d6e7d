/*
 * Checks how customer debt is aged by due date and how credit terms are stored. The DebtAgingRules
 * tests need no database: they feed hand-made events and a fixed kNow into the date helpers and
 * DebtAging::fromEvents. The OverdueCustomers tests write rows through the shared fixture and then
 * ask the repository, so merged customers, archived customers and permissions come into play.
 * Merges are made by setting merged_into_id in SQL, and the repository follows that link both when
 * it reads debt and when it saves terms.
 */
#include "features/customers/data/datasources/debt_aging_ledger.h"
#include "features/customers/data/repositories/credit_due_dates_repository_impl.h"
#include "core/database/tables/audit_logs_table.h"

#include "../customers_fixture.h"

namespace orvanta {
namespace {

using testing::CustomersTest;
using testing::kCustomerDay;
using testing::newId;

const DateTime kNow = DateTime::local(2026, 6, 15, 9, 30);

// A negative amount makes the event a payment, as the "pay" events below show. The id matters too,
// because it decides the order of charges with equal times.
DebtEvent charge(const char* id, int64_t amount, DateTime at, std::optional<DateTime> due) {
  return {QString::fromLatin1(id), at, amount, due};
}

TEST(DebtAgingRules, CalendarDaysIgnoreTheTimeOfDayAndDueDatesKeepIt) {
  // Two minutes apart but with midnight between them, so the answer is 1, and -1 when the
  // arguments are swapped. Counting whole 24-hour spans would give 0 both ways.
  EXPECT_EQ(calendarDaysBetween(DateTime::local(2026, 3, 1, 23, 59), DateTime::local(2026, 3, 2, 0, 1)), 1);
  EXPECT_EQ(calendarDaysBetween(DateTime::local(2026, 3, 2, 0, 1), DateTime::local(2026, 3, 1, 23, 59)), -1);
  EXPECT_EQ(calendarDaysBetween(DateTime::utc(2026, 1, 1), DateTime::utc(2026, 12, 31, 23)), 364);
  // January 31 plus 30 days passes the 28 days of February 2027 and lands on March 2. The expected
  // value keeps the time of day but has no counterpart for the final 3.
  EXPECT_EQ(addCalendarDays(DateTime::utc(2027, 1, 31, 18, 45, 1, 2, 3), 30), DateTime::utc(2027, 3, 2, 18, 45, 1, 2));
  EXPECT_TRUE(addCalendarDays(DateTime::utc(2027, 1, 31), 1).isUtc());
}

TEST(DebtAgingRules, BucketsByCalendarDaysPastTheDueDate) {
  // Due in the evening and compared in the morning: one day later at 08:00 is just 14 hours past
  // the due time, yet it already counts as one day overdue.
  const DateTime due = DateTime::local(2026, 6, 15, 18, 0);
  struct Case {
    int daysLater;
    AgingBucket bucket;
  };
  // The pairs 0/1, 30/31, 60/61 and 90/91 sit on the two sides of each bucket edge, so a shift of
  // a limit by one day fails here.
  const std::vector<Case> cases = {{-5, AgingBucket::notDue},    {0, AgingBucket::notDue},
                                   {1, AgingBucket::days1to30},  {30, AgingBucket::days1to30},
                                   {31, AgingBucket::days31to60}, {60, AgingBucket::days31to60},
                                   {61, AgingBucket::days61to90}, {90, AgingBucket::days61to90},
                                   {91, AgingBucket::over90}};
  for (const Case& c : cases) {
    EXPECT_EQ(agingBucketAt(due, DateTime::local(2026, 6, 15, 8, 0).addDays(c.daysLater)), c.bucket) << c.daysLater;
  }
  EXPECT_EQ(agingBucketAt(std::nullopt, kNow), AgingBucket::notDue);
  EXPECT_EQ(agingBucketText(AgingBucket::days1to30), QStringLiteral("AgingBucket.days1to30"));
}

TEST(DebtAgingRules, PaymentsPayTheOldestChargesFirstWhateverTheirDate) {
  const DateTime day = DateTime::local(2026, 5, 1);
  // The 12000 payment clears c-100 and takes 2000 off c-050, leaving 3000 of it. With the
  // untouched 7000 of c-070 the total is 10000, of which the 3000 is overdue.
  const std::vector<DebtEvent> events = {
      charge("c-100", 10000, day, kNow.addDays(-40)),
      charge("c-050", 5000, day.addDays(1), kNow.addDays(-10)),
      charge("c-070", 7000, day.addDays(2), std::nullopt),
      charge("pay", -12000, day.addDays(3), std::nullopt),
  };
  const DebtAging aging = DebtAging::fromEvents(events, kNow);
  EXPECT_EQ(aging.totalDebt(), 10000);
  EXPECT_EQ(aging.overdueAmount(), 3000);
  EXPECT_EQ(aging.amountIn(AgingBucket::days1to30), 3000);
  // A charge without a due date still counts as debt but stays in notDue however old it is.
  EXPECT_EQ(aging.amountIn(AgingBucket::notDue), 7000);
  EXPECT_EQ(aging.amountIn(AgingBucket::over90), 0);
  EXPECT_EQ(aging.oldestOverdueDueAt(), kNow.addDays(-10));
  ASSERT_EQ(aging.openCharges().size(), 2u);
  EXPECT_EQ(aging.openCharges()[0], (OpenCharge{"c-050", day.addDays(1), kNow.addDays(-10), 3000, AgingBucket::days1to30}));
  EXPECT_EQ(aging.buckets().front().first, AgingBucket::days1to30);

  // A payment made before a later charge still pays it; equal times are paid in id order.
  const DebtAging early = DebtAging::fromEvents(
      {charge("pay", -500, day, std::nullopt), charge("b", 500, day.addDays(1), kNow), charge("a", 500, day.addDays(1), kNow)},
      kNow);
  // The input lists "b" before "a", so "b" being left open proves the sort by id: the 500 went to
  // "a" first.
  ASSERT_EQ(early.openCharges().size(), 1u);
  EXPECT_EQ(early.openCharges()[0].transactionId, QStringLiteral("b"));
  // A credit balance leaves nothing open.
  EXPECT_EQ(DebtAging::fromEvents({charge("a", 100, day, kNow), charge("pay", -300, day, std::nullopt)}, kNow), DebtAging());
}

class OverdueCustomers : public CustomersTest {
 protected:
  // The due date is set by a separate UPDATE after the sale is written; passing nullopt leaves the
  // sale with no due date.
  QString onAccount(const QString& customer, int64_t amount, std::optional<DateTime> due) {
    const QString id = addTransaction(customer, "sale", amount, "on_account");
    sql("UPDATE transactions SET due_at = ? WHERE id = ?", {due, id});
    return id;
  }
  // This initializer runs after the base constructor but before SetUp, so db and clock must be
  // usable as soon as the fixture is constructed.
  std::shared_ptr<CreditDueDatesRepositoryImpl> dueDates = std::make_shared<CreditDueDatesRepositoryImpl>(db, clock);
};

TEST_F(OverdueCustomers, TheListGroupsMergedDebtUnderTheSurvivorAndLeavesOutWhatIsNotOverdue) {
  const QString survivor = seedCustomer(QStringLiteral("باقي"), QStringLiteral("0100"));
  const QString merged = seedCustomer(QStringLiteral("مدموج"));
  onAccount(merged, 3000, kNow.addDays(-20));
  sql("UPDATE customers SET merged_into_id = ?, is_deleted = 1 WHERE id = ?", {survivor, merged});
  onAccount(survivor, 1000, kNow.addDays(-5));
  const QString older = seedCustomer(QStringLiteral("أقدم"));
  onAccount(older, 500, kNow.addDays(-40));
  // A collection is stored as a positive amount and still lowers the debt: 500 - 200 = 300 in the
  // expected row.
  addTransaction(older, "debt_collection", 200, "cash");
  const QString noDate = seedCustomer(QStringLiteral("بلا موعد"));
  onAccount(noDate, 500, std::nullopt);
  const QString notYet = seedCustomer(QStringLiteral("لم يحن"));
  // Due on the very day of the query, so it is not overdue yet.
  onAccount(notYet, 500, kNow);
  const QString archived = seedCustomer(QStringLiteral("مؤرشف"));
  onAccount(archived, 500, kNow.addDays(-3));
  sql("UPDATE customers SET is_deleted = 1 WHERE id = ?", {archived});
  const QString looped = seedCustomer(QStringLiteral("حلقة"));
  onAccount(looped, 500, kNow.addDays(-3));
  // A customer merged into itself must not make the query loop or fail; the row is just left out
  // of the list.
  sql("UPDATE customers SET merged_into_id = id WHERE id = ?", {looped});

  const auto rows = done(dueDates->overdueCustomers(admin, kNow));
  ASSERT_TRUE(rows.isOk()) << rows.failure().toString().toStdString();
  // The longest overdue customer comes first, although 300 is the smaller debt. The survivor's row
  // adds 3000 and 1000 and takes its date from the merged customer's older sale.
  EXPECT_EQ(rows.value(), (std::vector<OverdueCustomer>{
                              {older, QStringLiteral("أقدم"), std::nullopt, 300, kNow.addDays(-40)},
                              {survivor, QStringLiteral("باقي"), QStringLiteral("0100"), 4000, kNow.addDays(-20)},
                          }));
  EXPECT_EQ(done(dueDates->overdueCustomers(employee, kNow)).failure().code(), QStringLiteral("PERMISSION_DENIED"));
  // The customer's own aging covers its family too.
  EXPECT_EQ(done(dueDates->agingOf(admin, merged, kNow)).value().totalDebt(), 4000);
}

TEST_F(OverdueCustomers, TermsAreSetByAnAdministratorOnlyAndAnUnchangedValueWritesNothing) {
  const QString c = seedCustomer(QStringLiteral("عميل"));
  const QString merged = seedCustomer(QStringLiteral("مدموج"));
  sql("UPDATE customers SET merged_into_id = ?, is_deleted = 1 WHERE id = ?", {c, merged});
  // The employee gets this right before trying to change the terms, so the refusal shows that
  // viewing financial data does not include setting terms.
  sql("INSERT INTO user_permission_grants (user_id, permission, granted) VALUES (?, 'viewCustomerFinancials', 1)", {employee});
  EXPECT_EQ(done(dueDates->setCreditTerms(employee, c, 30)).failure(),
            PermissionFailure(QStringLiteral("تعديل مهلة الآجل متاح للمدير فقط")));
  EXPECT_EQ(done(dueDates->setCreditTerms(admin, c, 366)).failure(),
            ValidationFailure(QStringLiteral("مهلة الآجل يجب أن تكون بين 1 و365 يوماً")));
  EXPECT_EQ(done(dueDates->setCreditTerms(admin, c, 0)).failure().code(), QStringLiteral("VALIDATION_ERROR"));
  // Terms set through the merged id are saved on the survivor, as the next read of c shows.
  EXPECT_EQ(done(dueDates->setCreditTerms(admin, merged, 30)).value(), std::optional<int64_t>(30));
  EXPECT_EQ(done(dueDates->creditTermsOf(employee, c)).value(), std::optional<int64_t>(30));
  EXPECT_EQ(done(dueDates->setCreditTerms(admin, c, 30)).value(), std::optional<int64_t>(30));
  EXPECT_EQ(done(dueDates->setCreditTerms(admin, c, std::nullopt)).value(), std::nullopt);
  // Four accepted or refused-free calls would not be enough to tell writes apart, so the audit
  // rows are counted: null to 30 and 30 to null leave one each, the repeated 30 leaves none.
  const auto audits = sync([&](AppDatabase& d) { return d.auditLogs().list("WHERE action = 'creditTermsChanged' ORDER BY rowid"); });
  ASSERT_EQ(audits.size(), 2u);
  EXPECT_EQ(audits[0].entityId, std::optional(c));
  EXPECT_EQ(audits[0].oldValue, std::optional(QStringLiteral(R"({"credit_terms_days":null})")));
  EXPECT_EQ(audits[0].newValue, std::optional(QStringLiteral(R"({"credit_terms_days":30})")));
  EXPECT_EQ(audits[1].newValue, std::optional(QStringLiteral(R"({"credit_terms_days":null})")));
  // A broken merge chain keeps its own code.
  sql("UPDATE customers SET merged_into_id = ? WHERE id = ?", {merged, c});
  EXPECT_EQ(done(dueDates->creditTermsOf(admin, c)).failure().code(), QStringLiteral("CUSTOMER_ALIAS_CYCLE"));
  EXPECT_EQ(done(dueDates->agingOf(admin, newId(), kNow)).failure().code(), QStringLiteral("NOT_FOUND"));
}

}  // namespace
}  // namespace orvanta
