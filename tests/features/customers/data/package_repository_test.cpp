/*
 * Drives package sales, refunds, definitions and listings through the repository, and checks both
 * the returned Result and the rows left in the database. The tests sell and refund through small
 * helpers that fill in the usual arguments, while raw SQL sets up states such as a changed price,
 * a withdrawn right or a past expiry. Refusal tests compare row counts taken before and after the
 * refused calls. The fixture's clock decides expiry and the age of approval grants, so the order
 * of sales, clock moves and grants within a test is part of what it checks.
 */
#include "core/database/tables/audit_logs_table.h"
#include "core/database/tables/shifts_table.h"
#include "features/customers/data/repositories/package_repository_impl.h"
#include "features/customers/domain/services/approval_scopes.h"

#include "../customers_fixture.h"

namespace orvanta {
namespace {

using testing::CustomersTest;
using testing::kCustomerDay;
using testing::newId;

// Package definitions, sales and refunds through the repository, with the rows they leave.
class PackageRepositoryTest : public CustomersTest {
 protected:
  // The base SetUp has to run first, because the UPDATE changes a definition that must already be
  // there. A fixed validity of 30 days lets the tests work out exact expiry times.
  void SetUp() override {
    CustomersTest::SetUp();
    sql("UPDATE package_definitions SET validity_days = 30 WHERE id = ?", {definition});
  }
  // Reads the fixture's clock, not the system's, so a time computed here stays in step with
  // clock->advanceSeconds.
  DateTime now() { return DateTime::fromQDateTime(clock->now()).toLocal(); }
  // Writes the shift row directly, without going through any shift feature, and returns its id so
  // that a test can look for it in transactions.shift_id.
  QString openShift() {
    const QString id = newId();
    sync([&](AppDatabase& d) { d.shifts().insert(ShiftsCompanion::insert(id, admin, 0, kCustomerDay, kCustomerDay, kCustomerDay)); });
    return id;
  }
  // Returns the first column of the first row. The result is dereferenced unchecked, so the query
  // must yield a row, as an aggregate without GROUP BY does even over an empty table.
  int64_t count(const std::string& sqlText, const SqlArgs& args = {}) {
    return sync([&](AppDatabase& d) { return d.selectOne(sqlText, args)->at(0).toInt(); });
  }
  // Transactions, packages, entries and audit rows: what a refused command must leave as it was.
  std::vector<int64_t> footprint() {
    // The last figure counts active packages apart from the total. A package moved from active to
    // expired leaves the total alone but lowers this one, so a status change that was not rolled
    // back still shows.
    return {count("SELECT COUNT(*) FROM transactions"), count("SELECT COUNT(*) FROM customer_packages"),
            count("SELECT COUNT(*) FROM package_entries"), count("SELECT COUNT(*) FROM audit_logs"),
            count("SELECT COUNT(*) FROM customer_packages WHERE status = 'active'")};
  }
  // The default request id is evaluated at each call, so two plain calls are two separate sales. A
  // test of repeated requests has to pass its own id. An empty def stands for the fixture's
  // definition.
  Result<CustomerPackage> sell(const QString& customer, PaymentMethodKind method = PaymentMethodKind::card,
                               const QString& requestId = newId(), const QString& def = {}) {
    return done(packages->sellPackage(admin, customer, def.isEmpty() ? definition : def, method, requestId));
  }
  // Without a method the refund goes back by the method of the sale, and without an actor it is
  // made by the administrator. Approval matters in the tests that ask for another method.
  Result<PackageRefund> refund(const QString& packageId, std::optional<PaymentMethodKind> method = std::nullopt,
                               std::optional<PackageRefundApproval> approval = std::nullopt, QString actor = {}) {
    return done(packages->refundPackage(actor.isEmpty() ? admin : actor, approval, packageId, method));
  }
  // Returns the user id so that calls can be nested to give one user several rights. It writes
  // granted = 1; a withdrawn right is a row with 0, which its test inserts itself.
  QString grant(const QString& userId, const char* permission) {
    sql("INSERT INTO user_permission_grants (user_id, permission, granted) VALUES (?, ?, 1)",
        {userId, QString::fromLatin1(permission)});
    return userId;
  }
  // Built with the test object, before SetUp runs, so db, clock and grants must already be set
  // when the base class has been constructed.
  std::shared_ptr<PackageRepositoryImpl> packages = std::make_shared<PackageRepositoryImpl>(db, clock, grants);
};

TEST_F(PackageRepositoryTest, ASaleWritesItsRowPackageAndAuditOnceAndExpiresAfterWholeDays) {
  const QString c = seedCustomer(QStringLiteral("عميل"));
  const QString request = newId();
  const auto sold = sell(c, PaymentMethodKind::card, request);
  ASSERT_TRUE(sold.isOk()) << sold.failure().toString().toStdString();
  EXPECT_EQ(sold.value().status, CustomerPackageStatus::active);
  EXPECT_EQ(sold.value().remainingMinutes, 600);
  EXPECT_EQ(sold.value().remainingValue, 30000);
  EXPECT_EQ(sold.value().paymentMethod, std::optional(PaymentMethodKind::card));
  EXPECT_EQ(sold.value().pricingOptionNameSnapshot, QStringLiteral("ساعة"));
  // The clock has not moved since the sale, so the difference is exact: 30 days of 86,400 seconds,
  // in microseconds, is 2,592,000,000,000.
  EXPECT_EQ(sold.value().expiresAt->microsecondsSinceEpoch() - now().microsecondsSinceEpoch(), 30LL * 86400 * 1000000);

  // The same request with spaces around both ids must find the first sale. This holds if the ids
  // are trimmed before the lookup, as the key checked below, with no spaces in it, confirms.
  const auto again = sell(QStringLiteral(" ") + c, PaymentMethodKind::card, QStringLiteral(" ") + request + QStringLiteral(" "));
  ASSERT_TRUE(again.isOk());
  EXPECT_EQ(again.value(), sold.value());
  // No shift is open in this test, so a card sale goes through and its shift_id stays NULL. The
  // cash case of the next test shows that cash is held to a stricter rule.
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'package_sale' AND idempotency_key = ? AND shift_id IS NULL",
                  {QStringLiteral("package-sale:") + request}), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM customer_packages WHERE customer_id = ?", {c}), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'package_sale' AND entity_id = ?", {sold.value().id}), 1);

  const QString other = seedCustomer(QStringLiteral("آخر"));
  // A request id belongs to the sale that first used it. Reusing it for another customer is a
  // conflict, and must not hand back the first customer's package.
  EXPECT_EQ(sell(other, PaymentMethodKind::card, request).failure().code(), QStringLiteral("PACKAGE_REQUEST_CONFLICT"));
}

