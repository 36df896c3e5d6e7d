/*
 * Shows the inventory page and opens its dialogs. Products, search text and the low-stock switch
 * live in the cubit; categories and the chosen category live in the screen, so changes to those
 * call render() themselves. The constructor builds the lasting parts (header, filter bar, list
 * model), and render() refreshes them and replaces the body. List rows are built on demand from
 * pointers into the cubit's state, so they have to be set again after each change of it. Dialogs
 * that save report true, which reloads the products.
 */
#include "features/inventory/presentation/pages/inventory_screen.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/continuation_context.h"
#include "core/utils/money.h"
#include "core/utils/permission_checker.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text.h"
#include "core/widgets/chip_scroll_row.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/feedback.h"
#include "core/widgets/local_or_network_image.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_header.h"
#include "core/widgets/stat_strip.h"
#include "core/widgets/status_badge.h"
#include "features/inventory/presentation/widgets/manage_categories_dialog.h"
#include "features/inventory/presentation/widgets/opening_stock_dialog.h"
#include "features/inventory/presentation/widgets/product_form_dialogs.h"
#include "features/inventory/presentation/widgets/product_form_rules.h"
#include "features/inventory/presentation/widgets/stock_count_dialog.h"
#include "core/security/permission.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace orvanta {

// Sums quantity × cost price, each product rounded to a whole piastre first: 3 units at 1250 and 2
// at 400 give 3750 + 800 = 4550. An empty list gives 0. No value comes back when a product or the
// running sum leaves the 64-bit range.
std::optional<int64_t> referenceStockValue(const std::vector<Product>& products) {
  // 2^63 as a double: a value at or past it does not fit the 64-bit sum.
  constexpr double kPastInt64 = 9223372036854775808.0;
  int64_t total = 0;
  for (const Product& p : products) {
    const double value = std::round(p.quantity * static_cast<double>(p.costPrice));
    // Tested before the cast, since converting a double that does not fit is undefined. Written as
    // a negated "less than" so that a NaN is refused too.
    if (!(std::fabs(value) < kPastInt64)) return std::nullopt;
    if (__builtin_add_overflow(total, static_cast<int64_t>(value), &total)) return std::nullopt;
  }
  return total;
}

namespace {

// A sum past the 64-bit range (the largest counts at the largest cost prices) shows as a dash.
StatStripItem stockValueCell(const std::optional<int64_t>& value) {
  if (!value) return {QStringLiteral("قيمة المخزون"), QStringLiteral("—")};
  return {QStringLiteral("قيمة المخزون"), formatMoney(Money::fromPiastres(*value)), QStringLiteral("ج.م")};
}

QString quantityText(const Product& p) { return formatNumber(p.quantity) + QLatin1Char(' ') + productUnitLabel(p.unit); }

}  // namespace

