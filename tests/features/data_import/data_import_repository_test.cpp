/*
 * Runs file imports against a real SQLite database, in the two steps the code under test has: a
 * CSV text is previewed into rows with a verdict, then that preview is committed under a request
 * id and an actor. Tests seed products, categories, users or customers, compare the verdicts as
 * text, and then read the tables back to see what was or was not written. A preview can be older
 * than the database it is committed to, so several tests change data between the two steps. Audit
 * rows matter as much as stored rows here, because a repeated request is answered from them.
 */
#include "import_fixture.h"

#include "core/database/tables/products_table.h"
#include "core/database/tables/resources_table.h"
#include "core/utils/ordered_json.h"

namespace orvanta::testing {
namespace {

// Joins with CRLF and adds no final line break. The first entry is the header and counts as row 1,
// so the entry at index i is reported as row i + 1, and the first data row is number 2.
QByteArray csv(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")).toUtf8(); }

// Fixes the cell order for the product files below: name, price, category, barcode, stock, cost. A
// row such as "عصير,5,مشروبات,,5,0" therefore has no barcode, a stock of 5 and a cost of 0.
const QString kProductHeader = QStringLiteral("Product Name,Selling Price,Category,Barcode,Stock,Cost");

class DataImportRepositoryTest : public DataImportTest {
 protected:
  // A product added through the inventory repository, as a person would.
  void addProduct(const QString& name, std::optional<QString> barcode = std::nullopt) {
    // Prices are stored in hundredths, so 500 is 5.00. The ASSERT needs a function returning void,
    // and when it fails it ends this helper alone: the calling test goes on.
    AddProductParams p;
    p.name = name;
    p.categoryId = drinks;
    p.barcode = std::move(barcode);
    p.price = 500;
    p.unit = QStringLiteral("piece");
    p.actorId = admin;
    ASSERT_TRUE(await(inventory->addProduct(p)).isOk());
  }

  // Writes the row straight into the table, so a test can set up an inactive or deleted category
  // in one step. The flags are set on the companion after insert() has filled in the required
  // columns.
  QString categoryNamed(const QString& name, bool active, bool deleted) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      auto row = CategoriesCompanion::insert(id, name, DateTime::now(), DateTime::now());
      row.isActive = active;
      row.isDeleted = deleted;
      d.categories().insert(row);
    });
    return id;
  }

  ProductModel storedProduct(const QString& name) {
    // The lookup result is dereferenced without a check, so call this for a name that must be
    // stored. To show that a product is absent, use count() instead.
    return *sync([&](AppDatabase& d) { return d.products().lookup("WHERE name = ? AND is_deleted = 0", {name}); });
  }