TEST_F(PackageRepositoryTest, ASaleIsCheckedInItsOrderAndARefusalWritesNothing) {
  const QString c = seedCustomer(QStringLiteral("عميل"));
  const QString merged = seedCustomer(QStringLiteral("مدموج"));
  // The merged customer is marked deleted as well, yet the expected answer is CUSTOMER_MERGED, so
  // the merge has to be recognised before the row is treated as missing.
  sql("UPDATE customers SET merged_into_id = ?, is_deleted = 1 WHERE id = ?", {c, merged});
  const QString archivedDef = newId();
  sync([&](AppDatabase& d) {
    auto row = PackageDefinitionsCompanion::insert(archivedDef, QStringLiteral("قديمة"), plan, 60, 1000, kCustomerDay, kCustomerDay);
    row.isActive = false;
    d.packageDefinitionsDao().insertDefinition(row);
  });
  // Taken after the customers and the archived definition are in place, so that the comparison
  // covers the refused sales and nothing from the setup.
  const auto before = footprint();
  struct Case {
    const char* name;
    QString customer;
    PaymentMethodKind method;
    QString requestId;
    QString definitionId;
    QString code;
  };
  // The rows differ from a valid card sale in one respect apiece, so the code names the check that
  // refused it. The cash row relies on no shift being open yet, which is why openShift comes after
  // the loop.
  const std::vector<Case> cases = {
      {"blank request", c, PaymentMethodKind::card, QStringLiteral("  "), definition, QStringLiteral("VALIDATION_ERROR")},
      {"merged customer", merged, PaymentMethodKind::card, newId(), definition, QStringLiteral("CUSTOMER_MERGED")},
      {"no customer", QString(), PaymentMethodKind::card, newId(), definition, QStringLiteral("PACKAGE_CUSTOMER_REQUIRED")},
      {"on account", c, PaymentMethodKind::onAccount, newId(), definition, QStringLiteral("PACKAGE_METHOD_INVALID")},
      {"unknown definition", c, PaymentMethodKind::card, newId(), newId(), QStringLiteral("PACKAGE_DEFINITION_NOT_FOUND")},
      {"archived definition", c, PaymentMethodKind::card, newId(), archivedDef, QStringLiteral("PACKAGE_DEFINITION_ARCHIVED")},
      {"cash without a shift", c, PaymentMethodKind::cash, newId(), definition, QStringLiteral("NO_OPEN_SHIFT")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(sell(k.customer, k.method, k.requestId, k.definitionId).failure().code(), k.code);
  }
  EXPECT_EQ(footprint(), before);
  // Calls the repository directly because sell acts as the administrator. The employee has been
  // given no right here, and the whole failure is compared, message included.
  EXPECT_EQ(done(packages->sellPackage(employee, c, definition, PaymentMethodKind::card, newId())).failure(),
            PermissionFailure(QStringLiteral("ليس لديك صلاحية للقيام بهذا الإجراء")));
  // The cash sale refused above now succeeds with the same customer and definition. The open shift
  // is the one thing that changed, and its id must be on the sale's transaction.
  const QString shift = openShift();
  const auto cash = sell(c, PaymentMethodKind::cash);
  ASSERT_TRUE(cash.isOk());
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE id = ? AND shift_id = ?", {cash.value().saleTransactionId, shift}), 1);
}

TEST_F(PackageRepositoryTest, ARefundPaysBackWhatIsNotConsumedAsANegativeRowAndAPositiveEntryOnce) {
  const QString c = seedCustomer(QStringLiteral("عميل"));
  // The price has to change before the sale, since the refund is worked out from what the package
  // was sold for.
  sql("UPDATE package_definitions SET price = 10000 WHERE id = ?", {definition});
  const CustomerPackage sold = sell(c).value();
  // Uses 240 minutes worth 4000 of the 10000 paid, which leaves 10000 - 4000 = 6000 to pay back.
  addPackageUsage(sold.id, 240, 4000);
  const auto refunded = refund(sold.id);
  ASSERT_TRUE(refunded.isOk()) << refunded.failure().toString().toStdString();
  EXPECT_EQ(refunded.value().amount, 6000);
  EXPECT_EQ(refunded.value().paymentMethod, QStringLiteral("card"));
  // Money going out is a negative transaction that points to the original sale. Its key is built
  // from the package id, so a repeat is recognised without a request id from the caller.
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE id = ? AND type = 'package_refund' AND amount = -6000 "
                  "AND original_sale_id = ? AND idempotency_key = ?",
                  {refunded.value().transactionId, sold.saleTransactionId, QStringLiteral("pkg-refund:") + sold.id}), 1);
  // The package's own entry holds the same 6000 as a positive value. Its minutes are 0, although
  // 360 of the 600 were still unused.
  EXPECT_EQ(count("SELECT COUNT(*) FROM package_entries WHERE kind = 'refund' AND value = 6000 AND minutes = 0 "
                  "AND transaction_id = ?", {refunded.value().transactionId}), 1);
  // A second refund of the same package answers with the first result instead of an error, and the
  // count below shows that no second payment was written.
  EXPECT_EQ(refund(sold.id).value(), refunded.value());
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'package_refund'"), 1);
  const auto listed = done(packages->listCustomerPackages(admin, c)).value();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].status, CustomerPackageStatus::refunded);
  EXPECT_EQ(listed[0].remainingValue, 0);
}

