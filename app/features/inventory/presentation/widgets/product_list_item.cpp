#include "features/inventory/presentation/widgets/product_list_item.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "core/widgets/app_text.h"
#include "core/widgets/tappable_row.h"
#include "features/inventory/presentation/widgets/product_form_rules.h"

#include <QHBoxLayout>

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

}  // namespace

DenseListRow ProductListItem::row(const Product& product, const std::optional<QString>& categoryName,
                                  const Options& options) {
  const bool compact = options.compact;
  const ProductStockStatus status = stockStatusOf(product);
  DenseListRow row;
  row.id = product.id;
  row.key = QStringLiteral("product-row-");
  row.leading.push_back(ListPart::thumbnail(QStringLiteral("product-thumbnail-"), product.name, product.imageUrl,
                                            compact ? 40 : 32));
  row.leadingGap = 10;
  row.title = product.name;
  row.titleKey = QStringLiteral("product-name-");
  row.subtitle = product.barcode ? *product.barcode : product.id.left(8);
  row.subtitleKey = QStringLiteral("product-code-");
  row.subtitleLeftToRight = true;
  row.subtitlePlacement = DenseListRow::Subtitle::under;
  row.padding = compact ? 8 : 6;
  row.trailingGap = kProductCellGap;
  row.actionSpacing = 4;
  row.tappable = options.staff;
  row.highlightOnHover = true;

  ListPart category = ListPart::label(QStringLiteral("product-category-"), categoryName.value_or(QStringLiteral("—")),
                                      AppTextStyles::captionMuted(), compact ? 0 : kCategoryColumn);
  ListPart price = ListPart::label(QStringLiteral("product-price-"),
                                   formatMoneyWithCurrency(Money::fromPiastres(product.price)), AppTextStyles::body(),
                                   compact ? 0 : kPriceColumn);
  ListPart quantity = ListPart::label(QStringLiteral("product-quantity-"), formatNumber(product.quantity),
                                      AppTextStyles::bodyStrong().withColor(productQuantityColor(status)),
                                      compact ? 0 : kQuantityColumn);
  quantity.suffix = productUnitLabel(product.unit);
  quantity.suffixKey = QStringLiteral("product-unit-");
  ListPart badge = ListPart::badge(QStringLiteral("product-stock-badge-"), stockStatusLabel(status), productToneOf(status));
  if (!compact) badge.width = kStatusColumn;
  if (compact) {
    if (categoryName) row.facts.push_back(std::move(category));
    row.facts.push_back(std::move(price));
    row.facts.push_back(std::move(quantity));
    row.facts.push_back(std::move(badge));
  } else {
    row.trailingInColumns = true;
    row.trailing = {std::move(category), std::move(price), std::move(quantity), std::move(badge)};
    row.actionsWidth = kActionsColumn;
  }
  const int side = compact ? kCompactButton : kWideButton;
  const int iconSize = compact ? 22 : 16;
  if (options.staff) {
    row.actions.push_back(
        ListPart::button(QStringLiteral("product-edit-"), AppIcons::edit, QStringLiteral("تعديل المنتج"), iconSize, side));
  }
  row.actions.push_back(ListPart::button(QStringLiteral("product-count-"), AppIcons::inventory2,
                                         QStringLiteral("جرد / تعديل المخزون"), iconSize, side));
  if (options.mayDelete) {
    row.actions.push_back(
        ListPart::button(QStringLiteral("product-more-"), AppIcons::moreHoriz, QStringLiteral("خيارات أخرى"), iconSize, side));
  }
  return row;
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

}  // namespace orvanta
