/*
 * Drives the inventory screen and its dialogs as a user would, by typing, clicking and using the
 * keyboard, and reads back what is drawn. One group of tests runs over a fake repository with
 * fixed lists, which suits badges, permissions and dialog rules; the other runs over the real
 * repository and database, where layout, extreme figures and refusals at the write are checked.
 * Screens are opened through openInventory, which returns after the first load has drawn. Dialogs,
 * loads and writes finish later than the call that starts them, so the tests wait for a visible
 * condition before they look.
 */
#include "features/inventory/presentation/pages/inventory_screen.h"
#include "features/inventory/presentation/widgets/opening_stock_dialog.h"
#include "features/inventory/presentation/widgets/product_form_dialogs.h"
#include "features/inventory/presentation/widgets/stock_count_dialog.h"

#include "core/theme/app_icons.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/chip_scroll_row.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/page_header.h"
#include "core/widgets/status_badge.h"

#include "core/database/tables/categories_table.h"
#include "core/media/managed_media_store.h"
#include "core/utils/audit_logger.h"
#include "core/utils/money_entry_limit.h"
#include "core/utils/permission_checker.h"
#include "features/audit/data/repositories/audit_repository_impl.h"
#include "features/inventory/data/repositories/inventory_repository_impl.h"
#include "features/inventory/inventory_widget_helpers.h"
#include "features/inventory/stock_engine_fixture.h"
#include "core/widgets/message_bar.h"
#include "support/inventory_screen_dependencies.h"
#include "support/list_parts.h"
#include "support/seeded_users.h"
#include "support/screenshot.h"
#include "support/settled.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QApplication>
#include <QWheelEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

using S = InventoryValuationStatus;

// Answers from fixed lists and records the stock counts it is asked for.
class FakeInventoryRepository : public InventoryRepository {
 public:
  std::vector<Product> products;
  std::vector<Category> categories;
  std::vector<PerformStockCountParams> counts;
  // Counts are refused unless a test clears this. A refusal leaves the count dialog open, which
  // lets a test send the same form again.
  std::optional<Failure> countFailure = Failure(FailureKind::Permission, "ليس لديك صلاحية للقيام بهذا الإجراء", "PERMISSION_DENIED");

  Future<std::vector<Product>> getProducts() override { return ready<std::vector<Product>>(products); }
  // The level itself counts as low, and so does a product with nothing left and a level of 0.
  Future<std::vector<Product>> getLowStockProducts() override {
    std::vector<Product> low;
    for (const Product& p : products) {
      if (p.quantity <= p.reorderLevel) low.push_back(p);
    }
    return ready<std::vector<Product>>(low);
  }
  // Ignores the query and returns the whole list, so this fake cannot show whether a search works.
  Future<std::vector<Product>> searchProducts(const QString&) override { return ready<std::vector<Product>>(products); }
  Future<Product> addProduct(const AddProductParams&) override { return ready<Product>(DatabaseFailure("no")); }
  Future<Product> updateProduct(const UpdateProductParams&) override { return ready<Product>(DatabaseFailure("no")); }
  Future<void> deleteProduct(const QString&, const QString&) override { return ready<void>(Result<void>::ok()); }
  // Stores the request before it answers, so refused counts are recorded as well and their request
  // ids can be compared.
  Future<InventoryMovement> performStockCount(const PerformStockCountParams& params) override {
    counts.push_back(params);
    if (countFailure) return ready<InventoryMovement>(*countFailure);
    return ready<InventoryMovement>(InventoryMovement{});
  }
  Future<std::vector<Category>> getCategories() override { return ready<std::vector<Category>>(categories); }
  Future<Category> addCategory(const AddCategoryParams&) override { return ready<Category>(DatabaseFailure("no")); }
  Future<Category> updateCategory(const UpdateCategoryParams&) override { return ready<Category>(DatabaseFailure("no")); }
  Future<void> deleteCategory(const QString&) override { return ready<void>(Result<void>::ok()); }
};

// The cost of 333 piastres gives values that are easy to follow, such as 3 units for 999. The
// products share the category "c-1", which a test has to add to the repository itself if its name
// is to appear.
Product productOf(const QString& id, const QString& name, double quantity, double reorderLevel,
                  S status = S::verified, std::optional<QString> barcode = std::nullopt) {
  Product p;
  p.id = id;
  p.name = name;
  p.categoryId = QStringLiteral("c-1");
  p.quantity = quantity;
  p.reorderLevel = reorderLevel;
  p.costPrice = 333;
  p.price = 1500;
  p.unit = QStringLiteral("قطعة");
  p.inventoryValuationStatus = status;
  p.barcode = barcode;
  return p;
}

User staff() {
  User u;
  u.id = QStringLiteral("u-1");
  u.username = QStringLiteral("manager");
  u.role = UserRole::admin;
  return u;
}

// The screen over `repository`, shown at `size` once its first load has drawn.
std::unique_ptr<InventoryScreen> openInventory(const std::shared_ptr<InventoryRepository>& repository,
                                               std::optional<User> user, QSize size = QSize(1100, 720)) {
  InventoryScreen::Dependencies deps = inventoryScreenDependencies(repository, std::move(user));
  // Built over null pointers: the screen needs the object to offer the action, but no declaration
  // may be carried out through it in these tests.
  deps.declareOpeningStock = std::make_shared<DeclareOpeningStock>(nullptr, nullptr);
  // The first load starts after the screen is set up.
  auto loadsAsked = std::make_shared<int>(0);
  // The cubit is the context of its own connection, so the two end together, and the plain pointer
  // in the capture does not keep the cubit alive.
  QObject::connect(deps.cubit.get(), &CubitSignals::stateChanged, deps.cubit.get(), [loadsAsked, c = deps.cubit.get()] {
    if (c->state().isLoading) ++*loadsAsked;
  });
  auto page = std::make_unique<InventoryScreen>(std::move(deps));
  showAndSettle(page.get(), size);
  // Both conditions are needed. Before the first load starts the state is not loading either, so
  // without the counter the wait could end on a screen that has read nothing.
  EXPECT_TRUE(waitUntilDrawn(page.get(), [&] { return *loadsAsked > 0 && !page->cubit().state().isLoading; }));
  return page;
}

class InventoryScreenTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeInventoryRepository> repository = std::make_shared<FakeInventoryRepository>();

  // Each call opens a new screen over the same repository. A test that changes the lists
  // afterwards opens another one to see them.
  std::unique_ptr<InventoryScreen> screen(std::optional<User> user = staff()) {
    return openInventory(repository, std::move(user));
  }
};

