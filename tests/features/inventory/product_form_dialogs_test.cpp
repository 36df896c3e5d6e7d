/*
 * Drives the product and category dialogs the way a user does: it finds fields by object name,
 * types, clicks, and lets the event loop run until the dialog's busy flag clears or a message
 * appears. The form's rule functions are tested first without widgets. The dialogs then run over a
 * repository that records the parameters it gets, which shows what a form sends, and finally over
 * the real repository and stock engine, which shows what is stored. Answers come through futures,
 * so a wait is needed between a click that starts a write and the checks on its outcome. The
 * system's file picker is replaced by a fake for each dialog test.
 */
#include "features/inventory/presentation/widgets/product_form_dialogs.h"
#include "features/inventory/presentation/widgets/product_form_rules.h"
#include "features/inventory/presentation/widgets/manage_categories_dialog.h"

#include "core/media/managed_media_store.h"
#include "core/utils/audit_logger.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/product_image_picker.h"
#include "features/audit/data/repositories/audit_repository_impl.h"
#include "features/inventory/data/repositories/inventory_repository_impl.h"

#include "inventory_widget_helpers.h"
#include "stock_engine_fixture.h"
#include "support/fake_platform_channels.h"
#include "support/screenshot.h"
#include "support/seeded_users.h"

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

using S = InventoryValuationStatus;

// First in the fake's list, and therefore the category an add form starts with.
const Category kDrinks{QStringLiteral("c-1"), QStringLiteral("مشروبات")};
const Category kSnacks{QStringLiteral("c-2"), QStringLiteral("تسالي")};

// Records the writes it is asked for and answers them with `writeFailure` or a product.
class RecordingInventoryRepository : public InventoryRepository {
 public:
  std::vector<Product> products;
  std::vector<Category> categories{kDrinks, kSnacks};
  std::optional<Failure> categoriesFailure;
  // An unfinished answer that the test completes itself. It takes precedence over a failure and
  // over the list, so it must be reset before those can have an effect.
  std::optional<QFuture<Result<std::vector<Category>>>> pendingCategories;
  // Applies to adds and updates alike.
  std::optional<Failure> writeFailure;
  std::vector<AddProductParams> adds;
  std::vector<UpdateProductParams> updates;

  // The same unfiltered list answers all three product queries.
  Future<std::vector<Product>> getProducts() override { return ready<std::vector<Product>>(products); }
  Future<std::vector<Product>> getLowStockProducts() override { return ready<std::vector<Product>>(products); }
  Future<std::vector<Product>> searchProducts(const QString&) override { return ready<std::vector<Product>>(products); }
  Future<Product> addProduct(const AddProductParams& params) override {
    // Recorded before the failure is considered, so a refused write still counts as one that was
    // sent.
    adds.push_back(params);
    if (writeFailure) return ready<Product>(*writeFailure);
    return ready<Product>(Product{});
  }
  Future<Product> updateProduct(const UpdateProductParams& params) override {
    updates.push_back(params);
    if (writeFailure) return ready<Product>(*writeFailure);
    return ready<Product>(Product{});
  }
  Future<void> deleteProduct(const QString&, const QString&) override { return ready<void>(Result<void>::ok()); }
  Future<InventoryMovement> performStockCount(const PerformStockCountParams&) override {
    return ready<InventoryMovement>(DatabaseFailure("no"));
  }
  Future<std::vector<Category>> getCategories() override {
    if (pendingCategories) return *pendingCategories;
    if (categoriesFailure) return ready<std::vector<Category>>(*categoriesFailure);
    return ready<std::vector<Category>>(categories);
  }
  Future<Category> addCategory(const AddCategoryParams&) override { return ready<Category>(DatabaseFailure("no")); }
  Future<Category> updateCategory(const UpdateCategoryParams&) override { return ready<Category>(DatabaseFailure("no")); }
  Future<void> deleteCategory(const QString&) override { return ready<void>(Result<void>::ok()); }
};

// Replaces the content through key events, so the field's own input handling runs. Empty text is
// done as a deletion of the selection, because typing nothing would leave the old text. A missing
// field ends this helper only; the calling test goes on.
void setField(QWidget* root, const QString& key, const QString& text) {
  QLineEdit* line = root->findChild<QLineEdit*>(key);
  ASSERT_NE(line, nullptr) << key.toStdString();
  line->selectAll();
  if (text.isEmpty()) line->del();
  else typeText(line, text);
}

// The key must belong to an existing field, since fieldOf gives null for an unknown one.
QString errorOf(QWidget* root, const QString& key) { return fieldOf(root, key)->errorText(); }

QString messageOver(QWidget* widget) {
  // Gives an empty string when no bar is shown, so waits can test for the first message.
  MessageBar* bar = MessageBar::current(widget);
  return bar ? bar->text() : QString();
}

// Fills the fields every valid add needs.
void fillValidProduct(QWidget* dialog) {
  // Quantity 0 keeps the opening value out of play, while category and unit stay at the form's
  // first choices. Tests call this first and then replace single fields.
  setField(dialog, "product-name-field", QStringLiteral("بيبسي كانز"));
  setField(dialog, "product-cost-field", QStringLiteral("8"));
  setField(dialog, "product-price-field", QStringLiteral("12"));
  setField(dialog, "product-quantity-field", QStringLiteral("0"));
  setField(dialog, "product-reorder-level-field", QStringLiteral("10"));
}

