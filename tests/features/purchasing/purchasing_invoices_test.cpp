/*
 * Runs supplier invoices and goods receipts through the purchasing repository and checks both the
 * answers and the rows left behind. The invoice fixture seeds one supplier and two products, and
 * the receipt fixture adds an open invoice for both products, so receipt tests start with goods
 * still to arrive. Calls come back as a Result that a test either unwraps or compares with an
 * expected failure. Where nothing may be written, a test takes a footprint once its data is in
 * place and compares it after the calls. The fake clock stands still until a test advances it.
 */
#include "features/purchasing/purchasing_fixture.h"

#include "support/log_capture.h"

#include <algorithm>
#include <limits>

namespace orvanta::testing {
namespace {

// Seeds through the repository itself, so the supplier and the products exist before a test body
// runs, and audit checks have to filter by action because seeding goes through the same code.
class PurchasingInvoicesTest : public PurchasingTest {
 protected:
  // The base setup must come first: it creates the admin in whose name supplier() calls the
  // repository.
  void SetUp() override {
    PurchasingTest::SetUp();
    supplierId = supplier();
    cola = product();
    chips = product();
  }

  // Hands back the raw Result, unlike the inherited invoice(), which throws on failure.
  // Table-driven tests need that to inspect refusals, and they choose the key themselves to
  // provoke replays.
  Result<PurchaseInvoice> create(const QString& key, const QString& supplier, const std::vector<PurchaseInvoiceLineInput>& lines,
                                 const std::optional<QString>& reference = std::nullopt,
                                 const std::optional<QString>& notes = std::nullopt) {
    return repository->createPurchaseInvoice(admin, key, supplier, lines, reference, notes).result();
  }