TEST(InventoryStateTest, SearchFoldsArabicLettersAndBarcodeCase) {
  InventoryState state;
  state.products = {productOf("1", "أرز مصري", 5, 1), productOf("2", "شاي بالقرفة", 5, 1), productOf("3", "مكرونة كبرى", 5, 1),
                    productOf("4", "Cola", 5, 1, S::verified, QStringLiteral("ABC-9"))};
  // Sets the query in the shared state and returns the names that remain, in list order.
  auto names = [&](const QString& query) {
    state.searchQuery = query;
    QStringList out;
    for (const Product& p : state.filteredProducts()) out << p.name;
    return out;
  };
  // The query and the names are folded alike: alef with hamza matches a plain alef, and the lines
  // below do the same for final ta marbuta with ha and alef maqsura with ya.
  EXPECT_EQ(names("ارز"), QStringList{"أرز مصري"});
  EXPECT_EQ(names("بالقرفه"), QStringList{"شاي بالقرفة"});
  EXPECT_EQ(names("كبري"), QStringList{"مكرونة كبرى"});
  EXPECT_EQ(names("abc-9"), QStringList{"Cola"});
  // A leading space is part of the query. It matches inside "أرز مصري", before the second word,
  // but " أرز" finds nothing, because no name has a space before that word.
  EXPECT_EQ(names(" مصري"), QStringList{"أرز مصري"});
  EXPECT_TRUE(names(" أرز").isEmpty());
}

// The largest count the stock takes at the largest price a field takes: the product's value, or
// the sum of several, passes the 64-bit range and there is no figure to show.
TEST(InventoryStateTest, TheReferenceValueIsNoneWhenItPassesThe64BitRange) {
  // 2 to the power of 53, up to which a double holds each whole number exactly.
  const double largestCount = 9007199254740992.0;
  const auto at = [](double quantity, int64_t cost) {
    Product p = productOf("x", "x", quantity, 0);
    p.costPrice = cost;
    return p;
  };
  const struct {
    const char* name;
    std::vector<Product> products;
    std::optional<int64_t> value;
  } rows[] = {
      {"a third of a pound three times", {at(3, 333)}, 999},
      {"the largest count at 10 pounds", {at(largestCount, 1000)}, int64_t{9007199254740992000}},
      {"the largest count at the largest price", {at(largestCount, kMoneyEntryLimit)}, std::nullopt},
      {"two that fit alone but not together", {at(largestCount, 1000), at(largestCount, 1000)}, std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(referenceStockValue(row.products), row.value) << row.name;
}

TEST_F(InventoryScreenTest, RowsCarryStockBadgesAndTheSummaryCountsReferenceValue) {
  repository->categories = {{QStringLiteral("c-1"), QStringLiteral("مشروبات")}};
  Product imported = productOf("p-ok", "شاي", 11, 10, S::verified, QStringLiteral("TEA-1"));
  imported.unit = QStringLiteral("piece");  // as a CSV import stores it
  // The three lie on the borders: 0 at a level of 0 is out of stock and not merely low, 3 at a
  // level of 3 is low, and 11 at a level of 10 is available.
  repository->products = {productOf("p-out", "مياه", 0, 0), productOf("p-low", "عصير مانجو", 3, 3, S::unknown), imported};
  auto page = screen();
  // A stored unit word shows as its Arabic label.
  EXPECT_EQ(listPart(page.get(), "product-unit-p-ok")->hit.text, "قطعة");
  EXPECT_EQ(listPart(page.get(), "product-stock-badge-p-out")->hit.text, "نفد");
  EXPECT_EQ(listPart(page.get(), "product-stock-badge-p-low")->hit.text, "منخفض");
  EXPECT_EQ(listPart(page.get(), "product-stock-badge-p-ok")->hit.text, "متوفر");
  EXPECT_EQ(referenceStockValue({productOf("x", "x", 3, 0)}), 999);
  // Enabled because one product has an unknown valuation; the other two are verified.
  EXPECT_TRUE(page->findChild<AppButton*>("declare-opening-stock-action")->isEnabled());
  EXPECT_TRUE(page->findChild<AppButton*>("stock-count-action")->isEnabled());
  saveScreenshot(page.get(), "inventory_screen", QSize(1100, 720));

  page->findChild<QAbstractButton*>("inventory-filter-low")->click();
  // The low filter takes in the product that has run out, so it shows two.
  EXPECT_EQ(page->visibleProducts().size(), 2u);
  // The category narrows the list further within the stock filter. The "all" chip then clears
  // both, which brings back all three products.
  page->selectCategory(QStringLiteral("other"));
  EXPECT_TRUE(page->visibleProducts().empty());
  page->findChild<QAbstractButton*>("inventory-filter-all")->click();
  EXPECT_EQ(page->visibleProducts().size(), 3u);
}

TEST_F(InventoryScreenTest, ActionsNeedProductsAndUnvaluedStock) {
  // With no products both actions are shown but disabled: there is nothing to count and nothing to
  // declare.
  auto empty = screen();
  EXPECT_FALSE(empty->findChild<AppButton*>("stock-count-action")->isEnabled());
  EXPECT_FALSE(empty->findChild<AppButton*>("declare-opening-stock-action")->isEnabled());

  repository->products = {productOf("p-ok", "شاي", 11, 10)};
  auto valued = screen();
  EXPECT_TRUE(valued->findChild<AppButton*>("stock-count-action")->isEnabled());
  // A verified product can be counted but has no opening left to declare.
  EXPECT_FALSE(valued->findChild<AppButton*>("declare-opening-stock-action")->isEnabled());

  // Without a user the buttons are not built at all, so the lookup gives null and not a disabled
  // button.
  auto anonymous = screen(std::nullopt);
  EXPECT_EQ(anonymous->findChild<AppButton*>("stock-count-action"), nullptr);
  EXPECT_EQ(anonymous->findChild<AppButton*>("declare-opening-stock-action"), nullptr);

  // The opening balance is a stock adjustment: an employee holds it by the role, and one it is
  // taken from does not see the action.
  User cashier = staff();
  cashier.id = QStringLiteral("u-2");
  cashier.role = UserRole::employee;
  EXPECT_NE(screen(cashier)->findChild<AppButton*>("declare-opening-stock-action"), nullptr);
  // A grant remembered as false takes the right away from this one account although its role holds
  // it. PermissionChecker keeps the grant outside the screen, so it is forgotten again at the end,
  // or later tests with the same id would inherit it.
  PermissionChecker::rememberGrants(cashier.id, {{Permission::adjustStock, false}});
  EXPECT_EQ(screen(cashier)->findChild<AppButton*>("declare-opening-stock-action"), nullptr);
  PermissionChecker::forgetGrants(cashier.id);
}

template <class Dialog>
Dialog* openDialog() {
  // Looks through the top-level windows for a visible one of the type asked for. The check for
  // visibility skips a dialog that was closed but not yet destroyed.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<Dialog*>(w); dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

TEST_F(InventoryScreenTest, StaffAddAndEditProductsFromTheScreen) {
  auto empty = screen();
  auto* emptyAdd = empty->findChild<AppButton*>("inventory-empty-add-product");
  ASSERT_NE(emptyAdd, nullptr);
  emptyAdd->click();
  AddProductDialog* add = openDialog<AddProductDialog>();
  ASSERT_NE(add, nullptr);
  // A QPointer turns null when the dialog is deleted. Dismissing may hide the dialog first or
  // destroy it, and the wait accepts either without touching a deleted object.
  const QPointer<AddProductDialog> added(add);
  add->dismiss();
  ASSERT_TRUE(QTest::qWaitFor([&] { return added.isNull() || !added->isVisible(); }));

  repository->categories = {{QStringLiteral("c-1"), QStringLiteral("مشروبات")}};
  repository->products = {productOf("p-1", "شاي", 11, 10)};
  auto page = screen();
  EXPECT_NE(page->findChild<AppButton*>("add-product-action"), nullptr);
  ASSERT_TRUE(clickListPart(page.get(), "product-edit-p-1"));
  EditProductDialog* edit = openDialog<EditProductDialog>();
  ASSERT_NE(edit, nullptr);
  // The edit dialog is visible before its product has been read, so the product is looked at after
  // loading ends.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->isLoading(); }, 2000));
  EXPECT_EQ(edit->product()->id, "p-1");
  const QPointer<EditProductDialog> edited(edit);
  edit->dismiss();
  ASSERT_TRUE(QTest::qWaitFor([&] { return edited.isNull() || !edited->isVisible(); }));

  auto anonymous = screen(std::nullopt);
  EXPECT_EQ(anonymous->findChild<AppButton*>("add-product-action"), nullptr);
  // Without a user the row loses its edit button but keeps the one for counting.
  EXPECT_FALSE(listPart(anonymous.get(), "product-edit-p-1"));
  EXPECT_TRUE(listPart(anonymous.get(), "product-count-p-1"));
}

// A catalogue of thousands: the picker draws only the rows in view, and a tap counts that product.
TEST_F(InventoryScreenTest, TheStockCountPickerListsALongCatalogueAndOpensTheCountOfTheTappedProduct) {
  // Quantities repeat from 0 to 6, and products with an odd number have a barcode. So p-1 has 1
  // unit and the barcode 62210 followed by 1, as the checks below expect.
  for (int i = 0; i < 3000; ++i) {
    repository->products.push_back(productOf(QStringLiteral("p-%1").arg(i), QStringLiteral("منتج رقم %1").arg(i), i % 7,
                                             3, S::verified, i % 2 ? std::optional<QString>(QStringLiteral("62210%1").arg(i))
                                                                   : std::nullopt));
  }
  auto page = screen();
  page->findChild<QAbstractButton*>("stock-count-action")->click();
  AppDialog* picker = nullptr;
  // The picker is looked up again on each try, because it need not exist yet when the click
  // returns.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    picker = page->findChild<AppDialog*>("stock-count-picker");
    return picker && picker->isVisible();
  }));
  auto* rows = picker->findChild<DenseListView*>("stock-count-pick-rows");
  ASSERT_NE(rows, nullptr);
  // The model knows all 3000 rows, while the painted range stays below 30. The two checks together
  // show that the length of the catalogue does not decide the cost of drawing.
  EXPECT_EQ(rows->model()->rowCount(), 3000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return rows->paintedRows().first == 0; }));
  EXPECT_LT(rows->paintedRows().second, 30);
  const auto pick = listPart(picker, "stock-count-pick-quantity-p-1");
  ASSERT_TRUE(pick.has_value());
  EXPECT_EQ(pick->hit.text, "١ قطعة");
  EXPECT_EQ(listPart(picker, "stock-count-pick-barcode-p-1")->hit.text, "باركود: 622101");
  saveScreenshot(picker, "stock_count_picker_long", picker->size());

  // The last row has not been drawn yet, so it is scrolled into view before it can be tapped.
  rows->scrollToRow(2999);
  ASSERT_TRUE(clickListPart(picker, "stock-count-pick-p-2999"));
  StockCountDialog* count = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    count = page->findChild<StockCountDialog*>("stock-count-dialog");
    return count && count->isVisible();
  }));
  EXPECT_EQ(count->findChild<QLineEdit*>("stock-count-quantity")->text(), "3");  // 2999 % 7
  count->closeWith(false);
}