TEST(ProductFormRulesTest, FieldChecksGiveTheFirstFailingRule) {
  // The expected messages of the three checks for one input; an empty string means that the input
  // is accepted.
  struct Case {
    QString text;
    QString cost;
    QString price;
    QString count;
  };
  // Blank comes before malformed, and malformed before negative. Arabic digits and the Arabic
  // decimal sign are read as numbers, while a thousands comma is not. The count check accepts
  // 12.5: whole numbers are not enforced here but by the write, as a later test with 1.5 shows.
  const Case cases[] = {
      {"", "مطلوب", "مطلوب", "مطلوب"},
      {"   ", "مطلوب", "مطلوب", "مطلوب"},
      {"abc", "خطأ", "خطأ", "خطأ"},
      {"1,000", "خطأ", "خطأ", "خطأ"},
      {"-1", "سالب", "يجب أن يكون >= 0", "سالب"},
      {"12.5", "", "", ""},
      {"١٢٫٥", "", "", ""},
      {"0", "", "", ""},
      {"inf", "خطأ", "خطأ", "خطأ"},
      {"nan", "خطأ", "خطأ", "خطأ"},
      {"1e400", "خطأ", "خطأ", "خطأ"},  // overflows to infinity
      {"2.5", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checkProductCost(c.text), c.cost) << c.text.toStdString();
    EXPECT_EQ(checkProductPrice(c.text), c.price) << c.text.toStdString();
    EXPECT_EQ(checkProductCount(c.text), c.count) << c.text.toStdString();
  }
  // 12.5 times 100 piastres.
  EXPECT_EQ(moneyPiastresOf(QStringLiteral("١٢٫٥")), int64_t{1250});
}

TEST(ProductFormRulesTest, OpeningValueNeedsExactlyOneAmount) {
  struct Case {
    OpeningValueInput input;
    QString error;
    // The amount when exactly one field holds a number; none when both are blank, both are filled
    // or the text is no number.
    std::optional<int64_t> single;
  };
  // The two functions answer separately: a total of -3 is refused by the check but still read as
  // -300 piastres. A field with only spaces counts as not filled, and zero passes only with the
  // confirmation set.
  const Case cases[] = {
      {{"", " ", false}, "قيمة افتتاحية مطلوبة", std::nullopt},
      {{"2", "10", false}, "حدد تكلفة الوحدة أو الإجمالي فقط", std::nullopt},
      {{"x", "", false}, "قيمة غير صالحة", std::nullopt},
      {{"", "-3", false}, "قيمة غير صالحة", int64_t{-300}},
      {{"", "0", false}, "أكّد تكلفة الصفر", int64_t{0}},
      {{"0.00", "", true}, "", int64_t{0}},
      {{"2.5", "", false}, "", int64_t{250}},
      {{"", "١٠", false}, "", int64_t{1000}},
  };
  for (const Case& c : cases) {
    const std::string label = (c.input.unitCostText + "|" + c.input.totalValueText).toStdString();
    EXPECT_EQ(checkOpeningValue(c.input), c.error) << label;
    EXPECT_EQ(singleOpeningPiastres(c.input), c.single) << label;
  }
  // Unreadable text counts as not positive and raises no error of its own.
  EXPECT_FALSE(isPositiveOpeningQuantity(QStringLiteral("0")));
  EXPECT_FALSE(isPositiveOpeningQuantity(QStringLiteral("abc")));
  EXPECT_TRUE(isPositiveOpeningQuantity(QStringLiteral("٥")));
  // Whole numbers are written without a decimal part, and a million is written out, not as an
  // exponent.
  EXPECT_EQ(decimalFieldText(10), "10");
  EXPECT_EQ(decimalFieldText(2.5), "2.5");
  EXPECT_EQ(decimalFieldText(0), "0");
  EXPECT_EQ(decimalFieldText(1000000), "1000000");
}

// The dialogs over the recording repository. Each test gets a new fixture, so recorded writes and
// failures do not carry over.
class ProductDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files = std::make_shared<FakeFileSelectionChannel>();
    PlatformChannels::instance().installForTesting(files);
  }
  // The channels are one instance for the whole process, so a fake left in place would reach later
  // tests.
  void TearDown() override { PlatformChannels::instance().resetForTesting(); }

  std::unique_ptr<AddProductDialog> addDialog(bool openingValuation = true,
                                              std::optional<QString> actor = QStringLiteral("u-1")) {
    auto dialog = std::make_unique<AddProductDialog>(std::move(actor), std::make_shared<GetCategories>(repository),
                                                     std::make_shared<AddProduct>(repository), openingValuation);
    showAndSettle(dialog.get(), QSize(760, 720));
    // With a pending answer the wait runs its full two seconds and gives up, and the second
    // condition lets the test go on with a form that is still loading.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isLoadingCategories(); }, 2000) || repository->pendingCategories);
    return dialog;
  }

  std::unique_ptr<EditProductDialog> editDialog(const QString& id, std::optional<QString> actor = QStringLiteral("u-1")) {
    auto dialog = std::make_unique<EditProductDialog>(id, std::move(actor), std::make_shared<GetProducts>(repository),
                                                      std::make_shared<GetCategories>(repository),
                                                      std::make_shared<UpdateProduct>(repository));
    // Loading may end in two ways: the form is filled, or the product is missing and the dialog
    // closes with a result. The wait below stops at either one, and the tests check which it was.
    showAndSettle(dialog.get(), QSize(760, 720));
    (void)QTest::qWaitFor([&] { return !dialog->isLoading() || dialog->resultValue().has_value(); }, 2000);
    return dialog;
  }

  // Prices are in piastres, so 1250 is shown as 12.50. The category is the second in the list, so
  // a form that fell back to the first choice would be noticed.
  Product stored() {
    Product p;
    p.id = QStringLiteral("p-1");
    p.name = QStringLiteral("شاي ليبتون");
    p.categoryId = kSnacks.id;
    p.barcode = QStringLiteral("TEA-100");
    p.costPrice = 1250;
    p.price = 2000;
    p.quantity = 24;
    p.reorderLevel = 10;
    p.unit = QStringLiteral("علبة");
    p.description = QStringLiteral("علبة ٢٥ كيس");
    p.imageUrl = QStringLiteral("/srv/pos/images/tea.png");
    return p;
  }

  std::shared_ptr<RecordingInventoryRepository> repository = std::make_shared<RecordingInventoryRepository>();
  std::shared_ptr<FakeFileSelectionChannel> files;
};