TEST_F(PackageRepositoryTest, ASaleEarnsLoyaltyPointsAndARefundTakesBackTheRefundedShareOnce) {
  // REPLACE makes the setting hold whether or not the fixture already has a row for the key.
  sql("INSERT OR REPLACE INTO settings (key, value, data_type, updated_at) VALUES ('loyalty_enabled', 'true', 'bool', ?)",
      {kCustomerDay});
  const QString c = seedCustomer(QStringLiteral("عميل"));
  sql("UPDATE package_definitions SET price = 10000 WHERE id = ?", {definition});
  const CustomerPackage sold = sell(c).value();
  // One point per 10 pounds: the 100-pound sale earns 10 points under the sale's key.
  EXPECT_EQ(count("SELECT COUNT(*) FROM loyalty_entries WHERE kind = 'earn' AND points = 10 AND customer_id = ? "
                  "AND transaction_id = ?", {c, sold.saleTransactionId}), 1);
  addPackageUsage(sold.id, 240, 4000);
  const PackageRefund refunded = refund(sold.id).value();
  ASSERT_EQ(refunded.amount, 6000);
  // Refunding 6000 of 10000 takes back 60% of the 10 points, which is 6, and leaves 4. COALESCE
  // gives 0 where SUM over no rows would be NULL.
  EXPECT_EQ(count("SELECT COALESCE(SUM(points), 0) FROM loyalty_entries WHERE customer_id = ?", {c}), 4);
  EXPECT_EQ(refund(sold.id).value(), refunded);
  // Two entries in total, one earned and one taken back: the repeated refund above must not take
  // the points a second time.
  EXPECT_EQ(count("SELECT COUNT(*) FROM loyalty_entries WHERE customer_id = ?", {c}), 2);
}