TEST_F(InventoryScreenTest, TheCountDialogKeepsItsRequestIdOnAPlainRetryAndRenewsItOnAnyEdit) {
  StockCountDialog dialog(productOf("p-1", "شاي", 10, 5), QStringLiteral("u-1"),
                          std::make_shared<PerformStockCount>(repository));
  showAndSettle(&dialog);
  // Selects the old text first, so that typing replaces it instead of adding to it.
  auto edit = [&](const char* key, const QString& text) {
    QLineEdit* line = dialog.findChild<QLineEdit*>(key);
    line->selectAll();
    typeText(line, text);
  };
  // The refusal of the n-th count has come back: the fields take input again.
  auto refused = [&](size_t n) {
    return QTest::qWaitFor([&] {
      return repository->counts.size() == n && dialog.findChild<QLineEdit*>("stock-count-quantity")->isEnabled();
    }, 10000);
  };
  // The dialog starts from the stock of 10, so confirming without an edit is no change and nothing
  // is sent.
  dialog.confirm();
  EXPECT_TRUE(repository->counts.empty());  // no change to record
  // Arabic digits are read as a number: 12 against 10 is a gain of 2, which brings up the cost
  // field.
  edit("stock-count-quantity", QStringLiteral("١٢"));
  EXPECT_EQ(dialog.difference(), 2);
  EXPECT_TRUE(fieldOf(&dialog, "stock-count-total-cost")->isVisible());
  auto* trend = dialog.findChild<AppIconView*>("stock-count-trend");
  ASSERT_NE(trend, nullptr);
  EXPECT_TRUE(trend->isVisible());
  EXPECT_EQ(trend->icon(), AppIcon{0xe8e5});  // rising
  edit("stock-count-reason", QStringLiteral("جرد دوري"));
  // A cost of 0 is complete input but needs the tick as well. Confirming before it is set sends
  // nothing.
  edit("stock-count-total-cost", QStringLiteral("0"));
  dialog.confirm();
  EXPECT_TRUE(repository->counts.empty());  // zero cost not confirmed
  dialog.findChild<QCheckBox*>("stock-count-zero-cost-confirm")->click();
  dialog.confirm();
  ASSERT_TRUE(refused(1));
  dialog.confirm();
  ASSERT_TRUE(refused(2));
  ASSERT_EQ(repository->counts.size(), 2u);
  // Nothing was edited between the two attempts, so the id stays the same and the repository can
  // recognise the second as a repeat. A new id here could record one count twice.
  EXPECT_EQ(repository->counts[0].requestId, repository->counts[1].requestId);
  EXPECT_EQ(repository->counts[0].countedQuantity, 12);
  EXPECT_EQ(repository->counts[0].totalCostPiastres, std::optional<int64_t>(0));
  EXPECT_TRUE(repository->counts[0].zeroCostConfirmed);
  saveScreenshot(&dialog, "stock_count_dialog", QSize(760, 640));

  edit("stock-count-reason", QStringLiteral("تالف"));
  dialog.confirm();
  ASSERT_TRUE(refused(3));
  ASSERT_EQ(repository->counts.size(), 3u);
  // Changing the reason alone makes it a different request. With the old id it would be answered
  // as a conflict or as the earlier count.
  EXPECT_NE(repository->counts[2].requestId, repository->counts[1].requestId);

  // 7 against 10 turns the gain into a loss of 3. The tick for the free gain is cleared, so it
  // cannot carry over if the count is raised again.
  edit("stock-count-quantity", QStringLiteral("7"));
  EXPECT_FALSE(dialog.findChild<QCheckBox*>("stock-count-zero-cost-confirm")->isChecked());
  EXPECT_EQ(trend->icon(), AppIcon{0xe8e3});  // falling
  EXPECT_EQ(dialog.findChild<AppText*>("stock-count-effect")->text(), "سيتم خصم ٣ وحدة من المخزون");
  saveScreenshot(&dialog, "stock_count_dialog_loss", QSize(760, 640));
  dialog.confirm();
  ASSERT_TRUE(refused(4));
  ASSERT_EQ(repository->counts.size(), 4u);
  // A loss takes its value from the stock, so the 0 typed earlier for the gain is not sent with
  // it.
  EXPECT_FALSE(repository->counts[3].totalCostPiastres.has_value());
}

