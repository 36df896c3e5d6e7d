/*
 * Checks customer credit on a seeded database: the guard that lets an on-account sale through, the
 * repository's figures, terms, history and collections, and the grants behind a limit override.
 * The tests insert transactions and expect the debt to be worked out from them, across a customer
 * and those merged into it. Amounts are whole piastres. Guard calls go through authorize(), which
 * gives the outcome as text, while repository calls give results that done() unwraps. Database,
 * clock and grants are shared within a test, so a grant spent in one step stays spent in the next.
 */
#include "core/database/daos/audit_logs_dao.h"
#include "core/database/tables/audit_logs_table.h"
#include "core/database/tables/shifts_table.h"
#include "features/customers/domain/services/approval_scopes.h"
#include "features/customers/domain/services/credit_guard.h"
#include "features/customers/domain/usecases/customer_credit_usecases.h"

#include "../customers_fixture.h"

namespace orvanta {
namespace {

using testing::CustomersTest;
using testing::kCustomerDay;
using testing::newId;
using testing::outcomeOf;

// Customers with credit, their on-account rows and the audit rows the credit side writes.
class CustomerCredit : public CustomersTest {
 protected:
  // Writes the terms straight to the table, past the repository, so no credit_terms_days or limit
  // change shows up in the audit rows a test counts. Without termsDays the customer has no due
  // date.
  QString creditCustomer(int64_t limit, bool enabled = true, std::optional<int64_t> termsDays = std::nullopt) {
    const QString id = seedCustomer(QStringLiteral("عميل ") + newId().left(4));
    sql("UPDATE customers SET credit_enabled = ?, credit_limit = ?, credit_terms_days = ? WHERE id = ?",
        {enabled, limit, termsDays, id});
    return id;
  }
  // Sets the pointer and the deleted flag but moves no transactions. The source keeps its rows, so
  // the debt of the survivor has to be gathered over the whole family.
  void merge(const QString& source, const QString& survivor) {
    sql("UPDATE customers SET merged_into_id = ?, is_deleted = 1 WHERE id = ?", {survivor, source});
  }
  // The shift belongs to the administrator, while the collections below are made by the employee
  // and still carry it.
  QString openShift() {
    const QString id = newId();
    sync([&](AppDatabase& d) { d.shifts().insert(ShiftsCompanion::insert(id, admin, 0, kCustomerDay, kCustomerDay, kCustomerDay)); });
    return id;
  }
  std::vector<AuditLogModel> audits(const char* action) {
    return sync([&](AppDatabase& d) {
      return d.auditLogs().list("WHERE action = ? ORDER BY created_at", {QString::fromLatin1(action)});
    });
  }
  // The condition becomes part of the SQL text; changing values go in through args.
  int64_t count(const std::string& where, const SqlArgs& args = {}) {
    return sync([&](AppDatabase& d) { return d.selectOne("SELECT COUNT(*) FROM transactions WHERE " + where, args)->at(0).toInt(); });
  }
  // Runs the guard for the employee and returns an empty string when the sale may go ahead,
  // otherwise the code and message. It records no sale, so the debt stays the same between calls.
  // The transaction id is new on each call unless a test needs to find it again.
  QString authorize(int64_t amount, const std::optional<QString>& customer,
                    const std::optional<CreditOverride>& override = std::nullopt, const QString& txId = newId()) {
    return outcomeOf([&] {
      sync([&](AppDatabase& d) { CreditGuard(d, clock, grants).authorizeOnAccount(amount, customer, employee, override, txId); });
    });
  }
};

// Covers the refusals without an override, then the exact edge of the limit.
TEST_F(CustomerCredit, TheGuardRefusesInItsOrderAndAuthorisesUpToTheLimit) {
  const QString survivor = creditCustomer(200000);
  const QString merged = creditCustomer(900000);
  merge(merged, survivor);
  const QString archived = creditCustomer(10000);
  // Deleted without a merge pointer. A merged customer is deleted too, so the guard must look at
  // the pointer first to tell the two apart.
  sql("UPDATE customers SET is_deleted = 1 WHERE id = ?", {archived});
  const QString off = creditCustomer(10000, false);
  // Leaves 50,000 of the 200,000 limit free.
  addTransaction(survivor, "sale", 150000, "on_account");

  struct Case {
    const char* name;
    std::optional<QString> customer;
    int64_t amount;
    QString expected;
  };
  // 150,000 + 50,000 meets the limit and passes. 150,000 + 80,000 is 230,000, which is 30,000
  // over, shown in the message as 300.00 pounds.
  const std::vector<Case> cases = {
      {"no customer", std::nullopt, 100, QStringLiteral("CREDIT_CUSTOMER_REQUIRED: اختر العميل أولاً. البيع الآجل يحتاج عميلاً")},
      {"blank customer", QStringLiteral("  "), 100, QStringLiteral("CREDIT_CUSTOMER_REQUIRED: اختر العميل أولاً. البيع الآجل يحتاج عميلاً")},
      {"merged", merged, 100, QStringLiteral("CUSTOMER_MERGED: تم دمج العميل. اختر العميل الباقي لإجراء عملية جديدة")},
      {"archived", archived, 100, QStringLiteral("CREDIT_CUSTOMER_REQUIRED: العميل غير موجود")},
      {"credit off", off, 100, QStringLiteral("CREDIT_NOT_ENABLED: الآجل غير مفعّل لهذا العميل")},
      {"up to the limit", survivor, 50000, QString()},
      {"over the limit", survivor, 80000,
       QStringLiteral("CREDIT_LIMIT_EXCEEDED: تجاوز حد الآجل. المستحق ١٬٥٠٠٫٠٠ والحد ٢٬٠٠٠٫٠٠ والزيادة ٣٠٠٫٠٠ ج.م")},
  };
  for (const Case& c : cases) EXPECT_EQ(authorize(c.amount, c.customer), c.expected) << c.name;
  // A valid-looking override inside the limit writes nothing.
  EXPECT_EQ(authorize(50000, survivor, CreditOverride{admin, QStringLiteral("عميل دائم")}), QString());
  // An override that was not needed leaves no trace, so an audit row means that the limit really
  // was passed.
  EXPECT_TRUE(audits("credit_override").empty());
}

// The debt sits on the merged customer and the limit on the survivor. The test goes through the
// refused overrides first and ends with one that is accepted and audited.
TEST_F(CustomerCredit, TheFamilysDebtCountsAndAnOverrideIsCheckedAfreshAndRecorded) {
  const QString survivor = creditCustomer(100000);
  const QString merged = creditCustomer(0);
  addTransaction(merged, "session_settlement", 100000, "on_account");
  merge(merged, survivor);
  deny(admin, "viewCustomers");  // rights other than overrideCreditLimit play no part

  const QString reasonOnly = QStringLiteral("CREDIT_OVERRIDE_REASON_REQUIRED: سبب تجاوز حد الآجل مطلوب");
  const QString notAuthorized = QStringLiteral("CREDIT_OVERRIDE_NOT_AUTHORIZED: المعتمِد غير مخوّل بتجاوز حد الآجل");
  // The debt already equals the limit: one piastre more needs an approval.
  EXPECT_EQ(authorize(1, survivor).left(21), QStringLiteral("CREDIT_LIMIT_EXCEEDED"));
  // The approver is unknown as well, yet the answer is about the reason, so the reason is checked
  // first.
  EXPECT_EQ(authorize(1, survivor, CreditOverride{QStringLiteral("nobody"), QStringLiteral("   ")}), reasonOnly);
  // An employee does not hold overrideCreditLimit by default, so naming himself as approver is not
  // enough.
  EXPECT_EQ(authorize(1, survivor, CreditOverride{employee, QStringLiteral("سبب")}), notAuthorized);
  EXPECT_EQ(authorize(1, survivor, CreditOverride{QStringLiteral("  "), QStringLiteral("سبب")}), notAuthorized);
  const QString inactive = seedUser();
  sql("UPDATE users SET is_active = 0 WHERE id = ?", {inactive});
  EXPECT_EQ(authorize(1, survivor, CreditOverride{inactive, QStringLiteral("سبب")}), notAuthorized);
  // The right is stored in the database here, and signedInWith below adds it to the remembered
  // grants that the approver check reads.
  sql("INSERT INTO user_permission_grants (user_id, permission, granted) VALUES (?, 'overrideCreditLimit', 1)", {employee});
  EXPECT_TRUE(audits("credit_override").empty());

  signedInWith(employee, {{Permission::overrideCreditLimit, true}});
  // The grant is tied to this customer and this amount, so the call below must use the same 2,500.
  const ApprovalGrant granted = approvalGrant(employee, creditOverrideScope(survivor, 2500));
  const QString tx = newId();
  // The ids and the reason carry extra spaces. The grant still matches, and the audit row holds
  // the trimmed values.
  EXPECT_EQ(authorize(2500, QStringLiteral(" ") + survivor,
                      CreditOverride{QStringLiteral(" ") + employee, QStringLiteral(" عميل دائم "), granted}, tx),
            QString());
  const auto rows = audits("credit_override");
  // An ASSERT, because the lines below read the first row.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].userId, std::optional(employee));
  EXPECT_EQ(rows[0].entityType, QStringLiteral("transaction"));
  EXPECT_EQ(rows[0].entityId, std::optional(tx));
  EXPECT_EQ(rows[0].oldValue, std::nullopt);
  // Approver and employee are the same person here, hence %1 twice. The excess is 100,000 + 2,500
  // - 100,000 = 2,500.
  EXPECT_EQ(rows[0].newValue,
            std::optional(QStringLiteral(R"({"approver_id":"%1","employee_id":"%1","customer_id":"%2","reason":"عميل دائم",)"
                                         R"("owed_before":100000,"credit_limit":100000,"amount":2500,"excess":2500})")
                              .arg(employee, survivor)));
}

// Two separate rules of the guard: when an on-account sale falls due, and how a correction is
// divided between debt and money.
TEST_F(CustomerCredit, DueDatesKeepTheWallClockTimeAndSplitsTakeOffPositiveDebtFirst) {
  const QString thirty = creditCustomer(100000, true, 30);
  const QString none = creditCustomer(100000);
  const QString merged = creditCustomer(0);
  merge(merged, thirty);
  sync([&](AppDatabase& d) {
    const CreditGuard guard(d);
    // Thirty days from 31 January 2027 pass a February of 28 days and end on 2 March, with the
    // time of day unchanged.
    EXPECT_EQ(guard.dueAtFor(DateTime::local(2027, 1, 31, 18, 45), thirty), DateTime::local(2027, 3, 2, 18, 45));
    // 2028 is a leap year, so the same step ends on 1 March. The merged customer has no terms of
    // its own and takes those of the survivor.
    EXPECT_EQ(guard.dueAtFor(DateTime::local(2028, 1, 31, 18, 45), merged), DateTime::local(2028, 3, 1, 18, 45));
    EXPECT_EQ(guard.dueAtFor(DateTime::local(2027, 1, 31), none), std::nullopt);
    EXPECT_EQ(guard.dueAtFor(DateTime::local(2027, 1, 31), std::nullopt), std::nullopt);
    // An unknown customer gives no due date and does not throw.
    EXPECT_EQ(guard.dueAtFor(DateTime::local(2027, 1, 31), newId()), std::nullopt);
  });

  const QString owing = creditCustomer(100000);
  addTransaction(owing, "sale", 300, "on_account");
  const QString ahead = creditCustomer(100000);
  addTransaction(ahead, "sale", 300, "on_account");
  addTransaction(ahead, "debt_collection", 300, "cash");
  // 300 sold, 300 collected and 200 returned leave a balance of -200, meaning the shop owes the
  // customer.
  addTransaction(ahead, "return", -200, "on_account");
  struct Case {
    std::optional<QString> customer;
    int64_t amount, debtPart, moneyPart;
  };
  // With a debt of 300, a correction of 500 takes off 300 and returns 200 as money, while one of
  // 200 is taken wholly from the debt. With no customer, no debt or a negative balance, all of it
  // is money.
  const std::vector<Case> cases = {
      {std::nullopt, 500, 0, 500}, {none, 500, 0, 500}, {ahead, 500, 0, 500}, {owing, 500, 300, 200}, {owing, 200, 200, 0}};
  for (const Case& c : cases) {
    const auto split = sync([&](AppDatabase& d) { return CreditGuard(d).splitCorrection(c.amount, c.customer); });
    EXPECT_EQ(split.debtPart, c.debtPart) << c.amount;
    EXPECT_EQ(split.moneyPart, c.moneyPart) << c.amount;
  }
}

// Figures asked for a merged customer come back under the survivor's id, and the available amount
// does not drop below zero.
TEST_F(CustomerCredit, FiguresFollowTheSurvivorAndShowNothingAvailableWithCreditOff) {
  const QString survivor = creditCustomer(50000);
  const QString merged = creditCustomer(0);
  addTransaction(merged, "sale", 20000, "on_account");
  merge(merged, survivor);
  const QString off = creditCustomer(50000, false);
  addTransaction(off, "sale", 1000, "on_account");
  const QString over = creditCustomer(500);
  addTransaction(over, "sale", 1000, "on_account");

  // The fields are customer, switch, limit, debt and available: 50,000 - 20,000 leaves 30,000.
  EXPECT_EQ(done(repository->getCreditFigures(employee, merged)).value(),
            (CustomerCreditFigures{survivor, true, 50000, 20000, 30000}));
  // 49,000 of the limit is unused, but with credit switched off nothing is available.
  EXPECT_EQ(done(repository->getCreditFigures(employee, off)).value(), (CustomerCreditFigures{off, false, 50000, 1000, 0}));
  // 500 - 1,000 would be -500, which is shown as 0.
  EXPECT_EQ(done(repository->getCreditFigures(employee, over)).value().available, 0);
  EXPECT_EQ(done(repository->getCreditFigures(employee, newId())).failure(), NotFoundFailure(QStringLiteral("العميل غير موجود")));
  // The history needs viewCustomerFinancials, which an employee lacks by default.
  EXPECT_EQ(done(repository->getDebtHistory(employee, survivor)).failure().code(), QStringLiteral("PERMISSION_DENIED"));
  // Dated a minute after the sale, so the order of the two history rows is certain.
  addTransaction(survivor, "debt_collection", 5000, "card", kCustomerDay.addSeconds(60));
  const auto history = done(repository->getDebtHistory(admin, survivor)).value();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].type, QStringLiteral("debt_collection"));
  EXPECT_EQ(history[0].change, -5000);
  // The newest row comes first and carries the balance after it: 20,000 - 5,000 = 15,000. The sale
  // below it was booked on the merged customer.
  EXPECT_EQ(history[0].balanceAfter, 15000);
  EXPECT_EQ(history[1].balanceAfter, 20000);
}

