/*
 * Exercises the product, category and inventory movement DAOs against the database that the
 * DaoTest fixture provides. Products are seeded through one helper whose defaults describe an
 * active, empty product in the built-in category, so a test names only what matters to it. The DAO
 * calls run inside sync, and product lists are reduced to sorted names before comparison. Much of
 * the code pins down which rows a query hides: deleted ones disappear from product reads, while
 * inactive ones are treated differently from query to query.
 */
#include "core/database/built_in_rows.h"
#include "core/database/daos/categories_dao.h"
#include "core/database/daos/inventory_movements_dao.h"
#include "core/database/daos/products_dao.h"

#include "support/dao_fixture.h"

#include <algorithm>

namespace orvanta {
namespace {

using testing::newId;

class StockDaos : public testing::DaoTest {
 protected:
  // Tests fill this with designated initialisers, which must follow the order of declaration; a
  // field moved here breaks callers that name it together with its neighbours.
  struct ProductSeed {
    const char* name;
    std::optional<const char*> barcode = std::nullopt;
    int64_t quantity = 0;
    int64_t reorderLevel = 10;
    bool active = true;
    bool deleted = false;
  };

  QString seedProduct(const ProductSeed& seed, const QString& categoryId = QString::fromLatin1(kDefaultCategoryId)) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      auto row = ProductsCompanion::insert(id, QString::fromUtf8(seed.name), categoryId, 1500, 900, DateTime::now(),
                                           DateTime::now());
      if (seed.barcode) row.barcode = std::optional<QString>(QString::fromUtf8(*seed.barcode));
      row.quantity = seed.quantity;
      // A stocked product gets a total that agrees with its unit figure of 900, so 5 pieces carry
      // 4500. With no stock, both valuation fields keep their defaults.
      if (seed.quantity > 0) {
        row.inventoryValueTotal = seed.quantity * 900;
        row.inventoryValuationStatus = QStringLiteral("verified");
      }
      row.reorderLevel = seed.reorderLevel;
      row.isActive = seed.active;
      row.isDeleted = seed.deleted;
      d.productsDao().insertProduct(row);
    });
    return id;
  }

  // Sorting makes the comparison independent of the order the DAO returns, so expected lists must
  // be written in QString order, with Latin names before Arabic ones.
  static std::vector<QString> names(const std::vector<ProductModel>& rows) {
    std::vector<QString> out;
    for (const auto& r : rows) out.push_back(r.name);
    std::sort(out.begin(), out.end());
    return out;
  }
};

// The comparison includes equality: 5 at level 5 is low, 6 is not, and an empty product at level 0
// counts as well. Inactive products are still reported; deleted ones are not.
TEST_F(StockDaos, LowStockMeansAtOrBelowTheProductsOwnReorderLevel) {
  seedProduct({.name = "at level", .quantity = 5, .reorderLevel = 5});
  seedProduct({.name = "empty, level 0", .quantity = 0, .reorderLevel = 0});
  seedProduct({.name = "inactive", .quantity = 1, .reorderLevel = 3, .active = false});
  seedProduct({.name = "above", .quantity = 6, .reorderLevel = 5});
  seedProduct({.name = "deleted", .quantity = 0, .reorderLevel = 5, .deleted = true});
  EXPECT_EQ(names(sync([](AppDatabase& d) { return d.productsDao().getLowStockProducts(); })),
            (std::vector<QString>{"at level", "empty, level 0", "inactive"}));
}

TEST_F(StockDaos, BarcodeLookupIgnoresSurroundingBlanksAndLetterCase) {
  const QString cola = seedProduct({.name = "cola", .barcode = "ABC-123x"});
  seedProduct({.name = "no barcode"});
  seedProduct({.name = "gone", .barcode = "DEL-1", .deleted = true});
  struct Case {
    const char* typed;
    bool found;
  };
  // The whole barcode must match, so "abc-123" does not find "ABC-123x". Empty input finds
  // nothing, even though a product without a barcode exists.
  for (const Case& c : {Case{"  abc-123X\t", true}, Case{"ABC-123X", true}, Case{"abc-123", false},
                        Case{"del-1", false}, Case{"", false}}) {
    const auto found = sync([&](AppDatabase& d) { return d.productsDao().getProductByBarcode(QString::fromUtf8(c.typed)); });
    EXPECT_EQ(found.has_value(), c.found) << c.typed;
    if (found) {
      EXPECT_EQ(found->id, cola);
    }
  }

  // Barcodes that differ only in letter case can both be stored. The lookup then matches two rows
  // and throws instead of picking one.
  seedProduct({.name = "clash", .barcode = "abc-123X"});
  EXPECT_THROW(sync([](AppDatabase& d) { return d.productsDao().getProductByBarcode(QStringLiteral("abc-123x")); }),
               DataMappingError);
}