// The effect line, the gain's cost and its zero confirmation, or the loss note, come and go as the
// count is typed; the dialog stands still meanwhile, the field typed in included.
TEST_F(InventoryScreenTest, TheCountDialogKeepsItsPlaceAndSizeAsTheEffectLineAppears) {
  for (const int width : {1366, 1024}) {
    QWidget window;
    window.resize(width, 768);
    window.show();
    auto* dialog = new StockCountDialog(productOf("p-1", "شاي", 10, 5), QStringLiteral("u-1"),
                                        std::make_shared<PerformStockCount>(repository), &window);
    dialog->openModal(false);
    QLineEdit* quantity = dialog->findChild<QLineEdit*>("stock-count-quantity");
    // The quantity field takes the focus when the dialog opens. Waiting for it means that the
    // positions are measured on a dialog that is fully up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == quantity; })) << width;
    // Showing or hiding a part may lay out the dialog again in several rounds of posted events, so
    // a few rounds are run before measuring. The global position of the field is included, because
    // the dialog could keep its frame while its contents shift.
    const auto settled = [&] {
      for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
      }
      return std::pair{dialog->geometry(), quantity->mapToGlobal(QPoint(0, 0))};
    };
    const auto opened = settled();
    struct Step {
      const char* key;
      QString text;
      const char* shown;  // what the step brings up
    };
    // The steps pass through each state of the form, starting from 10: a gain shows the cost, a
    // cost of 0 shows its confirmation, a loss shows the effect line, and going back to 10 hides
    // that line again.
    const Step steps[] = {{"stock-count-quantity", QStringLiteral("١٢"), "stock-count-total-cost"},
                          {"stock-count-total-cost", QStringLiteral("0"), "stock-count-zero-cost-confirm"},
                          {"stock-count-quantity", QStringLiteral("7"), "stock-count-effect"},
                          {"stock-count-quantity", QStringLiteral("10"), nullptr}};
    for (const Step& step : steps) {
      QLineEdit* line = dialog->findChild<QLineEdit*>(step.key);
      line->selectAll();
      typeText(line, step.text);
      if (step.shown) {
        EXPECT_TRUE(dialog->findChild<QWidget*>(step.shown)->isVisible()) << width << " " << step.shown;
      } else {
        EXPECT_FALSE(dialog->findChild<QWidget*>("stock-count-effect")->isVisible()) << width;
      }
      // Each step is compared with the dialog as first opened and not with the step before, so
      // small shifts cannot add up unnoticed.
      EXPECT_EQ(settled(), opened) << width << " after " << step.key << " " << step.text.toStdString();
      if (width == 1024 && step.text == QStringLiteral("0")) saveScreenshot(dialog, "stock_count_dialog_zero_cost_1024", dialog->size());
    }
    saveScreenshot(dialog, QStringLiteral("stock_count_dialog_unchanged_%1").arg(width), dialog->size());
    dialog->closeWith(false);
    delete dialog;
  }
}

