/*
 * Checks the purchasing holders through the states they publish and the calls they make. The first
 * tests need no repository: they pin down request keys, fingerprints and the pure state helpers.
 * The others run the invoice, supplier, statement and summary holders over the watched repository.
 * Recurring rules are that a late answer must not replace a newer one, that a failed read keeps
 * what is shown, that one command runs at a time, and that a request key survives failure but not
 * success. Held answers are addressed by the order in which they were asked.
 */
#include "features/purchasing/presentation/cubit/purchasing_balance_events.h"
#include "features/purchasing/purchasing_cubits_fixture.h"

#include "support/time_zone.h"

namespace orvanta::testing {
namespace {

// An intent remembers a single content and its key, not a history. That is why asking for a, b and
// a again yields key-1, key-2 and key-3.
TEST(IdempotencyIntentTest, aKeyLastsAsLongAsTheContentAndUntilCleared) {
  int made = 0;
  // The counter makes each generated key visible: a repeated number proves reuse, a higher one
  // proves that a new key was made.
  IdempotencyIntent intent([&made] { return QStringLiteral("key-%1").arg(++made); });
  EXPECT_EQ(intent.keyFor(QStringLiteral("a")), "key-1");
  EXPECT_EQ(intent.keyFor(QStringLiteral("a")), "key-1");
  EXPECT_EQ(intent.keyFor(QStringLiteral("b")), "key-2");
  EXPECT_EQ(intent.keyFor(QStringLiteral("a")), "key-3") << "going back to old content is new content";
  intent.clear();
  EXPECT_EQ(intent.currentKey(), std::nullopt);
  // Clearing forgets the content as well, so the same "a" that last had key-3 now gets key-4.
  EXPECT_EQ(intent.keyFor(QStringLiteral("a")), "key-4");
}

// Fields are joined with # and the parts of a line with |. An absent optional leaves an empty
// field rather than disappearing, so the positions of the other fields do not shift.
TEST(IdempotencyIntentTest, fingerprintsJoinTheCommandsContent) {
  EXPECT_EQ(supplierPaymentFingerprint(QStringLiteral("S"), 15050, SupplierPaymentMethod::cash, std::nullopt), "S#15050#cash#");
  EXPECT_EQ(supplierPaymentFingerprint(QStringLiteral("S"), 15050, SupplierPaymentMethod::bankTransfer, std::nullopt),
            "S#15050#bank_transfer#");
  // The empty field between the two # signs is the absent optional; "x" follows it, then the line
  // as product, quantity and cost: P|3|1250.
  EXPECT_EQ(purchaseInvoiceFingerprint(QStringLiteral("S"), std::nullopt, QStringLiteral("x"), {{QStringLiteral("P"), 3, 1250}}),
            "S##x#P|3|1250");
  // Each further line adds its own # section, so changing, adding or dropping a line changes the
  // fingerprint.
  EXPECT_EQ(goodsReceiptFingerprint(QStringLiteral("I"), {{QStringLiteral("L1"), 2}, {QStringLiteral("L2"), 1}}), "I#L1|2#L2|1");
}

TEST(PurchasingStatesTest, theSupplierSearchLooksAtNamePhoneAndNotesInMemory) {
  // The name is also used as the id, which lets the lookups further down find a supplier by its
  // name.
  auto row = [](const char* name, std::optional<QString> phone, std::optional<QString> notes, int64_t received, int64_t paid) {
    return SupplierWithBalance{Supplier{QString::fromUtf8(name), QString::fromUtf8(name), phone, notes, true, {}, {}}, received,
                               paid};
  };
  SuppliersState state;
  state.suppliers = {row("abc trading", std::nullopt, std::nullopt, 1000, 400),
                     row("Phone Co", QStringLiteral("010-ABC-1"), std::nullopt, 0, 200),
                     row("Notes Co", std::nullopt, QStringLiteral("Abc only"), 0, 0),
                     row("Other", QStringLiteral("0100"), QStringLiteral("nothing"), 0, 0)};
  // The query is trimmed and compared without regard to case: "  ABC " matches "abc trading" by
  // name, "010-ABC-1" by phone and "Abc only" by notes.
  state.searchQuery = QStringLiteral("  ABC ");
  std::vector<QString> found;
  for (const auto& r : state.filteredSuppliers()) found.push_back(r.supplier.name);
  EXPECT_EQ(found, (std::vector<QString>{"abc trading", "Phone Co", "Notes Co"}));
  state.searchQuery = QStringLiteral("   ");
  // A query of spaces only counts as no filter.
  EXPECT_EQ(state.filteredSuppliers().size(), 4u);
  // The balances are 1000 - 400 = 600 and 0 - 200 = -200, so an overpaid supplier lowers the total
  // to 400.
  EXPECT_EQ(state.totalOutstandingPiastres(), 400) << "over every supplier, not the filtered ones";

  PurchaseInvoicesState invoices;
  invoices.suppliers = {state.suppliers[0], state.suppliers[1]};
  // Deactivated suppliers leave the choice for new invoices but must still resolve to a name,
  // because existing invoices can refer to them.
  invoices.suppliers[1].supplier.isActive = false;
  ASSERT_EQ(invoices.activeSuppliers().size(), 1u);
  EXPECT_EQ(invoices.activeSuppliers()[0].name, "abc trading");
  EXPECT_EQ(invoices.supplierName(QStringLiteral("Phone Co")), "Phone Co");
  // Unknown ids give a readable placeholder for names, while invoiceById returns nothing, so its
  // callers have to check.
  EXPECT_EQ(invoices.supplierName(QStringLiteral("x")), "مورد غير معروف");
  EXPECT_EQ(invoices.productName(QStringLiteral("x")), "منتج غير معروف");
  EXPECT_EQ(invoices.invoiceById(QStringLiteral("x")), std::nullopt);
}

// In copyWith an unset field means "keep", so it cannot also mean "empty". Emptying the error or
// the filter therefore needs its own flag.
TEST(PurchasingStatesTest, onlyTheFlagsEmptyTheErrorAndTheFilter) {
  PurchaseInvoicesState state;
  state = state.copyWith({.statusFilter = PurchaseInvoiceStatus::open, .error = QStringLiteral("e")});
  state = state.copyWith({.isLoading = true});
  EXPECT_EQ(state.error, QStringLiteral("e"));
  EXPECT_EQ(state.statusFilter, PurchaseInvoiceStatus::open);
  state = state.copyWith({.clearError = true, .clearStatusFilter = true});
  EXPECT_EQ(state.error, std::nullopt);
  EXPECT_EQ(state.statusFilter, std::nullopt);
  SupplierStatementState statement;
  // The hint about the missing shift is derived from the error code, not from the message text.
  // clearError has to drop the code with the message, or the hint would outlive its error.
  statement = statement.copyWith({.error = QStringLiteral("لا توجد"), .errorCode = QStringLiteral("NO_OPEN_SHIFT")});
  EXPECT_TRUE(statement.isNoOpenShift());
  statement = statement.copyWith({.clearError = true});
  EXPECT_FALSE(statement.isNoOpenShift());
  EXPECT_EQ(statement.error, std::nullopt);
}

// ---- invoices ----

TEST_F(PurchasingCubitsTest, theInvoiceScreenLoadsEveryListAndKeepsWhatFails) {
  const QString active = supplier(QStringLiteral("B Active"));
  const QString stopped = supplier(QStringLiteral("A Stopped"));
  (void)succeeded(repository->deactivateSupplier(admin, stopped));
  const PurchaseInvoice ordered = invoice(active, {{product(), 2, 100}});
  Product kept;
  kept.id = QStringLiteral("p1");
  kept.name = QStringLiteral("Cola");
  Product deleted = kept;
  deleted.id = QStringLiteral("p2");
  // Same product apart from id and this flag, so the flag alone explains why it is missing from
  // the loaded list.
  deleted.isDeleted = true;
  products->answer = std::vector<Product>{kept, deleted};

  PurchaseInvoicesCubit cubit(admin, invoiceUseCases());
  await(cubit.load());
  EXPECT_FALSE(cubit.state().isLoading);
  EXPECT_EQ(cubit.state().error, std::nullopt);
  ASSERT_EQ(cubit.state().suppliers.size(), 2u) << "inactive suppliers are listed too";
  ASSERT_EQ(cubit.state().activeSuppliers().size(), 1u);
  EXPECT_EQ(cubit.state().activeSuppliers()[0].id, active);
  EXPECT_EQ(cubit.state().products, std::vector<Product>{kept});
  EXPECT_EQ(cubit.state().productName(QStringLiteral("p1")), "Cola");
  ASSERT_EQ(cubit.state().invoices.size(), 1u);
  EXPECT_EQ(cubit.state().invoiceById(ordered.id)->lines, ordered.lines);
  // Suppliers are read before invoices. The product read goes to the other repository and leaves
  // no entry here.
  EXPECT_EQ(watched->reads, (std::vector<QString>{"suppliers:all", "invoices:all"}));

  // A failing product list is not reported and keeps the products shown.
  products->answer = DatabaseFailure(QStringLiteral("products unreadable"));
  await(cubit.load());
  EXPECT_EQ(cubit.state().error, std::nullopt);
  EXPECT_EQ(cubit.state().products, std::vector<Product>{kept});

  // Another holder acting for nobody: both lists fail, the supplier failure is the one shown.
  PurchaseInvoicesCubit refused(QStringLiteral("system"), invoiceUseCases());
  await(refused.load());
  EXPECT_EQ(refused.state().error, QStringLiteral("ليس لديك صلاحية للقيام بهذا الإجراء"));
  // With the product answer still a failure, all three reads fail for this holder, and its invoice
  // list stays as empty as it began.
  EXPECT_TRUE(refused.state().invoices.empty());
}

TEST_F(PurchasingCubitsTest, theFilterReloadsOnlyTheInvoicesAndOnlyWhenItChanges) {
  const QString id = supplier();
  const PurchaseInvoice open = invoice(id, {{product(), 2, 100}});
  const PurchaseInvoice cancelled = invoice(id, {{product(), 2, 100}});
  (void)succeeded(repository->cancelPurchaseInvoice(admin, cancelled.id));
  PurchaseInvoicesCubit cubit(admin, invoiceUseCases());
  await(cubit.load());
  // Drops the reads of the initial load, so the final comparison sees just those caused by the
  // filter.
  watched->reads.clear();
  await(cubit.setStatusFilter(PurchaseInvoiceStatus::cancelled));
  ASSERT_EQ(cubit.state().invoices.size(), 1u);
  EXPECT_EQ(cubit.state().invoices[0].id, cancelled.id);
  // Attached once the cancelled list is already shown, so any state counted would come from
  // choosing the same filter again.
  PublishedStates published(cubit);
  await(cubit.setStatusFilter(PurchaseInvoiceStatus::cancelled));
  EXPECT_EQ(published.count, 0);
  // An empty status is a real choice, "all invoices", and not a request to leave the filter as it
  // is.
  await(cubit.setStatusFilter(std::nullopt));
  EXPECT_EQ(cubit.state().statusFilter, std::nullopt);
  EXPECT_EQ(cubit.state().invoices.size(), 2u);
  // Three filter calls, two reads: the repeated one asked for nothing, and no call read the
  // suppliers again.
  EXPECT_EQ(watched->reads, (std::vector<QString>{"invoices:cancelled", "invoices:all"}));
}

TEST_F(PurchasingCubitsTest, anOlderInvoiceAnswerNeverReplacesANewerOne) {
  const QString id = supplier();
  (void)invoice(id, {{product(), 2, 100}});
  const PurchaseInvoice cancelled = invoice(id, {{product(), 2, 100}});
  (void)succeeded(repository->cancelPurchaseInvoice(admin, cancelled.id));
  PurchaseInvoicesCubit cubit(admin, invoiceUseCases());
  // Must be set before load(), since reads asked earlier would pass straight through. The indexes
  // become 0 for the suppliers, 1 for all invoices and 2 for the cancelled ones.
  watched->holdReads = true;
  const QFuture<void> loaded = cubit.load();
  watched->release(0);  // its suppliers; the products answer at once, then it reads the invoices
  // The load goes on to its invoice read only after its first answers have been handled, so the
  // test waits for that. The expected count is 2 because the released slot 0 is still counted.
  ASSERT_TRUE(QTest::qWaitFor([&] { return watched->heldCount() == 2u; }, 5000));
  const QFuture<void> filtered = cubit.setStatusFilter(PurchaseInvoiceStatus::cancelled);
  // The filtered answer is delivered while the older, unfiltered one is still held, which reverses
  // the order in which they were asked.
  watched->release(2);
  await(filtered);
  watched->release(1);  // every invoice, read before the filter changed
  await(loaded);
  // The late answer carries two invoices; seeing one proves it was ignored.
  ASSERT_EQ(cubit.state().invoices.size(), 1u);
  EXPECT_EQ(cubit.state().invoices[0].id, cancelled.id);
  EXPECT_FALSE(cubit.state().isLoading);
  EXPECT_EQ(cubit.state().suppliers.size(), 1u) << "the rest of the load is kept";

  // Of two loads, the first one's answers arrive last and are dropped.
  const size_t first = watched->heldCount();
  // Three slots are already used, so the older load's suppliers take index 3 and the newer one's
  // index 4. The newer load's invoice read then takes 5, which is first + 2.
  const QFuture<void> older = cubit.load();
  const QFuture<void> newer = cubit.load();
  watched->release(first + 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return watched->heldCount() == first + 3; }, 5000));
  watched->release(first + 2);
  await(newer);
  PublishedStates published(cubit);
  watched->release(first);
  // Nothing releases a further read for the older load, so it must be able to finish without its
  // invoice answer once it finds itself outdated.
  await(older);
  EXPECT_EQ(published.count, 0);
}

