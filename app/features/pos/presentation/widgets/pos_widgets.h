#pragma once

#include "core/theme/app_icons.h"
#include "core/widgets/card_grid_view.h"
#include "features/inventory/domain/entities/product.h"
#include "features/pos/presentation/cubit/pos_state.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace orvanta {

class AppText;

// One product tile of the grid (key "product-card-<id>"), as a card of the kit's card grid:
// thumbnail, name on two lines ("product-card-name-<id>"), price ("product-card-price-<id>") and
// the stock label ("product-card-stock-<id>": "نفد المخزون", "منخفض · n" or "المخزون n"), always
// whole: under the price where the two do not fit on one line.
struct ProductCard {
  static constexpr int kHeight = 112;
  [[nodiscard]] static DenseListRow card(const Product& product);
  // The stock label's text for `product`.
  [[nodiscard]] static QString stockLabel(const Product& product);
};

// The product tiles in as many columns as the width carries (key "pos-product-grid"), painted
// only where they are in view, or the empty view "لا توجد منتجات متاحة" (key
// "pos-products-empty"). New products whose ids and order are those shown (a sale's stock
// figures) redraw the changed cards only; other products replace the cards.
class ProductGrid : public QWidget {
  Q_OBJECT

 public:
  explicit ProductGrid(QWidget* parent = nullptr);
  void setProducts(const std::vector<Product>& products);
  // ⌊(width + 8) / 168⌋, kept within 1..8.
  [[nodiscard]] static int columnCount(int width);
  [[nodiscard]] int columns() const;
  [[nodiscard]] CardGridView* view() const { return view_; }
  [[nodiscard]] const std::vector<Product>& products() const { return products_; }

 signals:
  void productTapped(const Product& product);

 private:
  std::vector<Product> products_;
  DenseListModel* model_;
  CardGridView* view_;
  QWidget* empty_;
  bool shown_ = false;
};

// A label with its value at the far end: an amount in piastres with "ج.م" (a deduction shown
// as a negative amount), or a text laid out left to right.
class SummaryLine : public QWidget {
  Q_OBJECT

 public:
  [[nodiscard]] static SummaryLine* money(const QString& label, int64_t amount, bool negative = false,
                                          bool large = false);
  [[nodiscard]] static SummaryLine* text(const QString& label, const QString& text);
  [[nodiscard]] AppText* valueText() const { return value_; }

 private:
  SummaryLine(const QString& label, const QString& value, bool large);
  AppText* value_;
};

// The actions a cart line offers.
struct CartLineActions {
  std::function<void(const QString& productId)> remove;
  std::function<void(const QString& productId, int64_t quantity)> setQuantity;
};

// Minus, the quantity in Arabic-Indic digits, plus. Keys "<prefix>dec-<id>", "<prefix>qty-<id>",
// "<prefix>inc-<id>".
class QuantityStepper : public QWidget {
  Q_OBJECT

 public:
  QuantityStepper(const SaleItem& line, const QString& keyPrefix, int buttonSize, CartLineActions actions,
                  QWidget* parent = nullptr);
};

// One cart line (key "<prefix>item-<id>"): the name with its remove button ("<prefix>remove-<id>"),
// the stepper, the unit price and the line total ("<prefix>line-total-<id>"). The wide panel
// uses the prefix "cart-", the compact sheet "compact-cart-" with 48-pixel buttons.
class CartItem : public QWidget {
  Q_OBJECT

 public:
  CartItem(const SaleItem& line, const QString& keyPrefix, int buttonSize, CartLineActions actions,
           QWidget* parent = nullptr);
};

// The cart of the wide and medium layouts (key "pos-cart-panel"): the header with the count and
// "مسح السلة", the lines or "السلة فارغة", and the summary with "إتمام البيع".
class CartPanel : public QWidget {
  Q_OBJECT

 public:
  CartPanel(CartLineActions actions, std::function<void()> onClear, std::function<void()> onCheckout,
            QWidget* parent = nullptr);
  void setState(const PosState& state);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CartLineActions actions_;
  std::function<void()> onClear_;
  std::function<void()> onCheckout_;
  QVBoxLayout* layout_;
  QWidget* content_ = nullptr;
  std::optional<std::vector<SaleItem>> shownCart_;
};

// The "ج.م" form of an amount in piastres, in Arabic-Indic digits.
[[nodiscard]] QString posMoneyText(int64_t piastres);

// Paints the white, hairline-bordered card behind a panel of the point of sale.
void paintPosPanel(QWidget* panel, qreal radius);

// A full-width filled button of the given height.
[[nodiscard]] QAbstractButton* posWideButton(const QString& key, const QString& text, int height,
                                             std::function<void()> action, QWidget* parent = nullptr);

// The cart's own icons, drawn from the icon font.
namespace PosIcons {
inline constexpr AppIcon cart{0xe8cc};
inline constexpr AppIcon scanner{0xf206};
inline constexpr AppIcon remove{0xe15b};
inline constexpr AppIcon deleteOutline{0xe92e};
inline constexpr AppIcon arrowUp{0xe316};
}  // namespace PosIcons

}  // namespace orvanta
