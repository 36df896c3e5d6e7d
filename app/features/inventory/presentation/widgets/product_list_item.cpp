/*
 * Describes a product as a row for the painted list and builds the header that sits above such
 * rows. The stock status is worked out once per row and decides the badge text, its tone and the
 * quantity's colour. For the wide form, columnsFor measures the products first, and its result
 * must go both to the row options and to the header, or the cells stop lining up. Measuring and
 * painting build their price and quantity parts with the same helpers, so a change of format or
 * style reaches both.
 */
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
#include <QSet>

#include <algorithm>

namespace orvanta {

// The test against zero comes first, so an empty product is out even when its reorder level is 0
// or more. With a reorder level of 5, a quantity of 0 is out, 5 is low and 6 is available.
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
  // Reached only by a value outside the enumerators. The switch has no default, so compilers can
  // warn when a new status is not handled.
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

// Only the out and low states get a signal colour; an available quantity keeps the normal text
// colour.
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

// The number and its unit form one part, the unit as suffix, so they are measured and placed
// together. Callers pass a width of 0 when measuring and in the compact form, where no column
// applies.
ListPart quantityPart(double quantity, const QString& unit, ProductStockStatus status, int width) {
  ListPart part = ListPart::label(QStringLiteral("product-quantity-"), formatNumber(quantity),
                                  AppTextStyles::bodyStrong().withColor(productQuantityColor(status)), width);
  part.suffix = productUnitLabel(unit);
  part.suffixKey = QStringLiteral("product-unit-");
  return part;
}

ListPart pricePart(int64_t price, int width) {
  return ListPart::label(QStringLiteral("product-price-"), formatMoneyWithCurrency(Money::fromPiastres(price)),
                         AppTextStyles::body(), width);
}

// `text` with each Arabic-Indic digit at the widest digit of `style`: at least as wide as any
// figure written with as many digits.
QString withWidestDigits(QString text, const TextStyle& style, bool rightToLeft) {
  constexpr char16_t kZero = 0x0660;
  QChar widest(kZero);
  // Starts below any real width, so the first digit is always taken as a candidate.
  qreal most = -1;
  for (char16_t d = kZero; d < kZero + 10; ++d) {
    const qreal w = ListPainting::textWidth(QString(QChar(d)), style, false, rightToLeft);
    if (w > most) {
      most = w;
      widest = QChar(d);
    }
  }
  // Only digits are replaced; separators, signs and letters stay. If ٨ were the widest digit,
  // "١٢٠" would become "٨٨٨".
  for (QChar& c : text) {
    if (c.unicode() >= kZero && c.unicode() < kZero + 10) c = widest;
  }
  return text;
}

}  // namespace

