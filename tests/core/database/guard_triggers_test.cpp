/*
 * Tests the triggers and unique indexes that protect ledgers, cost snapshots, stock value pools
 * and supplier names, by running statements that break a rule beside ones that keep it.
 * GuardTriggers seeds the same rows before each test, and the tests reach the database through
 * sync. Refusals are mostly recognised by their exact message, where an empty string means that
 * the statement was accepted. Trials wrapped in rolledBack or outcomeOf leave the rows as they
 * were for the next case, while statements run directly on d stay in force for the rest of their
 * test.
 */
#include "core/database/app_database.h"
#include "core/database/tables/cafeteria_order_items_table.h"
#include "core/database/tables/customer_memberships_table.h"
#include "core/database/tables/customer_merges_table.h"
#include "core/database/tables/inventory_movements_table.h"
#include "core/database/tables/inventory_value_events_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/purchase_receipt_lines_table.h"
#include "core/database/tables/supplier_payments_table.h"
#include "core/database/tables/suppliers_table.h"
#include "core/database/tables/transaction_items_table.h"

#include "support/sales_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvanta {
namespace {

using testing::Outcome;
using testing::outcomeOf;
using testing::rolledBack;
using testing::sqliteMessageOf;
using testing::testId;

// Ids of the rows seeded below. The tests use testId 110, 120 and 130 to 132 for rows of their
// own, so new seeds need other numbers.
const QString kMembership = testId(100);
const QString kReceiptLine = testId(101);
const QString kPayment = testId(102);
// The same text serves as the event's request_id, the movement's id and the movement's
// reference_id, so one key finds both rows.
const QString kGain = QStringLiteral("count-gain-1");  // a stock count's request id
const QString kSaleMovement = testId(103);

// Adds ledger rows to the sales data of the base fixture. GoogleTest builds a new fixture object
// for each test, so SetUp runs each time and one test's changes to the seeds are not meant to be
// relied on by another.
class GuardTriggers : public testing::SalesFixture {
 protected:
  // The base must be set up first: seedLedgers refers to a customer, a product, a receipt, an
  // invoice line and a sale that it does not insert itself.
  void SetUp() override {
    SalesFixture::SetUp();
    sync([](AppDatabase& d) { seedLedgers(d); });
  }

  // One row of every guarded ledger.
  static void seedLedgers(AppDatabase& d) {
    d.customerMerges().insert(CustomerMergesCompanion::insert("merge-1", kOtherCustomer, kCustomer, kUser, "مكرر",
                                                              "{\"warnings\":[]}", kNow));
    d.customerMemberships().insert(CustomerMembershipsCompanion::insert(kMembership, kCustomer, 10, kNow,
                                                                        kNow.addDays(30), kUser, "وفاء", kNow, kNow));
    // 3 units at 250 make the line total of 750, and the payment that follows is for the same 750.
    // The receipt row this line belongs to comes from the base fixture.
    d.purchaseReceiptLines().insert(
        PurchaseReceiptLinesCompanion::insert(kReceiptLine, kReceipt, kInvoiceLine, kProduct, 3, 250, 750));
    d.supplierPayments().insert(
        SupplierPaymentsCompanion::insert(kPayment, kSupplier, 750, "bank_transfer", "pay-1", kUser, kNow));
    // The count finds one unit more: 4 units worth 3600 are 900 each, so the fifth raises the
    // value to 4500. The sale movement further down goes from 5 back to 4, so the two movements
    // cancel out in quantity.
    d.inventoryValueEvents().insert(event(kGain, 4, 5, 3600, 4500));
    InventoryMovementsCompanion gain = movement(kGain, 4, 5);
    // The reference type separates the two seeded movements. This one is financial and its fields
    // are frozen, while the one marked 'sale' is ordinary and may be edited in part or deleted.
    gain.referenceType = QStringLiteral("inventory_gain");
    gain.referenceId = kGain;
    gain.reason = QStringLiteral("stock_count: جرد");
    d.inventoryMovements().insert(gain);
    InventoryMovementsCompanion sale = movement(kSaleMovement, 5, 4);
    sale.referenceType = QStringLiteral("sale");
    sale.referenceId = kSale;
    d.inventoryMovements().insert(sale);
  }