  QString supplierId;
  QString cola;
  QString chips;
};

// Inputs are normalised before storage: the key and reference lose their outer spaces, and notes
// holding only spaces are stored as absent.
TEST_F(PurchasingInvoicesTest, anInvoiceIsWrittenOpenWithItsLinesAndAudited) {
  const PurchaseInvoice made =
      succeeded(repository->createPurchaseInvoice(admin, QStringLiteral("  key-1  "), supplierId,
                                                  {{cola, 3, 1250}, {chips, 1, 0}}, QStringLiteral(" INV-77 "),
                                                  QStringLiteral("  ")));
  EXPECT_EQ(made.status, PurchaseInvoiceStatus::open);
  EXPECT_EQ(made.idempotencyKey, "key-1");
  EXPECT_EQ(made.reference, QStringLiteral("INV-77"));
  EXPECT_EQ(made.notes, std::nullopt);
  EXPECT_EQ(made.createdBy, admin);
  EXPECT_EQ(made.createdAt, now());
  ASSERT_EQ(made.lines.size(), 2u);
  // Lines come back ordered by id, not by input position, so the checks below find them by product
  // through lineOf.
  EXPECT_TRUE(std::is_sorted(made.lines.begin(), made.lines.end(),
                             [](const PurchaseInvoiceLine& a, const PurchaseInvoiceLine& b) { return a.id < b.id; }));
  EXPECT_EQ(lineOf(made, cola).orderedQty, 3);
  EXPECT_EQ(lineOf(made, cola).receivedQty, 0);
  EXPECT_EQ(lineOf(made, chips).unitCostPiastres, 0);
  // 3 * 1250 + 1 * 0 = 3750; the free line is accepted and adds nothing.
  EXPECT_EQ(made.orderedCostPiastres(), 3750);
  EXPECT_EQ(count("inventory_movements"), 0) << "ordering moves no stock";
  const auto audits = auditRows(QStringLiteral("create_purchase_invoice"));
  ASSERT_EQ(audits.size(), 1u);
  EXPECT_EQ(audits[0].entityType, "purchase_invoice");
  EXPECT_EQ(audits[0].entityId, made.id);
  // The audit entry stores the number of lines, not their content.
  EXPECT_EQ(audits[0].newValue, QStringLiteral(R"({"supplier_id":"%1","lines":2})").arg(supplierId));
}

// Several cases carry two faults at once, which pins the order of the checks as well as the
// messages.
TEST_F(PurchasingInvoicesTest, aRefusedInvoiceNamesTheFirstFaultAndWritesNothing) {
  const QString deleted = product();
  // Marked directly in the table, so the row still exists and the refusal has to come from the
  // is_deleted flag, not from a missing id.
  sync([&](AppDatabase& d) { d.execute("UPDATE products SET is_deleted = 1 WHERE id = ?", {deleted}); });
  const QString inactive = supplier(QStringLiteral("Sleepy"));
  (void)succeeded(repository->deactivateSupplier(admin, inactive));
  // The largest 64-bit value times a unit cost of 2 cannot be represented, so the line cost has to
  // be refused instead of wrapping round.
  const int64_t max = std::numeric_limits<int64_t>::max();
  struct Case {
    const char* name;
    QString key;
    QString supplier;
    std::vector<PurchaseInvoiceLineInput> lines;
    Failure expected;
  };
  // The first case has a blank key, an unknown supplier and no lines, and must report the key. In
  // the quantity case the deleted product sits on the second line, so line values are checked
  // before products are looked up.
  const std::vector<Case> cases{
      {"blank key before the supplier", QStringLiteral("   "), QStringLiteral("nobody"), {},
       ValidationFailure(QStringLiteral("مفتاح الطلب مطلوب"), QStringLiteral("MISSING_REQUEST_ID"))},
      {"unknown supplier", newKey(), QStringLiteral("nobody"), {{cola, 1, 1}},
       NotFoundFailure(QStringLiteral("المورد غير موجود"), QStringLiteral("SUPPLIER_NOT_FOUND"))},
      {"inactive supplier", newKey(), inactive, {{cola, 1, 1}},
       ValidationFailure(QStringLiteral("المورد غير نشط، فعّله أولًا لإنشاء فاتورة شراء"), QStringLiteral("SUPPLIER_INACTIVE"))},
      {"no lines", newKey(), supplierId, {},
       ValidationFailure(QStringLiteral("فاتورة الشراء تحتاج بندًا واحدًا على الأقل"), QStringLiteral("EMPTY_INVOICE_LINES"))},
      {"quantity 0 before a deleted product", newKey(), supplierId, {{cola, 0, 1}, {deleted, 1, 1}},
       ValidationFailure(QStringLiteral("كمية البند يجب أن تكون أكبر من الصفر"), QStringLiteral("INVALID_ORDERED_QTY"))},
      {"negative cost", newKey(), supplierId, {{cola, 1, -1}},
       ValidationFailure(QStringLiteral("تكلفة الوحدة لا يمكن أن تكون سالبة"), QStringLiteral("NEGATIVE_COST_INPUT"))},
      {"line cost beyond 64 bits", newKey(), supplierId, {{cola, max, 2}},
       ValidationFailure(QStringLiteral("تجاوز حساب القيمة المالية حدود الأعداد الصحيحة (64-bit): 9223372036854775807 * 2"),
                         QStringLiteral("MONEY_ARITHMETIC_OVERFLOW"))},
      {"a product twice", newKey(), supplierId, {{cola, 1, 1}, {chips, 1, 1}, {cola, 2, 1}},
       ValidationFailure(QStringLiteral("لا يمكن تكرار المنتج نفسه في فاتورة واحدة"), QStringLiteral("DUPLICATE_INVOICE_PRODUCT"))},
      {"a deleted product", newKey(), supplierId, {{cola, 1, 1}, {deleted, 1, 1}},
       NotFoundFailure(QStringLiteral("المنتج غير موجود"), QStringLiteral("PRODUCT_NOT_FOUND"))},
  };
  // Taken after the deleted product and the inactive supplier are set up; otherwise their own rows
  // would count as writes of the refused calls.
  const auto before = footprint();
  for (const Case& c : cases) {
    const Result<PurchaseInvoice> result = create(c.key, c.supplier, c.lines);
    ASSERT_TRUE(result.isFailure()) << c.name;
    EXPECT_EQ(result.failure(), c.expected) << c.name;
    EXPECT_EQ(result.failure().kind(), c.expected.kind()) << c.name;
  }
  // A reference or notes holding a NUL would be cut short by SQLite's own text functions.
  EXPECT_EQ(failed(repository->createPurchaseInvoice(admin, newKey(), supplierId, {{cola, 1, 1}},
                                                     QStringLiteral("INV-") + QChar(0) + QStringLiteral("7"), std::nullopt)),
            ValidationFailure(QStringLiteral("لا يُسمح برموز غير مرئية في رقم مرجع الفاتورة")));
  // The escape character sits inside the text, where trimming cannot remove it, so the notes have
  // to be refused outright.
  EXPECT_EQ(failed(repository->createPurchaseInvoice(admin, newKey(), supplierId, {{cola, 1, 1}}, std::nullopt,
                                                     QStringLiteral("late\u001B[2J"))),
            ValidationFailure(QStringLiteral("لا يُسمح برموز غير مرئية في الملاحظات")));
  // Covers the table of cases and both invisible-character refusals above.
  EXPECT_EQ(footprint(), before);
}

// A key belongs to the order it first created. Supplier, lines and trimmed reference must match
// for a replay, while line order and notes do not matter.
TEST_F(PurchasingInvoicesTest, aRepeatedKeyReplaysTheSameOrderAndRefusesAnyOther) {
  const QString key = newKey();
  const PurchaseInvoice first = succeeded(repository->createPurchaseInvoice(admin, key, supplierId,
                                                                            {{cola, 3, 1250}, {chips, 2, 800}},
                                                                            std::nullopt, QStringLiteral("x")));
  const QString other = supplier(QStringLiteral("Other"));
  // Stands in for chips with the same quantity and cost, so the number of lines matches and only
  // the product differs.
  const QString third = product();
  struct Case {
    const char* name;
    QString supplier;
    std::vector<PurchaseInvoiceLineInput> lines;
    std::optional<QString> reference;
    // True when the call must return the stored invoice, false when it must be refused as a key
    // collision.
    bool replays;
  };
  // A blank reference counts as none here just as it does on creation, so it still matches the
  // stored order.
  const std::vector<Case> cases{
      {"lines in another order, other notes", supplierId, {{chips, 2, 800}, {cola, 3, 1250}}, std::nullopt, true},
      {"a blank reference is no reference", supplierId, {{cola, 3, 1250}, {chips, 2, 800}}, QStringLiteral("   "), true},
      {"one unit cost changed", supplierId, {{cola, 3, 1251}, {chips, 2, 800}}, std::nullopt, false},
      {"another supplier", other, {{cola, 3, 1250}, {chips, 2, 800}}, std::nullopt, false},
      {"another reference", supplierId, {{cola, 3, 1250}, {chips, 2, 800}}, QStringLiteral("R"), false},
      {"a stored line missing", supplierId, {{cola, 3, 1250}, {third, 2, 800}}, std::nullopt, false},
      {"a line fewer", supplierId, {{cola, 3, 1250}}, std::nullopt, false},
      {"a product twice", supplierId, {{cola, 3, 1250}, {chips, 2, 800}, {chips, 2, 800}}, std::nullopt, false},
  };
  const auto before = footprint();
  for (const Case& c : cases) {
    // The notes always differ from the stored "x", so the replaying cases also prove that notes
    // take no part in the comparison.
    const Result<PurchaseInvoice> again = create(key, c.supplier, c.lines, c.reference, QStringLiteral("changed"));
    if (c.replays) {
      ASSERT_TRUE(again.isOk()) << c.name;
      EXPECT_EQ(again.value(), first) << c.name;
    } else {
      ASSERT_TRUE(again.isFailure()) << c.name;
      // The repeated product also ends here, not in DUPLICATE_INVOICE_PRODUCT, so a used key is
      // compared with its stored order before the new lines are validated.
      EXPECT_EQ(again.failure(), ValidationFailure(QStringLiteral("مفتاح الطلب مستخدم لعملية مختلفة"),
                                                   QStringLiteral("REQUEST_ID_COLLISION")))
          << c.name;
    }
  }
  EXPECT_EQ(footprint(), before) << "a replay writes nothing";

  // The invoice comes back as stored now, whatever happened since.
  (void)succeeded(repository->deactivateSupplier(admin, supplierId));
  (void)succeeded(repository->cancelPurchaseInvoice(admin, first.id));
  // A new invoice for this supplier would now be refused as inactive. The replay still succeeds,
  // so the key lookup must stay ahead of the supplier check, and it must use the trimmed key.
  const Result<PurchaseInvoice> late = create(QStringLiteral(" %1 ").arg(key), supplierId, {{cola, 3, 1250}, {chips, 2, 800}});
  ASSERT_TRUE(late.isOk());
  // A replay reads the current row: the invoice was open when first returned and is cancelled by
  // now.
  EXPECT_EQ(late.value().status, PurchaseInvoiceStatus::cancelled);
}

// Cancelling is repeatable: a second call succeeds and returns the cancelled invoice without
// another audit row. Any received quantity, partial or full, blocks it.
TEST_F(PurchasingInvoicesTest, onlyAnOpenInvoiceWithNothingReceivedIsCancelled) {
  const PurchaseInvoice open = invoice(supplierId, {{cola, 2, 100}});
  // Moves past the creation time, so updatedAt can match now() only if the cancellation stamped
  // it.
  clock->advanceSeconds(10);
  const PurchaseInvoice cancelled = succeeded(repository->cancelPurchaseInvoice(admin, open.id));
  EXPECT_EQ(cancelled.status, PurchaseInvoiceStatus::cancelled);
  EXPECT_EQ(cancelled.updatedAt, now());
  ASSERT_EQ(auditRows(QStringLiteral("cancel_purchase_invoice")).size(), 1u);
  EXPECT_EQ(auditRows(QStringLiteral("cancel_purchase_invoice"))[0].newValue, std::nullopt);
  // The repeat runs at a later time than the first cancellation, so a fresh timestamp would not
  // match the earlier one.
  clock->advanceSeconds(10);
  EXPECT_EQ(succeeded(repository->cancelPurchaseInvoice(admin, open.id)), cancelled) << "a repeat changes nothing";
  EXPECT_EQ(auditRows(QStringLiteral("cancel_purchase_invoice")).size(), 1u);

  const PurchaseInvoice partly = invoice(supplierId, {{cola, 2, 100}});
  (void)receive(partly, {{partly.lines[0].id, 1}});
  const PurchaseInvoice full = invoice(supplierId, {{cola, 2, 100}});
  (void)receive(full, {{full.lines[0].id, 2}});
  // Both values are snapshots from before their receipts, so they still say open; only their ids
  // are used, and the refusal depends on the stored state.
  for (const PurchaseInvoice& received : {partly, full}) {
    EXPECT_EQ(failed(repository->cancelPurchaseInvoice(admin, received.id)),
              ValidationFailure(QStringLiteral("لا يمكن إلغاء فاتورة استُلم جزء من بضاعتها"), QStringLiteral("INVOICE_HAS_RECEIPTS")));
  }
  EXPECT_EQ(failed(repository->cancelPurchaseInvoice(admin, QStringLiteral("none"))),
            NotFoundFailure(QStringLiteral("فاتورة الشراء غير موجودة"), QStringLiteral("PURCHASE_INVOICE_NOT_FOUND")));
}

// Newest creation time comes first, and invoices created at the same instant are ordered by
// descending id.
TEST_F(PurchasingInvoicesTest, theListIsNewestFirstThenByIdAndFiltersByStatus) {
  const PurchaseInvoice older = invoice(supplierId, {{cola, 2, 100}, {chips, 1, 50}});
  clock->advanceSeconds(60);
  // The clock does not move between this invoice and the next, so their creation times tie and
  // only the id can order them.
  const PurchaseInvoice sameInstantA = invoice(supplierId, {{cola, 1, 100}});
  const PurchaseInvoice sameInstantB = invoice(supplierId, {{chips, 4, 100}});
  (void)receive(sameInstantA, {{sameInstantA.lines[0].id, 1}});

  const auto all = succeeded(repository->listPurchaseInvoices(admin, std::nullopt));
  ASSERT_EQ(all.size(), 3u);
  // Works out the expected winner from the ids themselves, so the check does not depend on which
  // invoice got the higher one.
  const QString higher = std::max(sameInstantA.id, sameInstantB.id);
  EXPECT_EQ(all[0].id, higher);
  EXPECT_EQ(all[1].id, higher == sameInstantA.id ? sameInstantB.id : sameInstantA.id);
  EXPECT_EQ(all[2].id, older.id);
  // The same lines as the invoice loaded alone, in whatever order.
  std::vector<PurchaseInvoiceLine> listed = all[2].lines;
  // The invoice returned on creation has its lines sorted by id, while the list promises no line
  // order, so sort before comparing.
  std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  EXPECT_EQ(listed, older.lines);

  // One unit was ordered and one received, so this invoice alone has reached the received status.
  const auto received = succeeded(repository->listPurchaseInvoices(admin, PurchaseInvoiceStatus::received));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].id, sameInstantA.id);
  // Filtering by status must still load the lines of the invoices it keeps.
  EXPECT_EQ(received[0].lines.size(), 1u);
  EXPECT_TRUE(succeeded(repository->listPurchaseInvoices(admin, PurchaseInvoiceStatus::cancelled)).empty());
}

