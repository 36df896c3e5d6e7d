/*
 * Runs the inventory repository and the opening stock use case against a real database and checks
 * what they return together with what they leave in the tables. The fixture wires audit log, stock
 * writer, media store and a fixed clock into one repository, and the tests build a valid request,
 * change one thing in it and read the outcome as a product, a failure code or a table count. Stock
 * figures are checked as a pool of quantity, value in piastres and valuation status. Several tests
 * depend on their order of steps, since a request id, a declared product or a deleted row stays
 * used for the rest of the test.
 */
#include "features/inventory/data/repositories/inventory_repository_impl.h"

#include "core/database/daos/audit_logs_dao.h"
#include "core/database/tables/audit_logs_table.h"
#include "core/database/daos/products_dao.h"
#include "core/media/managed_media_store.h"
#include "core/utils/audit_logger.h"
#include "core/utils/ordered_json.h"
#include "features/audit/data/repositories/audit_repository_impl.h"
#include "features/inventory/domain/usecases/declare_opening_stock.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"

#include "stock_engine_fixture.h"
#include "support/actor_table.h"
#include "support/seeded_users.h"

#include <cmath>
#include <tuple>

namespace orvanta::testing {
namespace {

using S = InventoryValuationStatus;

// The members are initialised in the order they stand here, and that order matters: the audit
// logger needs the audit repository, and the product repository needs the logger and the stock
// writer. The database, the store and the folder come from the base fixture, so they exist before
// any of these. Both users are stored rows, because rights are read from the database and not from
// the id passed in.
class InventoryRepositoryTest : public StockEngineTest {
 protected:
  std::shared_ptr<AuditRepositoryImpl> auditRepository = std::make_shared<AuditRepositoryImpl>(*db);
  std::shared_ptr<AuditLogger> audit = std::make_shared<AuditLogger>(*auditRepository);
  std::shared_ptr<MwaStockWriter> stock = std::make_shared<MwaStockWriter>(*db, store);
  // The media store gets a callable and asks for the folder path through it, and the clock is a
  // callable that returns kNow, so no time in these tests depends on the machine.
  InventoryRepositoryImpl repository{db, audit, stock,
                                     std::make_shared<ManagedMediaStore>([this] { return folder.path(); }),
                                     [] { return kNow; }};
  QString admin = testing::seedUser(*db, {QStringLiteral("manager"), QStringLiteral("admin")});
  QString employee = testing::seedUser(*db, {QStringLiteral("cashier"), QStringLiteral("employee")});

  // Builds a request that is valid as it stands when the quantity is zero. A positive quantity
  // also needs openingUnitCostPiastres or openingTotalValuePiastres from the caller, otherwise the
  // product is refused with OPENING_VALUE_REQUIRED. The name is the same on each call, which is
  // allowed: the tests add many products with it.
  AddProductParams product(double quantity = 0) {
    AddProductParams p;
    p.name = QStringLiteral("شاي");
    p.categoryId = kGeneralCategory;
    p.costPrice = 100;
    p.price = 150;
    p.initialQuantity = quantity;
    p.reorderLevel = 10;
    p.unit = QStringLiteral("piece");
    p.actorId = admin;
    return p;
  }

  // Waits for the result and reports a refusal with its text before reading the value. Use it for
  // products a test needs to exist; a test of a refusal calls addProduct itself.
  Product added(const AddProductParams& p) {
    Result<Product> r = repository.addProduct(p).result();
    EXPECT_TRUE(r.isOk()) << (r.isOk() ? "" : r.failure().toString().toStdString());
    return r.value();
  }