TEST_F(CustomerCredit, SettingTheSwitchAndLimitIsAuditedEvenWhenNothingChanges) {
  const QString c = creditCustomer(50000);
  // Refused before anything is stored. This call and the one without permission add no audit rows,
  // which the count of two below relies on.
  EXPECT_EQ(done(repository->setCreditTerms(admin, c, true, -1)).failure(),
            ValidationFailure(QStringLiteral("حد الآجل لا يمكن أن يكون سالباً")));
  EXPECT_EQ(done(repository->setCreditTerms(employee, c, false, 0)).failure().code(), QStringLiteral("PERMISSION_DENIED"));
  EXPECT_EQ(done(repository->setCreditTerms(admin, c, true, 50000)).value(), (CustomerCreditFigures{c, true, 50000, 0, 50000}));
  EXPECT_EQ(done(repository->setCreditTerms(admin, c, false, 70000)).value(), (CustomerCreditFigures{c, false, 70000, 0, 0}));
  const auto rows = audits("credit_terms_changed");
  ASSERT_EQ(rows.size(), 2u);
  // Saving the same terms again still writes a row, whose old and new values are equal.
  EXPECT_EQ(rows[0].oldValue, rows[0].newValue);
  EXPECT_EQ(rows[1].oldValue, std::optional(QStringLiteral(R"({"credit_enabled":true,"credit_limit":50000})")));
  EXPECT_EQ(rows[1].newValue, std::optional(QStringLiteral(R"({"credit_enabled":false,"credit_limit":70000})")));
  const QString merged = creditCustomer(0);
  merge(merged, c);
  // Terms belong to the survivor, so changing them through a merged id is refused and not passed
  // on.
  EXPECT_EQ(done(repository->setCreditTerms(admin, merged, true, 1)).failure().code(), QStringLiteral("CUSTOMER_MERGED"));
}