// Five are ordered. Two attempts at 6 fail and share a key, a corrected 2 gets a new key, and 2
// again after that success gets another one.
TEST_F(PurchasingCubitsTest, aResentReceiptKeepsItsKeyUntilItSucceeds) {
  const PurchaseInvoice ordered = invoice(supplier(), {{product(), 5, 100}});
  const QString line = ordered.lines[0].id;
  PurchaseInvoicesCubit cubit(admin, invoiceUseCases());
  await(cubit.load());
  EXPECT_EQ(await(cubit.receiveGoods(ordered.id, {{line, 6}})), std::nullopt);
  EXPECT_EQ(cubit.state().error, QStringLiteral("كمية الاستلام أكبر من المتبقي على الفاتورة"));
  // The flag must fall after a failure too, or the holder would refuse the resend that follows.
  EXPECT_FALSE(cubit.state().isSubmitting);
  EXPECT_EQ(await(cubit.receiveGoods(ordered.id, {{line, 6}})), std::nullopt);
  const std::optional<PurchaseReceipt> first = await(cubit.receiveGoods(ordered.id, {{line, 2}}));
  ASSERT_TRUE(first.has_value());
  // Changing 6 to 2 gave a fresh key, so the repository treats this as a new receipt and not as a
  // repeat of an earlier request.
  EXPECT_FALSE(first->isReplay);
  EXPECT_EQ(cubit.state().error, std::nullopt);
  EXPECT_EQ(cubit.receiptIntent().currentKey(), std::nullopt) << "a success clears the key";
  EXPECT_EQ(cubit.state().invoiceById(ordered.id)->lines[0].receivedQty, 2) << "reloaded before the answer";
  ASSERT_TRUE(await(cubit.receiveGoods(ordered.id, {{line, 2}})).has_value());
  // A reference to the live log, so it also contains the keys of the refused attempts.
  const auto& keys = watched->requestKeys;
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0], keys[1]) << "resent unchanged";
  EXPECT_NE(keys[2], keys[1]) << "another quantity";
  EXPECT_NE(keys[3], keys[2]) << "the same quantities after a success are a second receipt";
  // Read straight from the repository: 2 + 2 = 4 shows that the second receipt was stored and not
  // answered as a replay of the first.
  EXPECT_EQ(lineOf(succeeded(repository->listPurchaseInvoices(admin, std::nullopt))[0], ordered.lines[0].productId).receivedQty, 4);
}