TEST_F(PackageRepositoryTest, AnotherMethodNeedsAReasonAndTheApprovalOfAnActiveHolderOfTheRightCheckedInTheRefund) {
  const QString c = seedCustomer(QStringLiteral("عميل"));
  const QString shift = openShift();
  // The cashier holds the right to refund, so the refusals below come from the missing or unfit
  // approval and not from the person asking.
  const QString cashier = grant(grant(employee, "refundPackages"), "viewCustomers");
  const QString otherAdmin = seedUser();
  const QString inactiveAdmin = seedUser();
  sql("UPDATE users SET is_active = 0 WHERE id = ?", {inactiveAdmin});
  const QString withdrawnAdmin = seedUser();
  const QString plainClerk = seedUser();
  const QString grantedClerk = seedUser();
  // Both users become employees and one of them is then granted the right. That separates the two
  // things an approver could be judged by, the role and the right itself.
  sql("UPDATE users SET role = 'employee' WHERE id IN (?, ?)", {plainClerk, grantedClerk});
  grant(grantedClerk, "refundPackages");
  const CustomerPackage sold = sell(c).value();  // by card
  const ApprovalScope scope = packageRefundScope(sold.id);
  // Issued while this administrator still holds the right, which is withdrawn in the next
  // statement. Presenting the grant later shows that the right is read again during the refund and
  // is not settled when the grant is issued.
  const ApprovalGrant beforeWithdrawal = approvalGrant(withdrawnAdmin, scope);
  sql("INSERT INTO user_permission_grants (user_id, permission, granted) VALUES (?, 'refundPackages', 0)",
      {withdrawnAdmin});
  const auto before = footprint();
  struct Case {
    const char* name;
    std::optional<PackageRefundApproval> approval;
    QString code;
  };
  // The first two cases stop at a missing approval and a blank reason. The other four name an
  // approver who may not approve and share one code. Of these, the withdrawn administrator is the
  // one who brings a grant.
  const std::vector<Case> cases = {
      {"no approval", std::nullopt, QStringLiteral("PACKAGE_REFUND_APPROVAL_REQUIRED")},
      {"blank reason", PackageRefundApproval{otherAdmin, QStringLiteral("  ")}, QStringLiteral("PACKAGE_REFUND_REASON_REQUIRED")},
      {"an employee without the right", PackageRefundApproval{plainClerk, QStringLiteral("نقداً")},
       QStringLiteral("PACKAGE_REFUND_APPROVER_NOT_AUTHORIZED")},
      {"an administrator whose right is withdrawn", PackageRefundApproval{withdrawnAdmin, QStringLiteral("نقداً"), beforeWithdrawal},
       QStringLiteral("PACKAGE_REFUND_APPROVER_NOT_AUTHORIZED")},
      {"an inactive administrator", PackageRefundApproval{inactiveAdmin, QStringLiteral("نقداً")},
       QStringLiteral("PACKAGE_REFUND_APPROVER_NOT_AUTHORIZED")},
      {"no such user", PackageRefundApproval{newId(), QStringLiteral("نقداً")},
       QStringLiteral("PACKAGE_REFUND_APPROVER_NOT_AUTHORIZED")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const auto refused = refund(sold.id, PaymentMethodKind::cash, k.approval, cashier);
    EXPECT_EQ(refused.failure().code(), k.code);
    // The message is the same for the four unfit approvers, so the person at the till is not told
    // whether the user is unknown, inactive or without the right.
    if (k.code == QStringLiteral("PACKAGE_REFUND_APPROVER_NOT_AUTHORIZED")) {
      EXPECT_EQ(refused.failure().message(), QStringLiteral("المعتمِد غير مخوّل باسترداد الباقات"));
    }
  }
  EXPECT_EQ(footprint(), before);
  // An employee granted the right approves as an administrator does.
  signedInWith(grantedClerk, {{Permission::refundPackages, true}});
  // The reason is padded with spaces here, and the audit text below expects it without them.
  const auto approved = refund(sold.id, PaymentMethodKind::cash,
                               PackageRefundApproval{grantedClerk, QStringLiteral(" نقداً "), approvalGrant(grantedClerk, scope)},
                               cashier);
  ASSERT_TRUE(approved.isOk()) << approved.failure().toString().toStdString();
  EXPECT_EQ(approved.value().paymentMethod, QStringLiteral("cash"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE id = ? AND shift_id = ?", {approved.value().transactionId, shift}), 1);
  const auto audit = sync([&](AppDatabase& d) { return d.auditLogs().lookup("WHERE action = 'package_refund_method_override'"); });
  ASSERT_TRUE(audit);
  // The audit row belongs to the approver and not to the cashier who made the refund. The cashier
  // is kept in the JSON as employee_id, so both can be traced.
  EXPECT_EQ(audit->userId, std::optional(grantedClerk));
  EXPECT_EQ(audit->entityId, std::optional(approved.value().transactionId));
  // Compared as text, so the order of the keys counts as well as their values. %1, %2 and %3 are
  // the approver, the cashier and the package.
  EXPECT_EQ(audit->newValue,
            std::optional(QStringLiteral(R"({"approver_id":"%1","employee_id":"%2","package_id":"%3","original_method":"card","refund_method":"cash","reason":"نقداً"})")
                              .arg(grantedClerk, cashier, sold.id)));
}

TEST_F(PackageRepositoryTest, ALoneAdministratorApprovesHisOwnRefundByAnotherMethod) {
  const QString c = seedCustomer(QStringLiteral("عميل"));
  const CustomerPackage sold = sell(c).value();
  // The administrator is both the actor and the approver, and still has to present a grant for
  // this package. No shift is open, so the test uses eWallet, which does not need one.
  const auto refunded = refund(sold.id, PaymentMethodKind::eWallet,
                               PackageRefundApproval{admin, QStringLiteral("محفظة"), approvalGrant(admin, packageRefundScope(sold.id))});
  ASSERT_TRUE(refunded.isOk()) << refunded.failure().toString().toStdString();
  EXPECT_EQ(refunded.value().paymentMethod, QStringLiteral("eWallet"));
}

TEST_F(PackageRepositoryTest, AnApprovalHoldsOnlyOnceWithAFreshGrantForItsApproverAndPackage) {
  const QString c = seedCustomer(QStringLiteral("عميل"));
  const QString manager = seedUser();
  const CustomerPackage sold = sell(c).value();  // by card
  const CustomerPackage otherPackage = sell(c).value();
  const ApprovalScope scope = packageRefundScope(sold.id);
  // Keeps the reason valid and the same throughout, so the approver and the grant are what differ
  // between the cases.
  const auto approvalOf = [](const QString& approver, const ApprovalGrant& grant) {
    return PackageRefundApproval{approver, QStringLiteral("نقداً"), grant};
  };
  // Issued before the clock moves 120 seconds. The grants in the table below are made after the
  // move, so this is the one that is too old.
  const ApprovalGrant stale = approvalGrant(admin, scope);
  clock->advanceSeconds(120);
  struct Case {
    const char* name;
    PackageRefundApproval approval;
  };
  // A grant is tied to its approver, its right and its package. The cases break one tie at a time,
  // then try a grant from the credit override, one that is too old, and none at all.
  const std::vector<Case> cases = {
      {"an approver id without a grant", approvalOf(admin, {})},
      {"another approver's grant", approvalOf(admin, approvalGrant(manager, scope))},
      {"a grant for another package", approvalOf(admin, approvalGrant(admin, packageRefundScope(otherPackage.id)))},
      {"a grant for another right", approvalOf(admin, approvalGrant(admin, {Permission::overrideCreditLimit, scope.action}))},
      {"a credit override's grant", approvalOf(admin, approvalGrant(admin, creditOverrideScope(c, sold.remainingValue)))},
      {"an expired grant", approvalOf(admin, stale)},
  };
  const auto before = footprint();
  // The refunds ask for eWallet because the sale was by card and no shift is open. Asking for cash
  // could bring in NO_OPEN_SHIFT and hide the approval check.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(refund(sold.id, PaymentMethodKind::eWallet, k.approval).failure(),
              DatabaseFailure(QStringLiteral("المعتمِد غير مخوّل باسترداد الباقات"),
                              QStringLiteral("PACKAGE_REFUND_APPROVER_NOT_AUTHORIZED")));
  }
  EXPECT_EQ(footprint(), before);

  // A grant is used by the first refund that presents it, even one that then rolls back.
  const ApprovalGrant once = approvalGrant(admin, scope);
  // This refund passes the approval and then fails for want of a shift. The grant is spent even
  // so, and the next call is refused although it asks for a method that needs no shift. A retry
  // has to get a new approval.
  EXPECT_EQ(refund(sold.id, PaymentMethodKind::cash, approvalOf(admin, once)).failure().code(), QStringLiteral("NO_OPEN_SHIFT"));
  EXPECT_EQ(refund(sold.id, PaymentMethodKind::eWallet, approvalOf(admin, once)).failure().code(),
            QStringLiteral("PACKAGE_REFUND_APPROVER_NOT_AUTHORIZED"));
  // The rows are back as they were, but the grant is not: undoing the database work does not
  // restore it.
  EXPECT_EQ(footprint(), before);

  const auto refunded = refund(sold.id, PaymentMethodKind::eWallet, approvalOf(admin, approvalGrant(admin, scope)));
  ASSERT_TRUE(refunded.isOk()) << refunded.failure().toString().toStdString();
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'package_refund_method_override' AND user_id = ? AND entity_id = ?",
                  {admin, refunded.value().transactionId}),
            1);
}