// ---- goods receipts ----

class PurchasingReceiptsTest : public PurchasingInvoicesTest {
 protected:
  // Orders 10 cola at 150 and 5 chips at 80, that is 1500 + 400 = 1900 piastres in full. Receipts
  // refer to invoice line ids, not product ids, so both line ids are kept.
  void SetUp() override {
    PurchasingInvoicesTest::SetUp();
    ordered = invoice(supplierId, {{cola, 10, 150}, {chips, 5, 80}}, QStringLiteral("INV-1"));
    colaLine = lineOf(ordered, cola).id;
    chipsLine = lineOf(ordered, chips).id;
  }

  // Leaves the key and the invoice id to the caller and returns the raw Result, so refusals,
  // replays and collisions can be examined; the inherited receive() makes a fresh key and throws
  // on failure.
  Result<PurchaseReceipt> receiveWith(const QString& key, const QString& invoiceId, const std::vector<ReceiptLineInput>& lines) {
    return repository->receiveGoods(admin, key, invoiceId, lines).result();
  }

  // Fetches the current state through the unfiltered list, because receipts do not update the
  // in-memory copy. Returns by value, since the list is a temporary.
  PurchaseInvoice reloaded() {
    for (const PurchaseInvoice& i : succeeded(repository->listPurchaseInvoices(admin, std::nullopt))) {
      if (i.id == ordered.id) return i;
    }
    throw std::runtime_error("invoice gone");
  }