TEST_F(ProductDialogTest, AddPassesTheNormalisedFormAndNoOpeningValueForZeroStock) {
  auto dialog = addDialog();
  // Without a click the first category and the first unit are already chosen.
  EXPECT_EQ(dialog->findChild<QComboBox*>("product-category-field")->currentData().toString(), kDrinks.id);
  EXPECT_EQ(dialog->findChild<QComboBox*>("product-unit-field")->currentText(), "قطعة");
  fillValidProduct(dialog.get());
  // Spaces around the barcode and Arabic digits must both be gone from what is sent.
  setField(dialog.get(), "product-barcode-field", QStringLiteral(" ٦٢٢١٠٣٣ "));
  setField(dialog.get(), "product-cost-field", QStringLiteral("١٢٫٥"));
  // Index 2 is "كيلو", as the check on the sent unit shows.
  dialog->findChild<QComboBox*>("product-unit-field")->setCurrentIndex(2);
  // Text of spaces alone must be sent as no description, not as an empty one.
  dialog->findChild<QPlainTextEdit*>("product-description-field")->setPlainText(QStringLiteral("  "));
  EXPECT_FALSE(dialog->openingSectionInForce());
  // The opening fields exist from the start and are only hidden, so they can be looked up while
  // not in force.
  EXPECT_FALSE(fieldOf(dialog.get(), "add-product-opening-unit")->isVisible());
  dialog->primaryButton()->click();
  // The answer comes back through the event loop, so the dialog stays in its saving state until
  // the loop has run.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isSaving(); }, 10000));
  ASSERT_EQ(repository->adds.size(), 1u);
  const AddProductParams& p = repository->adds[0];
  EXPECT_EQ(p.name, "بيبسي كانز");
  EXPECT_EQ(p.categoryId, kDrinks.id);
  EXPECT_EQ(p.barcode, QStringLiteral("6221033"));
  // 12.5 becomes 1250 piastres, and the price of 12 becomes 1200.
  EXPECT_EQ(p.costPrice, 1250);
  EXPECT_EQ(p.price, 1200);
  EXPECT_EQ(p.initialQuantity, 0);
  EXPECT_EQ(p.reorderLevel, 10);
  EXPECT_EQ(p.unit, "كيلو");
  EXPECT_EQ(p.description, std::nullopt);
  EXPECT_EQ(p.imageUrl, std::nullopt);
  EXPECT_EQ(p.actorId, "u-1");
  EXPECT_EQ(p.openingUnitCostPiastres, std::nullopt);
  EXPECT_EQ(p.openingTotalValuePiastres, std::nullopt);
  // A result of true means saved; the dialog has none while it is still open.
  EXPECT_EQ(dialog->resultValue(), std::optional<QVariant>(true));
}

TEST_F(ProductDialogTest, AddShowsEachFieldsFirstFailureAndSendsNothing) {
  auto dialog = addDialog();
  setField(dialog.get(), "product-name-field", QStringLiteral("   "));
  setField(dialog.get(), "product-cost-field", QStringLiteral("-1"));
  setField(dialog.get(), "product-price-field", QStringLiteral("1,000"));
  setField(dialog.get(), "product-quantity-field", QStringLiteral("inf"));
  setField(dialog.get(), "product-reorder-level-field", QStringLiteral("nan"));
  // The rules run within the click itself, so the messages can be read without a wait.
  dialog->primaryButton()->click();
  EXPECT_EQ(errorOf(dialog.get(), "product-name-field"), "الرجاء إدخال اسم المنتج");
  EXPECT_EQ(errorOf(dialog.get(), "product-cost-field"), "سالب");
  EXPECT_EQ(errorOf(dialog.get(), "product-price-field"), "خطأ");
  EXPECT_EQ(errorOf(dialog.get(), "product-quantity-field"), "خطأ");
  EXPECT_EQ(errorOf(dialog.get(), "product-reorder-level-field"), "خطأ");
  // The first category is preselected, so this field has nothing to report.
  EXPECT_TRUE(dialog->categoryError().isEmpty());
  saveScreenshot(dialog.get(), "add_product_dialog_errors", QSize(760, 720));
  EXPECT_TRUE(repository->adds.empty());
}