TEST_F(PackageRepositoryTest, OnlyAnActivePackageWithValueLeftIsRefundedAndAnExpiryFoundThereIsRolledBack) {
  const QString c = seedCustomer(QStringLiteral("عميل"));
  const CustomerPackage due = sell(c).value();
  // One day past the 30 days of validity. The package is due, but its row still says active
  // because nothing has expired it yet.
  clock->advanceSeconds(31LL * 86400);
  const auto before = footprint();
  const auto refused = refund(due.id);
  EXPECT_EQ(refused.failure(), DatabaseFailure(QStringLiteral("انتهت صلاحية الباقة ولا يمكن استردادها"),
                                               QStringLiteral("PACKAGE_NOT_REFUNDABLE")));
  // The footprint counts active packages, so equality here means that the expiry noticed during
  // the refund was undone with the rest.
  EXPECT_EQ(footprint(), before);
  // Finding 1 here confirms that the refused refund left the package active. The second run finds
  // 0, so a package is expired once.
  EXPECT_EQ(done(packages->expireDuePackages()).value(), 1);
  EXPECT_EQ(done(packages->expireDuePackages()).value(), 0);

  // Sold after the clock moved, so its validity starts from the new time and expiry cannot be the
  // reason for the refusals below.
  const CustomerPackage spent = sell(c).value();
  // Uses the full 600 minutes and 30000 of value, leaving 30000 - 30000 = 0 to pay back. The first
  // refusal rests on that balance, and the second, after the status is set by hand, on the status.
  addPackageUsage(spent.id, 600, 30000);
  EXPECT_EQ(refund(spent.id).failure().code(), QStringLiteral("PACKAGE_NOTHING_TO_REFUND"));
  sql("UPDATE customer_packages SET status = 'used_up' WHERE id = ?", {spent.id});
  EXPECT_EQ(refund(spent.id).failure().message(), QStringLiteral("استُهلكت الباقة بالكامل ولا يوجد رصيد للاسترداد"));
  EXPECT_EQ(refund(newId()).failure(), NotFoundFailure(QStringLiteral("الباقة غير موجودة"), QStringLiteral("PACKAGE_NOT_FOUND")));
}