  // The invoice as it was when created; use reloaded() for its status and received quantities
  // after a receipt.
  PurchaseInvoice ordered;
  QString colaLine;
  QString chipsLine;
};

// Follows one invoice from open through partly received to received, checking the receipt, the
// stock value, the movement and the audit row along the way.
TEST_F(PurchasingReceiptsTest, receiptsRaiseTheLinesValueTheStockAndMoveTheStatus) {
  // Separates the receipt time from the invoice's creation time, so receivedAt and updatedAt are
  // shown to come from the receipt.
  clock->advanceSeconds(120);
  const PurchaseReceipt first = receive(ordered, {{colaLine, 10}});
  EXPECT_FALSE(first.isReplay);
  EXPECT_EQ(first.totalCostPiastres, 1500);
  EXPECT_EQ(first.receivedAt, now());
  EXPECT_EQ(first.receivedBy, admin);
  // Cola is complete at 10 of 10, but chips stand at 0 of 5, so one full line is not enough to
  // close the invoice.
  EXPECT_EQ(reloaded().status, PurchaseInvoiceStatus::partiallyReceived);
  EXPECT_EQ(reloaded().updatedAt, now());
  EXPECT_EQ(reloaded().receivedCostPiastres(), 1500);
  // The stock takes on the invoice cost: 10 units * 150 = 1500 piastres.
  EXPECT_EQ(poolOf(cola), (InventoryValuePool{10, 1500, InventoryValuationStatus::verified}));
  // The movement key joins the receipt id and the invoice line id, which gives each received line
  // its own movement. The call needs this-> because the new variable already hides the method of
  // the same name in its own initialiser.
  const auto movement = this->movement(QStringLiteral("mwa:purchase_receipt:%1:%2").arg(first.id, colaLine));
  ASSERT_TRUE(movement.has_value());
  EXPECT_EQ(movement->referenceType, QStringLiteral("purchase_receipt"));
  EXPECT_EQ(movement->referenceId, first.id);
  EXPECT_EQ(movement->type, "addition");
  EXPECT_EQ(movement->reason, QStringLiteral("استلام بضاعة من مورد"));
  EXPECT_EQ(movement->performedBy, admin);
  EXPECT_EQ(auditRows(QStringLiteral("receive_purchase_goods"))[0].newValue,
            QStringLiteral(R"({"invoice_id":"%1","total_cost_piastres":1500})").arg(ordered.id));

  const PurchaseReceipt second = receive(ordered, {{chipsLine, 5}});
  // 5 * 80 = 400, which brings the received cost to 1500 + 400 = 1900.
  EXPECT_EQ(second.totalCostPiastres, 400);
  EXPECT_EQ(reloaded().status, PurchaseInvoiceStatus::received);
  EXPECT_EQ(reloaded().receivedCostPiastres(), 1900);
  // The extra unit also exceeds the remainder of 0, yet the answer is about the invoice's status,
  // so status is checked before quantities.
  EXPECT_EQ(failed(repository->receiveGoods(admin, newKey(), ordered.id, {{chipsLine, 1}})),
            ValidationFailure(QStringLiteral("لا يمكن استلام بضاعة على هذه الفاتورة"), QStringLiteral("INVOICE_NOT_RECEIVABLE")));
}

