/*
 * Drives supplier payments, supplier statements and access checks through the purchasing
 * repository, then compares the returned records with what the database holds. The payment tests
 * put a supplier into debt first, because a payment is measured against the balance owed, and cash
 * also needs an open shift. Refusals and replays are bracketed by two footprints of the stored
 * data, which must match. The statement test moves the clock by hand so that the order of storing
 * differs from the order of time. The rights tests run the same set of operations for different
 * actors and look only at whether permission was refused.
 */
#include "core/database/drawer_cash_queries.h"
#include "core/database/tables/transactions_table.h"
#include "features/purchasing/purchasing_fixture.h"

namespace orvanta::testing {
namespace {

// Both helpers act as the admin, so a refusal seen through them comes from the payment rules and
// not from missing rights.
class PurchasingPaymentsTest : public PurchasingTest {
 protected:
  // An empty key is swapped for a fresh one, so calls are independent requests unless a test names
  // its key. A key made of blanks is not empty and reaches the repository as given. The call waits
  // for the asynchronous result.
  Result<SupplierPayment> pay(const QString& supplierId, int64_t amount,
                              SupplierPaymentMethod method = SupplierPaymentMethod::bankTransfer,
                              const QString& key = {}, const std::optional<QString>& notes = std::nullopt) {
    return repository->recordSupplierPayment(admin, supplierId, amount, method, key.isEmpty() ? newKey() : key, notes)
        .result();
  }