TEST_F(PackageRepositoryTest, DefinitionsAreValidatedAuditedAndArchivedOnlyOnce) {
  const QString inactivePlan = seedPlan(3000, std::nullopt, false);
  // An empty plan id stands for the fixture's valid plan, so a bad input below breaks just the
  // rule it was written for.
  const auto input = [&](QString name, int64_t minutes, int64_t price, std::optional<int64_t> days, QString planId = {}) {
    return PackageDefinitionInput{std::move(name), planId.isEmpty() ? plan : planId, minutes, price, days};
  };
  const QString invalid = QStringLiteral("PACKAGE_DEFINITION_INVALID");
  // The five inputs are a blank name, a name of 101 characters, and zero for the minutes, the
  // price and the days. Leaving the days out is allowed, but 0 days is not.
  for (const auto& bad : {input(QStringLiteral("  "), 60, 100, std::nullopt), input(QString(101, QLatin1Char('x')), 60, 100, std::nullopt),
                          input(QStringLiteral("س"), 0, 100, std::nullopt), input(QStringLiteral("س"), 60, 0, std::nullopt),
                          input(QStringLiteral("س"), 60, 100, 0)}) {
    EXPECT_EQ(done(packages->createDefinition(admin, bad)).failure().code(), invalid);
  }
  EXPECT_EQ(done(packages->createDefinition(admin, input(QStringLiteral("س"), 60, 100, std::nullopt, inactivePlan))).failure(),
            ValidationFailure(QStringLiteral("اختر خيار تسعير صالحاً للباقة"), QStringLiteral("PACKAGE_PLAN_INVALID")));
  // With its leading space the name has 101 characters, one more than the limit. It is accepted as
  // 100, so the spaces have to be removed before the length is checked.
  const auto created = done(packages->createDefinition(admin, input(QStringLiteral(" ") + QString(100, QLatin1Char('x')), 90, 1250, 7)));
  ASSERT_TRUE(created.isOk());
  EXPECT_EQ(created.value().name, QString(100, QLatin1Char('x')));
  EXPECT_TRUE(created.value().isActive);
  // Passing no days replaces the earlier 7 with null. An update writes the whole input and does
  // not keep the old value for what is left out.
  const auto updated = done(packages->updateDefinition(admin, created.value().id, input(QStringLiteral("ساعة ونصف"), 90, 1500, std::nullopt)));
  ASSERT_TRUE(updated.isOk());
  EXPECT_EQ(updated.value().validityDays, std::nullopt);
  const auto audit = sync([&](AppDatabase& d) { return d.auditLogs().lookup("WHERE action = 'package_definition_update'"); });
  // Holds the definition before and after the change as one text, so the key order matters. %2
  // appears twice because the plan stays the same.
  EXPECT_EQ(audit->newValue,
            std::optional(QStringLiteral(R"({"before":{"name":"%1","pricing_plan_id":"%2","minutes":90,"price":1250,"validity_days":7},"after":{"name":"ساعة ونصف","pricing_plan_id":"%2","minutes":90,"price":1500,"validity_days":null}})")
                              .arg(QString(100, QLatin1Char('x')), plan)));
  // Archiving an archived definition succeeds and gives the same answer, but the single audit row
  // checked below shows that the second round recorded no change.
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(done(packages->setDefinitionActive(admin, created.value().id, false)).value().isActive);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'package_definition_archive'"), 1);
  // The default list leaves out the archived definition and shows the fixture's own. Passing true
  // adds the archived one, and the employee is refused that wider list.
  EXPECT_EQ(done(packages->listDefinitions(admin)).value().size(), 1u);
  EXPECT_EQ(done(packages->listDefinitions(admin, true)).value().size(), 2u);
  EXPECT_EQ(done(packages->listDefinitions(employee, true)).failure().code(), QStringLiteral("PERMISSION_DENIED"));
  EXPECT_EQ(done(packages->setDefinitionActive(admin, newId(), true)).failure().code(), QStringLiteral("PACKAGE_DEFINITION_NOT_FOUND"));
}