  // Builds an event for the seeded product in which only the key and the before and after figures
  // vary. It inserts nothing, so callers can choose the insert mode.
  static InventoryValueEventsCompanion event(const QString& requestId, int64_t before, int64_t after,
                                             int64_t valueBefore, int64_t valueAfter) {
    return InventoryValueEventsCompanion::insert(requestId, kProduct, "receive", before, after, valueBefore, valueAfter,
                                                 0, "verified", "verified", "[\"receive\"]", kNow);
  }

  // Derives the quantity from the two stock levels, so the three numbers agree: 4 to 5 gives 1,
  // and 5 to 4 gives -1. No reference type is set, so a caller that wants a financial movement has
  // to add it.
  static InventoryMovementsCompanion movement(const QString& id, int64_t before, int64_t after) {
    return InventoryMovementsCompanion::insert(id, kProduct, "adjustment", after - before, before, after, kUser, kNow);
  }
};

// An UPDATE that rewrites a stored value unchanged still aborts, and the row stays as it was.
TEST_F(GuardTriggers, AppendOnlyLedgersRefuseEveryUpdateAndDelete) {
  // Both statements take one parameter, the key, so the same pair can be run against the seeded
  // row and against a key that matches nothing. A null message marks the table whose update and
  // delete are refused with different texts.
  struct Case {
    const char* update;
    const char* remove;
    QString key;
    const char* message;
  };
  // Five of the updates set a column to itself, which shows that those triggers fire on the
  // attempt and not on a difference. Memberships accept a write that changes nothing, so their
  // case needs a different value, and the movement case changes its quantity from 1 to 2.
  const Case cases[] = {
      {"UPDATE customer_merges SET reason = reason WHERE request_id = ?",
       "DELETE FROM customer_merges WHERE request_id = ?", "merge-1", "customer merge receipts are immutable"},
      {"UPDATE inventory_value_events SET value_after = value_after WHERE request_id = ?",
       "DELETE FROM inventory_value_events WHERE request_id = ?", kGain, "inventory value events are immutable"},
      {"UPDATE purchase_receipts SET total_cost_piastres = total_cost_piastres WHERE id = ?",
       "DELETE FROM purchase_receipts WHERE id = ?", kReceipt, "purchase_receipts are immutable"},
      {"UPDATE purchase_receipt_lines SET qty = qty WHERE id = ?", "DELETE FROM purchase_receipt_lines WHERE id = ?",
       kReceiptLine, "purchase_receipt_lines are immutable"},
      {"UPDATE supplier_payments SET notes = notes WHERE id = ?", "DELETE FROM supplier_payments WHERE id = ?",
       kPayment, "supplier_payments are immutable"},
      {"UPDATE customer_memberships SET discount_percent = 20 WHERE id = ?",
       "DELETE FROM customer_memberships WHERE id = ?", kMembership, "customer memberships are immutable"},
      {"UPDATE inventory_movements SET quantity = 2 WHERE id = ?", "DELETE FROM inventory_movements WHERE id = ?",
       kGain, nullptr},  // the two financial messages differ: checked below
  };
  sync([&](AppDatabase& d) {
    // Turns all rows of the seven tables into text, one string per row, so that a single list
    // comparison covers each column.
    const auto snapshot = [&] {
      QStringList rows;
      for (const char* table : {"customer_merges", "inventory_value_events", "purchase_receipts",
                                "purchase_receipt_lines", "supplier_payments", "customer_memberships",
                                "inventory_movements"}) {
        for (const SqlRow& row : d.select(std::string("SELECT * FROM ") + table + " ORDER BY rowid")) {
          QStringList values;
          for (int i = 0; i < row.size(); ++i) values << row.at(i).toDebugString();
          rows << values.join("|");
        }
      }
      return rows;
    };
    const QStringList before = snapshot();
    for (const Case& c : cases) {
      // These statements are deliberately not rolled back. If a guard let one through, the change
      // would stay and also show in the final snapshot. A refusal undoes only its own statement,
      // so the loop can go on within the same piece of work.
      const std::string updateMessage = sqliteMessageOf([&] { d.execute(c.update, {c.key}); });
      const std::string deleteMessage = sqliteMessageOf([&] { d.execute(c.remove, {c.key}); });
      if (c.message != nullptr) {
        EXPECT_EQ(updateMessage, c.message) << c.update;
        EXPECT_EQ(deleteMessage, c.message) << c.remove;
      } else {
        EXPECT_EQ(updateMessage, "inventory movement identity or financial fields are immutable");
        EXPECT_EQ(deleteMessage, "financial inventory movements are immutable");
      }
      // A statement that reaches no row passes.
      EXPECT_EQ(sqliteMessageOf([&] { d.execute(c.update, {"no-such-row"}); }), "") << c.update;
      EXPECT_EQ(sqliteMessageOf([&] { d.execute(c.remove, {"no-such-row"}); }), "") << c.remove;
    }
    EXPECT_EQ(snapshot(), before);
  });
}

// A membership has three kinds of column: terms that are fixed from the start, revocation fields
// that can be filled once, and bookkeeping fields that stay writable before and after the
// revocation.
TEST_F(GuardTriggers, AMembershipIsRevokedOnceAndItsTermsNeverChange) {
  const char* kImmutable = "customer memberships are immutable";
  sync([&](AppDatabase& d) {
    // Only the SET part varies; the key is always the seeded membership. Accepted updates are
    // kept, so the order of the calls below matters.
    const auto update = [&](const std::string& set) {
      return sqliteMessageOf([&] { d.execute("UPDATE customer_memberships SET " + set + " WHERE id = ?", {kMembership}); });
    };
    EXPECT_EQ(update("expires_at = '2030-01-01T00:00:00.000Z'"), kImmutable);
    EXPECT_EQ(update("reason = 'أخرى'"), kImmutable);
    // Names the bookkeeping columns without altering a term, which must pass, or a membership
    // could not be marked for syncing again.
    EXPECT_EQ(update("updated_at = updated_at, synced_at = NULL, is_deleted = 0"), "");

    // This is the one permitted step from not revoked to revoked. Time, user and reason are
    // written together in one statement, and the attempts after it show that each of them is then
    // fixed.
    CustomerMembershipsCompanion revoke;
    revoke.revokedAt = kNow.addDays(1);
    revoke.revokedBy = kUser;
    revoke.revokeReason = QStringLiteral("طلب العميل");
    revoke.updatedAt = kNow.addDays(1);
    revoke.syncedAt = std::optional<DateTime>();
    EXPECT_EQ(sqliteMessageOf([&] { d.customerMemberships().write(revoke, "WHERE id = ?", {kMembership}); }), "");

    // Once set, a revocation can be neither reworded nor cleared. Setting revoked_at or revoked_by
    // back to NULL is refused, so a revoked membership cannot be brought back by an update.
    EXPECT_EQ(update("revoke_reason = 'سبب آخر'"), kImmutable);
    EXPECT_EQ(update("revoked_at = NULL"), kImmutable);
    EXPECT_EQ(update("revoked_by = NULL"), kImmutable);
    EXPECT_EQ(update("updated_at = '2030-01-01T00:00:00.000Z', synced_at = NULL"), "");
    // Writing the revocation again with the same values is no change.
    EXPECT_EQ(sqliteMessageOf([&] { d.customerMemberships().write(revoke, "WHERE id = ?", {kMembership}); }), "");
  });
}

// A line's cost and its basis are stored together or not at all, the cost's sign follows the
// quantity, and neither can be changed or filled in later. The same rules are tried on sale lines
// and on cafeteria order lines.
TEST_F(GuardTriggers, CostSnapshotsArePairedSignedAndWrittenOnce) {
  struct Line {
    const char* name;
    int64_t quantity;
    std::optional<int64_t> snapshot;
    std::optional<QString> basis;
    bool accepted;
  };
  // For a sold quantity of 3 a cost of 1250 passes and -1250 fails; for a returned quantity of -1
  // a cost of -500 passes and 5 fails, while 0 is fine. The amount is for the whole line, not per
  // unit. Entries 0 and 7 are picked by index further down, so new cases belong at the end.
  const Line lines[] = {
      {"3 sold at a verified cost", 3, 1250, "moving_weighted_average_verified", true},
      {"3 sold at a negative cost", 3, -1250, "moving_weighted_average_verified", false},
      {"1 returned at cost 0", -1, 0, "moving_weighted_average_estimated", true},
      {"1 returned at -500", -1, -500, "moving_weighted_average_estimated", true},
      {"1 returned at +5", -1, 5, "moving_weighted_average_estimated", false},
      {"a snapshot without its basis", 3, 500, std::nullopt, false},
      {"a basis without its snapshot", 3, std::nullopt, "moving_weighted_average_verified", false},
      {"no cost on record", -2, std::nullopt, std::nullopt, true},
  };
  // Writes the line to either table under the fixed id testId(110), so one such line can exist per
  // table at a time: it has to be rolled back or deleted before the next. The line total follows
  // the sign of the quantity, so 3 gives 4500 and -1 gives -1500.
  const auto insertLine = [](AppDatabase& d, const std::string& table, const Line& l) {
    if (table == "transaction_items") {
      TransactionItemsCompanion c =
          TransactionItemsCompanion::insert(testId(110), kSale, kProduct, "Cola", l.quantity, 1500, 1500 * l.quantity, kNow);
      c.totalCostSnapshot = l.snapshot;
      c.costBasis = l.basis;
      d.transactionItems().insert(c);
    } else {
      CafeteriaOrderItemsCompanion c = CafeteriaOrderItemsCompanion::insert(testId(110), kOrder, kProduct, "Cola",
                                                                            l.quantity, 1500, 1500 * l.quantity, kNow);
      c.totalCostSnapshot = l.snapshot;
      c.costBasis = l.basis;
      d.cafeteriaOrderItems().insert(c);
    }
  };
  sync([&](AppDatabase& d) {
    for (const std::string table : {"transaction_items", "cafeteria_order_items"}) {
      for (const Line& l : lines) {
        std::string message;
        // The message is declared outside so that it outlives the rollback, which frees the id for
        // the next case whether or not the insert was accepted.
        rolledBack(d, [&] { message = sqliteMessageOf([&] { insertLine(d, table, l); }); });
        EXPECT_EQ(message, l.accepted ? "" : "invalid cost snapshot pair") << table << ": " << l.name;
      }

      // Updates, on one line without a cost and one with.
      rolledBack(d, [&] {
        // Starts from the line that has no cost on record. The first update offers a complete
        // pair, and is still refused: a cost missing at insert time cannot be supplied afterwards.
        // Writing NULL over NULL changes nothing and passes, as does a change to the product name.
        insertLine(d, table, lines[7]);
        const std::string update = "UPDATE " + table + " SET ";
        const std::string where = " WHERE id = ?";
        const auto run = [&](const std::string& set) {
          return sqliteMessageOf([&] { d.execute(update + set + where, {testId(110)}); });
        };
        EXPECT_EQ(run("total_cost_snapshot = 0, cost_basis = 'moving_weighted_average_verified'"),
                  "cost snapshot is immutable") << table;
        EXPECT_EQ(run("total_cost_snapshot = NULL, cost_basis = NULL"), "") << table;
        EXPECT_EQ(run("product_name = 'Cola Zero'"), "") << table;
        // Frees the shared id so that the line with a cost can take its place. The snapshot
        // triggers do not stand in the way of a delete.
        d.execute("DELETE FROM " + table + where, {testId(110)});
        insertLine(d, table, lines[0]);
        // Changing just the basis, or the cost by a single unit from 1250 to 1251, is refused.
        // Naming both columns with their stored values passes, so a writer that sends the full row
        // back is not blocked.
        EXPECT_EQ(run("cost_basis = 'moving_weighted_average_estimated'"), "cost snapshot is immutable") << table;
        EXPECT_EQ(run("total_cost_snapshot = 1251"), "cost snapshot is immutable") << table;
        EXPECT_EQ(run("total_cost_snapshot = 1250, cost_basis = 'moving_weighted_average_verified'"), "") << table;
      });
    }
  });
}

// A product's quantity, stock value and valuation status form one pool and must agree after each
// insert or update that touches them.
TEST_F(GuardTriggers, TheStockValuePoolStaysConsistentWithTheQuantity) {
  struct Pool {
    const char* name;
    int64_t quantity;
    int64_t value;
    const char* status;
    bool accepted;
  };
  // With no stock, the value must be 0 and the status 'empty'. With stock on hand, 'verified' and
  // 'estimated_opening' are accepted, the latter even at a value of 0, while 'unknown' and 'empty'
  // are not. Negative quantities and values fail, and the status is compared with its letter case.
  const Pool inserts[] = {
      {"empty", 0, 0, "empty", true},
      {"nothing on hand, verified", 0, 0, "verified", false},
      {"nothing on hand, valued", 0, 5, "empty", false},
      {"3 at an estimated 0", 3, 0, "estimated_opening", true},
      {"3 verified", 3, 900, "verified", true},
      {"3 unknown", 3, 0, "unknown", false},
      {"3 empty", 3, 0, "empty", false},
      {"negative stock", -1, 0, "verified", false},
      {"negative value", 3, -1, "verified", false},
      {"status in another case", 3, 900, "Verified", false},
  };
  sync([&](AppDatabase& d) {
    for (const Pool& p : inserts) {
      ProductsCompanion c = ProductsCompanion::insert(testId(120), "Tea", "c", 500, 200, kNow, kNow);
      c.quantity = p.quantity;
      c.inventoryValueTotal = p.value;
      c.inventoryValuationStatus = QString::fromLatin1(p.status);
      std::string message;
      // Rolling back lets all cases use the same product id, so a refusal can come only from the
      // pool and not from a key already taken.
      rolledBack(d, [&] { message = sqliteMessageOf([&] { d.products().insert(c); }); });
      EXPECT_EQ(message, p.accepted ? "" : "invalid inventory value pool") << p.name;
    }
    EXPECT_EQ(outcomeOf(d, [&] { d.products().insert(ProductsCompanion::insert(testId(120), "Tea", "c", 5, 2, kNow, kNow)); }),
              Outcome::Stored);  // the pool left out is an empty one

    // The seeded product holds 4 verified units worth 3600; a legacy row holds 7 unknown ones.
    d.execute("DROP TRIGGER products_inventory_value_insert");  // legacy pools predate the guard
    d.execute("INSERT INTO products (id, name, category_id, price, cost_price, quantity, inventory_value_total, "
              "inventory_valuation_status, created_at, updated_at) VALUES ('legacy', 'Old', 'c', 1, 1, 7, 0, "
              "'unknown', ?, ?)",
              {kNow, kNow});
    // A null id stands for the seeded product; otherwise the id names the legacy row.
    struct Update {
      const char* name;
      const char* id;
      const char* set;
      bool accepted;
    };
    const QString product = kProduct;
    // From 4 units worth 3600, setting only the quantity to 0 would leave value without stock, so
    // all three columns must move together. Two more units at 900 give 6 worth 5400. The legacy
    // pool breaks the rules already, so it may be written back unchanged, but its first move from
    // 7 to 6 has to bring a valid status with it, here with a value of 1200.
    const Update updates[] = {
        {"last units leave together with their value", nullptr,
         "quantity = 0, inventory_value_total = 0, inventory_valuation_status = 'empty'", true},
        {"last units leave but their value stays", nullptr, "quantity = 0", false},
        {"stock on hand marked empty", nullptr, "inventory_valuation_status = 'empty'", false},
        {"verified stock made unknown", nullptr, "inventory_valuation_status = 'unknown'", false},
        {"a receipt adds valued units", nullptr, "quantity = 6, inventory_value_total = 5400", true},
        {"legacy pool written back unchanged with a rename", "legacy",
         "name = 'Older', quantity = 7, inventory_value_total = 0, inventory_valuation_status = 'unknown'", true},
        {"legacy pool moved while still unknown", "legacy", "quantity = 6", false},
        {"legacy pool valued on its first move", "legacy",
         "quantity = 6, inventory_value_total = 1200, inventory_valuation_status = 'estimated_opening'", true},
        {"soft deletion names no pool column", nullptr, "is_deleted = 1, updated_at = updated_at", true},
    };
    for (const Update& u : updates) {
      const QString id = u.id != nullptr ? QString::fromLatin1(u.id) : product;
      std::string message;
      // Each update is undone, so the cases do not build on one another and can be reordered.
      rolledBack(d, [&] {
        message = sqliteMessageOf([&] { d.execute(std::string("UPDATE products SET ") + u.set + " WHERE id = ?", {id}); });
      });
      EXPECT_EQ(message, u.accepted ? "" : "invalid inventory value pool") << u.name;
    }
  });
}

// A replayed stock command must not move a pool a second time. Its event is dropped without an
// error, so the only sign is the change count, which the stock writer checks before it writes the
// pool.
TEST_F(GuardTriggers, AReplayedStockEventChangesNothingAndReportsNoRow) {
  sync([&](AppDatabase& d) {
    // The first delivery of the command: 2 units at 900 take the pool from 4 worth 3600 to 6 worth
    // 5400. One changed row is what the writer sees when the event is new.
    d.inventoryValueEvents().insert(event("receipt-1", 4, 6, 3600, 5400));
    EXPECT_EQ(d.changes(), 1);

    const auto stored = [&] { return d.inventoryValueEvents().lookup("WHERE request_id = ?", {"receipt-1"}); };
    const auto before = stored();
    // The plain mode matters most here: a duplicate key would normally raise an error, yet the
    // guard drops the row before that happens, so both modes behave alike.
    for (InsertMode mode : {InsertMode::Insert, InsertMode::InsertOrIgnore}) {
      InventoryValueEventsCompanion replay = event("receipt-1", 9, 9, 9, 9);  // every other column differs
      // Starts at 0 and not empty, so that the check for no value proves that insert returned it
      // and did not merely leave the variable alone.
      std::optional<int64_t> rowId{0};
      EXPECT_NO_THROW(rowId = d.inventoryValueEvents().insert(replay, mode));
      EXPECT_EQ(rowId, std::nullopt);  // a replay is never taken for a new row
      EXPECT_EQ(d.changes(), 0);
    }
    EXPECT_EQ(stored(), before);
    // The seeded stock count and receipt-1 make 2, so neither replay added a row.
    EXPECT_EQ(d.selectOne("SELECT COUNT(*) FROM inventory_value_events")->at(0).toInt(), 2);

    // A financial movement's id is skipped the same way; any other taken id fails on the key.
    d.inventoryMovements().insert(movement(kGain, 0, 9));
    EXPECT_EQ(d.changes(), 0);
    EXPECT_EQ(d.inventoryMovements().lookup("WHERE id = ?", {kGain})->quantityAfter, 5);
    // The id of an ordinary movement is left to the key itself, so a plain insert raises a unique
    // violation here, and the skip happens only when the caller asks for it with InsertOrIgnore.
    const auto error = testing::sqliteErrorOf([&] { d.inventoryMovements().insert(movement(kSaleMovement, 0, 9)); });
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->isUniqueViolation());
    d.inventoryMovements().insert(movement(kSaleMovement, 0, 9), InsertMode::InsertOrIgnore);
    EXPECT_EQ(d.changes(), 0);
    // A counter-check with an unused id: the guard lets new movements through, and the change
    // count goes back to 1.
    d.inventoryMovements().insert(movement("new-request", 4, 5));
    EXPECT_EQ(d.changes(), 1);
  });
}