TEST_F(ProductDialogTest, TheOpeningSectionFollowsTheQuantityAndPassesOneAmount) {
  struct Case {
    const char* name;
    QString unit;
    QString total;
    bool confirm;
    QString error;  // on both fields; empty: the add is sent
    // What the add must carry. At most one of the two amounts is set, and the other stays empty
    // rather than being derived from it.
    std::optional<int64_t> unitPiastres;
    std::optional<int64_t> totalPiastres;
  };
  // A unit cost of 2.5 goes out as 250 for 5 units: the form does not multiply. The total of 1250
  // is worked out behind the repository, as the saving test below shows.
  const Case cases[] = {
      {"unit cost", "2.5", "", false, "", int64_t{250}, std::nullopt},
      {"zero total unconfirmed", "", "0", false, "أكّد تكلفة الصفر", {}, {}},
      {"zero total confirmed", "", "0", true, "", std::nullopt, int64_t{0}},
      {"both", "2", "10", false, "حدد تكلفة الوحدة أو الإجمالي فقط", {}, {}},
      {"neither", "", "", false, "قيمة افتتاحية مطلوبة", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    repository->adds.clear();
    auto dialog = addDialog();
    fillValidProduct(dialog.get());
    // Must come before the amounts, because the opening fields appear only once the quantity is
    // positive.
    setField(dialog.get(), "product-quantity-field", QStringLiteral("5"));
    EXPECT_TRUE(fieldOf(dialog.get(), "add-product-opening-unit")->isVisible());
    setField(dialog.get(), "add-product-opening-unit", c.unit);
    setField(dialog.get(), "add-product-opening-total", c.total);
    auto* confirm = dialog->findChild<QCheckBox*>("add-product-zero-cost-confirm");
    // The confirmation is offered only when the amount entered is zero, so it is hidden for 2.5,
    // for two amounts and for none.
    EXPECT_EQ(confirm->isVisible(), c.total == "0");
    if (c.confirm) confirm->click();
    if (c.total == "0" && !c.confirm) saveScreenshot(dialog.get(), "add_product_dialog_opening", QSize(760, 820));
    dialog->primaryButton()->click();
    // A refused form never starts saving, so this returns at once for those rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isSaving(); }, 10000));
    EXPECT_EQ(errorOf(dialog.get(), "add-product-opening-unit"), c.error);
    EXPECT_EQ(errorOf(dialog.get(), "add-product-opening-total"), c.error);
    ASSERT_EQ(repository->adds.size(), c.error.isEmpty() ? 1u : 0u);
    // Nothing was sent in the refused rows, so there are no parameters to look at.
    if (!c.error.isEmpty()) continue;
    EXPECT_EQ(repository->adds[0].initialQuantity, 5);
    EXPECT_EQ(repository->adds[0].openingUnitCostPiastres, c.unitPiastres);
    EXPECT_EQ(repository->adds[0].openingTotalValuePiastres, c.totalPiastres);
    EXPECT_EQ(repository->adds[0].openingZeroCostConfirmed, c.confirm);
  }

  // Without opening valuation a positive quantity goes to the write with no amount.
  repository->adds.clear();
  // The form itself has no objection to a positive quantity without a value in this mode. The real
  // repository refuses it, as a later test shows.
  auto plain = addDialog(false);
  fillValidProduct(plain.get());
  setField(plain.get(), "product-quantity-field", QStringLiteral("5"));
  EXPECT_FALSE(fieldOf(plain.get(), "add-product-opening-unit")->isVisible());
  plain->primaryButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !plain->isSaving(); }, 10000));
  ASSERT_EQ(repository->adds.size(), 1u);
  EXPECT_EQ(repository->adds[0].openingUnitCostPiastres, std::nullopt);
  EXPECT_EQ(repository->adds[0].openingTotalValuePiastres, std::nullopt);
}

TEST_F(ProductDialogTest, ARefusedAddKeepsTheInputAndNoUserSendsNothing) {
  // Adding needs a signed-in user. Editing does not: it falls back to "system" as the actor.
  auto anonymous = addDialog(true, std::nullopt);
  fillValidProduct(anonymous.get());
  anonymous->primaryButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !messageOver(anonymous.get()).isEmpty(); }));
  EXPECT_EQ(messageOver(anonymous.get()), "يجب تسجيل الدخول أولاً");
  EXPECT_TRUE(repository->adds.empty());
  EXPECT_FALSE(anonymous->isSaving());

  // Set after the first dialog is finished, so it affects only the second.
  repository->writeFailure = ValidationFailure(QStringLiteral("الباركود مستخدم بالفعل في منتج آخر"));
  auto dialog = addDialog();
  fillValidProduct(dialog.get());
  dialog->primaryButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isSaving(); }, 10000));
  EXPECT_EQ(messageOver(dialog.get()), "فشل إضافة المنتج: الباركود مستخدم بالفعل في منتج آخر");
  EXPECT_FALSE(dialog->isSaving());
  // No result means that the dialog is still open, with its input and its button as they were
  // before the click.
  EXPECT_FALSE(dialog->resultValue().has_value());
  EXPECT_EQ(dialog->primaryButton()->text(), "إضافة");
  EXPECT_EQ(dialog->findChild<QLineEdit*>("product-name-field")->text(), "بيبسي كانز");
  EXPECT_TRUE(dialog->findChild<QLineEdit*>("product-name-field")->isEnabled());
}

TEST_F(ProductDialogTest, AddWaitsForTheCategoriesAndReportsTheirFailure) {
  QPromise<Result<std::vector<Category>>> categories;
  // Started but not finished, so the future handed to the form stays open until the test adds the
  // list.
  categories.start();
  repository->pendingCategories = categories.future();
  auto dialog = addDialog();
  EXPECT_TRUE(dialog->isLoadingCategories());
  // Saving is blocked while the categories load, but the user can still cancel.
  EXPECT_FALSE(dialog->primaryButton()->isEnabled());
  EXPECT_TRUE(dialog->findChild<AppButton*>("product-cancel-action")->isVisible());
  saveScreenshot(dialog.get(), "add_product_dialog_loading", QSize(760, 480));
  // Delivers only the second category, so its selection proves that the form used this answer and
  // no fixed default.
  categories.addResult(Result<std::vector<Category>>(std::vector<Category>{kSnacks}));
  categories.finish();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isLoadingCategories(); }, 2000));
  EXPECT_TRUE(dialog->primaryButton()->isEnabled());
  EXPECT_EQ(dialog->findChild<QComboBox*>("product-category-field")->currentData().toString(), kSnacks.id);

  // A pending answer would win over the failure set next.
  repository->pendingCategories.reset();
  repository->categoriesFailure = DatabaseFailure(QStringLiteral("القاعدة مشغولة"));
  auto failed = addDialog();
  EXPECT_EQ(messageOver(failed.get()), "فشل تحميل الفئات: القاعدة مشغولة");
  fillValidProduct(failed.get());
  failed->primaryButton()->click();
  // Without categories nothing can be chosen, so a form that is otherwise valid stops at the
  // category and sends nothing.
  EXPECT_EQ(failed->categoryError(), "الرجاء اختيار فئة");
  EXPECT_TRUE(repository->adds.empty());
}