// Receipt lines follow the invoice's line order by id, whatever order the caller used; chips are
// passed first here to show it.
TEST_F(PurchasingReceiptsTest, aReceiptFollowsTheInvoicesLineOrderAndRaisesEachLine) {
  const PurchaseReceipt receipt = receive(ordered, {{chipsLine, 5}, {colaLine, 4}});
  ASSERT_EQ(receipt.lines.size(), 2u);
  // Derives the expected order from the ids, so the test holds whichever line has the lower one.
  const bool colaFirst = colaLine < chipsLine;
  EXPECT_EQ(receipt.lines[0].invoiceLineId, colaFirst ? colaLine : chipsLine);
  EXPECT_EQ(receipt.lines[1].invoiceLineId, colaFirst ? chipsLine : colaLine);
  for (const PurchaseReceiptLine& line : receipt.lines) {
    EXPECT_EQ(line.lineCostPiastres, line.qty * line.unitCostPiastres);
    EXPECT_TRUE(this->movement(QStringLiteral("mwa:purchase_receipt:%1:%2").arg(receipt.id, line.invoiceLineId)));
  }
  // 600 for cola plus 400 for chips makes 1000.
  EXPECT_EQ(receipt.totalCostPiastres, 4 * 150 + 5 * 80);
  EXPECT_EQ(lineOf(reloaded(), cola).receivedQty, 4);
  EXPECT_EQ(lineOf(reloaded(), chips).receivedQty, 5);
  // Chips are complete at 5 of 5 but cola stands at 4 of 10, so the invoice stays partly received.
  EXPECT_EQ(reloaded().status, PurchaseInvoiceStatus::partiallyReceived);
  // Exactly the remainder is fine; one more is not.
  const auto before = footprint();
  // 10 ordered less 4 received leaves 6, so 7 is one too many.
  EXPECT_EQ(failed(repository->receiveGoods(admin, newKey(), ordered.id, {{colaLine, 7}})),
            ValidationFailure(QStringLiteral("كمية الاستلام أكبر من المتبقي على الفاتورة"), QStringLiteral("OVER_RECEIPT")));
  EXPECT_EQ(footprint(), before);
  (void)receive(ordered, {{colaLine, 6}});
  EXPECT_EQ(reloaded().status, PurchaseInvoiceStatus::received);
}