// Runs through the refusals, two real collections, a replay of the first, and the cases where a
// request id does not help.
TEST_F(CustomerCredit, CollectionsAreCheckedInOrderAndARepeatedRequestReplaysTheFirst) {
  const QString c = creditCustomer(100000);
  addTransaction(c, "sale", 10000, "on_account");
  const QString other = creditCustomer(100000);
  // The request id is what makes a repeat recognisable; using the same one again must not collect
  // twice.
  auto collect = [&](int64_t amount, PaymentMethodKind method, const QString& request, const QString& customer) {
    return done(repository->collectDebt(employee, customer, amount, method, request));
  };
  struct Case {
    const char* name;
    int64_t amount;
    PaymentMethodKind method;
    QString request;
    QString code;
  };
  // Debt is 10,000, so 10,001 is the smallest amount that exceeds it. No shift is open yet, which
  // is why cash is refused here.
  const std::vector<Case> refused = {
      {"blank request", 100, PaymentMethodKind::card, QStringLiteral("  "), QStringLiteral("VALIDATION_ERROR")},
      {"zero", 0, PaymentMethodKind::card, newId(), QStringLiteral("VALIDATION_ERROR")},
      {"on account", 100, PaymentMethodKind::onAccount, newId(), QStringLiteral("COLLECTION_METHOD_INVALID")},
      {"mixed", 100, PaymentMethodKind::mixed, newId(), QStringLiteral("COLLECTION_METHOD_INVALID")},
      {"one piastre over", 10001, PaymentMethodKind::card, newId(), QStringLiteral("COLLECTION_EXCEEDS_DEBT")},
      {"cash without a shift", 100, PaymentMethodKind::cash, newId(), QStringLiteral("NO_OPEN_SHIFT")},
  };
  // None of these may book anything, otherwise the remaining debt of 6,000 checked below would be
  // wrong.
  for (const Case& r : refused) EXPECT_EQ(collect(r.amount, r.method, r.request, c).failure().code(), r.code) << r.name;
  // This customer owes nothing, so even 100 is more than the debt.
  EXPECT_EQ(collect(100, PaymentMethodKind::card, newId(), other).failure().code(), QStringLiteral("COLLECTION_EXCEEDS_DEBT"));

  // Card needs no shift and records none.
  const QString first = newId();
  const auto card = collect(4000, PaymentMethodKind::card, first, c).value();
  EXPECT_EQ(card.remainingDebt, 6000);
  EXPECT_EQ(card.paymentMethod, QStringLiteral("card"));
  // The request id is stored with a prefix in the idempotency key, which is how a repeat finds its
  // first row.
  EXPECT_EQ(count("id = ? AND shift_id IS NULL AND notes = 'تحصيل دين' AND idempotency_key = ?",
                  {card.transactionId, QStringLiteral("debt-collection:") + first}), 1);

  // Once a shift is open every collection carries it; the whole remaining debt may be collected.
  const QString shift = openShift();
  // 6,000 is all that is left of 10,000 - 4,000; collecting exactly the debt is allowed.
  const auto wallet = collect(6000, PaymentMethodKind::eWallet, newId(), c).value();
  EXPECT_EQ(wallet.remainingDebt, 0);
  EXPECT_EQ(count("id = ? AND shift_id = ? AND payment_method = 'eWallet'", {wallet.transactionId, shift}), 1);

  // The first request again: its first receipt with the debt read now, and no second row.
  const auto replay = collect(99999, PaymentMethodKind::cash, first, c).value();
  // 99,999 in cash would exceed the debt, so the earlier row must be found before the amount is
  // checked. The new amount and method are ignored.
  EXPECT_EQ(replay.transactionId, card.transactionId);
  EXPECT_EQ(replay.amount, 4000);
  EXPECT_EQ(replay.remainingDebt, 0);
  EXPECT_EQ(count("type = 'debt_collection'"), 2);
  // A known request id with another customer is a conflict. It neither replays the first receipt
  // nor goes on to compare the amount with that customer's debt.
  EXPECT_EQ(collect(100, PaymentMethodKind::card, first, other).failure(),
            DatabaseFailure(QStringLiteral("معرف الطلب مستخدم لعملية أخرى"), QStringLiteral("COLLECTION_REQUEST_CONFLICT")));
  // A customer with a credit balance cannot be collected from.
  addTransaction(other, "return", -500, "on_account");
  EXPECT_EQ(collect(1, PaymentMethodKind::cash, newId(), other).failure().code(), QStringLiteral("COLLECTION_EXCEEDS_DEBT"));
  deny(employee, "collectCustomerDebt");
  // The id used here would replay the first receipt, so the permission must be checked before the
  // lookup.
  EXPECT_EQ(collect(1, PaymentMethodKind::cash, first, c).failure().code(), QStringLiteral("PERMISSION_DENIED"));
}