TEST_F(PurchasingCubitsTest, aCommandWhileAnotherRunsIsRefusedWithoutAWord) {
  const QString id = supplier();
  const QString cola = product();
  const PurchaseInvoice ordered = invoice(id, {{cola, 5, 100}});
  PurchaseInvoicesCubit cubit(admin, invoiceUseCases());
  // Deliberately not awaited, so the receipt is still running while the other commands are tried.
  const auto receiving = cubit.receiveGoods(ordered.id, {{ordered.lines[0].id, 1}});
  ASSERT_TRUE(cubit.state().isSubmitting);
  PublishedStates published(cubit);
  EXPECT_FALSE(await(cubit.createInvoice(id, {{cola, 1, 1}}, std::nullopt, std::nullopt)));
  EXPECT_FALSE(await(cubit.cancelInvoice(ordered.id)));
  EXPECT_EQ(await(cubit.receiveGoods(ordered.id, {{ordered.lines[0].id, 1}})), std::nullopt);
  // The counter would also see the running receipt end, so the three refusals must answer before
  // it does and without publishing an error or any other state.
  EXPECT_EQ(published.count, 0);
  EXPECT_TRUE(await(receiving).has_value());
  // One key, the running receipt's: the refused creation and receipt never reached the repository.
  EXPECT_EQ(watched->requestKeys.size(), 1u);

  // Creating and cancelling answer once the invoices show the change.
  EXPECT_TRUE(await(cubit.createInvoice(id, {{cola, 1, 1}}, QStringLiteral("R-9"), std::nullopt)));
  EXPECT_EQ(cubit.state().invoices.size(), 2u);
  EXPECT_EQ(cubit.creationIntent().currentKey(), std::nullopt);
  // The new invoice is expected first in the list. The older one has goods received and could not
  // be cancelled, so the successful cancellation below confirms which one this is.
  const QString fresh = cubit.state().invoices[0].id;
  EXPECT_TRUE(await(cubit.cancelInvoice(fresh)));
  EXPECT_EQ(cubit.state().invoiceById(fresh)->status, PurchaseInvoiceStatus::cancelled);
  // One of the five units on this invoice was received above, which is enough to block cancelling.
  EXPECT_FALSE(await(cubit.cancelInvoice(ordered.id)));
  EXPECT_EQ(cubit.state().error, QStringLiteral("لا يمكن إلغاء فاتورة استُلم جزء من بضاعتها"));
  cubit.clearError();
  EXPECT_EQ(cubit.state().error, std::nullopt);
}