// Each case must give its exact failure and leave rows, received quantities and stock as they
// were.
TEST_F(PurchasingReceiptsTest, aRefusedReceiptNamesItsFaultAndWritesNothing) {
  // Supplies a real line id that belongs to a different invoice, for the last case.
  const PurchaseInvoice other = invoice(supplierId, {{cola, 1, 1}});
  const PurchaseInvoice cancelled = invoice(supplierId, {{cola, 1, 1}});
  (void)succeeded(repository->cancelPurchaseInvoice(admin, cancelled.id));
  struct Case {
    const char* name;
    QString key;
    QString invoice;
    std::vector<ReceiptLineInput> lines;
    Failure expected;
  };
  // The blank key is reported ahead of the empty lines. In the last case the first line is valid
  // and only the second is foreign, so one bad line refuses the whole receipt.
  const std::vector<Case> cases{
      {"blank key and no lines", QStringLiteral(" "), ordered.id, {},
       ValidationFailure(QStringLiteral("مفتاح الطلب مطلوب"), QStringLiteral("MISSING_REQUEST_ID"))},
      {"no lines", newKey(), ordered.id, {},
       ValidationFailure(QStringLiteral("اختر بندًا واحدًا على الأقل للاستلام"), QStringLiteral("EMPTY_RECEIPT_LINES"))},
      {"quantity 0", newKey(), ordered.id, {{colaLine, 0}},
       ValidationFailure(QStringLiteral("كمية الاستلام يجب أن تكون أكبر من الصفر"), QStringLiteral("INVALID_RECEIPT_QTY"))},
      {"a line twice", newKey(), ordered.id, {{colaLine, 1}, {colaLine, 2}},
       ValidationFailure(QStringLiteral("لا يمكن تكرار البند نفسه في إيصال واحد"), QStringLiteral("DUPLICATE_RECEIPT_LINE"))},
      {"unknown invoice", newKey(), QStringLiteral("none"), {{colaLine, 1}},
       NotFoundFailure(QStringLiteral("فاتورة الشراء غير موجودة"), QStringLiteral("PURCHASE_INVOICE_NOT_FOUND"))},
      {"cancelled invoice", newKey(), cancelled.id, {{cancelled.lines[0].id, 1}},
       ValidationFailure(QStringLiteral("لا يمكن استلام بضاعة على هذه الفاتورة"), QStringLiteral("INVOICE_NOT_RECEIVABLE"))},
      {"another invoice's line", newKey(), ordered.id, {{colaLine, 1}, {other.lines[0].id, 1}},
       ValidationFailure(QStringLiteral("البند لا يتبع هذه الفاتورة"), QStringLiteral("INVOICE_LINE_NOT_FOUND"))},
  };
  const auto before = footprint();
  for (const Case& c : cases) {
    const Result<PurchaseReceipt> result = receiveWith(c.key, c.invoice, c.lines);
    ASSERT_TRUE(result.isFailure()) << c.name;
    EXPECT_EQ(result.failure(), c.expected) << c.name;
    EXPECT_EQ(result.failure().kind(), c.expected.kind()) << c.name;
  }
  EXPECT_EQ(footprint(), before);
}