TEST_F(InventoryScreenTest, TheOpeningPreviewFollowsTheCostModeAndReportsOverflow) {
  // Only the products with an unknown valuation are offered, whether they have stock or not. The
  // verified one is left out, so the list has two entries and index 1 is the second product. The
  // use case is built over null pointers, so each submit in this test has to be stopped by the
  // form.
  OpeningStockDialog dialog({productOf("p-1", "زيت", 12, 5, S::unknown), productOf("p-2", "سكر", 0, 5, S::unknown),
                             productOf("p-3", "شاي", 4, 5, S::verified)},
                            QStringLiteral("u-1"), std::make_shared<DeclareOpeningStock>(nullptr, nullptr));
  showAndSettle(&dialog);
  ASSERT_EQ(dialog.eligibleProducts().size(), 2u);
  auto* quantity = dialog.findChild<QLineEdit*>("opening-stock-quantity-field");
  auto* cost = dialog.findChild<QLineEdit*>("opening-stock-cost-field");
  // The stock already on record is filled in as the quantity. The second product has none, and its
  // field is left empty instead of showing 0.
  EXPECT_EQ(quantity->text(), "12");
  dialog.findChild<QComboBox*>("opening-stock-product-field")->setCurrentIndex(1);
  EXPECT_EQ(quantity->text(), "");

  typeText(quantity, QStringLiteral("3"));
  typeText(cost, QStringLiteral("2.50"));
  // The first cost mode is the price of a unit: 3 times 2.50 pounds is 750 piastres, and the
  // average is the 250 typed.
  EXPECT_EQ(dialog.preview(), (OpeningPreview{3, 750, 250}));
  EXPECT_EQ(dialog.findChild<AppText*>("opening-stock-summary-title")->text(), "إجمالي قيمة الافتتاح: ٧٫٥٠ ج.م");
  EXPECT_TRUE(dialog.findChild<AppText*>("opening-stock-summary-line")->text().startsWith("متوسط تكلفة الوحدة للعرض: ٢٫٥٠ ج.م"));
  EXPECT_NE(dialog.findChild<QWidget*>("opening-stock-summary-panel-icon"), nullptr);
  EXPECT_NE(dialog.findChild<QWidget*>("opening-stock-info-panel-icon"), nullptr);
  EXPECT_EQ(dialog.findChild<AppButton*>("opening-stock-submit-action")->appIcon(), AppIcons::check);
  EXPECT_TRUE(quantity->inputMethodHints().testFlag(Qt::ImhDigitsOnly));
  saveScreenshot(&dialog, "opening_stock_dialog", QSize(760, 640));

  cost->selectAll();
  typeText(cost, QStringLiteral("10"));
  // The second mode reads the same field as the total: 10 pounds are 1000 piastres, and 1000 / 3
  // is shown as an average of 333, rounded down. The total remains 1000.
  dialog.findChild<QComboBox*>("opening-stock-cost-mode-field")->setCurrentIndex(1);
  EXPECT_EQ(dialog.preview(), (OpeningPreview{3, 1000, 333}));

  dialog.findChild<QComboBox*>("opening-stock-cost-mode-field")->setCurrentIndex(0);
  quantity->selectAll();
  // The quantity alone still fits into 64 bits. Times 200 piastres it does not, so there is no
  // preview, and submitting puts the message under the cost field.
  typeText(quantity, QStringLiteral("9000000000000000000"));
  cost->selectAll();
  typeText(cost, QStringLiteral("2"));
  EXPECT_FALSE(dialog.preview().has_value());
  dialog.submit();
  EXPECT_EQ(fieldOf(&dialog, "opening-stock-cost-field")->errorText(),
            "المبلغ الناتج أكبر من أن يُحسب، راجع الكمية والسعر");
  quantity->selectAll();
  // A fraction is refused at the quantity field.
  typeText(quantity, QStringLiteral("2.5"));
  dialog.submit();
  EXPECT_EQ(fieldOf(&dialog, "opening-stock-quantity-field")->errorText(), "أدخل كمية صحيحة أكبر من صفر");
}

TEST_F(InventoryScreenTest, ALongProductNameIsCutInsteadOfWideningItsField) {
  const QString longName = QString(QStringLiteral("زيت عباد الشمس الممتاز ")).repeated(6);
  OpeningStockDialog dialog({productOf("p-1", longName, 12, 5, S::unknown)}, QStringLiteral("u-1"),
                            std::make_shared<DeclareOpeningStock>(nullptr, nullptr));
  showAndSettle(&dialog, QSize(760, 640));
  auto* product = dialog.findChild<QComboBox*>("opening-stock-product-field");
  auto* quantity = fieldOf(&dialog, "opening-stock-quantity-field");
  // Both fields should have the same width in the form; one pixel is allowed for rounding. A combo
  // box that took its width from its longest entry would push the dialog past the 760 checked
  // below.
  EXPECT_LE(product->width(), quantity->width() + 1);
  EXPECT_LE(dialog.width(), 760);
}

TEST_F(InventoryScreenTest, WithNothingUnvaluedTheOpeningDialogOnlyExplains) {
  OpeningStockDialog dialog({productOf("p-3", "شاي", 4, 5, S::verified)}, QStringLiteral("u-1"),
                            std::make_shared<DeclareOpeningStock>(nullptr, nullptr));
  showAndSettle(&dialog);
  EXPECT_NE(dialog.findChild<QWidget*>("opening-stock-empty-banner"), nullptr);
  // The dialog still opens and explains itself when no product is left to declare, but it cannot
  // be submitted.
  EXPECT_FALSE(dialog.findChild<AppButton*>("opening-stock-submit-action")->isEnabled());
  EXPECT_TRUE(dialog.findChild<QWidget*>("opening-stock-info-panel")->isVisible());
}

// The visible widget keyed `key` under `root`, or null (a replaced body lingers hidden).
template <class T = QWidget>
T* shownChild(QWidget* root, const QString& key) {
  // A plain findChild could return the hidden widget of an earlier body with the same key, so all
  // matches are searched for one that is visible.
  for (T* w : root->findChildren<T*>(key)) {
    if (w->isVisible()) return w;
  }
  return nullptr;
}

// The widget's rectangle in the coordinates of the given ancestor, so that parts with different
// parents can be compared. The ancestor must really contain the widget, as mapTo requires.
QRect rectIn(QWidget* widget, QWidget* ancestor) { return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size()); }

// The screen over the real repository and a fresh database file.
class InventoryTableTest : public StockEngineTest {
 protected:
  std::shared_ptr<AuditRepositoryImpl> auditRepository = std::make_shared<AuditRepositoryImpl>(*db);
  // Wired like the production repository, with the database, audit log and stock writer behind it,
  // but with the clock fixed at kNow.
  std::shared_ptr<InventoryRepositoryImpl> repository = std::make_shared<InventoryRepositoryImpl>(
      db, std::make_shared<AuditLogger>(*auditRepository), std::make_shared<MwaStockWriter>(*db, store),
      std::make_shared<ManagedMediaStore>([this] { return folder.path(); }), [] { return kNow; });

  // Writes the row directly and not through the repository, so no movement and no audit row is
  // made. Value and status are set to agree with the quantity: 12 units give 10800 piastres and
  // "verified", none gives 0 and "empty".
  QString seed(const QString& name, int64_t quantity, int64_t reorderLevel, std::optional<QString> barcode) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      ProductsCompanion row = ProductsCompanion::insert(id, name, kGeneralCategory, 1250, 900, kNow, kNow);
      row.quantity = quantity;
      row.inventoryValueTotal = quantity * 900;
      row.inventoryValuationStatus = quantity > 0 ? QStringLiteral("verified") : QStringLiteral("empty");
      row.reorderLevel = reorderLevel;
      row.barcode = barcode;
      row.unit = QStringLiteral("علبة");
      d.products().insert(row);
    });
    return id;
  }
};