// ---- suppliers ----

TEST_F(PurchasingCubitsTest, savingASupplierReloadsTheListAndAFailureKeepsIt) {
  SuppliersCubit cubit(admin, supplierUseCases());
  await(cubit.load());
  EXPECT_TRUE(cubit.state().suppliers.empty());
  // The arguments are name, notes, phone and id. Without an id the call creates a supplier; with
  // one it updates that supplier.
  EXPECT_TRUE(await(cubit.saveSupplier(QStringLiteral("Nile"), std::nullopt, QStringLiteral("0100"), std::nullopt)));
  ASSERT_EQ(cubit.state().suppliers.size(), 1u);
  const QString id = cubit.state().suppliers[0].supplier.id;
  // Names of active suppliers are compared without regard to case, so "nile" collides with "Nile".
  EXPECT_FALSE(await(cubit.saveSupplier(QStringLiteral("nile"), std::nullopt, std::nullopt, std::nullopt)));
  EXPECT_EQ(cubit.state().error, QStringLiteral("يوجد مورد نشط بنفس الاسم"));
  EXPECT_EQ(cubit.state().suppliers.size(), 1u);
  EXPECT_TRUE(await(cubit.saveSupplier(QStringLiteral("Nile Co"), QStringLiteral("n"), std::nullopt, id)));
  EXPECT_EQ(cubit.state().error, std::nullopt);
  EXPECT_EQ(cubit.state().suppliers[0].supplier.name, "Nile Co");
  // An update replaces every field: leaving the phone out erases the earlier 0100 instead of
  // keeping it.
  EXPECT_EQ(cubit.state().suppliers[0].supplier.phone, std::nullopt);

  // Left running on purpose, so the save below meets a busy holder and is refused.
  const auto deactivating = cubit.deactivate(id);
  EXPECT_FALSE(await(cubit.saveSupplier(QStringLiteral("Other"), std::nullopt, std::nullopt, std::nullopt)));
  EXPECT_TRUE(await(deactivating));
  EXPECT_TRUE(cubit.state().suppliers.empty()) << "the list without inactive suppliers";
  // Changing this option reads the list again, which brings the deactivated supplier back.
  await(cubit.setIncludeInactive(true));
  ASSERT_EQ(cubit.state().suppliers.size(), 1u);
  EXPECT_FALSE(cubit.state().suppliers[0].supplier.isActive);
  PublishedStates published(cubit);
  cubit.setSearchQuery(QStringLiteral("nil"));
  cubit.setSearchQuery(QStringLiteral("nil"));
  // Two identical queries publish one state; the second changes nothing.
  EXPECT_EQ(published.count, 1);
  EXPECT_EQ(cubit.state().filteredSuppliers().size(), 1u);
}