// Everything created here lives as long as the screen; whatever depends on the loaded data waits
// for render().
InventoryScreen::InventoryScreen(Dependencies dependencies, QWidget* parent)
    : AppScreen(QStringLiteral("inventory-screen"), parent), deps_(std::move(dependencies)) {
  column()->setContentsMargins(kMargin, 12, kMargin, 12);
  column()->setSpacing(12);

  QList<QWidget*> actions;
  auto* refresh = new AppIconButton(AppIcons::refresh, QStringLiteral("تحديث"));
  refresh->setObjectName(QStringLiteral("inventory-refresh"));
  connect(refresh, &QAbstractButton::clicked, this, [this] {
    (void)deps_.cubit->refresh();
    loadCategories();
  });
  actions << refresh;
  // For other users countAction_ and openingAction_ are never created, so render() tests both for
  // null before using them.
  if (isStaff()) {
    auto* add = new ActionPill(QStringLiteral("إضافة منتج"), [this] { openAddProduct(); }, AppIcons::add);
    add->setObjectName(QStringLiteral("add-product-action"));
    actions << add;
    auto* categories = new ActionPill(QStringLiteral("إدارة الفئات"), [this] { openCategories(); });
    categories->setObjectName(QStringLiteral("manage-categories-action"));
    actions << categories;
    countAction_ = new ActionPill(QStringLiteral("جرد المخزون"), [this] { openStockCountPicker(); });
    countAction_->setObjectName(QStringLiteral("stock-count-action"));
    actions << countAction_;
    // Needs the use case as well as the permission, since the use case may not have been
    // registered.
    if (deps_.declareOpeningStock && holds(Permission::adjustStock)) {
      openingAction_ = new ActionPill(QStringLiteral("رصيد افتتاحي"), [this] { openOpeningStock(); });
      openingAction_->setObjectName(QStringLiteral("declare-opening-stock-action"));
      actions << openingAction_;
    }
  }
  // Outside the staff block on purpose of its own permission: a role that is not staff but may
  // view purchasing still gets the button.
  if (deps_.openPurchasing && holds(Permission::viewPurchasing)) {
    auto* purchasing = new ActionPill(QStringLiteral("المشتريات والموردون"), deps_.openPurchasing);
    purchasing->setObjectName(QStringLiteral("purchasing-action"));
    actions << purchasing;
  }
  // A blank subtitle makes the header keep a subtitle line that render() fills.
  setHeader({QStringLiteral("المخزون"), QStringLiteral(" "), nullptr, AppIcons::inventory2, nullptr, actions});

  filterBar_ = new QWidget;
  auto* filterLayout = new QHBoxLayout(filterBar_);
  filterLayout->setContentsMargins(0, 0, 0, 0);
  search_ = new QLineEdit;
  search_->setObjectName(QStringLiteral("inventory-search"));
  search_->setPlaceholderText(QStringLiteral("ابحث بالاسم أو الباركود..."));
  search_->setClearButtonEnabled(true);
  search_->setFixedWidth(280);
  // Typing only changes the cubit's query; the narrowed list comes back through the state, with no
  // request sent.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { deps_.cubit->searchProducts(text); });
  filterLayout->addWidget(search_);
  chips_ = new ChipScrollRow;
  chips_->setObjectName(QStringLiteral("inventory-category-chips"));
  filterLayout->addWidget(chips_, 1);
  column()->addWidget(filterBar_);
  // Owned by the screen rather than by the table, because the table is built anew with each body
  // while the model carries on.
  productsModel_ = new DenseListModel(this);

  follow(deps_.cubit);
  // The header's and the summary strip's narrow step, the filter bar's one-row step and the
  // table's compact step (the bar and the table are as wide as the screen less its margins).
  switchByWidth({kNarrowScreenBelow, kFilterRowFrom + 2 * kMargin, kCompactTableBelow + 2 * kMargin});
  // The two loads run side by side. Whichever answers first is shown, and loadCategories renders
  // again when the names arrive.
  start(
      [this] {
        (void)deps_.cubit->loadProducts();
        loadCategories();
      },
      FirstLoad::afterSetUp);
}

InventoryScreen::~InventoryScreen() = default;

// Measures the table's own width, the screen less both margins. The matching step in switchByWidth
// adds the margins back, so the switch falls on the same pixel.
bool InventoryScreen::compactTable() const { return width() - 2 * kMargin < kCompactTableBelow; }

// Admins and employees count as staff. With no user the answer is no, as it is in holds().
bool InventoryScreen::isStaff() const {
  return deps_.user && (deps_.user->role == UserRole::admin || deps_.user->role == UserRole::employee);
}

bool InventoryScreen::holds(Permission permission) const {
  return deps_.user && PermissionChecker().hasPermission(deps_.user->role, permission, {std::nullopt, deps_.user->id});
}

bool InventoryScreen::mayDelete() const { return holds(Permission::deleteProduct); }

// The answer may come after the screen is gone, so the callback goes through a guarded pointer. A
// failed load leaves no categories: their chips disappear and rows show no category name, but the
// products stay.
void InventoryScreen::loadCategories() {
  QPointer<InventoryScreen> self(this);
  deps_.getCategories->call(NoParams{}).then(continuationContext(this), [self](Result<std::vector<Category>> result) {
    if (!self) return;
    self->categories_ = result.isOk() ? result.value() : std::vector<Category>{};
    self->render();
  });
}

void InventoryScreen::selectCategory(const std::optional<QString>& categoryId) {
  selectedCategory_ = categoryId;
  render();
}

std::vector<Product> InventoryScreen::visibleProducts() const {
  std::vector<Product> out;
  for (const Product* p : visibleProductRefs()) out.push_back(*p);
  return out;
}