  // Carries no cost and no confirmation of a zero cost, which is enough for a loss but not for a
  // gain. The request id has a default, so two calls with the same figures stand for one request
  // sent twice; pass another id to record a separate count.
  PerformStockCountParams countOf(const QString& id, double counted, const QString& requestId = QStringLiteral("req-1")) {
    return {id, counted, QStringLiteral("جرد دوري"), admin, requestId, std::nullopt, false};
  }
};

// Gives an empty text for a success, so a comparison with "" also proves that nothing was refused.
// A failure reads as "CODE: message", and section(':', 0, 0) cuts it back to the code where the
// wording does not matter.
template <class T>
QString failureText(const Result<T>& r) {
  return r.isOk() ? QString() : r.failure().code() + QStringLiteral(": ") + r.failure().message();
}

TEST_F(InventoryRepositoryTest, AddingAProductValuesItsOpeningStockThroughTheEngine) {
  const Product empty = added(product(0));
  // A product without stock gets the zero pool and no movement. The count covers the whole table,
  // so it has to be taken before the stocked product is added below.
  EXPECT_EQ(poolOf(empty.id), InventoryValuePool::zero());
  EXPECT_EQ(count("inventory_movements"), 0);

  AddProductParams stocked = product(5);
  stocked.openingUnitCostPiastres = 120;
  const Product p = added(stocked);
  // 5 units at 120 piastres make a pool worth 600. The status is an estimate, because the cost was
  // stated by the person adding the product and not taken from a purchase.
  EXPECT_EQ(poolOf(p.id), (InventoryValuePool{5, 600, S::estimatedOpening}));
  // The opening movement is stored under "opening:" and the product's id, so a product has one
  // such key and a later declaration meets the same one.
  EXPECT_EQ(movement("opening:" + p.id)->type, "initial");
  EXPECT_EQ(p.inventoryValuationStatus, S::estimatedOpening);
  // Each creation is audited with its opening value and status.
  for (const auto& [id, value, status] : {std::tuple(empty.id, 0, "empty"), std::tuple(p.id, 600, "estimated_opening")}) {
    const QString entity = id;  // a lambda may not capture a structured binding (Clang 14)
    // Inside this loop the name audit means the row that was found and hides the fixture's logger.
    const auto audit = sync([&](AppDatabase& d) {
      return d.auditLogs().lookup("WHERE entity_type = 'product' AND entity_id = ?", {entity});
    });
    ASSERT_TRUE(audit.has_value());
    EXPECT_EQ(audit->userId, admin);
    const std::optional<OrderedJson> created = parseJson(audit->newValue.value_or(QString()));
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ((*created)["action"], "created");
    // The opening value is audited for the empty product too, as the number 0 beside the status
    // "empty", so a reader of the log need not tell a missing value from none.
    EXPECT_EQ((*created)["opening_value_piastres"], value);
    EXPECT_EQ((*created)["inventory_valuation_status"], status);
  }

  // A second declaration for it is refused by the pool.
  DeclareOpeningStock declare(db, stock);
  // The request is well formed, 2 units for 10 piastres in total, so what refuses it is the
  // opening already recorded for this product, 5 units for 600.
  const Result<StockMutationResult> again =
      declare.call({p.id, 2, std::nullopt, int64_t{10}, S::estimatedOpening, admin, std::nullopt}).result();
  EXPECT_EQ(failureText(again).section(':', 0, 0), "MWA_REQUEST_ID_COLLISION");
}

// Each refusal reaches the caller with its own kind and code; an error of the engine itself is a
// database failure that names it.
TEST_F(InventoryRepositoryTest, ADeclarationAnswersEachRefusalWithItsKindAndCode) {
  // Added without stock, so its opening is still undeclared and the last request of this test can
  // get as far as the write.
  const Product p = added(product(0));
  DeclareOpeningStock declare(db, stock);
  struct Case {
    const char* name;
    DeclareOpeningStockParams params;
    FailureKind kind;
    QString code;
    QString message;
  };
  // After the product id and the quantity come the unit cost and then the total cost, of which
  // exactly one may be given. The blank id is a single space, so the check has to look past
  // whitespace. The unknown product has good figures and fails for its id alone, with the kind
  // NotFound instead of Validation.
  const Case cases[] = {
      {"no product", {QStringLiteral(" "), 2, int64_t{10}, std::nullopt, S::estimatedOpening, admin, std::nullopt},
       FailureKind::Validation, QStringLiteral("EMPTY_PRODUCT_ID"), QStringLiteral("الرجاء اختيار المنتج")},
      {"both costs", {p.id, 2, int64_t{10}, int64_t{20}, S::estimatedOpening, admin, std::nullopt},
       FailureKind::Validation, QStringLiteral("INVALID_OPENING_COST_MODE"),
       QStringLiteral("يلزم تحديد تكلفة الوحدة أو التكلفة الإجمالية فقط")},
      {"unknown product", {QStringLiteral("no-such-product"), 2, int64_t{10}, std::nullopt, S::estimatedOpening, admin,
                           std::nullopt},
       FailureKind::NotFound, QStringLiteral("PRODUCT_NOT_FOUND"), QStringLiteral("المنتج غير موجود")},
  };
  for (const Case& c : cases) {
    const Result<StockMutationResult> r = declare.call(c.params).result();
    ASSERT_TRUE(r.isFailure()) << c.name;
    EXPECT_EQ(r.failure().kind(), c.kind) << c.name << ": " << r.failure().toString().toStdString();
    EXPECT_EQ(r.failure().code(), c.code) << c.name;
    EXPECT_EQ(r.failure().message(), c.message) << c.name;
  }

  // Removing the table makes a valid declaration fail inside the write. It has to come after the
  // cases above, because no stock movement can be stored in this database from here on.
  sync([](AppDatabase& d) { d.execute("DROP TABLE inventory_movements"); });
  const Result<StockMutationResult> broken =
      declare.call({p.id, 2, int64_t{10}, std::nullopt, S::estimatedOpening, admin, std::nullopt}).result();
  ASSERT_TRUE(broken.isFailure());
  EXPECT_EQ(broken.failure().kind(), FailureKind::Database) << broken.failure().toString().toStdString();
  EXPECT_EQ(broken.failure().code(), QStringLiteral("DATABASE_ERROR"));
  // The message is a fixed opening followed by the text of the database error. The two checks pin
  // both halves: the prefix the user reads and the table name that tells what failed.
  EXPECT_TRUE(broken.failure().message().startsWith(QStringLiteral("حدث خطأ غير متوقع: ")))
      << broken.failure().message().toStdString();
  EXPECT_TRUE(broken.failure().message().contains(QStringLiteral("inventory_movements")))
      << broken.failure().message().toStdString();
}

// The declaring account is read at the write: one refused leaves the product unvalued and no
// movement or value event behind.
TEST_F(InventoryRepositoryTest, ADeclarationNeedsAnActiveAccountThatMayAdjustStock) {
  const ActorTable actors = seedActors(*db, Permission::adjustStock);
  DeclareOpeningStock declare(db, stock);
  for (const Actor& actor : actors.rows) {
    SCOPED_TRACE(actor.name);
    // Each account gets a product of its own. With a shared one, the second account holding the
    // right would be refused for the opening already declared and not for its rights.
    const Product p = added(product(0));
    // Both counts are taken after the product is added, so that whatever adding it writes is not
    // mistaken for a trace of the refused declaration.
    const int64_t movements = count("inventory_movements");
    const int64_t events = count("inventory_value_events");
    const Result<StockMutationResult> r =
        declare.call({p.id, 3, int64_t{40}, std::nullopt, S::estimatedOpening, actor.id, std::nullopt}).result();
    if (actor.holdsRight) {
      ASSERT_TRUE(r.isOk()) << r.failure().toString().toStdString();
      // 3 units at 40 piastres give 120.
      EXPECT_EQ(poolOf(p.id), (InventoryValuePool{3, 120, S::estimatedOpening}));
      // The movement stores the performer's id trimmed, so an id typed with spaces around it still
      // names the stored account.
      EXPECT_EQ(movement("opening:" + p.id)->performedBy, actor.id.trimmed());
    } else {
      ASSERT_TRUE(r.isFailure());
      // A blank id is refused before the write, as a missing field.
      const bool blank = actor.id.trimmed().isEmpty();
      EXPECT_EQ(r.failure().code(), blank ? QStringLiteral("EMPTY_PERFORMED_BY") : QStringLiteral("PERMISSION_DENIED"));
      if (!blank) {
        EXPECT_EQ(r.failure().kind(), FailureKind::Permission);
        EXPECT_EQ(r.failure().message(), QStringLiteral("ليس لديك صلاحية للقيام بهذا الإجراء"));
      }
      EXPECT_EQ(poolOf(p.id), InventoryValuePool::zero());
      EXPECT_EQ(count("inventory_movements"), movements);
      EXPECT_EQ(count("inventory_value_events"), events);
    }
  }
}

TEST_F(InventoryRepositoryTest, AddingRefusesWhatCannotBeStoredAndLeavesNoProduct) {
  struct Case {
    // Each case changes a request that would be accepted, so the one thing it spoils is what the
    // refusal must name.
    std::function<void(AddProductParams&)> change;
    QString expected;
  };
  // The limits lie close to valid input: a unit cost of 1 and a total of 5 agree for 5 units and
  // are still refused, because just one cost may be given. A total of 0 is refused until it is
  // confirmed. NaN needs a check of its own, since it compares false with any bound, and infinity
  // is refused with the same message.
  const std::vector<Case> cases = {
      {[](AddProductParams& p) { p.initialQuantity = 5; }, "OPENING_VALUE_REQUIRED: الكمية الموجبة تحتاج قيمة افتتاحية صريحة"},
      {[](AddProductParams& p) {
         p.initialQuantity = 5;
         p.openingUnitCostPiastres = 1;
         p.openingTotalValuePiastres = 5;
       },
       "INVALID_OPENING_COST_MODE: يلزم تحديد تكلفة الوحدة أو التكلفة الإجمالية فقط"},
      {[](AddProductParams& p) {
         p.initialQuantity = 5;
         p.openingTotalValuePiastres = 0;
       },
       "ZERO_COST_CONFIRMATION_REQUIRED: يجب تأكيد تكلفة الصفر صراحةً"},
      {[](AddProductParams& p) { p.initialQuantity = 2.5; }, "FRACTIONAL_INITIAL_QUANTITY: الكمية الابتدائية يجب أن تكون عدداً صحيحاً"},
      {[](AddProductParams& p) { p.initialQuantity = -1; }, "VALIDATION_ERROR: الكمية الابتدائية لا يمكن أن تكون أقل من صفر"},
      {[](AddProductParams& p) { p.reorderLevel = std::nan(""); }, "VALIDATION_ERROR: حد إعادة الطلب غير صالح"},
      {[](AddProductParams& p) { p.reorderLevel = INFINITY; }, "VALIDATION_ERROR: حد إعادة الطلب غير صالح"},
      {[](AddProductParams& p) { p.categoryId = QStringLiteral("nope"); }, "VALIDATION_ERROR: الفئة غير موجودة"},
      {[](AddProductParams& p) { p.name = QStringLiteral("  "); }, "VALIDATION_ERROR: اسم المنتج لا يمكن أن يكون فارغاً"},
      {[](AddProductParams& p) { p.imageUrl = QStringLiteral("/tmp/picture.gif"); },
       "VALIDATION_ERROR: صيغة الصورة غير مدعومة. اختر PNG أو JPG أو JPEG أو WEBP"},
  };
  for (const Case& c : cases) {
    AddProductParams p = product();
    c.change(p);
    EXPECT_EQ(failureText(repository.addProduct(p).result()), c.expected);
  }
  // Counted once after all the cases, so a row left behind by any of them would show here.
  EXPECT_EQ(count("products"), 0);
}

TEST_F(InventoryRepositoryTest, BarcodesAreNormalisedUniqueUpToCaseAndKeptOnEdit) {
  AddProductParams first = product();
  // Surrounding spaces go, the tab inside and the line end are dropped and the letters are raised:
  // "  ab\tc1\r\n" is stored as ABC1. The second product's "abc1" comes to the same text and is
  // refused.
  first.barcode = QStringLiteral("  ab\tc1\r\n");
  const Product p = added(first);
  EXPECT_EQ(p.barcode, "ABC1");
  AddProductParams second = product();
  second.barcode = QStringLiteral("abc1");
  EXPECT_EQ(failureText(repository.addProduct(second).result()), "VALIDATION_ERROR: الباركود مستخدم بالفعل في منتج آخر");

  AddProductParams stocked = product(3);
  stocked.openingTotalValuePiastres = 90;
  const Product withStock = added(stocked);
  // The edit changes the cost price and the selling price of a product that already has stock; the
  // check of the pool below shows that neither revalues what is on the shelf.
  UpdateProductParams edit{withStock.id, admin, QStringLiteral("شاي أخضر"), std::nullopt, QStringLiteral(" "),
                           120, 200, 2.5, QStringLiteral("piece"), std::nullopt, std::nullopt, false};
  const Result<Product> updated = repository.updateProduct(edit).result();
  ASSERT_TRUE(updated.isOk());
  EXPECT_EQ(updated.value().name, "شاي أخضر");
  // The level is a whole number in storage: 2.5 is accepted and comes back as 2.
  EXPECT_EQ(updated.value().reorderLevel, 2);
  // Still the 3 units for 90 piastres declared at the start, although the cost price is now 120.
  EXPECT_EQ(poolOf(withStock.id), (InventoryValuePool{3, 90, S::estimatedOpening}));
  EXPECT_EQ(failureText(repository.updateProduct({newId(), admin, "x", std::nullopt, std::nullopt, 0, 0, 1, "piece"}).result()), "NOT_FOUND: Product not found");
}

// The duplicate check compares barcodes folding ASCII letters only, as lower() did before the
// barcode index served it: a stored "café" (written before barcodes were upper-cased) and a new
// "CAFÉ" are two barcodes, a stored "abc1" and a new "ABC1" are one.
TEST_F(InventoryRepositoryTest, DuplicateBarcodesAreFoundUpToAsciiCaseThroughTheIndex) {
  struct Case {
    const char* stored;
    const char* typed;
    bool duplicate;
  };
  // The typed side is upper-cased in full before the comparison, the stored side is not, and the
  // comparison itself folds only A to Z. So typed "café" becomes "CAFÉ" and misses a stored
  // "café", because é and É differ, but finds a stored "CAFÉ". Typed "σίτος" becomes "ΣΊΤΟΣ" and
  // behaves alike. Arabic digits and ASCII digits are different characters and never match.
  const Case cases[] = {
      {"ABC1", "abc1", true},        {"abc1", "ABC1", true},         {"AbC-1x", " aBc-1X\t", true},
      {"ABC1", "ABC2", false},       {"café", "café", false},        {"CAFÉ", "café", true},
      {"café", "CAFÉ", false},       {"straße", "STRASSE", false},   {"ΣΊΤΟΣ", "σίτος", true},
      {"σίτος", "σίτος", false},     {"١٢٣", "123", false},          {"١٢٣", "١٢٣", true},
      {"باركود-a", "باركود-A", true}, {"ǅ1", "ǆ1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " / " + c.typed);
    const QString stored = QString::fromUtf8(c.stored);
    const QString typed = QString::fromUtf8(c.typed);
    sql("DELETE FROM audit_logs");
    sql("DELETE FROM products");
    const Product holder = added(product());
    // Written by SQL because addProduct would upper-case the barcode, and the lower-case stored
    // forms are the ones in question.
    sql("UPDATE products SET barcode = ? WHERE id = ?", {stored, holder.id});
    // What the check answered before it had an index.
    const std::optional<QString> normalized = normalizeInventoryBarcode(typed);
    const bool before = sync([&](AppDatabase& d) {
      // Compares the stored text with the normalised one through lower(), which checks the table's
      // own expectation before the repository is asked.
      return d.selectOne("SELECT lower(?) = lower(?)", {stored, *normalized})->at(0).toInt() == 1;
    });
    EXPECT_EQ(before, c.duplicate);

    AddProductParams next = product();
    next.name = QStringLiteral("آخر");
    next.barcode = typed;
    const Result<Product> r = repository.addProduct(next).result();
    EXPECT_EQ(failureText(r), c.duplicate ? "VALIDATION_ERROR: الباركود مستخدم بالفعل في منتج آخر" : "");
    // The scanner's lookup folds alike: it finds the one product that holds the barcode.
    const auto found = sync([&](AppDatabase& d) { return d.productsDao().getProductByBarcode(*normalized); });
    ASSERT_TRUE(found.has_value());
    // For a duplicate the second product was refused, so the holder is found. Otherwise both
    // products exist and the lookup must pass over the holder and return the new one.
    EXPECT_EQ(found->id, c.duplicate ? holder.id : r.value().id);
  }
  // SQLite can use an index for a text comparison only if both have the same collation. Without
  // NOCASE on either side the answers above could still be right while each check read the whole
  // table, so the plan is tested as well.
  const auto plan = sync([](AppDatabase& d) {
    return d.select(
        "EXPLAIN QUERY PLAN SELECT id FROM products WHERE is_deleted = 0 AND barcode IS NOT NULL AND barcode = ? "
        "COLLATE NOCASE AND id <> ?",
        {QStringLiteral("X"), QString()});
  });
  ASSERT_FALSE(plan.empty());
  // The fourth column of EXPLAIN QUERY PLAN holds the readable detail, where the name of the
  // chosen index appears.
  EXPECT_TRUE(plan.front().at(3).toText().contains(QStringLiteral("idx_products_barcode_nocase")))
      << plan.front().at(3).toText().toStdString();
}

TEST_F(InventoryRepositoryTest, AStockCountRecordsALossOnceAndRepeatsWithoutWriting) {
  AddProductParams stocked = product(5);
  // 5 units for 500 piastres make an average of 100. Counting 3 removes 2 units and 200 piastres,
  // which leaves the pool at 3 and 300.
  stocked.openingTotalValuePiastres = 500;
  const Product p = added(stocked);
  const Result<InventoryMovement> loss = repository.performStockCount(countOf(p.id, 3)).result();
  ASSERT_TRUE(loss.isOk()) << failureText(loss).toStdString();
  EXPECT_EQ(loss.value().quantity, -2);
  EXPECT_EQ(loss.value().referenceType, "inventory_loss");
  EXPECT_EQ(loss.value().reason, "stock_count: جرد دوري");
  EXPECT_EQ(poolOf(p.id), (InventoryValuePool{3, 300, S::estimatedOpening}));

  // The same id with the same count returns the movement already recorded, even though the stock
  // now equals the counted 3. The two movements in the table are the opening and the one loss.
  const Result<InventoryMovement> again = repository.performStockCount(countOf(p.id, 3)).result();
  EXPECT_EQ(again, loss);
  EXPECT_EQ(count("inventory_movements"), 2);
  // Reusing the id for a count of 4 is a conflict and not a repeat: an id belongs to the figures
  // it was first sent with.
  EXPECT_EQ(failureText(repository.performStockCount(countOf(p.id, 4)).result()).section(':', 0, 0),
            "MWA_REQUEST_ID_COLLISION");
  EXPECT_EQ(repository.performStockCount(countOf(p.id, 4)).result().failure().kind(), FailureKind::Conflict);

  // Under a new id the count of 3 is compared with the present stock, finds no difference and is
  // refused. Refusals do not use up an id, which is why "req-2" can serve three times.
  EXPECT_EQ(failureText(repository.performStockCount(countOf(p.id, 3, "req-2")).result()),
            "VALIDATION_ERROR: الكمية الفعلية تطابق الكمية الحالية بالكامل، لا يوجد تعديل لتسجيله");
  EXPECT_EQ(failureText(repository.performStockCount(countOf(p.id, 2.5, "req-2")).result()),
            "VALIDATION_ERROR: الكمية المعدودة يجب أن تكون عدداً صحيحاً بدون كسور");
  EXPECT_EQ(failureText(repository.performStockCount(countOf(p.id, 8, "req-2")).result()),
            "MWA_GAIN_COST_REQUIRED: تكلفة كسب المخزون مطلوبة");
  // Going from 3 to 8 is a gain of 5, and a gain needs a cost. A cost of 0 is taken only with the
  // confirmation, which is kept in the movement's notes.
  PerformStockCountParams free = countOf(p.id, 8, "req-3");
  free.totalCostPiastres = 0;
  free.zeroCostConfirmed = true;
  ASSERT_TRUE(repository.performStockCount(free).result().isOk());
  EXPECT_EQ(movement("req-3")->notes, "zero_cost_confirmed=true");
  const int64_t audits = sync([](AppDatabase& d) {
    return d.selectOne("SELECT COUNT(*) FROM audit_logs WHERE action = 'inventoryAdjustment'")->at(0).toInt();
  });
  // One row for the loss and one for the free gain. The repeat, the conflicts and the refused
  // counts add none.
  EXPECT_EQ(audits, 2);
}

TEST_F(InventoryRepositoryTest, RightsAreCheckedForDeletingAndCounting) {
  const Product p = added(product());
  EXPECT_EQ(repository.deleteProduct(employee, p.id).result().failure().code(), "PERMISSION_DENIED");
  PerformStockCountParams blank = countOf(p.id, 1);
  // The name "system" gives an actor no rights.
  blank.actorId = QStringLiteral("system");
  EXPECT_EQ(repository.performStockCount(blank).result().failure().code(), "PERMISSION_DENIED");
  EXPECT_TRUE(repository.deleteProduct(admin, p.id).result().isOk());
  // The deleted product is gone from the list right after the call.
  EXPECT_TRUE(repository.getProducts().result().value().empty());
}

// The catalogue is read a page at a time: every product comes once, in stored order (not by id),
// across the pages, and the deleted ones stay out of both lists.
TEST_F(InventoryRepositoryTest, ACatalogueOfSeveralPagesReadsWholeInStoredOrder) {
  sync([](AppDatabase& d) {
    // One transaction for all the rows, so that they are stored together and not committed one by
    // one.
    d.transaction([&] {
      for (int i = 0; i < 2345; ++i) {
        ProductsCompanion row = ProductsCompanion::insert(newId(), QStringLiteral("منتج %1").arg(i), kGeneralCategory,
                                                          1500, 900, kNow, kNow);
        // Quantities run from 0 to 19 and start over. Value and status follow the quantity, 900
        // piastres a unit and "empty" at zero, so each row is consistent in itself.
        row.quantity = int64_t{i % 20};
        row.inventoryValueTotal = int64_t{i % 20} * 900;
        row.inventoryValuationStatus = i % 20 > 0 ? QStringLiteral("verified") : QStringLiteral("empty");
        row.isDeleted = i % 7 == 3;
        d.products().insert(row);
      }
    });
  });
  // Reads the expected ids straight from the table by rowid, the order of insertion. The ids are
  // new for each row and need not sort that way, so a list read by id would differ.
  const auto stored = [this](const char* where) {
    return sync([where](AppDatabase& d) {
      QStringList ids;
      for (const SqlRow& r : d.select(std::string("SELECT id FROM products WHERE is_deleted = 0") + where + " ORDER BY rowid"))
        ids << r.at(0).toText();
      return ids;
    });
  };
  const auto idsOf = [](const std::vector<Product>& products) {
    QStringList ids;
    for (const Product& p : products) ids << p.id;
    return ids;
  };
  const QStringList all = stored("");
  // i % 7 == 3 marks one row in seven as deleted: 2345 / 7 = 335, which leaves 2010.
  ASSERT_EQ(all.size(), 2345 - 335);
  EXPECT_EQ(idsOf(repository.getProducts().result().value()), all);
  const QStringList low = stored(" AND quantity <= reorder_level");
  // Makes sure that the low stock list is long too, so the comparison below is not passed by a
  // handful of rows.
  ASSERT_GT(low.size(), 1000);
  EXPECT_EQ(idsOf(repository.getLowStockProducts().result().value()), low);
}

// Each product write reads the acting account, its role and its own overrides at the write: a
// refused actor leaves the products and the audit log as they were, an accepted one changes the
// product and leaves exactly one audit row.
TEST_F(InventoryRepositoryTest, EveryProductWriteChecksTheStoredAccountAndItsOwnOverridesAtTheWrite) {
  // 100 units leave room for the stock counts below, each of which takes one unit from this
  // product when it is accepted.
  AddProductParams stocked = product(100);
  stocked.openingUnitCostPiastres = 100;
  const Product base = added(stocked);
  const auto quantityOf = [&](const QString& id) {
    return sync([&](AppDatabase& d) { return d.productsDao().getProductById(id)->quantity; });
  };
  // Joins id, price, both flags and quantity of each product, in order of id, into one text.
  // Comparing two such texts shows a change in any of these columns and an added row, without
  // knowing which write was run.
  const auto products = [&] {
    return sync([](AppDatabase& d) {
      return d.selectOne("SELECT group_concat(id || price || is_active || is_deleted || quantity, ',') FROM "
                         "(SELECT * FROM products ORDER BY id)")->at(0).toText();
    });
  };
  const auto audits = [&] {
    return sync([](AppDatabase& d) { return d.selectOne("SELECT COUNT(*) FROM audit_logs")->at(0).toInt(); });
  };
  // Generic, because the writes return results of different types and the table needs one kind of
  // answer from them.
  const auto outcome = [](const auto& result) {
    return result.isOk() ? QStringLiteral("ok") : result.failure().code();
  };
  struct Write {
    const char* name;
    Permission right;
    // The row number keeps the runs of one write apart: it makes a new name, a new price, a new
    // request id or picks an unused product.
    std::function<QString(const QString& actor, int row)> run;
  };
  // One product for each row of the actor table, used by row index, so there must be at least as
  // many of them as actors.
  std::vector<QString> spare;
  for (int i = 0; i < 9; ++i) spare.push_back(added(product()).id);
  const Write writes[] = {
      {"create", Permission::createProduct,
       [&](const QString& actor, int row) {
         AddProductParams p = product();
         p.name = QStringLiteral("منتج %1").arg(row);
         p.actorId = actor;
         return outcome(repository.addProduct(p).result());
       }},
      {"price change", Permission::updateProduct,
       [&](const QString& actor, int row) {
         UpdateProductParams u;
         u.productId = base.id;
         u.actorId = actor;
         u.name = base.name;
         u.costPrice = base.costPrice;
         // Each row asks for a price that no earlier row set, so an accepted change is visible in
         // the text of products().
         u.price = 1000 + row;
         u.unit = base.unit;
         return outcome(repository.updateProduct(u).result());
       }},
      {"deactivation", Permission::updateProduct,
       [&](const QString& actor, int row) {
         UpdateProductParams u;
         u.productId = spare[row];
         u.actorId = actor;
         u.name = QStringLiteral("شاي");
         u.costPrice = 100;
         u.price = 150;
         u.unit = QStringLiteral("piece");
         u.isActive = false;
         return outcome(repository.updateProduct(u).result());
       }},
      {"stock count", Permission::performStockCount,
       [&](const QString& actor, int row) {
         // One less than the present stock is a loss and needs no cost. The quantity is read again
         // on each run because accepted counts lower it.
         PerformStockCountParams c = countOf(base.id, static_cast<double>(quantityOf(base.id) - 1),
                                             QStringLiteral("count-%1").arg(row));
         c.actorId = actor;
         return outcome(repository.performStockCount(c).result());
       }},
      {"delete", Permission::deleteProduct,
       [&](const QString& actor, int row) { return outcome(repository.deleteProduct(actor, spare[row]).result()); }},
  };
  for (const Write& write : writes) {
    // Seeded again for each write, since who holds the right depends on the permission asked
    // about.
    const ActorTable actors = seedActors(*db, write.right);
    for (size_t row = 0; row < actors.rows.size(); ++row) {
      const Actor& actor = actors.rows[row];
      SCOPED_TRACE(std::string(write.name) + ", " + actor.name);
      const QString before = products();
      const int64_t auditsBefore = audits();
      const QString got = write.run(actor.id, static_cast<int>(row));
      if (actor.holdsRight) {
        EXPECT_EQ(got, QStringLiteral("ok"));
        EXPECT_NE(products(), before);
        // Exactly one more row: two would mean that a write is logged twice, none that it went
        // unrecorded.
        EXPECT_EQ(audits(), auditsBefore + 1);
      } else {
        EXPECT_EQ(got, QStringLiteral("PERMISSION_DENIED"));
        EXPECT_EQ(products(), before);
        EXPECT_EQ(audits(), auditsBefore);
      }
    }
    // The deletion's and deactivation's products are used once each; the next write starts over.
    if (std::string(write.name) == "deactivation") {
      for (QString& id : spare) id = added(product()).id;
    }
  }
}

TEST_F(InventoryRepositoryTest, SearchBindsItsPatternAndCategoriesWithProductsStay) {
  AddProductParams cola = product();
  cola.name = QStringLiteral("Cola Zero");
  cola.barcode = QStringLiteral("x'1");
  added(cola);
  // The text is trimmed and compared without regard to case, so "  ZERO " finds "Cola Zero".
  EXPECT_EQ(repository.searchProducts(QStringLiteral("  ZERO ")).result().value().size(), 1u);
  EXPECT_EQ(repository.searchProducts(QStringLiteral("x'1")).result().value().size(), 1u);
  // A quote in the text is data. Were it pasted into the statement, this text would match all
  // products or break the SQL; as a bound value it matches none.
  EXPECT_TRUE(repository.searchProducts(QStringLiteral("') OR 1=1 --")).result().value().empty());

  const Category snacks = repository.addCategory({QStringLiteral("سناكس")}).result().value();
  AddProductParams chips = product();
  chips.categoryId = snacks.id;
  const Product p = added(chips);
  // The category is held by a product that is not deleted. Once that product is deleted, at the
  // end of the test, the same call succeeds.
  EXPECT_EQ(repository.deleteCategory(snacks.id).result().failure().message(), "Cannot delete category with existing products");
  EXPECT_EQ(repository.updateCategory({snacks.id, QStringLiteral(" ")}).result().failure().message(),
            "اسم الفئة لا يمكن أن يكون فارغاً");
  // A rename keeps the time of creation.
  EXPECT_EQ(repository.updateCategory({snacks.id, QStringLiteral("مقرمشات")}).result().value().createdAt, snacks.createdAt);
  const Result<Category> missing = repository.updateCategory({QStringLiteral("no-such-category"), QStringLiteral("x")}).result();
  ASSERT_TRUE(missing.isFailure());
  EXPECT_EQ(missing.failure(), NotFoundFailure(QStringLiteral("Category not found: no-such-category")));
  ASSERT_TRUE(repository.deleteProduct(admin, p.id).result().isOk());
  EXPECT_TRUE(repository.deleteCategory(snacks.id).result().isOk());
}

// Control characters are removed and not replaced by a space, while a real space inside stays:
// "ab\tc d" becomes "ABC D". Input of nothing but whitespace gives an empty text.
TEST(BarcodeScannerServiceTest, NormalizeStripsControlCharactersAndUpperCases) {
  const BarcodeScannerService service;
  EXPECT_EQ(service.normalize(QStringLiteral("  ab\tc d\r\n")), "ABC D");
  EXPECT_EQ(service.normalize(QStringLiteral(" \t\r\n ")), "");
}

}  // namespace
}  // namespace orvanta::testing