  // Reads the balance from the supplier listing, not from a payment's return value. An id that is
  // not listed throws, so a missing supplier can't pass for one that owes 0.
  int64_t balanceOf(const QString& supplierId) {
    for (const SupplierWithBalance& row : succeeded(repository->listSuppliers(admin, true))) {
      if (row.supplier.id == supplierId) return row.balancePiastres();
    }
    throw std::runtime_error("no such supplier");
  }
};

TEST_F(PurchasingPaymentsTest, aPaymentTakesAtMostWhatIsOwed) {
  const QString owed = owedSupplier(7500);
  const Failure exceeds = ValidationFailure(QStringLiteral("مبلغ السداد أكبر من المستحق للمورد"),
                                            QStringLiteral("PAYMENT_EXCEEDS_BALANCE"));
  // A zero amount has its own code and is not reported as a balance problem.
  EXPECT_EQ(pay(owed, 0).failure(),
            ValidationFailure(QStringLiteral("مبلغ السداد يجب أن يكون أكبر من الصفر"), QStringLiteral("INVALID_PAYMENT_AMOUNT")));
  // One piastre over the debt of 7500 is refused, while exactly 7500 is accepted below, which pins
  // the limit from both sides.
  EXPECT_EQ(pay(owed, 7501).failure(), exceeds);
  // Over the balance with no shift open: the balance is checked first.
  EXPECT_EQ(pay(owed, 7501, SupplierPaymentMethod::cash).failure(), exceeds);
  const SupplierPayment paid = pay(owed, 7500).value();
  EXPECT_EQ(paid.method, SupplierPaymentMethod::bankTransfer);
  // No shift was opened in this test, so a bank transfer must work without one and carry neither a
  // shift nor a cash transaction.
  EXPECT_EQ(paid.shiftId, std::nullopt);
  EXPECT_EQ(paid.cashTransactionId, std::nullopt);
  EXPECT_EQ(paid.invoiceId, std::nullopt);
  EXPECT_EQ(balanceOf(owed), 0);
  // The debt is now 0, so even the smallest positive amount exceeds it.
  EXPECT_EQ(pay(owed, 1).failure(), exceeds);
  EXPECT_EQ(count("transactions"), 0) << "a bank transfer writes no money row";
  EXPECT_EQ(pay(QStringLiteral("nobody"), 1).failure().code(), "SUPPLIER_NOT_FOUND");
}

TEST_F(PurchasingPaymentsTest, cashNeedsAnOpenShiftAndTakesTheTaggedExpenseOutOfItsDrawer) {
  const QString owed = owedSupplier(9000, QStringLiteral("Cairo Drinks"));
  // Taken before the refused payment, so the comparison below shows that a missing shift leaves
  // nothing half written.
  const auto before = footprint();
  const Result<SupplierPayment> noShift = pay(owed, 2000, SupplierPaymentMethod::cash);
  EXPECT_EQ(noShift.failure(), DatabaseFailure(QStringLiteral("لا توجد وردية مفتوحة لتسجيل السداد النقدي"),
                                               QStringLiteral("NO_OPEN_SHIFT")));
  EXPECT_EQ(noShift.failure().kind(), FailureKind::Database);
  EXPECT_EQ(footprint(), before);

  const QString shift = openShift();
  const DateTime opened = now();
  // The same opening time and the same 10000 are passed again after the payment, so any difference
  // between the two breakdowns comes from the payment.
  const auto drawerBefore = sync([&](AppDatabase& d) { return DrawerCashQueries(d).breakdown(opened, 10000, now()); });
  // Puts the payment later than the moment the shift opened.
  clock->advanceSeconds(5);
  // The key and the notes are padded with spaces on purpose: both must come back trimmed, as
  // "cash-1" and the bare word.
  const SupplierPayment paid = pay(owed, 2000, SupplierPaymentMethod::cash, QStringLiteral(" cash-1 "),
                                   QStringLiteral(" نقدا ")).value();
  EXPECT_EQ(paid.shiftId, shift);
  EXPECT_EQ(paid.idempotencyKey, "cash-1");
  EXPECT_EQ(paid.notes, QStringLiteral("نقدا"));
  EXPECT_EQ(paid.createdBy, admin);
  ASSERT_TRUE(paid.cashTransactionId.has_value());
  // The row is found through the id kept on the payment, which also proves that the link points at
  // a real transaction.
  const TransactionModel expense =
      *sync([&](AppDatabase& d) { return d.transactions().lookup("WHERE id = ?", {*paid.cashTransactionId}); });
  EXPECT_EQ(expense.type, "expense");
  EXPECT_EQ(expense.amount, 2000);
  EXPECT_EQ(expense.paymentMethod, "cash");
  // The expense key is derived from the trimmed payment key behind a fixed prefix, so "cash-1"
  // becomes "supplier-payment:cash-1".
  EXPECT_EQ(expense.idempotencyKey, QStringLiteral("supplier-payment:cash-1"));
  EXPECT_EQ(expense.shiftId, shift);
  EXPECT_EQ(expense.employeeId, admin);
  // The notes carry a tag, the payment id and the supplier name, separated by bars. The row's type
  // is plain "expense", so the tag is what marks it as a supplier payment here.
  EXPECT_EQ(expense.notes, QStringLiteral("supplier_payment|%1|Cairo Drinks").arg(paid.id));
  EXPECT_EQ(expense.createdAt, paid.createdAt);
  EXPECT_EQ(expense.customerId, std::nullopt);
  const auto drawerAfter = sync([&](AppDatabase& d) { return DrawerCashQueries(d).breakdown(opened, 10000, now()); });
  // The drawer is expected to hold 2000 less, and the breakdown books that sum under supplier
  // payments although the stored row is an expense.
  EXPECT_EQ(drawerAfter.expected(), drawerBefore.expected() - 2000);
  EXPECT_EQ(drawerAfter.supplierPayments, 2000);
  EXPECT_EQ(drawerAfter.expenses, 0) << "a supplier payment is not an operating expense";
  EXPECT_EQ(auditRows(QStringLiteral("record_supplier_payment"))[0].newValue,
            QStringLiteral(R"({"supplier_id":"%1","amount":2000,"method":"cash"})").arg(owed));
}

TEST_F(PurchasingPaymentsTest, aRepeatedKeyReplaysThePaymentOnceAndRefusesOtherContent) {
  const QString owed = owedSupplier(5000);
  (void)openShift();
  // Leaves 5000 - 1500 = 3500 owed, which the transfer below pays off completely.
  const SupplierPayment first = pay(owed, 1500, SupplierPaymentMethod::cash, QStringLiteral("k"), QStringLiteral("a")).value();
  // The shift closes and the balance falls; the repeat still finds its payment.
  sync([](AppDatabase& d) { d.execute("UPDATE shifts SET closed_at = created_at"); });
  EXPECT_EQ(pay(owed, 3500).value().amountPiastres, 3500);
  const auto before = footprint();
  // With nothing owed and no open shift, a new cash payment of 1500 would be refused, so the key
  // must be looked up before those checks. The notes differ, "b" against "a", yet the first
  // payment comes back unchanged apart from its replay mark: notes are not part of the comparison.
  const SupplierPayment replay = pay(owed, 1500, SupplierPaymentMethod::cash, QStringLiteral("k"), QStringLiteral("b")).value();
  EXPECT_EQ(replay, first.asReplay());
  EXPECT_EQ(footprint(), before) << "no second expense row";
  // Each case changes one thing against the first payment, the amount or the method, so each is
  // shown to cause a collision by itself.
  for (const auto& [amount, method] : std::vector<std::pair<int64_t, SupplierPaymentMethod>>{
           {1400, SupplierPaymentMethod::cash}, {1500, SupplierPaymentMethod::bankTransfer}}) {
    EXPECT_EQ(pay(owed, amount, method, QStringLiteral("k")).failure(),
              ValidationFailure(QStringLiteral("مفتاح الطلب مستخدم لعملية مختلفة"), QStringLiteral("REQUEST_ID_COLLISION")));
  }
  // The new supplier owes nothing, yet the answer is the collision and not the balance failure, so
  // a key is tied to its supplier and is checked first.
  EXPECT_EQ(pay(supplier(QStringLiteral("Elsewhere")), 1500, SupplierPaymentMethod::cash, QStringLiteral("k")).failure().code(),
            "REQUEST_ID_COLLISION");
  // Two blanks pass through the helper untouched and count as no key at all.
  EXPECT_EQ(pay(owed, 1, SupplierPaymentMethod::bankTransfer, QStringLiteral("  ")).failure().code(), "MISSING_REQUEST_ID");
}

TEST_F(PurchasingPaymentsTest, theStatementRunsTheBalanceInTimeOrder) {
  const QString id = supplier(QStringLiteral("Statement Co"));
  const PurchaseInvoice big = invoice(id, {{product(), 1, 5000}}, QStringLiteral("INV-5"));
  const PurchaseInvoice small = invoice(id, {{product(), 1, 1000}});
  // The events are stored in the order 12:00, 10:00, 11:00. A statement that followed insertion
  // order would fail the comparison below.
  setNow(DateTime::local(2025, 3, 4, 12, 0));
  const PurchaseReceipt late = receive(small, {{small.lines[0].id, 1}});
  setNow(DateTime::local(2025, 3, 4, 10, 0));
  const PurchaseReceipt early = receive(big, {{big.lines[0].id, 1}});
  setNow(DateTime::local(2025, 3, 4, 11, 0));
  const SupplierPayment paid = pay(id, 2000).value();

  const SupplierStatement statement = succeeded(repository->getSupplierStatement(admin, id));
  EXPECT_EQ(statement.supplier.name, "Statement Co");
  ASSERT_EQ(statement.entries.size(), 3u);
  // Amounts stay positive for both kinds, and the kind decides the direction: 0 + 5000 = 5000,
  // then 5000 - 2000 = 3000, then 3000 + 1000 = 4000. The last field is the invoice number for a
  // receipt, absent if the invoice has none, and the method token for a payment.
  const std::vector<SupplierStatementEntry> expected{
      {SupplierStatementEntryKind::receipt, early.id, big.id, DateTime::local(2025, 3, 4, 10), 5000, 5000, QStringLiteral("INV-5")},
      {SupplierStatementEntryKind::payment, paid.id, std::nullopt, DateTime::local(2025, 3, 4, 11), 2000, 3000,
       QStringLiteral("bank_transfer")},
      {SupplierStatementEntryKind::receipt, late.id, small.id, DateTime::local(2025, 3, 4, 12), 1000, 4000, std::nullopt}};
  EXPECT_EQ(statement.entries, expected);
  EXPECT_EQ(statement.balancePiastres(), 4000);
  EXPECT_EQ(balanceOf(id), 4000);

  // At one instant a receipt comes before a payment, whatever their ids.
  const PurchaseInvoice more = invoice(id, {{product(), 1, 700}});
  // Both events share this instant, and the payment is stored first, so insertion order would put
  // them the wrong way round.
  setNow(DateTime::local(2025, 3, 5, 9, 0));
  (void)pay(id, 500);
  (void)receive(more, {{more.lines[0].id, 1}});
  const auto entries = succeeded(repository->getSupplierStatement(admin, id)).entries;
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[3].kind, SupplierStatementEntryKind::receipt);
  EXPECT_EQ(entries[4].kind, SupplierStatementEntryKind::payment);
  // 4000 + 700 - 500 = 4200, reached only after both entries have been applied.
  EXPECT_EQ(entries[4].runningBalancePiastres, 4200);
}

TEST_F(PurchasingPaymentsTest, aSupplierWithNothingHasAnEmptyStatementAndAGoneOneHasNone) {
  const QString quiet = supplier(QStringLiteral("Quiet"));
  const SupplierStatement statement = succeeded(repository->getSupplierStatement(admin, quiet));
  EXPECT_TRUE(statement.entries.empty());
  EXPECT_EQ(statement.balancePiastres(), 0);
  // The flag is set directly in the table. A deleted supplier must then give the same failure as
  // an id that never existed.
  sync([&](AppDatabase& d) { d.execute("UPDATE suppliers SET is_deleted = 1 WHERE id = ?", {quiet}); });
  for (const QString& gone : {quiet, QStringLiteral("unknown")}) {
    EXPECT_EQ(failed(repository->getSupplierStatement(admin, gone)),
              NotFoundFailure(QStringLiteral("المورد غير موجود"), QStringLiteral("SUPPLIER_NOT_FOUND")));
  }
}

// ---- rights ----

class PurchasingRightsTest : public PurchasingTest {
 protected:
  // Every operation for `actor`, with valid arguments; true when it was let through.
  std::vector<std::pair<const char*, bool>> tryEverything(const QString& actor) {
    // A new invoice for two units at each call, so there are goods left to receive however often
    // the operations have run before.
    const PurchaseInvoice open = invoice(supplierId, {{product(), 2, 100}});
    const QString denied = QStringLiteral("PERMISSION_DENIED");
    // Any failure other than the permission code counts as let through, because only the access
    // check is of interest here. Reading the result waits for the operation, so they run one at a
    // time.
    auto through = [&](auto future) {
      auto result = future.result();
      return result.isOk() || result.failure().code() != denied;
    };
    // A braced list is evaluated from left to right, so the operations run in the order written.
    // The spare supplier is the one deactivated, which keeps the main supplier usable for the
    // invoices and the payment that follow.
    return {
        {"listSuppliers", through(repository->listSuppliers(actor, true))},
        {"listPurchaseInvoices", through(repository->listPurchaseInvoices(actor, std::nullopt))},
        {"getSupplierStatement", through(repository->getSupplierStatement(actor, supplierId))},
        {"receiveGoods", through(repository->receiveGoods(actor, newKey(), open.id, {{open.lines[0].id, 1}}))},
        {"createSupplier", through(repository->createSupplier(actor, QStringLiteral("New %1").arg(newKey()), std::nullopt, std::nullopt))},
        {"updateSupplier", through(repository->updateSupplier(actor, supplierId, QStringLiteral("Renamed"), std::nullopt, std::nullopt))},
        {"deactivateSupplier", through(repository->deactivateSupplier(actor, spare))},
        {"createPurchaseInvoice", through(repository->createPurchaseInvoice(actor, newKey(), supplierId, {{product(), 1, 1}},
                                                                            std::nullopt, std::nullopt))},
        {"cancelPurchaseInvoice", through(repository->cancelPurchaseInvoice(actor, invoice(supplierId, {{product(), 1, 1}}).id))},
        {"recordSupplierPayment", through(repository->recordSupplierPayment(actor, supplierId, 1, SupplierPaymentMethod::bankTransfer,
                                                                            newKey(), std::nullopt))},
    };
  }