// Applies the category on top of the cubit's search and low-stock filters, so a product must pass
// all of them. The pointers lead into the cubit's state and must not be kept past its next change;
// visibleProducts() gives copies instead.
std::vector<const Product*> InventoryScreen::visibleProductRefs() const {
  std::vector<const Product*> out = deps_.cubit->state().filteredProductRefs();
  if (selectedCategory_) {
    std::erase_if(out, [this](const Product* p) { return p->categoryId != *selectedCategory_; });
  }
  return out;
}

// Brings the whole screen in line with the cubit's state, the categories and the current width.
// Safe to call repeatedly: the lasting widgets are adjusted in place and only the body is new each
// time.
void InventoryScreen::render() {
  const InventoryState& state = deps_.cubit->state();
  // While loading or after an error, the counts and the filter bar are hidden, because the lists
  // may be missing or out of date.
  const bool ready = !state.isLoading && !state.error;
  header()->setSubtitle(ready ? formatNumber(static_cast<double>(state.products.size())) + QStringLiteral(" منتج · ") +
                                   formatNumber(state.lowStockCount()) + QStringLiteral(" منخفض")
                             : QString());
  filterBar_->setVisible(ready);
  header()->setActionsBelowTitle(width() < kNarrowScreenBelow);
  const bool filterRow = width() - 2 * kMargin >= kFilterRowFrom;
  static_cast<QBoxLayout*>(filterBar_->layout())->setDirection(filterRow ? QBoxLayout::LeftToRight
                                                                          : QBoxLayout::TopToBottom);
  // A fixed width sets both the minimum and the maximum, so the stacked layout has to undo both
  // before the box can stretch across the bar.
  if (filterRow) {
    search_->setFixedWidth(280);
  } else {
    search_->setMinimumWidth(0);
    search_->setMaximumWidth(QWIDGETSIZE_MAX);
  }
  if (countAction_ != nullptr) countAction_->setEnabled(!state.products.empty());
  if (openingAction_ != nullptr) {
    // An opening value is only for products without a valuation; once none is left with unknown
    // status the action is greyed out.
    openingAction_->setEnabled(std::any_of(state.products.begin(), state.products.end(), [](const Product& p) {
      return p.inventoryValuationStatus == InventoryValuationStatus::unknown;
    }));
  }

  renderChips();
  setBody(buildContent());
}

void InventoryScreen::renderChips() {
  const InventoryState& state = deps_.cubit->state();
  // Built again only when the categories change: across the renders of a search or a selection a
  // chip keeps the keyboard focus and the row its scroll.
  std::vector<std::pair<QString, QString>> shown;
  for (const Category& c : categories_) shown.emplace_back(c.id, c.name);
  // The test for no chips covers the first render: with no categories yet, both lists are empty
  // and equal, and the two fixed chips would otherwise never be made.
  if (chips_->chips().isEmpty() || shown != chipCategories_) {
    chipCategories_ = std::move(shown);
    chips_->clearChips();
    auto addChip = [&](const QString& key, const QString& label, std::function<void()> action) {
      auto* chip = new AppChoiceChip(label);
      chip->setObjectName(key);
      connect(chip, &QAbstractButton::clicked, this, std::move(action));
      chips_->addChip(chip);
    };
    // The low-stock switch is flipped only when it is on, since the cubit offers a toggle and not
    // an "off". The explicit render covers the case where only the category changes, which the
    // cubit knows nothing about.
    addChip(QStringLiteral("inventory-filter-all"), QStringLiteral("الكل"), [this] {
      selectedCategory_.reset();
      if (deps_.cubit->state().showLowStockOnly) deps_.cubit->toggleLowStockFilter();
      render();
    });
    addChip(QStringLiteral("inventory-filter-low"), QStringLiteral("منخفض المخزون"),
            [this] { deps_.cubit->toggleLowStockFilter(); });
    for (const auto& [id, name] : chipCategories_) {
      // Holds its own copy of the id, because chipCategories_ is replaced when the categories
      // change. Pressing the chosen category again clears it.
      addChip(QStringLiteral("inventory-filter-") + id, name, [this, id = id] {
        selectCategory(selectedCategory_ == id ? std::nullopt : std::optional<QString>(id));
      });
    }
  }
  const QString all = QStringLiteral("inventory-filter-all");
  const QString low = QStringLiteral("inventory-filter-low");
  const QString selected = selectedCategory_ ? QStringLiteral("inventory-filter-") + *selectedCategory_ : QString();
  // Runs on each render, also when the chips were kept. The low-stock chip and one category chip
  // can be lit together; the "all" chip is lit only when neither filter is on.
  for (QAbstractButton* button : chips_->chips()) {
    const QString key = button->objectName();
    static_cast<AppChoiceChip*>(button)->setSelected(key == all   ? !selectedCategory_ && !state.showLowStockOnly
                                                     : key == low ? state.showLowStockOnly
                                                                  : key == selected);
  }
}