TEST_F(PurchasingCubitsTest, anOlderSupplierListNeverReplacesANewerOne) {
  (void)supplier(QStringLiteral("Active"));
  (void)succeeded(repository->deactivateSupplier(admin, supplier(QStringLiteral("Stopped"))));
  SuppliersCubit cubit(admin, supplierUseCases());
  watched->holdReads = true;
  // Index 0 is the list of active suppliers with one entry, index 1 the full list with two. They
  // are released in reverse, so a final size of 1 would mean the stale list won.
  const QFuture<void> older = cubit.load();
  const QFuture<void> newer = cubit.setIncludeInactive(true);
  watched->release(1);
  await(newer);
  watched->release(0);
  await(older);
  EXPECT_EQ(cubit.state().suppliers.size(), 2u);
  // The newer load has to end the loading state, because the outdated one publishes nothing of its
  // own.
  EXPECT_FALSE(cubit.state().isLoading);
}

// ---- statement and payments ----

TEST_F(PurchasingCubitsTest, aCashPaymentWithoutAShiftHintsAndIsResentWithItsKey) {
  // The supplier starts out owed 10000, and no shift is open yet, so a cash payment must fail
  // while the statement itself can be read.
  const QString owed = owedSupplier(10000);
  auto cubit = statementOf(owed);
  EXPECT_EQ(cubit->supplierId(), owed);
  await(cubit->load());
  ASSERT_TRUE(cubit->state().statement.has_value());
  EXPECT_EQ(cubit->state().statement->balancePiastres(), 10000);

  EXPECT_FALSE(await(cubit->recordPayment(2500, SupplierPaymentMethod::cash, std::nullopt)));
  EXPECT_TRUE(cubit->state().isNoOpenShift());
  EXPECT_EQ(cubit->state().error, QStringLiteral("لا توجد وردية مفتوحة لتسجيل السداد النقدي"));
  EXPECT_TRUE(cubit->state().statement.has_value()) << "the statement stays";
  (void)openShift();
  // Amount, method and notes match the failed attempt, so the fingerprint and with it the key are
  // the same. The balance becomes 10000 - 2500 = 7500.
  EXPECT_TRUE(await(cubit->recordPayment(2500, SupplierPaymentMethod::cash, std::nullopt)));
  EXPECT_FALSE(cubit->state().isNoOpenShift());
  EXPECT_EQ(cubit->state().statement->balancePiastres(), 7500) << "reloaded before the answer";
  EXPECT_EQ(cubit->paymentIntent().currentKey(), std::nullopt);
  // The same payment again is a second payment.
  EXPECT_TRUE(await(cubit->recordPayment(2500, SupplierPaymentMethod::cash, std::nullopt)));
  EXPECT_EQ(cubit->state().statement->balancePiastres(), 5000);
  const auto& keys = watched->requestKeys;
  // Checked before the overpayment further down, which would add a fourth key.
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0], keys[1]);
  EXPECT_NE(keys[2], keys[1]);

  // The balance is now 5000, so 5001 is the smallest amount that exceeds it.
  EXPECT_FALSE(await(cubit->recordPayment(5001, SupplierPaymentMethod::bankTransfer, std::nullopt)));
  EXPECT_EQ(cubit->state().errorCode, QStringLiteral("PAYMENT_EXCEEDS_BALANCE"));
  cubit->clearError();
  EXPECT_EQ(cubit->state().errorCode, std::nullopt);
  EXPECT_EQ(cubit->state().error, std::nullopt);

  // A statement that never loaded has nothing to keep, so the failure leaves it empty with only
  // the error set.
  auto unknown = statementOf(QStringLiteral("nobody"));
  await(unknown->load());
  EXPECT_EQ(unknown->state().errorCode, QStringLiteral("SUPPLIER_NOT_FOUND"));
  EXPECT_FALSE(unknown->state().statement.has_value());
}