  // Makes SQLite refuse one statement of a create operation, the way a constraint would.
  void refuseInsertsInto(const char* table, const QString& when) {
    // RAISE(ABORT) undoes the refused statement and reports an error, but earlier statements of
    // the same transaction stay until the caller rolls back, which is what the callers test. The
    // condition is an SQL expression that may use NEW. The trigger name is fixed, so a second call
    // in one test needs a DROP TRIGGER first.
    sql(std::string("CREATE TRIGGER refuse_import BEFORE INSERT ON ") + table + " WHEN " + when.toStdString() +
        " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  }
};

TEST_F(DataImportRepositoryTest, ProductRowsAreCheckedOneByOneAgainstTheDatabaseAndEachOther) {
  // Seeds both ways of matching an existing product: tea has no barcode and can be met by name,
  // cola carries EX-1 and can be met by barcode. The two categories exist in the table but may not
  // be used, one inactive and one deleted.
  addProduct(QStringLiteral("شاي"));
  addProduct(QStringLiteral("كولا"), QStringLiteral("EX-1"));
  categoryNamed(QStringLiteral("قديمة"), false, false);
  categoryNamed(QStringLiteral("محذوفة"), true, true);
  // One letter over the limit and exactly on it: 201 letters must be refused and 200 accepted. The
  // barcode of 101 digits is likewise too long.
  const QString longName(201, QChar(0x0628));
  const QString longestName(200, QChar(0x0628));
  const QString longBarcode(101, QLatin1Char('7'));

  // The order of the rows matters, since a row is also compared with those before it. The two
  // juice rows show that an invalid row does not claim its name: the first fails for want of a
  // cost, and the second is still not a duplicate. "Green  Tea" followed by "green tea" shows that
  // case and repeated spaces are ignored when names are compared.
  const ImportPreview p = previewed(csv({
      kProductHeader,
      "قهوة,15,مشروبات,,,",
      ",15,مشروبات,,,",
      "ماء,0,مشروبات,,,",
      "ماء,10000000.01,مشروبات,,,",
      "ماء,5,,,,",
      "ماء,5,قديمة,,,",
      "ماء,5,محذوفة,,,",
      "عصير,5,مشروبات,,5,",
      "عصير,5,مشروبات,,5,0",
      "  شاي ,5,عام,,,",
      "شاي,5,عام,NEW-1,,",
      "كولا جديدة,5,مشروبات,ex-1,,",
      "Green  Tea,5,مشروبات,,,",
      "green tea,6,  مشروبات ,,,",
      "x,5,مشروبات,,3.5,2",
      "x,5,مشروبات,,,abc",
      longName + ",5,مشروبات,,,",
      longestName + ",5,مشروبات,,,",
      ",0,,,,",
      "y," + QStringLiteral("١٢٫٥") + ",مشروبات," + longBarcode + ",,",
      "بسكويت,١٢٫٥,مشروبات,,٣,٢",
      QStringLiteral("ك") + QChar(0) + QStringLiteral("عك,5,مشروبات,,,"),
      QStringLiteral("كعك,5,مشروبات,K") + QChar(0x7F) + QStringLiteral("1,,"),
      "كيك,\"1.250,75\",مشروبات,,,",
      QStringLiteral("كعك") + QChar(0x2028) + QStringLiteral("محلى,5,مشروبات,,,"),
  }));

  EXPECT_TRUE(p.missingRequired().isEmpty());
  // A verdict is the row number, the status and the problems joined by " / ", so row 20 shows that
  // checking goes on after the first problem. Row 12 repeats the name of the stored tea but is
  // valid through its new barcode, while row 13 has a new name and is a duplicate because ex-1
  // equals EX-1. Arabic digits are read as numbers in row 22, but "1.250,75" is not accepted as a
  // price.
  EXPECT_EQ(verdicts(p.rows()), (QStringList{
                                    "2 valid",
                                    "3 invalid الاسم مطلوب",
                                    "4 invalid السعر غير صالح",
                                    "5 invalid السعر غير صالح",
                                    "6 invalid الفئة مطلوبة",
                                    "7 invalid الفئة غير موجودة",
                                    "8 invalid الفئة غير موجودة",
                                    "9 invalid الكمية الموجبة تحتاج تكلفة افتتاحية صريحة",
                                    "10 requiresZeroCostConfirmation تكلفة الصفر تحتاج تأكيد المشغّل",
                                    "11 duplicateExisting موجود مسبقاً",
                                    "12 valid",
                                    "13 duplicateExisting موجود مسبقاً",
                                    "14 valid",
                                    "15 duplicateInFile مكرر في الملف",
                                    "16 invalid الكمية غير صالحة",
                                    "17 invalid سعر التكلفة غير صالح",
                                    "18 invalid الاسم أطول من الحد المسموح",
                                    "19 valid",
                                    "20 invalid الاسم مطلوب / السعر غير صالح / الفئة مطلوبة",
                                    "21 invalid الباركود أطول من الحد المسموح",
                                    "22 valid",
                                    "23 invalid لا يُسمح برموز غير مرئية في الاسم",
                                    "24 invalid لا يُسمح برموز غير مرئية في الباركود",
                                    "25 invalid السعر غير صالح",
                                    "26 invalid لا يُسمح برموز غير مرئية في الاسم",
                                }));
  // Index 8 is row 10, the juice with a stated cost of 0. It has no barcode, so its key is "n:"
  // and the name; a row with a barcode gets "b:" and the barcode.
  EXPECT_EQ(p.rows()[8].zeroCostKey, QString("n:عصير"));
  // The four counts add up to the 25 data rows: 5 + 3 + 16 + 1. Rows 11, 13 and 15 are the skipped
  // ones, as both kinds of duplicate count there, and the row waiting for confirmation has a count
  // of its own.
  EXPECT_EQ(p.validCount(), 5);
  EXPECT_EQ(p.skippedCount(), 3);
  EXPECT_EQ(p.invalidCount(), 16);
  EXPECT_EQ(p.requiresZeroCostConfirmationCount(), 1);
  EXPECT_EQ(count("products"), 2);  // a preview writes nothing
}

TEST_F(DataImportRepositoryTest, ColumnsAreMappedByTheirHeadersInFieldOrder) {
  const ProductImportHandler products(inventory);
  // The this-> is needed: the new variable is already in scope inside its own initializer, so a
  // plain customers would name the handler being built and not the fixture's repository. The same
  // holds for resources below.
  const CustomerImportHandler customers(this->customers);
  const ResourceImportHandler resources(this->resources);
  struct Case {
    const ImportEntityHandler& handler;
    QStringList header;
    std::map<QString, int> mapping;
  };
  // A mapping goes from field to column index, starting at 0. When two headers fit one field the
  // first column wins, so "name, name, price" gives name 0 and price 2, and "Hourly Rate" is taken
  // before "Rate". Case, outer spaces, underscores and hyphens do not matter, and a header that
  // fits no field, such as "notes" for products, is left out.
  const Case cases[] = {
      {products, {"Product Name", "Selling Price", "Category"}, {{"name", 0}, {"price", 1}, {"category", 2}}},
      {products, {"الإسم", "سعر"}, {{"name", 0}, {"price", 1}}},
      {products, {"name", "name", "price"}, {{"name", 0}, {"price", 2}}},
      {products,
       {"code", "QTY", "Cost_Price", " PRICE ", "item", "القسم", "notes"},
       {{"barcode", 0}, {"stock", 1}, {"cost", 2}, {"price", 3}, {"name", 4}, {"category", 5}}},
      {customers, {"Mobile", "Customer-Name", "ملاحظة"}, {{"phone", 0}, {"name", 1}, {"notes", 2}}},
      // "سعر" is the price of a product but the hourly rate of a resource.
      {resources, {"الاسم", "النشاط", "سعر"}, {{"name", 0}, {"activity", 1}, {"rate", 2}}},
      {resources, {"Pricing Plan", "Hourly Rate", "Rate"}, {{"plan", 0}, {"rate", 1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(autoImportMapping(c.handler.fields(), c.header), c.mapping) << c.header.join(",").toStdString();
  }
}

TEST_F(DataImportRepositoryTest, ARequiredColumnNoHeaderNamesIsListedAndReadAsEmpty) {
  const ImportPreview p = previewed(csv({"name,price", "قهوة,15"}));
  // The absent column does not fail the preview. It is listed for the caller, and the rows are
  // still judged with that cell empty, so row 2 gets the same problem as a row with a blank
  // category.
  EXPECT_EQ(p.missingRequired(), QStringList{"category"});
  EXPECT_EQ(p.mapping(), (std::map<QString, int>{{"name", 0}, {"price", 1}}));
  EXPECT_EQ(verdicts(p.rows()), QStringList{"2 invalid الفئة مطلوبة"});

  // A mapping given by the caller is used as it is, two fields on one column included; a column
  // the row lacks reads as empty.
  const Result<ImportPreview> given = preview(csv({"a,b", "عام,15"}), ImportEntity::products,
                                              std::map<QString, int>{{"name", 0}, {"category", 0}, {"price", 1}, {"cost", 7}});
  ASSERT_TRUE(given.isOk());
  // Nothing is missing although the headers "a" and "b" name no field, because the given mapping
  // covers the required ones. Column 0 serves as both name and category, and cost points at column
  // 7 of a row with two cells, which reads as an empty optional cell.
  EXPECT_TRUE(given.value().missingRequired().isEmpty());
  EXPECT_EQ(verdicts(given.value().rows()), QStringList{"2 valid"});
  EXPECT_EQ(cellText(given.value().rows()[0].cells, "category"), "عام");
}

TEST_F(DataImportRepositoryTest, ABadFileOrAnUnknownKindIsAValidationFailure) {
  // 0xD4 opens a two-byte UTF-8 sequence and must be followed by a byte from 0x80 to 0xBF; 0xC7 is
  // not one, so the text cannot be decoded. The header before it is plain ASCII, which shows that
  // the whole content is checked.
  const Result<ImportPreview> notUtf8 = preview(QByteArray("name\r\n\xD4\xC7\xED"));
  ASSERT_TRUE(notUtf8.isFailure());
  EXPECT_EQ(notUtf8.failure(),
            ValidationFailure("تعذر قراءة الملف. احفظه من Excel بصيغة \"CSV UTF-8\" ثم أعد المحاولة", "IMPORT_NOT_UTF8"));
  EXPECT_EQ(preview(QByteArray()).failure().code(), "IMPORT_EMPTY");

  // With an empty handler list no kind is supported, not even products. The file text itself is
  // readable, so the failure comes from the kind alone.
  DataImportRepositoryImpl withoutHandlers(db, {});
  const Result<ImportPreview> unknown = await(withoutHandlers.preview("name\nx", std::nullopt, ImportEntity::products));
  ASSERT_TRUE(unknown.isFailure());
  EXPECT_EQ(unknown.failure(), ValidationFailure("نوع الاستيراد غير مدعوم"));
}

TEST_F(DataImportRepositoryTest, ACommitStoresProductsThroughTheStockEngineAndRecordsItsCounts) {
  addProduct(QStringLiteral("شاي"));
  const ImportPreview p = previewed(csv({
      kProductHeader,
      "Green  Tea,12.5,مشروبات,gt-1,4,2.25",
      "قهوة,15,عام,,,",
      "بسكويت,١٢٫٥,مشروبات,,٣,٢",
      "شاي,5,عام,,,",
      "green tea 2,5,عام,GT-1,,",
      ",5,عام,,,",
  }));
  // The six rows split into three products to store, two duplicates and one invalid row. "شاي" is
  // met by name in the database, and "green tea 2" by its barcode, since GT-1 equals the gt-1 of
  // the first row.
  const Result<ImportResult> r = commit(p, "request-1");
  ASSERT_TRUE(r.isOk()) << r.failure().toString().toStdString();
  EXPECT_EQ(r.value().insertedCount, 3);
  EXPECT_EQ(r.value().skippedCount, 2);
  EXPECT_EQ(r.value().invalidCount, 1);
  EXPECT_EQ(r.value().pendingZeroCostCount, 0);
  EXPECT_EQ(r.value().fileRowCount, 6);
  EXPECT_FALSE(r.value().isReplay);
  // The result lists the rows that were not stored and keeps their numbers in the file, so the
  // three inserted rows do not appear.
  EXPECT_EQ(verdicts(r.value().rows),
            (QStringList{"5 duplicateExisting موجود مسبقاً", "6 duplicateInFile مكرر في الملف", "7 invalid الاسم مطلوب"}));

  // The name is stored with its double space reduced to one, and the barcode in capitals. Money is
  // kept in hundredths: 12.5 becomes 1250 and 2.25 becomes 225.
  const ProductModel tea = storedProduct("Green Tea");
  EXPECT_EQ(tea.price, 1250);
  EXPECT_EQ(tea.costPrice, 225);
  EXPECT_EQ(tea.barcode, QString("GT-1"));
  EXPECT_EQ(tea.unit, "piece");
  EXPECT_EQ(tea.reorderLevel, 10);
  EXPECT_EQ(tea.categoryId, drinks);
  // The opening stock is declared through the stock engine: pool, valuation and its movement.
  EXPECT_EQ(tea.quantity, 4);
  // 4 pieces at 225 give 900. The biscuits, written with Arabic digits, give 3 times 200, or 600.
  EXPECT_EQ(tea.inventoryValueTotal, 900);
  EXPECT_EQ(tea.inventoryValuationStatus, "estimated_opening");
  EXPECT_EQ(count("inventory_movements", "product_id = ? AND type = 'initial'", {tea.id}), 1);
  EXPECT_EQ(count("inventory_value_events", "product_id = ?", {tea.id}), 1);
  const ProductModel biscuits = storedProduct("بسكويت");
  EXPECT_EQ(biscuits.quantity, 3);
  EXPECT_EQ(biscuits.inventoryValueTotal, 600);
  const ProductModel coffee = storedProduct("قهوة");
  EXPECT_EQ(coffee.quantity, 0);
  // A row without stock opens no valuation and writes no opening movement, so the status stays
  // "empty". Without this check, a movement of zero pieces could slip in unnoticed.
  EXPECT_EQ(coffee.inventoryValuationStatus, "empty");
  EXPECT_EQ(count("inventory_movements", "product_id = ?", {coffee.id}), 0);
  // Each product keeps the audit row of its own create operation.
  EXPECT_EQ(count("audit_logs", "entity_type = 'product'"), 4);

  // One row covers the whole import, besides the four product rows counted above: three imported
  // products and the tea added by hand. Its entity id is the request id, which is how a repeated
  // request finds it.
  const std::vector<AuditLogModel> audit = importAuditRows();
  ASSERT_EQ(audit.size(), 1u);
  EXPECT_EQ(audit[0].entityType, "data_import");
  EXPECT_EQ(audit[0].entityId, QString("request-1"));
  EXPECT_EQ(audit[0].userId, admin);
  EXPECT_EQ(audit[0].oldValue, std::nullopt);
  // Compared as text, so the order of the JSON keys is part of the expectation. The key for
  // pending zero-cost rows is absent when there are none; the test of zero-cost rows shows it
  // present.
  EXPECT_EQ(audit[0].newValue, QString(R"({"entity":"products","file_rows":6,"inserted":3,"skipped":2,"invalid":1})"));
}

TEST_F(DataImportRepositoryTest, TheSameRequestCommittedAgainIsAnsweredFromItsAuditRowAndWritesNothing) {
  const ImportPreview p = previewed(csv({kProductHeader, "قهوة,15,عام,,,", "ماء,0,عام,,,"}));
  // A refused commit writes no audit row, so the same request may be sent again.
  ASSERT_EQ(commit(p, "request-7", employee).failure().code(), "PERMISSION_DENIED");

  const Result<ImportResult> first = commit(p, "request-7");
  ASSERT_TRUE(first.isOk());
  EXPECT_EQ(first.value().insertedCount, 1);
  // The spaces around the id are trimmed before it is looked up, so this is the same request. Had
  // the rows been judged again, the coffee would now be a duplicate and the inserted count 0.
  const Result<ImportResult> again = commit(p, " request-7 ");
  ASSERT_TRUE(again.isOk());
  // The audit row holds counts but no rows, so a repeat returns the first result without its row
  // list and with isReplay set. Comparing the whole object also checks the counts that are not
  // named here.
  ImportResult expected = first.value();
  expected.rows.clear();
  expected.isReplay = true;
  EXPECT_EQ(again.value(), expected);
  EXPECT_EQ(count("products"), 1);
  EXPECT_EQ(importAuditRows().size(), 1u);

  // An id of spaces is empty once trimmed. It is refused because a repeat could not be recognised
  // without an id.
  EXPECT_EQ(commit(p, "   ").failure(), ValidationFailure("معرف طلب الاستيراد مطلوب"));
}

TEST_F(DataImportRepositoryTest, OnlyAnActiveAdministratorMayCommitAndARefusalWritesNothing) {
  const QString plainEmployee = ::orvanta::testing::seedUser(*db, {.username = "plain"});
  const QString inactiveAdmin = ::orvanta::testing::seedUser(*db, {.username = "former", .role = "admin", .isActive = false});
  const QString adminWithoutRight = ::orvanta::testing::seedUser(*db, {.username = "boss2", .role = "admin"});
  // A grant row with false takes away a right the role would otherwise bring. That makes this
  // account an administrator by role who still may not import customers.
  sync([&](AppDatabase& d) {
    d.userPermissionGrants().insert(
        UserPermissionGrantsCompanion::insert(adminWithoutRight, permissionName(Permission::editCustomers), false));
  });
  // Two messages tell the two checks apart. An employee with the right gets the administrator
  // message and one without it gets the message about rights, so the right is checked before the
  // role.
  const QString adminOnly = "استيراد البيانات متاح للمدير فقط";
  const QString noRight = "ليس لديك صلاحية للقيام بهذا الإجراء";
  // One valid row for each kind, so that a table left empty can be put down to the refusal and not
  // to a bad row.
  const std::map<ImportEntity, QByteArray> files = {
      {ImportEntity::products, csv({kProductHeader, "قهوة,15,عام,,,"})},
      {ImportEntity::customers, csv({"name,phone", "علي,01001234567"})},
      {ImportEntity::resources, csv({"name,activity,rate", "طاولة,بلياردو,30"})},
  };
  struct Case {
    const char* who;
    QString actor;
    ImportEntity entity;
    QString message;
  };
  const Case cases[] = {
      {"an employee holding every right", employee, ImportEntity::products, adminOnly},
      {"an employee holding every right", employee, ImportEntity::customers, adminOnly},
      {"an employee holding every right", employee, ImportEntity::resources, adminOnly},
      {"an employee without the right", plainEmployee, ImportEntity::resources, noRight},
      {"an administrator whose right was taken away", adminWithoutRight, ImportEntity::customers, noRight},
      {"an inactive administrator", inactiveAdmin, ImportEntity::resources, noRight},
      {"an unknown user", newId(), ImportEntity::products, noRight},
      {"nobody", "  ", ImportEntity::products, noRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    // The preview asks for no actor and must succeed for these cases too. A new request id each
    // time keeps one case from being answered as a repeat of another.
    const Result<ImportResult> r = commit(previewed(files.at(c.entity), c.entity), newId(), c.actor);
    ASSERT_TRUE(r.isFailure());
    EXPECT_EQ(r.failure(), PermissionFailure(c.message));
  }
  EXPECT_EQ(count("products"), 0);
  EXPECT_EQ(count("customers"), 0);
  EXPECT_EQ(count("resources", "name = 'طاولة'"), 0);
  EXPECT_TRUE(importAuditRows().empty());
}

TEST_F(DataImportRepositoryTest, ZeroCostRowsAreStoredOnlyWhenTheirKeyIsConfirmed) {
  const ImportPreview p = previewed(csv({kProductHeader, "عصير,5,عام,,5,0", "ماء,3,عام,W-1,2,0", "قهوة,15,عام,,,"}));
  ASSERT_EQ(p.requiresZeroCostConfirmationCount(), 2);

  // Confirms the water by its barcode key and leaves out the juice's name key. Water and coffee
  // are stored, the juice is counted as pending, and the import as a whole still succeeds.
  const Result<ImportResult> pending = commit(p, "unconfirmed", admin, {QStringLiteral("b:W-1")});
  ASSERT_TRUE(pending.isOk());
  EXPECT_EQ(pending.value().insertedCount, 2);
  EXPECT_EQ(pending.value().pendingZeroCostCount, 1);
  EXPECT_EQ(verdicts(pending.value().rows),
            QStringList{"2 requiresZeroCostConfirmation تكلفة الصفر تحتاج تأكيد المشغّل"});
  EXPECT_EQ(pending.value().rows[0].zeroCostKey, QString("n:عصير"));
  EXPECT_EQ(importAuditRows().back().newValue,
            QString(R"({"entity":"products","file_rows":3,"inserted":2,"skipped":0,"invalid":0,"zero_cost_pending":1})"));

  const ProductModel water = storedProduct("ماء");
  EXPECT_EQ(water.quantity, 2);
  // A confirmed cost of zero is a real valuation: 2 pieces worth 0, marked as an estimated
  // opening. That differs from the "empty" status of a product without stock.
  EXPECT_EQ(water.inventoryValueTotal, 0);
  EXPECT_EQ(water.inventoryValuationStatus, "estimated_opening");
  EXPECT_EQ(count("products", "name = 'عصير'"), 0);

  // Committed again with its key confirmed (a new request), the juice comes in; the others are
  // now in the database.
  const Result<ImportResult> confirmed = commit(p, "confirmed", admin, {QStringLiteral("n:عصير")});
  ASSERT_TRUE(confirmed.isOk());
  EXPECT_EQ(confirmed.value().insertedCount, 1);
  // Water and coffee are skipped as duplicates. The water's zero cost is not confirmed in this
  // request, yet the row is not pending, so the check for duplicates comes before the question
  // about cost.
  EXPECT_EQ(confirmed.value().skippedCount, 2);
  EXPECT_EQ(storedProduct("عصير").quantity, 5);
}

TEST_F(DataImportRepositoryTest, DuplicatesAndRulesAreJudgedAgainWhenCommitting) {
  const ImportPreview customersPreview =
      previewed(csv({"name,phone", "علي,01001234567", "منى,01112223333"}), ImportEntity::customers);
  const ImportPreview productsPreview = previewed(csv({kProductHeader, "قهوة,15,مشروبات,,,", "شاي,15,عام,,,"}));
  // Between preview and commit another desk registers Ali and removes a category.
  seedCustomer("Ali", "+20 100 123 4567");
  // The drinks category is the one named by the coffee row, which was valid in the preview. The
  // tea row uses another category and must still go in.
  sql("UPDATE categories SET is_deleted = 1 WHERE id = ?", {drinks});

  const Result<ImportResult> c = commit(customersPreview, "customers");
  ASSERT_TRUE(c.isOk());
  // "+20 100 123 4567" is the international form of 01001234567, so Ali's row, valid in the
  // preview, is now a duplicate. Only Mona is inserted.
  EXPECT_EQ(c.value().insertedCount, 1);
  EXPECT_EQ(c.value().skippedCount, 1);
  EXPECT_EQ(verdicts(c.value().rows), QStringList{"2 duplicateExisting موجود مسبقاً"});

  // A row refused now is counted as invalid, not as a skipped duplicate.
  const Result<ImportResult> p = commit(productsPreview, "products");
  ASSERT_TRUE(p.isOk());
  EXPECT_EQ(p.value().insertedCount, 1);
  EXPECT_EQ(p.value().skippedCount, 0);
  EXPECT_EQ(p.value().invalidCount, 1);
  EXPECT_EQ(verdicts(p.value().rows), QStringList{"2 invalid الفئة غير موجودة"});
}

TEST_F(DataImportRepositoryTest, AProductTheInventoryRefusesBecomesAnInvalidRowAndLeavesNothingOfItself) {
  const ImportPreview p = previewed(csv({kProductHeader, "قهوة,15,عام,,2,3", "مرفوض,15,عام,R-1,2,3", "شاي,15,عام,,,"}));
  // The product row goes in first; its opening movement is refused.
  refuseInsertsInto("inventory_movements", "(SELECT name FROM products WHERE id = NEW.product_id) = 'مرفوض'");

  const Result<ImportResult> r = commit(p);
  // For products one refused row does not end the import. Its error text becomes the row's
  // problem, and the commit goes on with the tea after it.
  ASSERT_TRUE(r.isOk()) << r.failure().toString().toStdString();
  EXPECT_EQ(r.value().insertedCount, 2);
  EXPECT_EQ(r.value().invalidCount, 1);
  ASSERT_EQ(r.value().rows.size(), 1u);
  EXPECT_EQ(r.value().rows[0].number, 3);
  EXPECT_EQ(r.value().rows[0].status, ImportRowStatus::invalid);
  ASSERT_EQ(r.value().rows[0].problems.size(), 1);
  EXPECT_TRUE(r.value().rows[0].problems[0].contains("refused by the test")) << r.value().rows[0].problems[0].toStdString();
  // The product row written before the refusal must be gone again. One value event remains, for
  // the coffee, as the tea has no stock; two audit rows remain, for coffee and tea.
  EXPECT_EQ(count("products", "name = 'مرفوض'"), 0);
  EXPECT_EQ(count("inventory_value_events"), 1);
  EXPECT_EQ(count("audit_logs", "entity_type = 'product'"), 2);
  EXPECT_EQ(importAuditRows().size(), 1u);
}

TEST_F(DataImportRepositoryTest, AResourceOrCustomerTheirFeatureRefusesEndsTheImportWithNothingSaved) {
  const ImportPreview resourcesPreview =
      previewed(csv({"name,activity,plan,rate", "طاولة 1,بلياردو,ساعة,", "طاولة 2,بلياردو,,25"}), ImportEntity::resources);
  // The second table is refused after the first has been accepted, so an empty result proves that
  // the first was rolled back. This is where resources and customers differ from products, whose
  // refused rows are reported one by one.
  refuseInsertsInto("resources", "NEW.name = 'طاولة 2'");
  const Result<ImportResult> resources = commit(resourcesPreview, "resources");
  ASSERT_TRUE(resources.isFailure());
  EXPECT_EQ(resources.failure().kind(), FailureKind::Validation);
  EXPECT_EQ(resources.failure().code(), "VALIDATION_ERROR");
  EXPECT_EQ(count("resources", "name LIKE 'طاولة%'"), 0);
  // The helper gives its trigger the same name each time, so the one on resources has to go before
  // the one on customers can be created.
  sql("DROP TRIGGER refuse_import");

  const ImportPreview customersPreview =
      previewed(csv({"name,phone", "علي,01001234567", "منى,01112223333"}), ImportEntity::customers);
  refuseInsertsInto("customers", "NEW.name = 'منى'");
  const Result<ImportResult> customers = commit(customersPreview, "customers");
  ASSERT_TRUE(customers.isFailure());
  // The error behind a customer reaches the caller as an unexpected one, with a message that says
  // nothing was saved before giving the cause. The resource failure above keeps a validation code
  // instead.
  EXPECT_EQ(customers.failure().code(), "UNEXPECTED_ERROR");
  EXPECT_TRUE(customers.failure().message().startsWith("فشل الاستيراد ولم يتم حفظ أي بيانات: "))
      << customers.failure().message().toStdString();
  EXPECT_EQ(count("customers"), 0);
  // The audit row of the first resource is written in the same transaction and has to vanish with
  // it.
  EXPECT_EQ(count("audit_logs", "entity_type = 'resource'"), 0);
  EXPECT_TRUE(importAuditRows().empty());
}

TEST_F(DataImportRepositoryTest, CustomersAreKeyedByTheirMobileNumberInEveryWrittenForm) {
  seedCustomer("Old", "+20 100 123 4567");
  const ImportPreview p = previewed(csv({
                                        "الاسم,رقم الموبايل,ملاحظات",
                                        "علي,01001234567,",
                                        "عمر,01112223333,  زبون دائم ",
                                        "منى,0111 222 3333,",
                                        ",01234567890,",
                                        "سارة,٠١٢٣٤٥٦٧٨٩٠,",
                                        "هناء,0223456789,",
                                        "نور,,",
                                        QString(201, QChar(0x0628)) + ",01598765432,",
                                        QString(200, QChar(0x0628)) + ",01598765433,",
                                    }),
                                    ImportEntity::customers);
  // Numbers are compared in one form: "0111 222 3333" equals the number of row 3, and row 6 in
  // Arabic digits is 01234567890. A name of 201 letters is refused while one of 200 passes.
  EXPECT_EQ(verdicts(p.rows()), (QStringList{
                                    "2 duplicateExisting موجود مسبقاً",
                                    "3 valid",
                                    "4 duplicateInFile مكرر في الملف",
                                    "5 invalid الاسم مطلوب",
                                    "6 valid",  // the earlier row of this phone was invalid
                                    "7 invalid رقم الهاتف غير صالح",
                                    "8 invalid رقم الهاتف غير صالح",
                                    "9 invalid الاسم أطول من الحد المسموح",
                                    "10 valid",
                                }));
  ASSERT_TRUE(commit(p).isOk());
  // Sorting by phone gives a fixed order to index: 01112223333, 01234567890, 01598765433. The
  // customer seeded as Old is left out.
  const std::vector<CustomerModel> stored =
      sync([](AppDatabase& d) { return d.customers().list("WHERE name <> 'Old' ORDER BY phone"); });
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].phone, QString("01112223333"));
  EXPECT_EQ(stored[0].notes, QString("زبون دائم"));
  EXPECT_EQ(stored[1].name, "سارة");
  EXPECT_EQ(stored[1].phone, QString("01234567890"));
  // An empty notes cell is stored as null and not as an empty text, while the notes of the first
  // customer lose their outer spaces.
  EXPECT_EQ(stored[1].notes, std::nullopt);
  EXPECT_EQ(stored[2].name, QString(200, QChar(0x0628)));
}

TEST_F(DataImportRepositoryTest, ResourcesNeedAnActivityAndAPlanOfItOrAnHourlyRate) {
  // Inserted by SQL to keep the double space in "PS  Old". The row "ps old" must still be found as
  // existing, so the stored name has to be normalised for the comparison as well as the one from
  // the file.
  sql("INSERT INTO resources (id, name, type, category, status, hourly_rate, created_at, updated_at) "
      "VALUES (?, 'PS  Old', 'custom', 'custom', 'available', 100, ?, ?)",
      {newId(), DateTime::now(), DateTime::now()});
  const ImportPreview p = previewed(csv({
                                        "الاسم,النشاط,خطة التسعير,سعر الساعة",
                                        "طاولة 1,بلياردو,ساعة,",
                                        "طاولة 2,بلياردو,ساعة,99",
                                        "جهاز 1,بلايستيشن,,45",
                                        "جهاز 2,بلايستيشن,مسائي,",
                                        "جهاز 3,بلايستيشن,,",
                                        "جهاز 4,بلايستيشن,,0",
                                        "جهاز 5,بلايستيشن,,abc",
                                        "جهاز 6,تنس,,",
                                        "جهاز 7,بلايستيشن,ذهبي,",
                                        QString(101, QChar(0x0628)) + ",بلايستيشن,,20",
                                        QString(100, QChar(0x0628)) + ",بلايستيشن,,20",
                                        " طاولة   1 ,بلياردو,ساعة,",
                                        "ps old,بلايستيشن,,20",
                                        "جهاز 8,بلايستيشن,ساعة,0",
                                    }),
                                    ImportEntity::resources);
  // A rate of 0 without a plan counts as no rate (row 7), but "abc" is a wrong rate (row 8). An
  // existing plan of another activity and an unknown plan have different messages (rows 5 and 10).
  // Resource names stop at 100 letters, not at the 200 of products and customers.
  EXPECT_EQ(verdicts(p.rows()), (QStringList{
                                    "2 valid",
                                    "3 valid",
                                    "4 valid",
                                    "5 invalid خطة التسعير لا تخص هذا النشاط",
                                    "6 invalid حدد خطة التسعير أو سعر الساعة",
                                    "7 invalid حدد خطة التسعير أو سعر الساعة",
                                    "8 invalid سعر الساعة غير صالح",
                                    "9 invalid النشاط غير موجود / حدد خطة التسعير أو سعر الساعة",
                                    "10 invalid خطة التسعير غير موجودة",
                                    "11 invalid الاسم أطول من الحد المسموح",
                                    "12 valid",
                                    "13 duplicateInFile مكرر في الملف",
                                    "14 duplicateExisting موجود مسبقاً",
                                    "15 valid",
                                }));
  const Result<ImportResult> r = commit(p);
  ASSERT_TRUE(r.isOk()) << r.failure().toString().toStdString();
  // Rows 2, 3, 4, 12 and 15 of the file, the ones judged valid above.
  EXPECT_EQ(r.value().insertedCount, 5);
  const auto stored = [&](const QString& name) {
    return *sync([&](AppDatabase& d) { return d.resources().lookup("WHERE name = ?", {name}); });
  };
  // A plan brings its own rate, whatever the rate cell says.
  EXPECT_EQ(stored("طاولة 2").hourlyRate, 3000);
  // The plan name "ساعة" exists for both activities and is looked up within the row's own: 3000
  // for the billiards table, 5000 here. The rate cells of 99 and 0 are ignored.
  EXPECT_EQ(stored("جهاز 8").hourlyRate, 5000);
  const ResourceModel ps = stored("جهاز 1");
  EXPECT_EQ(ps.hourlyRate, 4500);
  EXPECT_EQ(ps.activityId, playstation);
  EXPECT_EQ(ps.category, "custom");
  EXPECT_EQ(ps.type, "custom");
  // The first two tables were imported with this plan, and each is linked to it by one row. A
  // resource with a bare hourly rate is not linked to it.
  EXPECT_EQ(count("resource_pricing_options", "pricing_plan_id = ?", {billiardsHour}), 2);
}

}  // namespace
}  // namespace orvanta::testing