// A grant is good for one approver, one customer, one amount and one use, within its lifetime. The
// limit is 0, so any amount needs an override.
TEST_F(CustomerCredit, AnOverrideHoldsOnlyOnceWithAFreshGrantForItsApproverCustomerAndAmount) {
  const QString c = creditCustomer(0);
  const QString other = creditCustomer(0);
  const QString manager = seedUser();
  const QString withdrawn = seedUser();
  const ApprovalScope scope = creditOverrideScope(c, 2500);
  const auto overrideOf = [](const QString& approver, const ApprovalGrant& grant) {
    return CreditOverride{approver, QStringLiteral("عميل دائم"), grant};
  };
  // Issued while the right is still held; the right is then taken away, so the guard has to read
  // it again when the grant is used.
  const ApprovalGrant beforeWithdrawal = approvalGrant(withdrawn, scope);
  deny(withdrawn, "overrideCreditLimit");
  struct Case {
    const char* name;
    CreditOverride override;
  };
  // Amount and customer in the sale stay the same in every case; what varies is the approver or
  // the grant that comes with the override.
  const std::vector<Case> cases = {
      {"an approver id without a grant", overrideOf(admin, {})},
      {"another approver's grant", overrideOf(admin, approvalGrant(manager, scope))},
      {"a grant for another customer", overrideOf(admin, approvalGrant(admin, creditOverrideScope(other, 2500)))},
      {"a grant for another amount", overrideOf(admin, approvalGrant(admin, creditOverrideScope(c, 2499)))},
      {"a grant for another right", overrideOf(admin, approvalGrant(admin, {Permission::refundPackages, scope.action}))},
      {"a package refund's grant", overrideOf(admin, approvalGrant(admin, packageRefundScope(newId())))},
      {"a right withdrawn after the grant", overrideOf(withdrawn, beforeWithdrawal)},
  };
  const QString notAuthorized = QStringLiteral("CREDIT_OVERRIDE_NOT_AUTHORIZED: المعتمِد غير مخوّل بتجاوز حد الآجل");
  for (const Case& k : cases) EXPECT_EQ(authorize(2500, c, k.override), notAuthorized) << k.name;
  EXPECT_TRUE(audits("credit_override").empty());

  const ApprovalGrant stale = approvalGrant(admin, scope);
  // At exactly 120 seconds the grant has expired. The fresh one below is used after 119 seconds
  // and still holds.
  clock->advanceSeconds(120);
  EXPECT_EQ(authorize(2500, c, overrideOf(admin, stale)), notAuthorized);
  EXPECT_TRUE(audits("credit_override").empty());

  const ApprovalGrant fresh = approvalGrant(admin, scope);
  clock->advanceSeconds(119);
  EXPECT_EQ(authorize(2500, c, overrideOf(admin, fresh)), QString());
  // Same grant, same sale and no time passed in between: it is refused because the first use spent
  // it.
  EXPECT_EQ(authorize(2500, c, overrideOf(admin, fresh)), notAuthorized);
  ASSERT_EQ(audits("credit_override").size(), 1u);
  EXPECT_EQ(audits("credit_override")[0].userId, std::optional(admin));
}