TEST_F(ProductDialogTest, EditShowsTheStoredProductAndPassesItBack) {
  repository->products = {stored()};
  auto dialog = editDialog(QStringLiteral("p-1"));
  ASSERT_FALSE(dialog->isLoading());
  // Stored piastres are shown as a decimal amount with two places.
  EXPECT_EQ(dialog->findChild<QLineEdit*>("product-cost-field")->text(), "12.50");
  EXPECT_EQ(dialog->findChild<QLineEdit*>("product-price-field")->text(), "20.00");
  EXPECT_EQ(dialog->findChild<QLineEdit*>("product-reorder-level-field")->text(), "10");
  EXPECT_EQ(dialog->findChild<QComboBox*>("product-category-field")->currentData().toString(), kSnacks.id);
  EXPECT_EQ(dialog->findChild<QComboBox*>("product-unit-field")->currentText(), "علبة");
  // The quantity is text in Arabic digits followed by the unit. There is no input for it, because
  // editing a product does not change its stock.
  EXPECT_EQ(dialog->findChild<AppText*>("product-current-quantity")->text(), "٢٤ علبة");
  EXPECT_EQ(dialog->findChild<QLineEdit*>("product-quantity-field"), nullptr);
  EXPECT_TRUE(dialog->findChild<AppSwitch*>("product-active-switch")->isChecked());
  saveScreenshot(dialog.get(), "edit_product_dialog", QSize(760, 760));
  // Saves without touching a field, so each value must survive the way from the store into the
  // form and back.
  dialog->primaryButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isSaving(); }, 10000));
  ASSERT_EQ(repository->updates.size(), 1u);
  const UpdateProductParams& p = repository->updates[0];
  EXPECT_EQ(p.productId, "p-1");
  EXPECT_EQ(p.actorId, "u-1");
  EXPECT_EQ(p.categoryId, kSnacks.id);
  EXPECT_EQ(p.barcode, QStringLiteral("TEA-100"));
  EXPECT_EQ(p.costPrice, 1250);
  EXPECT_EQ(p.price, 2000);
  EXPECT_EQ(p.reorderLevel, 10);
  EXPECT_EQ(p.unit, "علبة");
  EXPECT_EQ(p.description, QStringLiteral("علبة ٢٥ كيس"));
  // An image that was not changed goes back as the same reference.
  EXPECT_EQ(p.imageUrl, QStringLiteral("/srv/pos/images/tea.png"));
  EXPECT_TRUE(p.isActive);
  EXPECT_EQ(dialog->resultValue(), std::optional<QVariant>(true));
}

TEST_F(ProductDialogTest, EditOfEmptiedFieldsAForeignUnitAndNoUser) {
  Product p = stored();
  // A unit that is not among the form's choices. Nothing is selected for it, and the stored word
  // must still be sent back.
  p.unit = QStringLiteral("كرتونة");
  repository->products = {p};
  auto dialog = editDialog(QStringLiteral("p-1"), std::nullopt);
  EXPECT_EQ(dialog->findChild<QComboBox*>("product-unit-field")->currentIndex(), -1);
  setField(dialog.get(), "product-barcode-field", QString());
  setField(dialog.get(), "product-image-field", QString());
  dialog->findChild<QPlainTextEdit*>("product-description-field")->clear();
  dialog->findChild<AppSwitch*>("product-active-switch")->click();
  dialog->primaryButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isSaving(); }, 10000));
  ASSERT_EQ(repository->updates.size(), 1u);
  const UpdateProductParams& sent = repository->updates[0];
  // The actor was absent, and the edit is sent all the same under this name.
  EXPECT_EQ(sent.actorId, "system");
  EXPECT_EQ(sent.unit, "كرتونة");
  EXPECT_EQ(sent.barcode, std::nullopt);
  EXPECT_EQ(sent.description, std::nullopt);
  // The emptied image is sent as a present but empty string, whereas the emptied barcode and
  // description are sent as no value. The comparison would fail if the image were absent.
  EXPECT_EQ(sent.imageUrl, QString());
  EXPECT_FALSE(sent.isActive);

  repository->updates.clear();
  repository->writeFailure = ValidationFailure(QStringLiteral("حد إعادة الطلب غير صالح"));
  // Opened with a user this time, so the message can come only from the refused write.
  auto refused = editDialog(QStringLiteral("p-1"));
  refused->primaryButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !refused->isSaving(); }, 10000));
  EXPECT_EQ(messageOver(refused.get()), "فشل تحديث المنتج: حد إعادة الطلب غير صالح");
  EXPECT_FALSE(refused->isSaving());
  EXPECT_EQ(refused->primaryButton()->text(), "حفظ");
}