// A write that moves what a supplier is owed, made on any holder, reads the supplier list and
// that supplier's statement again (the payment dialog's due amount is the statement's), and no
// other supplier's statement.
TEST_F(PurchasingCubitsTest, aWriteThatMovesABalanceReloadsEveryHolderThatShowsIt) {
  auto events = std::make_shared<PurchasingBalanceEvents>();
  const QString id = supplier();
  const QString other = supplier(QStringLiteral("Delta Trading"));
  const PurchaseInvoice ordered = invoice(id, {{product(), 5, 100}});
  PurchaseInvoicesCubit invoices(admin, invoiceUseCases());
  // The invoice holder shows no balances, so it only announces. The holders below follow the same
  // events object, which is what links them.
  invoices.announceBalancesTo(events);
  SuppliersCubit suppliers(admin, supplierUseCases());
  suppliers.followBalances(events);
  auto statement = statementOf(id);
  statement->followBalances(events);
  auto otherStatement = statementOf(other);
  // This holder is connected like the others, so its lack of reads later shows that events are
  // matched by supplier.
  otherStatement->followBalances(events);
  await(invoices.load());
  await(suppliers.load());
  await(statement->load());
  await(otherStatement->load());
  // Gives -1 when the supplier is not in the list, so a missing row cannot pass for a balance of
  // 0.
  const auto listed = [&] {
    for (const SupplierWithBalance& entry : suppliers.state().suppliers) {
      if (entry.supplier.id == id) return entry.balancePiastres();
    }
    return int64_t(-1);
  };
  const auto owed = [&] {
    const auto& s = statement->state();
    // While a reload is running this gives -1, so the polling below accepts only a settled
    // statement.
    return s.statement && !s.isLoading ? s.statement->balancePiastres() : int64_t(-1);
  };
  // The invoice exists but nothing has been received: ordering alone creates no debt.
  ASSERT_EQ(owed(), 0);
  watched->reads.clear();

  ASSERT_TRUE(await(invoices.receiveGoods(ordered.id, {{ordered.lines[0].id, 5}})).has_value());
  // The receipt is worth 5 x 100 = 500. Its future does not cover the reloads in the other
  // holders, so both values are polled.
  EXPECT_TRUE(QTest::qWaitFor([&] { return owed() == 500 && listed() == 500; }, 5000)) << owed() << " " << listed();
  EXPECT_EQ(std::count(watched->reads.begin(), watched->reads.end(), QStringLiteral("statement:") + other), 0);

  // A payment from the statement reaches the list, and the statement reads itself once.
  watched->reads.clear();
  // A bank transfer works although this test never opens a shift; only cash needs one.
  ASSERT_TRUE(await(statement->recordPayment(200, SupplierPaymentMethod::bankTransfer, std::nullopt)));
  // No polling here: the payment reloads its own statement before answering, giving 500 - 200 =
  // 300.
  EXPECT_EQ(owed(), 300);
  EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == 300; }, 5000)) << listed();
  // The statement also follows the events it sends, so it must not react to its own announcement
  // with a second read.
  EXPECT_EQ(std::count(watched->reads.begin(), watched->reads.end(), QStringLiteral("statement:") + id), 1);
}