ProductListItem::Columns ProductListItem::columnsFor(const std::vector<const Product*>& products, bool rightToLeft) {
  Columns columns;
  if (products.empty()) return columns;
  // The extremes start at 0, so `least` leaves 0 only for a negative quantity, whose sign also
  // needs room. Quantities of 950, 12 and -40 give 950 and -40.
  double most = 0;
  double least = 0;
  int64_t dearest = 0;
  // A set, so each distinct unit is measured once however many products use it.
  QSet<QString> units;
  for (const Product* p : products) {
    most = std::max(most, p->quantity);
    least = std::min(least, p->quantity);
    dearest = std::max(dearest, p->price);
    units.insert(p->unit);
  }
  QString widestUnit;
  qreal unitWidth = -1;
  // The suffix style of a default part, which quantityPart leaves unchanged, so units are measured
  // as the rows draw them.
  const TextStyle unitStyle = ListPart{}.suffixStyle;
  for (const QString& unit : units) {
    const QString label = productUnitLabel(unit);
    const qreal w = ListPainting::textWidth(label, unitStyle, false, rightToLeft);
    if (w > unitWidth) {
      unitWidth = w;
      widestUnit = label;
    }
  }
  for (double quantity : {most, least}) {
    // The unit is already a label here and is looked up a second time inside quantityPart. That
    // does no harm, because the Arabic labels are not keys of the table and come back unchanged.
    // The status affects only the colour, so any would measure the same.
    ListPart part = quantityPart(quantity, widestUnit, ProductStockStatus::available, 0);
    part.text = withWidestDigits(part.text, part.style, rightToLeft);
    // Columns only grow from their defaults: a measured width of 104 leaves the quantity column at
    // 110, while 131 widens it to 131.
    columns.quantity = std::max(columns.quantity, ListPainting::partSize(part, rightToLeft).width());
  }
  ListPart price = pricePart(dearest, 0);
  price.text = withWidestDigits(price.text, price.style, rightToLeft);
  columns.price = std::max(columns.price, ListPainting::partSize(price, rightToLeft).width());
  return columns;
}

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
  // Without a barcode, the first eight characters of the id stand in as the code.
  row.subtitle = product.barcode ? *product.barcode : product.id.left(8);
  row.subtitleKey = QStringLiteral("product-code-");
  row.subtitleLeftToRight = true;
  row.subtitlePlacement = DenseListRow::Subtitle::under;
  row.padding = compact ? 8 : 6;
  row.trailingGap = kProductCellGap;
  row.actionSpacing = 4;
  // The same flag adds the edit button below, so tapping the row and pressing the button are
  // offered to the same users.
  row.tappable = options.staff;
  row.highlightOnHover = true;

  // The dash for a missing category is seen in the wide form only, where the cell must still fill
  // its column; the compact form leaves the category out.
  ListPart category = ListPart::label(QStringLiteral("product-category-"), categoryName.value_or(QStringLiteral("—")),
                                      AppTextStyles::captionMuted(), compact ? 0 : kCategoryColumn);
  ListPart price = pricePart(product.price, compact ? 0 : options.columns.price);
  ListPart quantity = quantityPart(product.quantity, product.unit, status, compact ? 0 : options.columns.quantity);
  ListPart badge = ListPart::badge(QStringLiteral("product-stock-badge-"), stockStatusLabel(status), productToneOf(status));
  if (!compact) badge.width = kStatusColumn;
  if (compact) {
    if (categoryName) row.facts.push_back(std::move(category));
    row.facts.push_back(std::move(price));
    row.facts.push_back(std::move(quantity));
    row.facts.push_back(std::move(badge));
  } else {
    row.trailingInColumns = true;
    // The order must match the cells added in tableHeader: category, price, quantity, status.
    row.trailing = {std::move(category), std::move(price), std::move(quantity), std::move(badge)};
    // A fixed width keeps the columns in line whichever buttons a user gets. Three buttons of 28
    // with two gaps of 4 take 92 of the 100.
    row.actionsWidth = kActionsColumn;
  }
  const int side = compact ? kCompactButton : kWideButton;
  const int iconSize = compact ? 22 : 16;
  if (options.staff) {
    row.actions.push_back(
        ListPart::button(QStringLiteral("product-edit-"), AppIcons::edit, QStringLiteral("تعديل المنتج"), iconSize, side));
  }
  // The count button depends on no option, so every row has it, between the edit and the further
  // options buttons when those are present.
  row.actions.push_back(ListPart::button(QStringLiteral("product-count-"), AppIcons::inventory2,
                                         QStringLiteral("جرد / تعديل المخزون"), iconSize, side));
  if (options.mayDelete) {
    row.actions.push_back(
        ListPart::button(QStringLiteral("product-more-"), AppIcons::moreHoriz, QStringLiteral("خيارات أخرى"), iconSize, side));
  }
  return row;
}

// Fits rows built with default columns; when columnsFor has widened the rows, the other overload
// is needed.
QWidget* ProductListItem::tableHeader(QWidget* parent) { return tableHeader(Columns{}, parent); }

QWidget* ProductListItem::tableHeader(const Columns& columns, QWidget* parent) {
  auto* head = new QWidget(parent);
  head->setObjectName(QStringLiteral("inventory-table-header"));
  auto* row = new QHBoxLayout(head);
  row->setContentsMargins(0, 0, 0, 0);
  // The same gap as the rows' trailingGap; the two must change together.
  row->setSpacing(kProductCellGap);
  const TextStyle style = AppTextStyles::captionMuted();
  // The only cell with a stretch factor, so it takes the width the fixed columns leave over.
  row->addWidget(tableCell(QStringLiteral("المنتج"), style, 0, head), 1);
  row->addWidget(tableCell(QStringLiteral("الفئة"), style, kCategoryColumn, head));
  row->addWidget(tableCell(QStringLiteral("سعر البيع"), style, columns.price, head));
  row->addWidget(tableCell(QStringLiteral("الكمية"), style, columns.quantity, head));
  row->addWidget(tableCell(QStringLiteral("الحالة"), style, kStatusColumn, head));
  // A widget, not a spacing: the layout's gap goes before it as before the rows' buttons.
  auto* actions = new QWidget(head);
  actions->setFixedWidth(kActionsColumn);
  row->addWidget(actions);
  return head;
}

}  // namespace orvanta
