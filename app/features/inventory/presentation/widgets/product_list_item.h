#pragma once

#include "features/inventory/domain/entities/product.h"

#include <QFrame>

#include <functional>
#include <optional>

namespace orvanta {

class StatusBadge;

// Stock status of a product: "نفد" at or below 0, "منخفض" at or below its reorder level,
// "متوفر" otherwise.
enum class ProductStockStatus { out, low, available };
[[nodiscard]] ProductStockStatus stockStatusOf(const Product& product);
[[nodiscard]] QString stockStatusLabel(ProductStockStatus status);

// One product of the inventory table. The wide form lays its cells out in the columns of
// `ProductListItem::tableHeader()`; the compact form (narrow tables) puts the category, price,
// quantity and stock badge on a wrapping line under the name and its action buttons, 48 square
// for a finger, at the row's end. Tapping the row runs onEdit when there is one.
class ProductListItem : public QFrame {
  Q_OBJECT

 public:
  struct Options {
    Product product;
    std::optional<QString> categoryName;  // absent when the category is not loaded
    bool staff = false;
    bool mayDelete = false;
    bool compact = false;
    std::function<void()> onEdit;   // staff only
    std::function<void()> onCount;
    std::function<void()> onDelete;  // users who may delete only
  };

  explicit ProductListItem(Options options, QWidget* parent = nullptr);

  // The wide table's header row: "المنتج", "الفئة", "سعر البيع", "الكمية", "الحالة" and an
  // unlabelled actions column, aligned with the wide rows' cells.
  [[nodiscard]] static QWidget* tableHeader(QWidget* parent = nullptr);

  [[nodiscard]] bool isCompact() const { return compact_; }

  static constexpr int kCategoryColumn = 140;
  static constexpr int kPriceColumn = 120;
  static constexpr int kQuantityColumn = 110;
  static constexpr int kStatusColumn = 80;
  static constexpr int kActionsColumn = 100;
  static constexpr int kWideButton = 28;
  static constexpr int kCompactButton = 48;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QWidget* nameCell();
  QWidget* quantityCell();
  QWidget* actionsCell();

  Options options_;
  bool compact_;
};

}  // namespace orvanta