// Imported products store the column's default word "piece": the form shows it as its choice
// "قطعة" and keeps the stored word unless another unit is picked.
TEST_F(ProductDialogTest, AStoredPieceShowsAsItsArabicChoiceAndIsKeptUnlessChanged) {
  Product p = stored();
  p.unit = QStringLiteral("piece");
  repository->products = {p};
  auto kept = editDialog(QStringLiteral("p-1"));
  auto* unit = kept->findChild<QComboBox*>("product-unit-field");
  // The display is translated, but the form must remember the stored word: saving unchanged sends
  // "piece", not "قطعة".
  EXPECT_EQ(unit->currentText(), "قطعة");
  EXPECT_EQ(kept->findChild<AppText*>("product-current-quantity")->text(), "٢٤ قطعة");
  kept->primaryButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !kept->isSaving(); }, 10000));
  ASSERT_EQ(repository->updates.size(), 1u);
  EXPECT_EQ(repository->updates[0].unit, "piece");

  repository->updates.clear();
  auto changed = editDialog(QStringLiteral("p-1"));
  // Picking another unit sends the Arabic choice as it stands and does not turn it into an English
  // word.
  changed->findChild<QComboBox*>("product-unit-field")->setCurrentText(QStringLiteral("كيلو"));
  changed->primaryButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !changed->isSaving(); }, 10000));
  ASSERT_EQ(repository->updates.size(), 1u);
  EXPECT_EQ(repository->updates[0].unit, "كيلو");

  // Known English words are matched without regard to case or surrounding spaces. Arabic words,
  // and those without a translation, come back unchanged.
  for (const auto& [word, shown] : {std::pair{"piece", "قطعة"}, std::pair{" Piece ", "قطعة"}, std::pair{"box", "علبة"},
                                      std::pair{"kg", "كيلو"}, std::pair{"liter", "لتر"}, std::pair{"meter", "متر"},
                                      std::pair{"علبة", "علبة"}, std::pair{"كرتونة", "كرتونة"}}) {
    EXPECT_EQ(productUnitLabel(QString::fromUtf8(word)), QString::fromUtf8(shown)) << word;
  }
}

TEST_F(ProductDialogTest, EditOfAProductThatIsGoneClosesWithAnError) {
  // The dialog closes at once, so its message has to appear over the parent widget.
  QWidget host;
  showAndSettle(&host, QSize(900, 700));
  Product deleted = stored();
  // The repository still returns the product; the deleted mark alone makes the form treat it as
  // gone.
  deleted.isDeleted = true;
  repository->products = {deleted};
  auto dialog = std::make_unique<EditProductDialog>(QStringLiteral("p-1"), QStringLiteral("u-1"),
                                                    std::make_shared<GetProducts>(repository),
                                                    std::make_shared<GetCategories>(repository),
                                                    std::make_shared<UpdateProduct>(repository), &host);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->resultValue().has_value(); }, 2000));
  // False tells the opener that nothing was saved. A successful save gives true.
  EXPECT_EQ(dialog->resultValue(), std::optional<QVariant>(false));
  EXPECT_EQ(messageOver(&host), "خطأ: المنتج غير موجود");
}

TEST_F(ProductDialogTest, PickingAnImageFillsTheFieldOnceAtATime) {
  auto dialog = addDialog();
  auto* preview = dialog->findChild<ProductImagePickerPreview*>();
  files->chosen = QStringLiteral("/home/cashier/صور/cola.png");
  dialog->findChild<QAbstractButton*>("product-image-pick")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isPickingImage(); }, 2000));
  EXPECT_EQ(dialog->findChild<QLineEdit*>("product-image-field")->text(), "/home/cashier/صور/cola.png");
  // Field and preview must show the same reference after a pick.
  EXPECT_EQ(preview->imageReference(), "/home/cashier/صور/cola.png");

  files->chosen.reset();  // cancelled
  dialog->pickImage();
  // A cancelled pick also ends the picking state, and the path chosen before stays in the field.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isPickingImage(); }, 10000));
  EXPECT_EQ(dialog->findChild<QLineEdit*>("product-image-field")->text(), "/home/cashier/صور/cola.png");

  // Stays set on this fake; the last part of the test installs another channel.
  files->error = QStringLiteral("no portal");
  dialog->pickImage();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isPickingImage(); }, 10000));
  EXPECT_FALSE(dialog->isPickingImage());
  EXPECT_EQ(messageOver(dialog.get()), "تعذر فتح اختيار الصور");

  // A second pick while the file dialog is open does nothing.
  class PendingChannel : public FakeFileSelectionChannel {
   public:
    // Counts the calls and hands out a future that stays open, like a file dialog the user has not
    // yet answered.
    QFuture<std::optional<QString>> pickFile(const QString&, const QString&, const QStringList&, const QString&,
                                             const QString& = QString()) override {
      ++picks;
      return promise.future();
    }
    QPromise<std::optional<QString>> promise;
  };
  auto pending = std::make_shared<PendingChannel>();
  pending->promise.start();
  // The same dialog uses the new channel for its next pick, so it asks for the channel at the time
  // of the pick.
  PlatformChannels::instance().installForTesting(pending);
  dialog->pickImage();
  // Comes while the first pick is unanswered. Two open requests would both hold the one promise,
  // and the count shows that the second was never made.
  dialog->pickImage();
  EXPECT_EQ(pending->picks, 1);
  // The pick that was let through must still work to its end.
  pending->promise.addResult(std::optional<QString>(QStringLiteral("/tmp/pepsi.webp")));
  pending->promise.finish();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isPickingImage(); }, 2000));
  EXPECT_EQ(dialog->findChild<QLineEdit*>("product-image-field")->text(), "/tmp/pepsi.webp");
}

// The dialogs over the real repository and stock engine on a database file.
class ProductDialogSaveTest : public StockEngineTest {
 protected:
  void SetUp() override {
    files = std::make_shared<FakeFileSelectionChannel>();
    PlatformChannels::instance().installForTesting(files);
  }
  void TearDown() override { PlatformChannels::instance().resetForTesting(); }