TEST_F(InventoryTableTest, TheWideTableHasColumnTitlesAndBelow760TheFiguresGoUnderTheName) {
  const QString tea = seed(QStringLiteral("شاي العروسة بالنعناع المغربي الأصلي - عبوة عائلية كبيرة جداً للمقاهي"), 12, 10,
                           QStringLiteral("TEA-0042"));
  const QString water = seed(QStringLiteral("مياه"), 0, 0, std::nullopt);
  auto page = openInventory(repository, staff(), QSize(1366, 768));
  // The general category's name comes from the loaded list, so the list has to be there first.
  ASSERT_TRUE(waitUntilDrawn(page.get(), [&] { return !page->categories().empty(); }));
  const QString general = page->categories().front().name;

  QWidget* header = shownChild(page.get(), "inventory-table-header");
  ASSERT_NE(header, nullptr);
  QStringList titles;
  for (AppText* title : header->findChildren<AppText*>()) titles << title->text();
  EXPECT_EQ(titles, (QStringList{"المنتج", "الفئة", "سعر البيع", "الكمية", "الحالة"}));
  ASSERT_TRUE(listPart(page.get(), "product-row-" + tea));
  EXPECT_FALSE(page->compactTable());
  // Each figure stands under its column title.
  const std::pair<int, const char*> columns[] = {{1, "product-category-"}, {2, "product-price-"}};
  // The layout runs from right to left, so a cell and its title must agree at their right edges.
  // The index is the position of the title in the header.
  for (const auto& [index, key] : columns) {
    const std::optional<ListPartFound> cell = listPart(page.get(), QString::fromLatin1(key) + tea);
    ASSERT_TRUE(cell) << key;
    EXPECT_EQ(cell->rectInRoot.right(), rectIn(header->findChildren<AppText*>().at(index), page.get()).right()) << key;
  }
  EXPECT_EQ(listPart(page.get(), "product-category-" + tea)->hit.text, general);
  // A small button serves the wide table; the compact form below checks for 48 by 48, a size for
  // touch.
  EXPECT_EQ(listPart(page.get(), "product-edit-" + tea)->hit.rect.size(), QSize(28, 28));
  saveScreenshot(page.get(), "inventory_table_wide", QSize(1366, 768));

  // 759 units of table width: the compact form, with no column titles.
  showAndSettle(page.get(), QSize(759 + 2 * InventoryScreen::kMargin, 768));
  // The table is as wide as the page without its two margins, which puts it one unit below the
  // step at 760. The wait looks at the drawn positions too, because the compact flag could already
  // be set while the rows are still drawn in the old form.
  ASSERT_TRUE(waitUntilDrawn(page.get(), [&] {
    const std::optional<ListPartFound> facts = listPart(page.get(), "product-price-" + tea);
    const std::optional<ListPartFound> name = listPart(page.get(), "product-name-" + tea);
    return page->compactTable() && facts && name && facts->rectInRoot.top() >= name->rectInRoot.bottom();
  }));
  EXPECT_EQ(shownChild(page.get(), "inventory-table-header"), nullptr);
  // The long name and the product without stock or barcode take the same checks, so neither a
  // wrapped name nor missing facts may push a part out of its row.
  for (const QString& id : {tea, water}) {
    const QRect row = listPart(page.get(), "product-row-" + id)->rectInRoot;
    const QRect name = listPart(page.get(), "product-name-" + id)->rectInRoot;
    for (const char* key : {"product-category-", "product-price-", "product-quantity-", "product-stock-badge-"}) {
      const std::optional<ListPartFound> fact = listPart(page.get(), QString::fromLatin1(key) + id);
      ASSERT_TRUE(fact) << key;
      EXPECT_GE(fact->rectInRoot.top(), name.bottom()) << key;
      EXPECT_TRUE(row.contains(fact->rectInRoot)) << key;
    }
    EXPECT_TRUE(row.contains(listPart(page.get(), "product-count-" + id)->rectInRoot));
  }
  EXPECT_EQ(listPart(page.get(), "product-edit-" + tea)->hit.rect.size(), QSize(48, 48));
  EXPECT_EQ(listPart(page.get(), "product-count-" + water)->hit.rect.size(), QSize(48, 48));
  saveScreenshot(page.get(), "inventory_table_compact", QSize(759 + 2 * InventoryScreen::kMargin, 768));

  // A phone's width: the actions wrap under the title and the search field stands above the filters.
  showAndSettle(page.get(), QSize(420, 768));
  ASSERT_TRUE(waitUntilDrawn(page.get()));
  auto* pageHeader = page->findChild<PageHeader*>();
  EXPECT_TRUE(pageHeader->actionsBelowTitle());
  // The actions must start no higher than the title ends, so the two cannot overlap.
  EXPECT_GE(rectIn(pageHeader->actionsArea(), page.get()).top(), rectIn(pageHeader->titleText(), page.get()).bottom());
  // Guards against a title squeezed to almost nothing beside the actions.
  EXPECT_GT(pageHeader->titleText()->width(), 100);
  auto* search = page->findChild<QLineEdit*>("inventory-search");
  EXPECT_GE(rectIn(shownChild(page.get(), "inventory-filter-all"), page.get()).top(), rectIn(search, page.get()).bottom());
  EXPECT_TRUE(page->rect().contains(rectIn(search, page.get())));
  saveScreenshot(page.get(), "inventory_table_compact_420", QSize(420, 768));

  // Back above the step the titles return; with every row filtered out only the empty state shows.
  showAndSettle(page.get(), QSize(1024, 768));
  ASSERT_TRUE(waitUntilDrawn(page.get(), [&] { return shownChild(page.get(), "inventory-table-header") != nullptr; }));
  EXPECT_FALSE(pageHeader->actionsBelowTitle());
  // The text matches no product, so the titles go away together with the rows.
  page->findChild<QLineEdit*>("inventory-search")->setText(QStringLiteral("لا شيء"));
  ASSERT_TRUE(waitUntilDrawn(page.get(), [&] { return page->visibleProducts().empty(); }));
  EXPECT_EQ(shownChild(page.get(), "inventory-table-header"), nullptr);
}