// Complements the refusals above with what may still be done to a movement, depending on whether
// it is financial.
TEST_F(GuardTriggers, FinancialMovementsAreFrozenAndOthersKeepTheirId) {
  struct Case {
    const char* name;
    QString id;
    const char* set;
    bool accepted;
  };
  // A gain can be marked as synced, but its reason, notes and reference type are fixed. A sale
  // movement may get a reason, yet it cannot take another id or be turned into a financial one, so
  // no movement gets into the frozen kind through an update like this.
  const Case cases[] = {
      {"gain marked synced", kGain, "synced_at = '2024-06-04T00:00:00.000Z'", true},
      {"gain with another reason", kGain, "reason = 'سبب'", false},
      {"gain with its notes set", kGain, "notes = 'zero_cost_confirmed=true'", false},
      {"gain made an ordinary movement", kGain, "reference_type = 'sale'", false},
      {"sale movement with a reason", kSaleMovement, "reason = 'بيع'", true},
      {"sale movement turned into a loss", kSaleMovement, "reference_type = 'inventory_loss'", false},
      {"sale movement renumbered", kSaleMovement, "id = 'other-id'", false},
  };
  sync([&](AppDatabase& d) {
    for (const Case& c : cases) {
      std::string message;
      rolledBack(d, [&] {
        message = sqliteMessageOf(
            [&] { d.execute(std::string("UPDATE inventory_movements SET ") + c.set + " WHERE id = ?", {c.id}); });
      });
      EXPECT_EQ(message, c.accepted ? "" : "inventory movement identity or financial fields are immutable") << c.name;
    }
    // The same DELETE that is refused for the stock gain goes through for an ordinary movement.
    EXPECT_EQ(outcomeOf(d, [&] { d.execute("DELETE FROM inventory_movements WHERE id = ?", {kSaleMovement}); }),
              Outcome::Stored);
  });
}