  // The base set-up has to run first, since the helpers below work on what it prepares. The debt
  // of 100000 leaves ample room for the payments of one piastre.
  void SetUp() override {
    PurchasingTest::SetUp();
    supplierId = owedSupplier(100000);
    spare = supplier(QStringLiteral("Spare"));
  }

  QString supplierId;
  QString spare;
};

TEST_F(PurchasingRightsTest, anEmployeeReadsAndReceivesButManagesAndPaysNothing) {
  const std::map<std::string, bool> employeeMay{
      {"listSuppliers", true},           {"listPurchaseInvoices", true},   {"getSupplierStatement", true},
      {"receiveGoods", true},            {"createSupplier", false},        {"updateSupplier", false},
      {"deactivateSupplier", false},     {"createPurchaseInvoice", false}, {"cancelPurchaseInvoice", false},
      {"recordSupplierPayment", false}};
  // The lookup with at() throws for an operation missing from the table, so a new entry in
  // tryEverything needs a line there too.
  for (const auto& [operation, through] : tryEverything(employee)) {
    EXPECT_EQ(through, employeeMay.at(operation)) << operation;
  }
  for (const auto& [operation, through] : tryEverything(admin)) EXPECT_TRUE(through) << operation;
  // Overrides are read afresh: one taken away, one given.
  storeOverride(employee, Permission::receivePurchaseGoods, false);
  storeOverride(employee, Permission::paySuppliers, true);
  for (const auto& [operation, through] : tryEverything(employee)) {
    // The names are plain character pointers. Wrapping one in a string view compares the text,
    // where a bare == would compare addresses.
    if (std::string_view(operation) == "receiveGoods") {
      EXPECT_FALSE(through);
    } else if (std::string_view(operation) == "recordSupplierPayment") {
      EXPECT_TRUE(through);
    }
  }
}

TEST_F(PurchasingRightsTest, noUsableAccountMayDoAnythingAndARefusalWritesNothing) {
  // Both accounts have the admin role, so their refusal must come from the state of the account
  // and not from the role.
  const QString inactive =
      orvanta::testing::seedUser(*db, {QStringLiteral("left"), QStringLiteral("admin"), false, false, QStringLiteral("hash")});
  const QString deleted =
      orvanta::testing::seedUser(*db, {QStringLiteral("gone"), QStringLiteral("admin"), true, true, QStringLiteral("hash")});
  (void)openShift();
  // The open shift, the debt and the open invoice make the calls below valid in every other
  // respect, leaving the actor as the reason for refusal.
  const PurchaseInvoice open = invoice(supplierId, {{product(), 2, 100}});
  const auto before = footprint();
  // Besides the two unusable accounts, the list holds an unknown id, a blank one and "system", the
  // actor used when nobody is signed in.
  for (const QString& actor : {inactive, deleted, QStringLiteral("nobody"), QStringLiteral("  "), QStringLiteral("system")}) {
    EXPECT_EQ(failed(repository->listSuppliers(actor, true)),
              PermissionFailure(QStringLiteral("ليس لديك صلاحية للقيام بهذا الإجراء")));
    EXPECT_EQ(failed(repository->receiveGoods(actor, newKey(), open.id, {{open.lines[0].id, 1}})).code(), "PERMISSION_DENIED");
    EXPECT_EQ(failed(repository->recordSupplierPayment(actor, supplierId, 10, SupplierPaymentMethod::cash, newKey(),
                                                       std::nullopt))
                  .kind(),
              FailureKind::Permission);
  }
  EXPECT_EQ(footprint(), before);
}

}  // namespace
}  // namespace orvanta::testing