// Loading is tested before the error, so a retry shows progress and not the old message. Each call
// returns a new widget for setBody; the lasting state sits in the screen, the cubit and the model.
QWidget* InventoryScreen::buildContent() {
  const InventoryState& state = deps_.cubit->state();
  if (state.isLoading) return new LoadingIndicator(QStringLiteral("جاري تحميل المنتجات..."));
  if (state.error) {
    // The error is cleared first because a reload does not clear it, and this branch would go on
    // hiding the loaded products.
    auto* error = new CompactErrorMessage(*state.error, [this] {
      deps_.cubit->clearError();
      (void)deps_.cubit->refresh();
    });
    error->setObjectName(QStringLiteral("inventory-error"));
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(error);
    layout->addStretch(1);
    return box;
  }
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  // The figures cover all loaded products, whatever the search or category. On a narrow screen the
  // strip gets 2 as its column setting.
  auto* strip = new StatStrip(
      {{QStringLiteral("إجمالي المنتجات"), formatNumber(static_cast<double>(state.products.size()))},
       {QStringLiteral("مخزون منخفض"), formatNumber(state.lowStockCount()), {},
        state.lowStockCount() > 0 ? AppColors::warning : QColor()},
       stockValueCell(referenceStockValue(state.products)),
       {QStringLiteral("الفئات"), formatNumber(static_cast<double>(categories_.size()))}},
      width() < kNarrowScreenBelow ? std::optional<int>(2) : std::nullopt);
  strip->setObjectName(QStringLiteral("inventory-summary"));
  layout->addWidget(strip);

  std::vector<const Product*> visible = visibleProductRefs();
  // Worked out before the table header and showProducts(), which both use it, so headings and row
  // cells line up.
  columns_ = ProductListItem::columnsFor(visible, isRightToLeft());
  // The column header goes with the wide rows only, and not over the empty state.
  QWidget* columns = !visible.empty() && !compactTable() ? ProductListItem::tableHeader(columns_) : nullptr;
  auto* table = new DenseListPanel({}, columns, DenseListPanel::Sizing::fill);
  table->setObjectName(QStringLiteral("inventory-table"));
  // Read before the list is moved into showProducts(), after which it can no longer tell.
  const bool none = visible.empty();
  showProducts(std::move(visible));
  DenseListView* view = table->setModel(productsModel_);
  view->setObjectName(QStringLiteral("inventory-products"));
  // The view is new with each body, so it is connected each time; connections of the previous one
  // end with it.
  connect(view, &DenseListView::rowActivated, this, [this](int, const QString& id) { rowTapped(id); });
  connect(view, &DenseListView::partActivated, this,
          [this, view](int row, const QString&, const QString& key) { partPressed(view, row, key); });
  if (none) {
    // Separates "nothing matches" from "nothing in stock". The add button appears only for staff
    // and only when no products are loaded at all, since a filter that hides everything is no
    // reason to add one.
    const bool filtered = !state.searchQuery.isEmpty() || selectedCategory_ || state.showLowStockOnly;
    ActionPill* add = nullptr;
    if (isStaff() && state.products.empty()) {
      add = new ActionPill(QStringLiteral("إضافة منتج"), [this] { openAddProduct(); }, AppIcons::add);
      add->setObjectName(QStringLiteral("inventory-empty-add-product"));
    }
    table->setEmptyState(new EmptyState(
        AppIcons::inventory2, filtered ? QStringLiteral("لا توجد منتجات مطابقة للبحث") : QStringLiteral("المخزون فارغ حالياً"),
        {}, add));
  }
  layout->addWidget(table, 1);
  return box;
}