// A retry of a successful receipt must get the stored answer back, even though the invoice no
// longer accepts new receipts.
TEST_F(PurchasingReceiptsTest, aRepeatedKeyReplaysTheStoredReceiptEvenAfterTheInvoiceIsFull) {
  const QString key = newKey();
  const PurchaseReceipt first = succeeded(repository->receiveGoods(admin, key, ordered.id, {{colaLine, 4}, {chipsLine, 5}}));
  (void)receive(ordered, {{colaLine, 6}});
  ASSERT_EQ(reloaded().status, PurchaseInvoiceStatus::received);
  const PurchaseInvoice other = invoice(supplierId, {{cola, 9, 1}});
  // Has the same product as the chips line but belongs to another invoice; in the collision case
  // below it keeps the line count and quantities equal, so only the line id differs.
  const QString otherProductLine = invoice(supplierId, {{chips, 9, 1}}).lines[0].id;
  const auto before = footprint();
  // Padded key and reversed lines: neither makes it a different request.
  const Result<PurchaseReceipt> replay = receiveWith(QStringLiteral(" %1").arg(key), ordered.id, {{chipsLine, 5}, {colaLine, 4}});
  ASSERT_TRUE(replay.isOk());
  // The replay equals the first receipt apart from being marked as a replay, which lets a caller
  // tell a retry from newly received goods.
  EXPECT_EQ(replay.value(), first.asReplay());
  for (const auto& [name, invoiceId, lines] : std::vector<std::tuple<const char*, QString, std::vector<ReceiptLineInput>>>{
           {"one quantity changed", ordered.id, {{colaLine, 3}, {chipsLine, 5}}},
           {"another invoice", other.id, {{colaLine, 4}, {chipsLine, 5}}},
           {"a stored line missing", ordered.id, {{colaLine, 4}, {otherProductLine, 5}}},
           {"a line twice", ordered.id, {{colaLine, 4}, {chipsLine, 5}, {chipsLine, 5}}}}) {
    const Result<PurchaseReceipt> collision = receiveWith(key, invoiceId, lines);
    ASSERT_TRUE(collision.isFailure()) << name;
    // With a fresh key these calls would fail on the invoice's status or on the repeated line. The
    // collision wins, so the key is compared with its stored receipt first.
    EXPECT_EQ(collision.failure().code(), "REQUEST_ID_COLLISION") << name;
  }
  EXPECT_EQ(footprint(), before);
}