// Forty categories at 1024 wide: the chips keep one row that scrolls sideways, in reading order
// from the right, instead of wrapping into rows that squeeze the table; the keyboard walks to the
// last chip, which scrolls into view and stays focused once it is selected.
TEST_F(InventoryTableTest, FortyCategoriesKeepOneScrollingChipRowThatTheKeyboardWalksAndSelects) {
  // The ids are made before the categories are stored, so the last of them can be given to a
  // product and looked up as a chip.
  QStringList categories;
  for (int i = 1; i <= 40; ++i) categories << newId();
  const QString tea = seed(QStringLiteral("شاي"), 12, 10, std::nullopt);
  const QString water = seed(QStringLiteral("مياه"), 5, 1, std::nullopt);
  sync([&](AppDatabase& d) {
    for (int i = 0; i < categories.size(); ++i) {
      d.categories().insert(
          CategoriesCompanion::insert(categories[i], QStringLiteral("مشروبات ساخنة %1").arg(i + 1), kNow, kNow));
    }
    // Only the water is in the last category, so selecting that chip must leave exactly one
    // product.
    d.execute("UPDATE products SET category_id = ? WHERE id = ?", {categories.back(), water});
  });
  auto page = openInventory(repository, staff(), QSize(1024, 768));
  // The 40 new categories and the general one that was there before.
  ASSERT_TRUE(waitUntilDrawn(page.get(), [&] { return page->categories().size() == 41; }));

  auto* row = page->findChild<ChipScrollRow*>("inventory-category-chips");
  ASSERT_NE(row, nullptr);
  const QList<QAbstractButton*> chips = row->chips();
  // 41 categories and the two stock filters, "all" and "low".
  ASSERT_EQ(chips.size(), 43);
  auto* all = static_cast<AppChoiceChip*>(chips.front());
  auto* last = static_cast<AppChoiceChip*>(chips.back());
  EXPECT_EQ(all->objectName(), "inventory-filter-all");
  EXPECT_EQ(last->objectName(), "inventory-filter-" + categories.back());
  // The same top edge for each chip proves a single row; the height below rules out a row that
  // merely reserves space for a second.
  for (QAbstractButton* chip : chips) EXPECT_EQ(chip->y(), all->y()) << chip->text().toStdString();
  EXPECT_LT(row->height(), 2 * all->height());
  EXPECT_GT(all->x(), chips.at(1)->x());  // the first chip at the right
  // In the viewport's own coordinates, so it stays valid while the row scrolls. The chips move
  // against it, which is why their rectangles are worked out anew for each check.
  const QRect viewport = row->viewport()->rect();
  EXPECT_TRUE(viewport.contains(rectIn(all, row->viewport())));
  // The last chip starts fully out of view. Without this the later check that it has scrolled in
  // would prove nothing.
  EXPECT_FALSE(viewport.intersects(rectIn(last, row->viewport())));
  QWidget* table = shownChild(page.get(), "inventory-table");
  ASSERT_NE(table, nullptr);
  EXPECT_GT(table->height(), 380);
  saveScreenshot(page.get(), "inventory_forty_categories_1024", QSize(1024, 768));

  all->setFocus(Qt::TabFocusReason);
  // Stops at the last chip or after 60 steps, which is more than the 43 chips, so a broken focus
  // chain ends the loop and fails at the next line instead of hanging.
  for (int i = 0; i < 60 && QApplication::focusWidget() != last; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), last);
  EXPECT_TRUE(viewport.contains(rectIn(last, row->viewport())));
  QTest::keyClick(last, Qt::Key_Space);
  ASSERT_TRUE(waitUntilDrawn(page.get(), [&] { return page->visibleProducts().size() == 1; }));
  EXPECT_EQ(page->visibleProducts().front().id, water);
  EXPECT_TRUE(last->isSelected());
  EXPECT_FALSE(all->isSelected());
  // Selecting filters the list anew. If that rebuilt the chips, the focus and the scroll position
  // would be lost, so both are checked after the new rows are drawn.
  EXPECT_EQ(QApplication::focusWidget(), last);
  EXPECT_TRUE(viewport.contains(rectIn(last, row->viewport())));
  saveScreenshot(page.get(), "inventory_forty_categories_last_selected_1024", QSize(1024, 768));

  // Back to the start by the keyboard: the row scrolls back the other way.
  for (int i = 0; i < 60 && QApplication::focusWidget() != all; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  }
  ASSERT_EQ(QApplication::focusWidget(), all);
  EXPECT_TRUE(viewport.contains(rectIn(all, row->viewport())));
  // A plain wheel turn down scrolls the row toward its end, to the left.
  const int lastBefore = rectIn(last, row->viewport()).left();
  // The angle of -120 is one step of a common mouse wheel, turned down. The end of the row lies to
  // the left, so the contents move to the right and the left edge of the last chip grows.
  QWheelEvent wheel(QPointF(10, 10), row->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(row->viewport(), &wheel);
  EXPECT_GT(rectIn(last, row->viewport()).left(), lastBefore);
  // The "all" chip lifts the category filter, and both products are back.
  QTest::keyClick(all, Qt::Key_Space);
  ASSERT_TRUE(waitUntilDrawn(page.get(), [&] { return page->visibleProducts().size() == 2; }));
  (void)tea;

  showAndSettle(page.get(), QSize(1366, 768));
  ASSERT_TRUE(waitUntilDrawn(page.get()));
  EXPECT_LT(row->height(), 2 * all->height());
  saveScreenshot(page.get(), "inventory_forty_categories_1366", QSize(1366, 768));
}