TEST_F(StockDaos, SearchMatchesNameOrBarcodeAndTakesTheTextLiterally) {
  seedProduct({.name = "Pepsi Can", .barcode = "6221"});
  seedProduct({.name = "شاي", .barcode = "ZX-9"});
  seedProduct({.name = "Cola 50%"});
  seedProduct({.name = "Tea_Pot", .barcode = "A\\B"});
  seedProduct({.name = "deleted pepsi", .deleted = true});
  const std::vector<QString> every = {"Cola 50%", "Pepsi Can", "Tea_Pot", "شاي"};
  struct Case {
    QString text;
    std::vector<QString> found;
  };
  // Text is trimmed and matched anywhere in the name or barcode, ignoring Latin letter case; blank
  // text lists every product that is not deleted. "e%" finds nothing because no stored text has
  // those two characters side by side, whereas as a wildcard it would match "Pepsi Can".
  const std::vector<Case> cases = {
      {"  pEPSI ", {"Pepsi Can"}},
      {"zx-", {"شاي"}},
      {"شا", {"شاي"}},
      {"622", {"Pepsi Can"}},
      {"", every},
      {"   ", every},
      // The wildcards and the escape character are plain characters of the name or barcode.
      {"_", {"Tea_Pot"}},
      {"%", {"Cola 50%"}},
      {"50%", {"Cola 50%"}},
      {"a_p", {"Tea_Pot"}},
      {"e%", {}},
      {"a\\b", {"Tea_Pot"}},
      {"\\", {"Tea_Pot"}},
      {"\\%", {}},
      // A NUL would end LIKE's pattern early; no stored text holds one.
      {QStringLiteral("a") + QChar(u'\0') + QStringLiteral("zzz"), {}},
      {QString(QChar(u'\0')), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names(sync([&](AppDatabase& d) { return d.productsDao().searchProducts(c.text); })), c.found)
        << '"' << c.text.toStdString() << '"';
  }
}

TEST_F(StockDaos, DeletingHidesRowsWithoutTouchingTheirOtherColumns) {
  const QString category = newId();
  sync([&](AppDatabase& d) {
    d.categoriesDao().insertCategory(CategoriesCompanion::insert(category, QStringLiteral("مشروبات"), DateTime::now(),
                                                                 DateTime::now()));
  });
  const QString product = seedProduct({.name = "cola", .barcode = "C1", .quantity = 4}, category);

  EXPECT_EQ(sync([&](AppDatabase& d) { return d.productsDao().softDeleteProduct(product); }), 1);
  // Reads the table directly because the DAO no longer returns the row. This is the only way here
  // to see that isActive and the quantity of 4 survived the deletion.
  const auto stored = sync([&](AppDatabase& d) { return d.products().lookup("WHERE id = ?", {product}); });
  EXPECT_TRUE(stored->isActive);
  EXPECT_EQ(stored->quantity, 4);
  EXPECT_FALSE(sync([&](AppDatabase& d) { return d.productsDao().getProductById(product); }).has_value());
  EXPECT_FALSE(sync([&](AppDatabase& d) { return d.productsDao().getProductByBarcode(QStringLiteral("c1")); }).has_value());
  EXPECT_TRUE(sync([&](AppDatabase& d) { return d.productsDao().searchProducts(QStringLiteral("cola")); }).empty());
  EXPECT_TRUE(sync([&](AppDatabase& d) { return d.productsDao().getAllProducts(); }).empty());

  // Deleting the category does not cascade: juice is still listed under its id, while cola is
  // missing because it was deleted itself.
  const QString kept = seedProduct({.name = "juice"}, category);
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.categoriesDao().deleteCategory(category); }), 1);
  const auto inCategory = sync([&](AppDatabase& d) { return d.productsDao().getProductsByCategory(category); });
  ASSERT_EQ(inCategory.size(), 1U);
  EXPECT_EQ(inCategory[0].id, kept);
  EXPECT_FALSE(sync([&](AppDatabase& d) { return d.categoriesDao().getCategoryById(category); }).has_value());
  // Deleting an unknown id changes 0 rows and does not throw.
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.productsDao().softDeleteProduct(newId()); }), 0);
}

// Old products may still refer to an inactive category, so reading it by id has to work although
// the list leaves it out.
TEST_F(StockDaos, AnInactiveCategoryIsReadableByIdButNotListed) {
  const QString inactive = newId();
  sync([&](AppDatabase& d) {
    auto row = CategoriesCompanion::insert(inactive, QStringLiteral("موسمي"), DateTime::now(), DateTime::now());
    row.isActive = false;
    d.categoriesDao().insertCategory(row);
  });
  const auto listed = sync([](AppDatabase& d) { return d.categoriesDao().getAllCategories(); });
  EXPECT_TRUE(std::none_of(listed.begin(), listed.end(), [&](const auto& c) { return c.id == inactive; }));
  // Shows that the list is not simply empty, which would satisfy the check above by itself. No
  // test inserts this category; it is a built-in row.
  EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const auto& c) { return c.id == kDefaultCategoryId; }));
  EXPECT_TRUE(sync([&](AppDatabase& d) { return d.categoriesDao().getCategoryById(inactive); }).has_value());
}

TEST_F(StockDaos, MovementsAreReadByTheirRequestId) {
  const QString product = seedProduct({.name = "cola"});
  const QString user = seedUser();
  // Written straight to the table, since only reading by id is under test. The request id is the
  // movement's own id, so one request can be stored at most once.
  sync([&](AppDatabase& d) {
    d.inventoryMovements().insert(InventoryMovementsCompanion::insert(QStringLiteral("req-1"), product,
                                                                       QStringLiteral("adjustment"), 3, 0, 3, user,
                                                                       DateTime::now()));
  });
  const auto movement = sync([](AppDatabase& d) { return d.inventoryMovementsDao().getMovementById(QStringLiteral("req-1")); });
  ASSERT_TRUE(movement.has_value());
  EXPECT_EQ(movement->quantityAfter, 3);
  EXPECT_FALSE(sync([](AppDatabase& d) { return d.inventoryMovementsDao().getMovementById(QStringLiteral("req-2")); }));
}

}  // namespace
}  // namespace orvanta