// Covers the step before the guard, where an approver types a name and password and receives a
// grant.
TEST_F(CustomerCredit, TheApproverCheckIssuesAGrantOnlyForTheRightPasswordAndARightTheApproverHolds) {
  const QString c = creditCustomer(0);
  const QString managerName = withSeedPassword(admin);
  const QString clerkName = withSeedPassword(employee);
  const ApprovalScope scope = creditOverrideScope(c, 2500);
  // The caller supplies this text, and it comes back as the failure when the password is right but
  // the account lacks the right.
  const QString refusal = QStringLiteral("المعتمِد غير مخوّل بتجاوز حد الآجل");
  const ApproverCheck check(authentication(), grants);
  const auto answer = [&](const QString& name, const QString& password) {
    return check.check(name, password, scope, refusal).result();
  };

  const Result<IssuedApproval> wrong = answer(managerName, QStringLiteral("wrong-password"));
  ASSERT_TRUE(wrong.isFailure());
  // Compares just the beginning, since the message may go on after this sentence.
  EXPECT_TRUE(wrong.failure().message().startsWith(QStringLiteral("اسم المستخدم أو كلمة المرور غير صحيحة")))
      << wrong.failure().message().toStdString();
  // The password is correct here, so the refusal comes from the missing right and not from the
  // sign-in.
  EXPECT_EQ(answer(clerkName, testing::kSeedPassword).failure(), PermissionFailure(refusal));

  const Result<IssuedApproval> issued = answer(managerName, testing::kSeedPassword);
  ASSERT_TRUE(issued.isOk());
  EXPECT_EQ(issued.value().approverId, admin);
  EXPECT_FALSE(issued.value().grant.isEmpty());
  // Asking again gives a different grant, so two approvals for the same scope are not
  // interchangeable and each can be spent on its own.
  EXPECT_NE(answer(managerName, testing::kSeedPassword).value().grant, issued.value().grant);
}

}  // namespace
}  // namespace orvanta