// The whole name is compared without regard to letter case, among suppliers that are not deleted.
// Being inactive does not release a name.
TEST_F(GuardTriggers, LiveSupplierNamesAreUniqueRegardlessOfLetterCase) {
  sync([&](AppDatabase& d) {
    // Reports the outcome and keeps no row: id 130 is stored twice in this test, which works only
    // because outcomeOf undoes what it tried. A name that later calls should collide with must be
    // inserted directly.
    const auto add = [&](int n, const char* name) {
      return outcomeOf(d, [&] { d.suppliers().insert(SuppliersCompanion::insert(testId(n), name, kNow, kNow)); });
    };
    EXPECT_EQ(add(130, "NILE FOODS"), Outcome::UniqueFailed);
    // Runs directly on d, so the supplier stays inactive for the checks that follow.
    d.execute("UPDATE suppliers SET is_active = 0 WHERE id = ?", {kSupplier});
    EXPECT_EQ(add(130, "nile foods"), Outcome::UniqueFailed);  // a deactivated supplier keeps its name
    EXPECT_EQ(add(130, "Nile Foods Co"), Outcome::Stored);
    // Inserted without add so that the row remains and the next call has something to collide
    // with. Arabic has no letter case, so this covers an exact repeat, while a longer name that
    // begins the same way is accepted.
    d.suppliers().insert(SuppliersCompanion::insert(testId(131), "الدلتا", kNow, kNow));
    EXPECT_EQ(add(132, "الدلتا"), Outcome::UniqueFailed);
    EXPECT_EQ(add(132, "الدلتا للتوريد"), Outcome::Stored);
    d.execute("UPDATE suppliers SET is_deleted = 1 WHERE id = ?", {kSupplier});
    EXPECT_EQ(add(130, "NILE FOODS"), Outcome::Stored);  // a deleted supplier's name is free again
  });
}

}  // namespace
}  // namespace orvanta
