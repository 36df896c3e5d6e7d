#include "features/inventory/presentation/widgets/product_list_item.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/local_or_network_image.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/tappable_row.h"
#include "features/inventory/presentation/widgets/product_form_rules.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

ProductStockStatus stockStatusOf(const Product& product) {
  if (product.quantity <= 0) return ProductStockStatus::out;
  if (product.quantity <= product.reorderLevel) return ProductStockStatus::low;
  return ProductStockStatus::available;
}

QString stockStatusLabel(ProductStockStatus status) {
  switch (status) {
    case ProductStockStatus::out:
      return QStringLiteral("نفد");
    case ProductStockStatus::low:
      return QStringLiteral("منخفض");
    case ProductStockStatus::available:
      return QStringLiteral("متوفر");
  }
  return {};
}

namespace {

constexpr int kProductRowMargin = 12;
constexpr int kProductCellGap = 12;

StatusTone productToneOf(ProductStockStatus status) {
  switch (status) {
    case ProductStockStatus::out:
      return StatusTone::error;
    case ProductStockStatus::low:
      return StatusTone::warning;
    case ProductStockStatus::available:
      return StatusTone::success;
  }
  return StatusTone::neutral;
}

QColor productQuantityColor(ProductStockStatus status) {
  switch (status) {
    case ProductStockStatus::out:
      return AppColors::danger;
    case ProductStockStatus::low:
      return AppColors::warning;
    case ProductStockStatus::available:
      return AppColors::textPrimary;
  }
  return AppColors::textPrimary;
}

// A fixed-width column holding `content` at its start.
QWidget* productColumn(QWidget* content, int width) {
  auto* box = new QWidget;
  box->setFixedWidth(width);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  layout->addStretch(1);
  return box;
}

}  // namespace

ProductListItem::ProductListItem(Options options, QWidget* parent)
    : QFrame(parent), options_(std::move(options)), compact_(options_.compact) {
  const Product& product = options_.product;
  setObjectName(QStringLiteral("product-row-") + product.id);
  setAttribute(Qt::WA_Hover);
  setAttribute(Qt::WA_StyledBackground);
  if (options_.staff && options_.onEdit) setCursor(Qt::PointingHandCursor);
  setStyleSheet(QStringLiteral("#%1 { background: transparent; } #%1:hover { background: %2; }")
                    .arg(objectName(), AppColors::surfaceHover.name()));
  const ProductStockStatus status = stockStatusOf(product);
  auto* badge = new StatusBadge(stockStatusLabel(status), productToneOf(status));
  badge->setObjectName(QStringLiteral("product-stock-badge-") + product.id);
  auto* price = new AppText(formatMoneyWithCurrency(Money::fromPiastres(product.price)));
  price->setObjectName(QStringLiteral("product-price-") + product.id);
  price->setMaxLines(1);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kProductRowMargin, compact_ ? 8 : 6, kProductRowMargin, compact_ ? 8 : 6);
  row->setSpacing(kProductCellGap);
  if (!compact_) {
    row->addWidget(nameCell(), 1);
    auto* category = tableCell(options_.categoryName.value_or(QStringLiteral("—")), AppTextStyles::captionMuted(),
                               kCategoryColumn, this);
    category->setObjectName(QStringLiteral("product-category-") + product.id);
    row->addWidget(category);
    price->setFixedWidth(kPriceColumn);
    row->addWidget(price);
    row->addWidget(productColumn(quantityCell(), kQuantityColumn));
    row->addWidget(productColumn(badge, kStatusColumn));
    row->addWidget(actionsCell());
    return;
  }
  auto* main = new QWidget;
  auto* mainLayout = new QVBoxLayout(main);
  mainLayout->setContentsMargins(0, 0, 0, 0);
  mainLayout->setSpacing(6);
  mainLayout->addWidget(nameCell());
  auto* facts = new QWidget;
  facts->setObjectName(QStringLiteral("product-facts-") + product.id);
  auto* factsLayout = new FlowLayout(facts, 10);
  if (options_.categoryName) {
    auto* category = new AppText(*options_.categoryName, AppTextStyles::captionMuted());
    category->setObjectName(QStringLiteral("product-category-") + product.id);
    category->setMaxLines(1);
    factsLayout->addWidget(category);
  }
  factsLayout->addWidget(price);
  factsLayout->addWidget(quantityCell());
  factsLayout->addWidget(badge);
  mainLayout->addWidget(facts);
  row->addWidget(main, 1);
  row->addWidget(actionsCell(), 0, Qt::AlignVCenter);
}