// A receipt is all or nothing: when a later line fails, the stock and quantities already written
// for earlier lines must be undone.
TEST_F(PurchasingReceiptsTest, aLineTheStockEngineRefusesUndoesTheWholeReceipt) {
  // Stock from before valuation: the engine refuses to average into it.
  const QString unvalued = seedProduct(3, 0, "unknown");
  const PurchaseInvoice mixed = invoice(supplierId, {{cola, 2, 100}, {unvalued, 2, 100}});
  // Lines are processed in id order. If the refused line came first, nothing would have been
  // written yet and the test would pass without exercising the undo.
  ASSERT_LT(lineOf(mixed, cola).id, lineOf(mixed, unvalued).id) << "the refused line must come second";
  const auto before = footprint();
  EXPECT_EQ(failed(repository->receiveGoods(admin, newKey(), mixed.id,
                                            {{lineOf(mixed, cola).id, 2}, {lineOf(mixed, unvalued).id, 2}}))
                .code(),
            "MWA_UNKNOWN_STOCK");
  EXPECT_EQ(footprint(), before);
  // Cola's line was acceptable on its own, so its empty pool shows that the earlier write was
  // taken back.
  EXPECT_EQ(poolOf(cola), (InventoryValuePool{0, 0, InventoryValuationStatus::empty}));

  // A product deleted after ordering is the engine's refusal too.
  sync([&](AppDatabase& d) { d.execute("UPDATE products SET is_deleted = 1 WHERE id = ?", {chips}); });
  EXPECT_EQ(failed(repository->receiveGoods(admin, newKey(), ordered.id, {{chipsLine, 1}})),
            NotFoundFailure(QStringLiteral("المنتج غير موجود"), QStringLiteral("PRODUCT_NOT_FOUND")));
  // The earlier footprint still applies: marking a product deleted changes neither the counted
  // tables nor the summed quantities.
  EXPECT_EQ(footprint(), before);
}

// A unit cost of 0 is valid: the 3 units raise the quantity while the pool's value stays at 0.
TEST_F(PurchasingReceiptsTest, aFreeLineEntersStockAtNoValue) {
  const PurchaseInvoice gift = invoice(supplierId, {{cola, 3, 0}});
  const PurchaseReceipt receipt = receive(gift, {{gift.lines[0].id, 3}});
  EXPECT_EQ(receipt.totalCostPiastres, 0);
  EXPECT_EQ(receipt.lines[0].lineCostPiastres, 0);
  EXPECT_EQ(poolOf(cola).quantity, 3);
  EXPECT_EQ(poolOf(cola).totalValuePiastres, 0);
}

// The audit row belongs to the same transaction as the receipt, so failing to write it must undo
// the receipt, the stock and the line quantities.
TEST_F(PurchasingReceiptsTest, aFailedAuditRowRollsTheReceiptBack) {
  LogCapture log;
  sync([](AppDatabase& d) {
    // The trigger matches only the receipt action, so other audit rows still go in. In SQLite,
    // ABORT undoes just the failing statement and leaves the transaction open, so the earlier
    // writes vanish only if the purchasing code rolls back.
    d.execute("CREATE TRIGGER refuse_receipt_audit BEFORE INSERT ON audit_logs WHEN NEW.action = 'receive_purchase_goods' "
              "BEGIN SELECT RAISE(ABORT, 'audit store full'); END");
  });
  const auto before = footprint();
  // The caller gets a general database failure saying nothing was saved; the trigger's own text is
  // not passed on.
  EXPECT_EQ(failed(repository->receiveGoods(admin, newKey(), ordered.id, {{colaLine, 2}, {chipsLine, 1}})),
            DatabaseFailure(QStringLiteral("تعذر تنفيذ عملية المشتريات، لم يُحفظ شيء")));
  EXPECT_EQ(footprint(), before);
  EXPECT_EQ(poolOf(cola).quantity, 0);
  // The failure is logged as an error exactly once.
  EXPECT_EQ(log.messages(Logger::kError), QStringList{QStringLiteral("Purchasing operation failed")});
}

}  // namespace
}  // namespace orvanta::testing