// ---- purchases summary ----

// The week is today and the six calendar days before it, also across a clock change.
TEST_F(PurchasingCubitsTest, theSummaryCountsReceiptsFromThePeriodsFirstMoment) {
  // Has to be in place before any local time is built, since the dates below and the period starts
  // depend on the zone.
  ScopedTimeZone cairo("Africa/Cairo");
  const QString id = supplier(QStringLiteral("Weekly"));
  (void)supplier(QStringLiteral("Idle"));
  struct Receipt {
    DateTime at;
    int64_t amount;
  };
  // Each receipt gets its own invoice for one unit, so the amount received equals the unit cost.
  // The time is set just before receiving, because the receipt's moment is what counts, not the
  // invoice's.
  const auto write = [&](std::initializer_list<Receipt> receipts) {
    for (const Receipt& r : receipts) {
      const PurchaseInvoice one = invoice(id, {{product(), 1, r.amount}});
      setNow(r.at);
      (void)receive(one, {{one.lines[0].id, 1}});
    }
  };
  struct Case {
    DateTime now;
    PurchasesSummaryPeriod period;
    int64_t received;
  };
  auto cubit = summary();
  EXPECT_EQ(cubit->state().period, PurchasesSummaryPeriod::thisMonth);
  const auto check = [&](std::initializer_list<Case> cases, int64_t outstanding) {
    for (const Case& c : cases) {
      const std::string label = purchasesSummaryPeriodLabel(c.period).toStdString();
      setNow(c.now);
      // When the period is already chosen, load() is called directly, so the read at the new time
      // does not depend on setPeriod() acting on an unchanged value.
      await(c.period == cubit->state().period ? cubit->load() : cubit->setPeriod(c.period));
      const auto& rows = cubit->state().rows;
      ASSERT_EQ(rows.size(), 2u) << label;
      EXPECT_EQ(rows[0].supplier.id, id) << label;
      EXPECT_EQ(rows[0].receivedPiastres, c.received) << label;
      // The outstanding amount is the whole debt whatever the period, which is why one value
      // serves all cases of a call.
      EXPECT_EQ(rows[0].outstandingPiastres, outstanding) << label;
      EXPECT_EQ(rows[1].receivedPiastres, 0) << "a supplier with nothing received still has its row, last";
      EXPECT_EQ(cubit->state().totalReceivedPiastres(), c.received) << label;
      EXPECT_EQ(cubit->state().totalOutstandingPiastres(), outstanding) << label;
    }
  };
  // Summer time starts on 2025-04-25 at 00:00.
  write({{DateTime::local(2025, 3, 31, 23, 59), 1}, {DateTime::local(2025, 4, 1), 2}, {DateTime::local(2025, 4, 21, 23, 30), 4},
         {DateTime::local(2025, 4, 22), 8}, {DateTime::local(2025, 4, 27, 23, 59), 16}, {DateTime::local(2025, 4, 28), 32}});
  const DateTime afternoon = DateTime::local(2025, 4, 28, 14);
  // The amounts are powers of two, so each sum tells exactly which receipts were counted. The week
  // starts on 22 April at 00:00 and includes the 8 stamped at that moment. Going back six times 24
  // hours from midnight on the 28th would land at 23:00 on the 21st, because one day was an hour
  // short, and would wrongly add the 4.
  check({{afternoon, PurchasesSummaryPeriod::today, 32},
         {afternoon, PurchasesSummaryPeriod::last7Days, 8 + 16 + 32},
         {afternoon, PurchasesSummaryPeriod::thisMonth, 2 + 4 + 8 + 16 + 32},
         {afternoon, PurchasesSummaryPeriod::all, 63}},
        63);
  EXPECT_EQ(purchasesSummaryPeriodStart(PurchasesSummaryPeriod::last7Days, afternoon), DateTime::local(2025, 4, 22));
  // Summer time ends on 2025-10-30 at 24:00.
  write({{DateTime::local(2025, 10, 27, 23, 30), 64}, {DateTime::local(2025, 10, 28, 0, 30), 128}});
  // The week starts on 28 October at 00:00. Here one day had 25 hours, so 144 hours back from
  // midnight would give 01:00 and lose the 128 received at 00:30. The 64 from the evening before
  // stays out, while the debt grows to 63 + 64 + 128 = 255.
  check({{DateTime::local(2025, 11, 3, 14), PurchasesSummaryPeriod::last7Days, 128}}, 255);
}