QWidget* ProductListItem::tableHeader(QWidget* parent) {
  auto* head = new QWidget(parent);
  head->setObjectName(QStringLiteral("inventory-table-header"));
  auto* row = new QHBoxLayout(head);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kProductCellGap);
  const TextStyle style = AppTextStyles::captionMuted();
  row->addWidget(tableCell(QStringLiteral("المنتج"), style, 0, head), 1);
  row->addWidget(tableCell(QStringLiteral("الفئة"), style, kCategoryColumn, head));
  row->addWidget(tableCell(QStringLiteral("سعر البيع"), style, kPriceColumn, head));
  row->addWidget(tableCell(QStringLiteral("الكمية"), style, kQuantityColumn, head));
  row->addWidget(tableCell(QStringLiteral("الحالة"), style, kStatusColumn, head));
  // A widget, not a spacing: the layout's gap goes before it as before the rows' buttons.
  auto* actions = new QWidget(head);
  actions->setFixedWidth(kActionsColumn);
  row->addWidget(actions);
  return head;
}

QWidget* ProductListItem::nameCell() {
  const Product& product = options_.product;
  auto* cell = new QWidget;
  auto* layout = new QHBoxLayout(cell);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  layout->addWidget(new ProductThumbnail(product.name, product.imageUrl, compact_ ? 40 : 32), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  auto* name = tableCell(product.name, AppTextStyles::bodyStrong(), 0, cell);
  name->setObjectName(QStringLiteral("product-name-") + product.id);
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(name);
  const QString code = product.barcode ? *product.barcode : product.id.left(8);
  auto* codeText = tableCell(code, AppTextStyles::captionMuted(), 0, cell, true);
  codeText->setObjectName(QStringLiteral("product-code-") + product.id);
  codeText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(codeText);
  layout->addLayout(texts, 1);
  return cell;
}

QWidget* ProductListItem::quantityCell() {
  const Product& product = options_.product;
  auto* cell = new QWidget;
  auto* layout = new QHBoxLayout(cell);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  auto* number = new AppText(formatNumber(product.quantity),
                             AppTextStyles::bodyStrong().withColor(productQuantityColor(stockStatusOf(product))));
  number->setObjectName(QStringLiteral("product-quantity-") + product.id);
  layout->addWidget(number);
  auto* unit = new AppText(productUnitLabel(product.unit), AppTextStyles::captionMuted());
  unit->setObjectName(QStringLiteral("product-unit-") + product.id);
  unit->setMaxLines(1);
  layout->addWidget(unit);
  return cell;
}

QWidget* ProductListItem::actionsCell() {
  const Product& product = options_.product;
  const int side = compact_ ? kCompactButton : kWideButton;
  const int iconSize = compact_ ? 22 : 16;
  auto* cell = new QWidget;
  cell->setObjectName(QStringLiteral("product-actions-") + product.id);
  auto* layout = new QHBoxLayout(cell);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  const auto addButton = [&](AppIcon icon, const QString& tooltip, const QString& key) {
    auto* button = new AppIconButton(icon, tooltip, cell, iconSize);
    button->setObjectName(key + product.id);
    button->setFixedSize(side, side);
    layout->addWidget(button);
    return button;
  };
  if (options_.staff) {
    AppIconButton* edit = addButton(AppIcons::edit, QStringLiteral("تعديل المنتج"), QStringLiteral("product-edit-"));
    connect(edit, &QAbstractButton::clicked, this, [this] {
      if (options_.onEdit) options_.onEdit();
    });
  }
  AppIconButton* count =
      addButton(AppIcons::inventory2, QStringLiteral("جرد / تعديل المخزون"), QStringLiteral("product-count-"));
  connect(count, &QAbstractButton::clicked, this, [this] {
    if (options_.onCount) options_.onCount();
  });
  if (options_.mayDelete) {
    AppIconButton* more = addButton(AppIcons::moreHoriz, QStringLiteral("خيارات أخرى"), QStringLiteral("product-more-"));
    connect(more, &QAbstractButton::clicked, this, [this, more] {
      QPointer<ProductListItem> self(this);
      const QPoint at = more->mapToGlobal(QPoint(0, more->height()));
      // Not a child of the row: a load answered while the menu is open rebuilds the rows, and the
      // menu must outlive this one.
      QMenu menu;
      menu.setObjectName(QStringLiteral("product-more-menu"));
      menu.setLayoutDirection(Qt::RightToLeft);
      QAction* remove = menu.addAction(QStringLiteral("حذف المنتج"));
      remove->setObjectName(QStringLiteral("product-delete"));
      menu.setStyleSheet(QStringLiteral("QMenu::item { color: %1; }").arg(AppColors::danger.name()));
      if (menu.exec(at) != remove || !self || !self->options_.onDelete) return;
      // A copy: the confirmation it opens waits, and the rows may be rebuilt meanwhile.
      const std::function<void()> onDelete = self->options_.onDelete;
      onDelete();
    });
  }
  if (!compact_) cell->setFixedWidth(kActionsColumn);
  layout->addStretch(1);
  return cell;
}

void ProductListItem::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && options_.staff && options_.onEdit &&
      rect().contains(event->position().toPoint())) {
    options_.onEdit();
  }
  QFrame::mouseReleaseEvent(event);
}

}  // namespace orvanta