  // These members are built in the order of declaration, each from those above it and from the
  // base fixture's database and folder. Reordering them would use a member before it exists.
  std::shared_ptr<AuditRepositoryImpl> auditRepository = std::make_shared<AuditRepositoryImpl>(*db);
  std::shared_ptr<AuditLogger> audit = std::make_shared<AuditLogger>(*auditRepository);
  std::shared_ptr<MwaStockWriter> stock = std::make_shared<MwaStockWriter>(*db, store);
  // Pictures go into the test's own folder, and the clock always gives kNow.
  std::shared_ptr<InventoryRepositoryImpl> repository = std::make_shared<InventoryRepositoryImpl>(
      db, audit, stock, std::make_shared<ManagedMediaStore>([this] { return folder.path(); }), [] { return kNow; });
  // The id of a user row in the same database, used as the actor of the writes.
  QString admin = testing::seedUser(*db, {QStringLiteral("manager"), QStringLiteral("admin")});
  std::shared_ptr<FakeFileSelectionChannel> files;

  // Adds through the dialog; gives the product's row, or none with the dialog's message.
  std::pair<std::optional<ProductModel>, QString> addThroughDialog(const QString& name, const QString& quantity,
                                                                   const QString& unitCost, bool openingValuation = true,
                                                                   const QString& image = {}) {
    AddProductDialog dialog(admin, std::make_shared<GetCategories>(repository), std::make_shared<AddProduct>(repository),
                            openingValuation);
    showAndSettle(&dialog, QSize(760, 720));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isLoadingCategories(); }, 3000));
    // The general values go in first, then name and quantity replace theirs. The unit cost comes
    // after the quantity, since its field shows only for a positive one.
    fillValidProduct(&dialog);
    setField(&dialog, "product-name-field", name);
    setField(&dialog, "product-quantity-field", quantity);
    if (!unitCost.isEmpty()) setField(&dialog, "add-product-opening-unit", unitCost);
    // Goes through the picker and not the text field, and waits for the path before saving.
    if (!image.isEmpty()) {
      files->chosen = image;
      dialog.pickImage();
      EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isPickingImage(); }, 2000));
    }
    dialog.primaryButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isSaving(); }, 5000));
    // Looks the row up by name, so a test must give each product a name of its own. Reading the
    // table and not the dialog shows what was really stored.
    const std::optional<ProductModel> row =
        sync([&](AppDatabase& d) { return d.products().lookup("WHERE name = ?", {name}); });
    return {row, messageOver(&dialog)};
  }
};

TEST_F(ProductDialogSaveTest, AnAddedProductIsStoredWithItsValuedOpeningStock) {
  const QString picture = folder.path() + QStringLiteral("/cola.png");
  // A real picture file, since the managed store makes its own copy on saving.
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(picture));

  const auto [row, message] = addThroughDialog(QStringLiteral("كوكاكولا"), QStringLiteral("٥"), QStringLiteral("2.5"), true,
                                               picture);
  ASSERT_TRUE(row.has_value()) << message.toStdString();
  // 5 units at 2.50 are 1250 piastres. An opening value entered by hand counts as estimated.
  EXPECT_EQ(poolOf(row->id), (InventoryValuePool{5, 1250, S::estimatedOpening}));
  EXPECT_EQ(row->unit, "قطعة");
  EXPECT_EQ(row->reorderLevel, 10);
  ASSERT_TRUE(row->imageUrl.has_value());
  EXPECT_NE(*row->imageUrl, picture);  // copied into the managed store
  EXPECT_TRUE(ManagedMediaStore::isManagedReferenceOf(ManagedMediaKind::productImage, *row->imageUrl))
      << row->imageUrl->toStdString();
}

TEST_F(ProductDialogSaveTest, TheWritesRefusalsReachTheUserAndStoreNothing) {
  struct Case {
    QString quantity;
    QString unitCost;
    bool openingValuation;
    QString message;
  };
  // Both inputs pass the form's rules and are stopped by the write. 1.5 is a valid count for the
  // form but no whole number of units; 5 units without a value are refused when the form does not
  // ask for one.
  const Case cases[] = {
      {"1.5", "2", true, "فشل إضافة المنتج: الكمية الابتدائية يجب أن تكون عدداً صحيحاً"},
      {"5", "", false, "فشل إضافة المنتج: الكمية الموجبة تحتاج قيمة افتتاحية صريحة"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The counter keeps the names apart, so a lookup cannot find another case's product.
    const QString name = QStringLiteral("منتج %1").arg(++n);
    const auto [row, message] = addThroughDialog(name, c.quantity, c.unitCost, c.openingValuation);
    EXPECT_FALSE(row.has_value()) << c.quantity.toStdString();
    EXPECT_EQ(message, c.message);
  }
  // The refusals came before stock was written, not only before the product was visible.
  EXPECT_EQ(count("inventory_movements"), 0);
}

TEST_F(ProductDialogSaveTest, AnEditIsStoredAndKeepsTheStock) {
  // 3 units at 4.00, so the pool starts at 1200 piastres.
  const auto [added, message] = addThroughDialog(QStringLiteral("شاي"), QStringLiteral("3"), QStringLiteral("4"));
  ASSERT_TRUE(added.has_value()) << message.toStdString();
  const QString id = added->id;
  EditProductDialog dialog(id, admin, std::make_shared<GetProducts>(repository),
                           std::make_shared<GetCategories>(repository), std::make_shared<UpdateProduct>(repository));
  showAndSettle(&dialog, QSize(760, 760));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isLoading(); }, 3000));
  setField(&dialog, "product-price-field", QStringLiteral("15.75"));
  setField(&dialog, "product-reorder-level-field", QStringLiteral("2.5"));
  dialog.primaryButton()->click();
  // Waits for the result and not for the end of saving, because a refused edit ends saving too but
  // leaves the result empty.
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.resultValue().has_value(); }, 5000)) << messageOver(&dialog).toStdString();
  const ProductModel row = *sync([&](AppDatabase& d) { return d.products().lookup("WHERE id = ?", {id}); });
  EXPECT_EQ(row.price, 1575);
  // 2.5 is accepted by the form and stored as 2: the fraction is cut off, not rounded up.
  EXPECT_EQ(row.reorderLevel, 2);
  EXPECT_EQ(row.imageUrl, std::nullopt);  // had none, still none
  // The new price of 15.75 has no effect on the value of the stock, which rests on its cost.
  EXPECT_EQ(poolOf(row.id), (InventoryValuePool{3, 1200, S::estimatedOpening}));
}