// Keeps the pointers and the category names that the row builder reads later, when a row is
// needed. The options are copied into the builder, so a change of width or rights takes effect
// with the next render.
void InventoryScreen::showProducts(std::vector<const Product*> products) {
  shown_ = std::move(products);
  categoryNames_.clear();
  for (const Category& c : categories_) categoryNames_.insert(c.id, c.name);
  ProductListItem::Options options;
  options.staff = isStaff();
  options.mayDelete = mayDelete();
  options.compact = compactTable();
  options.columns = columns_;
  // The wide rows are all alike in height; the compact ones wrap their figures.
  productsModel_->setUniformRowHeights(!options.compact);
  productsModel_->setSource(static_cast<int>(shown_.size()), [this, options](int i) {
    const Product& product = *shown_[static_cast<size_t>(i)];
    // A product whose category is not in the loaded list still gets a row, without a category
    // name.
    const auto name = categoryNames_.constFind(product.categoryId);
    return ProductListItem::row(product, name == categoryNames_.cend() ? std::nullopt : std::optional<QString>(*name),
                                options);
  });
}

void InventoryScreen::rowTapped(const QString& productId) {
  if (isStaff()) openEditProduct(productId);
}

void InventoryScreen::partPressed(DenseListView* view, int row, const QString& partKey) {
  // The press carries a row number, which may no longer exist if the list has just become shorter.
  if (row < 0 || static_cast<size_t>(row) >= shown_.size()) return;
  // A copy: what opens may wait while the rows are replaced.
  const Product product = *shown_[static_cast<size_t>(row)];
  if (partKey == QLatin1String("product-edit-")) {
    if (isStaff()) openEditProduct(product.id);
  } else if (partKey == QLatin1String("product-count-")) {
    openStockCount(product);
  } else if (partKey == QLatin1String("product-more-") && mayDelete()) {
    // The menu opens under the pressed button; if that part cannot be found, it opens at the mouse
    // pointer.
    const std::optional<DenseListView::PartHit> more = view->findPart(row, QStringLiteral("product-more-") + product.id);
    const QPoint at = more ? view->viewport()->mapToGlobal(more->rect.bottomLeft()) : QCursor::pos();
    QPointer<InventoryScreen> self(this);
    // Not a child of the list: a load answered while the menu is open rebuilds it.
    QMenu menu;
    menu.setObjectName(QStringLiteral("product-more-menu"));
    menu.setLayoutDirection(Qt::RightToLeft);
    QAction* remove = menu.addAction(QStringLiteral("حذف المنتج"));
    remove->setObjectName(QStringLiteral("product-delete"));
    menu.setStyleSheet(QStringLiteral("QMenu::item { color: %1; }").arg(AppColors::danger.name()));
    // exec() keeps handling events while the menu is open, so the screen may be gone when it
    // returns. Closing the menu without a choice also ends here.
    if (menu.exec(at) != remove || !self) return;
    self->confirmDelete(product);
  }
}

// Asks first, then deletes through the cubit, which reloads the list by itself. The product has to
// stay valid while the question is open; partPressed passes its own copy.
void InventoryScreen::confirmDelete(const Product& product) {
  const bool confirmed = showAppConfirmDialog(
      this, QStringLiteral("حذف منتج"),
      QStringLiteral("هل أنت متأكد من حذف \"") + product.name + QStringLiteral("\"؟ سيتم إخفاء هذا المنتج من القائمة نهائياً."),
      QStringLiteral("حذف المنتج"), true);
  if (!confirmed) return;
  QPointer<InventoryScreen> self(this);
  const QString actor = deps_.user ? deps_.user->id : QStringLiteral("system");
  deps_.cubit->deleteProductById(actor, product.id).then(continuationContext(this), [self](bool deleted) {
    // Only success is announced here. A failure reaches the user through the cubit's error, which
    // replaces the body.
    if (self && deleted) showSuccessMessage(self, QStringLiteral("تم حذف المنتج بنجاح"));
  });
}

// The common end of the add, edit, count and opening dialogs: a value of true reloads the
// products, while a dismissed dialog or any other value leaves them alone.
void InventoryScreen::openReloadingOnSave(AppDialog* dialog) {
  QPointer<InventoryScreen> self(this);
  dialog->openModal(false, [self](std::optional<QVariant> value) {
    if (self && value && value->toBool()) (void)self->deps_.cubit->refresh();
  });
}

void InventoryScreen::openAddProduct() {
  // The flag tells the dialog whether an opening value can be declared in this setup.
  auto* dialog = new AddProductDialog(deps_.user ? std::optional<QString>(deps_.user->id) : std::nullopt,
                                      deps_.getCategories, deps_.addProduct, deps_.declareOpeningStock != nullptr,
                                      this);
  openReloadingOnSave(dialog);
}