TEST_F(PurchasingCubitsTest, aFailedStatementLeavesTheSummaryAsItWas) {
  const QString a = owedSupplier(300, QStringLiteral("A"));
  (void)owedSupplier(200, QStringLiteral("B"));
  const QString c = owedSupplier(100, QStringLiteral("C"));
  (void)succeeded(repository->deactivateSupplier(admin, a));
  auto cubit = summary();
  await(cubit->load());
  ASSERT_EQ(cubit->state().rows.size(), 3u) << "inactive suppliers are summed too";
  // A copy, not a reference, so the comparison after the failed load is made against the old rows.
  const auto rows = cubit->state().rows;
  EXPECT_EQ(rows[0].supplier.id, a);
  // This supplier is read last, so two statements have already succeeded when the failure comes.
  watched->failStatementOf = c;
  watched->reads.clear();
  await(cubit->load());
  EXPECT_EQ(cubit->state().error, QStringLiteral("تعذر قراءة الكشف"));
  // The rows are replaced only when every statement could be read; a partial result would
  // understate the totals.
  EXPECT_EQ(cubit->state().rows, rows);
  EXPECT_FALSE(cubit->state().isLoading);
  // One list plus the statements of A, B and C makes 4.
  EXPECT_EQ(watched->reads.size(), 4u) << "the list, then one statement per supplier up to the failing one";
}

}  // namespace
}  // namespace orvanta::testing