// SQL orders the names as text ("باقة 10 ساعات" before "باقة 5 ساعات"); the list reads them by
// their numbers, and two definitions of one name stay in the order of their ids.
TEST_F(PackageRepositoryTest, DefinitionsListByTheNumbersInTheirNames) {
  std::vector<std::pair<QString, QString>> made;  // id, name
  // One name has the Arabic digit ٢, which must be read as the number 2. The two names with 5 are
  // equal on purpose, to test what happens on a tie.
  for (const char* name : {"باقة 10 ساعات", "باقة 5 ساعات", "باقة ٢ ساعة", "باقة 5 ساعات", "باقة 20 ساعة"}) {
    const auto created = done(packages->createDefinition(admin, PackageDefinitionInput{QString::fromUtf8(name), plan, 60, 1000, std::nullopt}));
    ASSERT_TRUE(created.isOk()) << name;
    made.emplace_back(created.value().id, created.value().name);
  }
  QStringList names;
  QStringList fives;
  const auto listed = done(packages->listDefinitions(admin));
  ASSERT_TRUE(listed.isOk());
  for (const PackageDefinition& d : listed.value()) {
    // The fixture has its own definition in the list, so rows not made here are skipped before the
    // order is compared.
    if (std::none_of(made.begin(), made.end(), [&](const auto& m) { return m.first == d.id; })) continue;  // the fixture's own
    names << d.name;
    if (d.name == QStringLiteral("باقة 5 ساعات")) fives << d.id;
  }
  EXPECT_EQ(names, (QStringList{"باقة ٢ ساعة", "باقة 5 ساعات", "باقة 5 ساعات", "باقة 10 ساعات", "باقة 20 ساعة"}));
  QStringList madeFives{made[1].first, made[3].first};
  // Ids need not rise in the order they were made, so the expected pair, made second and fourth,
  // is sorted before it is compared with the listed one.
  std::sort(madeFives.begin(), madeFives.end());
  EXPECT_EQ(fives, madeFives);
}

