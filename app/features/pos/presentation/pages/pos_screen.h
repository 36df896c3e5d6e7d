#pragma once

#include "core/widgets/app_screen.h"
#include "features/pos/presentation/cubit/pos_state.h"
#include "core/security/user.h"

#include <QFuture>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QLineEdit;

namespace orvanta {

class AppRouter;
class AppTextField;
class CartPanel;
class PosCompactCartBar;
class PosCompactCartSheet;
class PosCubit;
class ProductGrid;

// The point of sale ("/pos"): the product grid with the search and barcode fields, the cart
// panel beside the products (wide), under them (medium) or as a bar with a sheet (compact).
// Built for a keyboard-wedge scanner: the barcode field holds the focus whenever this screen is
// on top and nothing else needs it, and every action gives it back. Owns its state holder and
// closes it when it goes; the first loads start right after construction.
//
// "إتمام البيع" (and its twins in the compact layout) emit checkoutRequested and open the checkout
// the page gave (openPosCheckout for the route), which calls checkoutFinished when it closes.
//
// Keys: "pos-screen", "pos-header", "pos-refresh", "pos-returns-button", "pos-loading",
// "pos-error", "pos-products-zone", "pos-search-field", "pos-search-clear", "pos-barcode-field",
// "pos-barcode-clear", the grid's, the cart panel's and the compact bar's and sheet's keys.
class ReceiptPrintDispatcher;

class PosScreen : public AppScreen {
  Q_OBJECT

 public:
  enum class Layout { wide, medium, compact };
  static constexpr int kPadding = 16;

  struct Inputs {
    std::optional<User> user;
    // Pushes "/returns" and completes when the returns screen is closed.
    std::function<QFuture<void>()> openReturns;
    // Opens the checkout over the screen for its cart; none leaves it to checkoutRequested.
    std::function<void(PosScreen&)> openCheckout;
    QWidget* leading = nullptr;  // the back or menu control
    // Tells how a sale's receipt printed; none says nothing.
    std::shared_ptr<ReceiptPrintDispatcher> receipts;
  };

  PosScreen(std::shared_ptr<PosCubit> cubit, Inputs inputs, QWidget* parent = nullptr);
  ~PosScreen() override;

  [[nodiscard]] PosCubit& cubit() const { return *cubit_; }
  [[nodiscard]] std::shared_ptr<PosCubit> sharedCubit() const { return cubit_; }
  [[nodiscard]] const std::optional<User>& user() const { return inputs_.user; }
  [[nodiscard]] const std::shared_ptr<ReceiptPrintDispatcher>& receipts() const { return inputs_.receipts; }

  // The screen height from which the medium form stacks the cart under the products: its two
  // fifths of the height then hold a few cart lines with their steppers.
  static constexpr int kStackedFromHeight = 1300;

  // The layout for the width available to the content and the screen's height: wide from 900,
  // medium from 600, compact below. A medium width on a screen too short to stack (every
  // landscape window) keeps the cart beside the products, as the wide layout does.
  [[nodiscard]] static Layout layoutFor(int availableWidth, int height = kStackedFromHeight);
  // 400 from 1200, 360 from 900, else 320 (the cart beside the products only).
  [[nodiscard]] static int cartPanelWidthFor(int availableWidth);
  [[nodiscard]] Layout currentLayout() const { return layout_; }
  [[nodiscard]] int availableWidth() const { return width() - 2 * kPadding; }

  [[nodiscard]] QLineEdit* barcodeField() const;
  [[nodiscard]] QLineEdit* searchField() const;

  // Submits `text` as a scanned code (Arabic-Indic digits read as ASCII) and then focuses the
  // barcode field after an addition, else `returnTo`.
  PosScanResult submitBarcode(const QString& text, QLineEdit* returnTo);
  // Asks "مسح السلة" and clears the cart on confirm; the barcode field gets the focus back.
  void requestClearCart(QWidget* over = nullptr);
  void openCompactCart();
  // After the checkout closed: reloads products and sessions after a sale, then focuses the
  // barcode field.
  QFuture<void> checkoutFinished(bool success);
  // Gives the barcode field the focus after this frame, unless a dialog or another page is on top.
  void focusBarcodeSoon();

 signals:
  void checkoutRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void render() override;
  void arrange();
  void arrangeSearchRow();
  void tapProduct(const Product& product);
  void showNotice(const QString& text);
  void requestCheckout();
  [[nodiscard]] bool isOnTop() const;
  [[nodiscard]] QString headerSubtitle() const;
  void buildHeader();
  [[nodiscard]] QWidget* buildProductsZone();

  std::shared_ptr<PosCubit> cubit_;
  Inputs inputs_;
  QWidget* loading_ = nullptr;
  QWidget* error_ = nullptr;
  std::optional<QString> shownError_;
  QWidget* main_ = nullptr;
  QBoxLayout* mainLayout_ = nullptr;
  QWidget* productsZone_ = nullptr;
  QBoxLayout* searchRow_ = nullptr;
  AppTextField* search_ = nullptr;
  AppTextField* barcode_ = nullptr;
  QWidget* searchClear_ = nullptr;
  ProductGrid* grid_ = nullptr;
  CartPanel* cartPanel_ = nullptr;
  PosCompactCartBar* compactBar_ = nullptr;
  QPointer<PosCompactCartSheet> sheet_;
  Layout layout_ = Layout::wide;
};

// The checkout dialog over `screen` for its cart and signed-in user; when it closes the screen
// reloads after a sale and takes the barcode focus back, and says so when the sale's receipt then
// fails to print.
void openPosCheckout(PosScreen& screen);

// The page of "/pos" in `router`: the screen over `cubit` for `user` (the signed-in one) in the
// page frame, its checkout button opening openPosCheckout and its returns button "/returns".
[[nodiscard]] QWidget* buildPosPage(AppRouter& router, std::shared_ptr<PosCubit> cubit, std::optional<User> user,
                                   std::shared_ptr<ReceiptPrintDispatcher> receipts = nullptr);

}  // namespace orvanta