void InventoryScreen::openEditProduct(const QString& productId) {
  // Gets the id and GetProducts rather than the row's product, so it does not depend on a pointer
  // that a reload would invalidate.
  auto* dialog = new EditProductDialog(productId, deps_.user ? std::optional<QString>(deps_.user->id) : std::nullopt,
                                       deps_.getProducts, deps_.getCategories, deps_.updateProduct, this);
  openReloadingOnSave(dialog);
}

void InventoryScreen::openStockCount(const Product& product) {
  auto* dialog = new StockCountDialog(product, deps_.user ? std::optional<QString>(deps_.user->id) : std::nullopt,
                                      deps_.performStockCount, this);
  openReloadingOnSave(dialog);
}

void InventoryScreen::openStockCountPicker() {
  // A snapshot of all products, not just the filtered ones, shared by the rows and the closing
  // callback. A reload while the picker is open cannot shift the row numbers or free the products.
  const auto products = std::make_shared<const std::vector<Product>>(deps_.cubit->state().products);
  auto* list = new DenseListPanel({}, nullptr, DenseListPanel::Sizing::fill);
  list->setFixedHeight(360);
  auto* dialog = new AppDialog(QStringLiteral("اختر منتجاً للجرد"), list, AppDialogSize::md, this);
  dialog->setObjectName(QStringLiteral("stock-count-picker"));
  dialog->setSubtitle(formatNumber(static_cast<double>(products->size())) + QStringLiteral(" منتج"));
  // A catalogue of thousands: the rows are built as the list shows them.
  auto* model = new DenseListModel(list);
  model->setSource(static_cast<int>(products->size()), [products, dialog](int i) {
    const Product& p = (*products)[static_cast<size_t>(i)];
    const ProductStockStatus status = stockStatusOf(p);
    DenseListRow row;
    row.id = p.id;
    row.key = QStringLiteral("stock-count-pick-");
    row.statusColor = status == ProductStockStatus::out   ? AppColors::danger
                      : status == ProductStockStatus::low ? AppColors::warning
                                                          : QColor();
    row.title = p.name;
    row.titleKey = QStringLiteral("stock-count-pick-name-");
    if (p.barcode) row.subtitle = QStringLiteral("باركود: ") + *p.barcode;
    row.subtitleKey = QStringLiteral("stock-count-pick-barcode-");
    row.titleWidth = 180;
    row.trailing.push_back(ListPart::label(QStringLiteral("stock-count-pick-quantity-"), quantityText(p)));
    row.tappable = true;
    // The chosen id becomes the dialog's result and is matched again in the callback below.
    row.onTap = [dialog, id = p.id] { dialog->closeWith(id); };
    return row;
  });
  list->setModel(model)->setObjectName(QStringLiteral("stock-count-pick-rows"));
  auto* cancel = new AppButton(QStringLiteral("إلغاء"), ButtonKind::outlined);
  cancel->setOnPressed([dialog] { dialog->dismiss(); });
  dialog->setActions({cancel});
  QPointer<InventoryScreen> self(this);
  // The count dialog opens only after the picker has closed with an id. Cancelling gives no value,
  // so nothing follows.
  dialog->openModal(false, [self, products](std::optional<QVariant> value) {
    if (!self || !value) return;
    for (const Product& p : *products) {
      if (p.id == value->toString()) self->openStockCount(p);
    }
  });
}

void InventoryScreen::openCategories() {
  auto* dialog = new ManageCategoriesDialog(
      {deps_.getCategories, deps_.addCategory, deps_.updateCategory, deps_.deleteCategory}, this);
  QPointer<InventoryScreen> self(this);
  // Reloads whatever the dialog returns, because categories may have been changed before it was
  // closed. The products are not loaded again; only names, chips and the category count are
  // refreshed.
  dialog->openModal(false, [self](std::optional<QVariant>) {
    if (self) self->loadCategories();
  });
}

void InventoryScreen::openOpeningStock() {
  // Passes all loaded products, regardless of the filters on the screen.
  auto* dialog = new OpeningStockDialog(deps_.cubit->state().products,
                                        deps_.user ? std::optional<QString>(deps_.user->id) : std::nullopt,
                                        deps_.declareOpeningStock, this);
  openReloadingOnSave(dialog);
}

}  // namespace orvanta