// The shown dialog of type T keyed `key` anywhere in the application, or null.
template <class T>
T* shownDialog(const QString& key = {}) {
  // Looks at all widgets of the application, because a dialog opened by a click is not known to
  // the test otherwise. Closed dialogs may still exist, hence the test for visibility.
  for (QWidget* w : QApplication::allWidgets()) {
    auto* dialog = qobject_cast<T*>(w);
    if (dialog && dialog->isVisible() && (key.isEmpty() || dialog->objectName() == key)) return dialog;
  }
  return nullptr;
}

TEST_F(ProductDialogSaveTest, TheCategoriesDialogAddsRenamesAndDeletesThroughTheWrites) {
  ManageCategoriesDialog dialog({std::make_shared<GetCategories>(repository), std::make_shared<AddCategory>(repository),
                                 std::make_shared<UpdateCategory>(repository),
                                 std::make_shared<DeleteCategory>(repository)});
  showAndSettle(&dialog, QSize(560, 600));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isLoading(); }, 3000));
  EXPECT_FALSE(dialog.findChild<QWidget*>("categories-loading")->isVisible());
  // The database already holds categories, so the checks count from this number.
  const size_t seeded = dialog.categories().size();
  auto* name = dialog.findChild<QLineEdit*>("category-name-field");
  auto* add = dialog.findChild<QAbstractButton*>("add-category-button");

  name->setText(QStringLiteral("   "));
  add->click();
  // Nothing will happen that could be waited for, so the loop runs for a moment to let a wrong
  // write show itself.
  QTest::qWait(50);
  EXPECT_EQ(dialog.categories().size(), seeded);
  EXPECT_EQ(messageOver(&dialog), QString());

  name->setText(QStringLiteral(" مشروبات "));
  add->click();
  add->click();  // a double click: the second press comes before the first write has answered
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.categories().size() == seeded + 1; }, 3000));
  EXPECT_EQ(name->text(), QString());
  // Asks the repository as well, since a second row from the double click could be in the database
  // without being in the dialog's list yet.
  EXPECT_EQ(repository->getCategories().result().value().size(), seeded + 1);
  // The new category is the last of the list; its id is part of the names of the row's buttons.
  const Category drinks = dialog.categories().back();
  EXPECT_EQ(drinks.name, "مشروبات");

  // Each row carries two small icon buttons, the delete one in the danger colour.
  auto* edit = dialog.findChild<AppIconButton*>(QStringLiteral("edit-category-") + drinks.id);
  auto* remove = dialog.findChild<AppIconButton*>(QStringLiteral("delete-category-") + drinks.id);
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(edit->size(), QSize(28, 28));
  EXPECT_EQ(edit->toolTip(), "تعديل الفئة");
  EXPECT_EQ(remove->toolTip(), "حذف الفئة");
  saveScreenshot(&dialog, "manage_categories_dialog", QSize(560, 600));

  // A blank new name reaches the write, which refuses it.
  edit->click();
  // The click returns with the rename dialog already open, so it can be found straight away.
  auto* rename = shownDialog<AppDialog>(QStringLiteral("rename-category-dialog"));
  ASSERT_NE(rename, nullptr);
  rename->findChild<QLineEdit*>("rename-category-field")->setText(QStringLiteral("  "));
  rename->findChild<QAbstractButton*>("rename-category-save")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !messageOver(&dialog).isEmpty(); }, 3000));
  // A blank rename gives a message, while a blank add above was silently ignored. The old name
  // stays in the list.
  EXPECT_EQ(messageOver(&dialog), "خطأ: اسم الفئة لا يمكن أن يكون فارغاً");
  EXPECT_EQ(dialog.categories().back().name, "مشروبات");

  // A category holding a product is kept; an empty one goes. The question is answered as it opens.
  auto answerDelete = [](bool confirm) {
    // Must be set before the click. The timer fires when the event loop next runs, by which time
    // the click has opened the question, so this works even if the click does not return until it
    // is answered.
    QTimer::singleShot(0, [confirm] {
      if (auto* question = shownDialog<AppConfirmDialog>()) question->closeWith(confirm);
    });
  };
  const Category holding = dialog.categories().front();
  // The helper leaves the category at the form's first choice, so the product lands in the front
  // category. Quantity 0 spares it an opening value.
  ASSERT_TRUE(addThroughDialog(QStringLiteral("شاي"), QStringLiteral("0"), {}).first.has_value());
  answerDelete(true);
  dialog.findChild<AppIconButton*>(QStringLiteral("delete-category-") + holding.id)->click();
  // Waits for a word of the new message, since the refused rename may still have its bar on screen
  // and any text at all would end the wait too early.
  ASSERT_TRUE(QTest::qWaitFor([&] { return messageOver(&dialog).contains("Cannot"); }, 3000));
  EXPECT_EQ(messageOver(&dialog), "خطأ: Cannot delete category with existing products");
  // Answered with no: the category must still be there after the loop has run.
  answerDelete(false);
  remove->click();
  QTest::qWait(50);
  EXPECT_EQ(dialog.categories().size(), seeded + 1);
  // The same deletion, now confirmed. No product uses this category, so the count returns to where
  // it started.
  answerDelete(true);
  dialog.findChild<AppIconButton*>(QStringLiteral("delete-category-") + drinks.id)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.categories().size() == seeded; }, 3000));
}

}  // namespace
}  // namespace orvanta::testing