TEST_F(PackageRepositoryTest, ListingExpiresDuePackagesAndShowsTheFamilyNewestFirstWithHistory) {
  const QString c = seedCustomer(QStringLiteral("عميل"));
  const CustomerPackage first = sell(c).value();
  // An hour between the two sales gives them different times, so newest first has one right
  // answer.
  clock->advanceSeconds(3600);
  const CustomerPackage second = sell(c).value();
  // Moves the end to one second ago but leaves the status active. The expired status seen below
  // therefore comes from the listing itself.
  sql("UPDATE customer_packages SET expires_at = ? WHERE id = ?", {now().addSeconds(-1), first.id});
  // An employee without granted rights may list packages, and that call still expires the due one.
  // The same employee is refused the history further down.
  const auto listed = done(packages->listCustomerPackages(employee, c)).value();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id, second.id);
  EXPECT_EQ(listed[1].status, CustomerPackageStatus::expired);
  EXPECT_EQ(listed[1].remainingValue, 0);
  const auto history = done(packages->getHistory(admin, first.id)).value();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].kind, QStringLiteral("expiry"));
  // The entry takes away the 600 unused minutes as a negative figure. It is also the one entry in
  // the history, so the sale itself leaves none.
  EXPECT_EQ(history[0].minutes, -600);
  EXPECT_EQ(done(packages->getHistory(employee, first.id)).failure().code(), QStringLiteral("PERMISSION_DENIED"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action LIKE '%expir%'"), 0);
}

TEST_F(PackageRepositoryTest, ReversalNoticesSayWhetherTheMinutesCameBack) {
  const QString c = seedCustomer(QStringLiteral("عميل"));
  const QString session = addSession(c, "completed");
  const CustomerPackage kept = sell(c).value();
  const CustomerPackage gone = sell(c).value();
  const CustomerPackage paidBack = sell(c).value();
  // Writes a usage entry as a session would leave it. 45 minutes at 30000 / 600 = 50 a minute come
  // to 2250. The session id is set on the row separately because the notices are asked for by
  // session.
  const auto usage = [&](const QString& packageId) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      auto row = PackageEntriesCompanion::insert(id, packageId, QStringLiteral("usage"), 45, 2250,
                                                 PackageLedger::usageKey(session, packageId), kCustomerDay);
      row.sessionId = std::optional<QString>(session);
      d.packageEntriesDao().insertEntry(row);
    });
    return id;
  };
  const QString u1 = usage(kept.id);
  const QString u2 = usage(gone.id);
  const QString u3 = usage(paidBack.id);
  // Comes after the usage was written and before it is reversed, so the third reversal meets a
  // package that has already been paid back.
  ASSERT_TRUE(refund(paidBack.id).isOk());
  // Changes the date alone, so the second package still says active when its usage is reversed and
  // has to be recognised as expired by its date.
  sql("UPDATE customer_packages SET expires_at = ? WHERE id = ?", {now().addSeconds(-1), gone.id});
  sync([&](AppDatabase& d) {
    const PackageLedger ledger(d, clock);
    // The three reversals run in this order, and the notices below are expected in the same one:
    // kept, expired, refunded. Minutes return to the first package alone.
    for (const QString& u : {u1, u2, u3}) ledger.reverseUsage(admin, now(), u);
  });
  const auto notices = done(packages->reversalNotices(admin, session)).value();
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_TRUE(notices[0].minutesReturned);
  EXPECT_EQ(notices[0].message, QStringLiteral("أُعيدت 45 دقيقة إلى باقة «باقة»"));
  EXPECT_EQ(notices[0].value, 2250);
  EXPECT_EQ(notices[1].status, CustomerPackageStatus::expired);
  EXPECT_EQ(notices[1].message, QStringLiteral("انتهت صلاحية باقة «باقة» فلم تُعد الدقائق إلى رصيدها ولا يُرد أي مبلغ"));
  EXPECT_EQ(notices[2].message, QStringLiteral("سبق استرداد باقة «باقة» فلم تُعد الدقائق إلى رصيدها ولا يُرد أي مبلغ"));
  EXPECT_EQ(done(packages->reversalNotices(employee, session)).failure().code(), QStringLiteral("PERMISSION_DENIED"));
}

}  // namespace
}  // namespace orvanta
