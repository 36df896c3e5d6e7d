#pragma once

#include "core/widgets/dense_list_view.h"
#include "features/inventory/domain/entities/product.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace orvanta {

// Stock status of a product: "نفد" at or below 0, "منخفض" at or below its reorder level,
// "متوفر" otherwise.
enum class ProductStockStatus { out, low, available };
[[nodiscard]] ProductStockStatus stockStatusOf(const Product& product);
[[nodiscard]] QString stockStatusLabel(ProductStockStatus status);

// One product of the inventory table, as a row of the kit's painted list. The wide form lays its
// cells out in the columns of `ProductListItem::tableHeader()`; the compact form (narrow tables)
// puts the category, price, quantity and stock badge on a wrapping line under the name and its
// action buttons, 48 square for a finger, at the row's end. Tapping the row edits the product
// when the user may. Its pieces carry the keys the row widgets had: "product-row-", "product-name-",
// "product-code-", "product-category-", "product-price-", "product-quantity-", "product-unit-",
// "product-stock-badge-", "product-edit-", "product-count-" and "product-more-", each with the id.
struct ProductListItem {
  // The wide table's price and quantity columns: the defaults, or wider where a figure of the
  // list would not fit them whole (the name cell gives up the room).
  struct Columns {
    int price = kPriceColumn;
    int quantity = kQuantityColumn;
    friend bool operator==(const Columns&, const Columns&) = default;
  };
  struct Options {
    bool staff = false;
    bool mayDelete = false;
    bool compact = false;
    Columns columns{};
  };

  [[nodiscard]] static DenseListRow row(const Product& product, const std::optional<QString>& categoryName,
                                        const Options& options);

  // Columns wide enough for the price and the quantity with its unit of every one of `products`,
  // as a list laid out in the given direction paints them. Measures the list's extremes only (the
  // figure with the most digits, each digit taken at the widest digit's advance), not every row.
  [[nodiscard]] static Columns columnsFor(const std::vector<const Product*>& products, bool rightToLeft);

  // The wide table's header row: "المنتج", "الفئة", "سعر البيع", "الكمية", "الحالة" and an
  // unlabelled actions column, aligned with the cells of wide rows built with `columns`.
  [[nodiscard]] static QWidget* tableHeader(const Columns& columns, QWidget* parent = nullptr);
  [[nodiscard]] static QWidget* tableHeader(QWidget* parent = nullptr);

  static constexpr int kCategoryColumn = 140;
  static constexpr int kPriceColumn = 120;
  static constexpr int kQuantityColumn = 110;
  static constexpr int kStatusColumn = 80;
  static constexpr int kActionsColumn = 100;
  static constexpr int kWideButton = 28;
  static constexpr int kCompactButton = 48;
};

}  // namespace orvanta