// The largest count the stock accepts (the largest whole number a double holds) and the largest
// price a field takes show whole in the list, the edit dialog and the count dialog: the product's
// name gives way.
TEST_F(InventoryTableTest, TheLargestQuantityAndPriceShowWholeAndTheNameGivesWay) {
  const QString huge = seed(QStringLiteral("زيت عباد الشمس الممتاز - عبوة عائلية كبيرة"), 0, 0, QStringLiteral("OIL-1"));
  const QString small = seed(QStringLiteral("مياه"), 3, 1, std::nullopt);
  // The quantity and the price are set by SQL, so the row reaches both limits without passing
  // through a stock movement or a form.
  sync([&](AppDatabase& d) {
    d.execute("UPDATE products SET quantity = ?, inventory_value_total = 0, inventory_valuation_status = 'verified', "
              "price = ? WHERE id = ?",
              {int64_t{9007199254740992}, kMoneyEntryLimit, huge});
  });
  auto page = openInventory(repository, staff(), QSize(1366, 768));
  for (const int width : {1366, 1024}) {
    SCOPED_TRACE(width);
    showAndSettle(page.get(), QSize(width, 768));
    // The part is looked for after each change of width, since the rows are drawn again for the
    // new size.
    ASSERT_TRUE(waitUntilDrawn(page.get(), [&] { return listPart(page.get(), "product-quantity-" + huge).has_value(); }));
    ASSERT_FALSE(page->compactTable());
    for (const char* key : {"product-quantity-", "product-unit-", "product-price-"}) {
      const std::optional<ListPartFound> part = listPart(page.get(), QString::fromLatin1(key) + huge);
      ASSERT_TRUE(part) << key;
      // The figures may not be cut off, and they must also lie inside the row: a text that runs
      // over its border would not count as cut.
      EXPECT_FALSE(part->hit.elided) << key << " " << part->hit.text.toStdString();
      EXPECT_TRUE(listPart(page.get(), "product-row-" + huge)->rectInRoot.contains(part->rectInRoot)) << key;
    }
    EXPECT_EQ(listPart(page.get(), "product-quantity-" + huge)->hit.text, "٩٬٠٠٧٬١٩٩٬٢٥٤٬٧٤٠٬٩٩٢");
    // The limit is kept in piastres and shown in pounds: 100000000000 piastres are one thousand
    // million pounds.
    EXPECT_EQ(listPart(page.get(), "product-price-" + huge)->hit.text, "١٬٠٠٠٬٠٠٠٬٠٠٠٫٠٠ ج.م");
    // The unit comes before the stock badge, and the column titles stand over the wider cells.
    const QRect unit = listPart(page.get(), "product-unit-" + huge)->rectInRoot;
    // Reading runs from the right, so a unit that comes before the badge lies further to the right
    // than the badge ends.
    EXPECT_GT(unit.left(), listPart(page.get(), "product-stock-badge-" + huge)->rectInRoot.right());
    QWidget* header = shownChild(page.get(), "inventory-table-header");
    ASSERT_NE(header, nullptr);
    const QList<AppText*> titles = header->findChildren<AppText*>();
    // The columns have grown to hold the long figures, and the titles must move with them. Titles
    // 2 and 3 are the price and the quantity.
    EXPECT_EQ(listPart(page.get(), "product-price-" + huge)->rectInRoot.right(), rectIn(titles.at(2), page.get()).right());
    EXPECT_EQ(listPart(page.get(), "product-quantity-" + huge)->rectInRoot.right(), rectIn(titles.at(3), page.get()).right());
    EXPECT_FALSE(listPart(page.get(), "product-quantity-" + small)->hit.elided);
    saveScreenshot(page.get(), QStringLiteral("inventory_largest_quantity_%1").arg(width), QSize(width, 768));
  }

  ASSERT_TRUE(clickListPart(page.get(), "product-edit-" + huge));
  EditProductDialog* edit = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    edit = page->findChild<EditProductDialog*>();
    // Visible is not enough, because the quantity is filled in when the product has been read.
    return edit && edit->isVisible() && !edit->isLoading();
  }));
  auto* current = edit->findChild<AppText*>("product-current-quantity");
  ASSERT_TRUE(waitUntilDrawn(edit, [&] { return !current->text().isEmpty(); }));
  EXPECT_EQ(current->text(), "٩٬٠٠٧٬١٩٩٬٢٥٤٬٧٤٠٬٩٩٢ علبة");
  EXPECT_FALSE(current->isElided());
  saveScreenshot(edit, "edit_product_largest_quantity", edit->size());
  edit->closeWith(false);

  ASSERT_TRUE(clickListPart(page.get(), "product-count-" + huge));
  StockCountDialog* count = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    count = page->findChild<StockCountDialog*>("stock-count-dialog");
    return count && count->isVisible();
  }));
  ASSERT_TRUE(waitUntilDrawn(count));
  auto* info = count->findChild<DenseRow*>();
  ASSERT_NE(info, nullptr);
  // The count dialog shows the stock in the second line of its product row, whole and with the
  // unit.
  EXPECT_TRUE(info->subtitleText()->text().contains("٩٬٠٠٧٬١٩٩٬٢٥٤٬٧٤٠٬٩٩٢ علبة"));
  EXPECT_FALSE(info->subtitleText()->isElided());
  count->closeWith(false);

  // At the largest cost price as well, the stock's value passes the 64-bit range: a dash.
  sync([&](AppDatabase& d) { d.execute("UPDATE products SET cost_price = ? WHERE id = ?", {kMoneyEntryLimit, huge}); });
  (void)page->cubit().refresh();
  QWidget* summary = nullptr;
  // The reference value multiplies the quantity by the cost price, which passes 64 bits here, so
  // the summary puts a dash in place of a figure. The summary is looked up on each try, as the
  // refresh may replace it.
  ASSERT_TRUE(waitUntilDrawn(page.get(), [&] {
    summary = shownChild(page.get(), "inventory-summary");
    if (summary == nullptr) return false;
    const QList<AppText*> texts = summary->findChildren<AppText*>();
    return std::any_of(texts.begin(), texts.end(), [](AppText* t) { return t->text() == "—"; });
  }));
  saveScreenshot(count, "stock_count_largest_quantity", count->size());
}

// A cashier deactivated while the opening dialog is open is refused at the write: the dialog says
// so and stays open, and the product keeps no stock and no value.
TEST_F(InventoryTableTest, AnOpeningDeclaredByAnAccountDeactivatedMeanwhileIsRefusedAndShown) {
  const QString cashier = testing::seedUser(*db, {QStringLiteral("cashier"), QStringLiteral("employee")});
  // Stock from before valuation: six on the shelf and no value yet.
  const QString sugar = seedProduct(6, 0, "unknown");
  // A working use case over the real database, so that submitting reaches the write and the stored
  // account is read there.
  const std::shared_ptr<DeclareOpeningStock> declare =
      std::make_shared<DeclareOpeningStock>(db, std::make_shared<MwaStockWriter>(*db, store));
  std::vector<Product> products = repository->getProducts().result().value();
  OpeningStockDialog dialog(products, cashier, declare);
  showAndSettle(&dialog, QSize(760, 640));
  // The sugar is the one product with an unknown valuation, so it is already chosen and its 6
  // units are filled in.
  ASSERT_EQ(dialog.eligibleProducts().size(), 1u);
  // Done after the dialog has opened, so what the dialog was given at the start says nothing of
  // the change.
  sync([&](AppDatabase& d) { d.execute("UPDATE users SET is_active = 0 WHERE id = ?", {cashier}); });

  // With a cost of 3 pounds the form is complete and passes its own checks, so the refusal can
  // come only from the write.
  typeText(dialog.findChild<QLineEdit*>("opening-stock-cost-field"), QStringLiteral("3"));
  dialog.submit();
  const QString refusal = QStringLiteral("فشل إعلان الرصيد الافتتاحي: ليس لديك صلاحية للقيام بهذا الإجراء");
  // The answer arrives after submit has returned. The message joins the dialog's own opening words
  // with the text of the failure.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    MessageBar* bar = MessageBar::current(&dialog);
    return bar && bar->text() == refusal;
  }));
  EXPECT_TRUE(dialog.isVisible());
  // The button is enabled again after the refusal, so the form is not left locked.
  EXPECT_TRUE(dialog.findChild<AppButton*>("opening-stock-submit-action")->isEnabled());
  // The pool is as it was seeded, 6 units without a value, and no movement was left behind.
  EXPECT_EQ(poolOf(sugar), (InventoryValuePool{6, 0, S::unknown}));
  EXPECT_EQ(count("inventory_movements"), 0);
  saveScreenshot(&dialog, "opening_stock_dialog_refused", QSize(760, 640));
}

}  // namespace
}  // namespace orvanta::testing
