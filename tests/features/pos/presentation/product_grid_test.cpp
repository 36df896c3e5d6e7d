/*
 * Checks a product grid that draws cards in a scrolling view: how few cards it builds for ten
 * thousand products, which cards a stock change rebuilds, what a narrowed and an empty list show,
 * and where a long stock label goes. Both tests start from shownGrid(), which lays the products
 * out right to left and waits for a first paint, and then read painted cards and card parts from
 * the grid's view.
 */
#include "features/pos/presentation/widgets/pos_widgets.h"

#include "support/list_parts.h"
#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace orvanta {
namespace {

// A quantity of 40 against a reorder level of 5 starts each product well above low stock. Prices
// differ by index, so product 7 costs 1257.
std::vector<Product> catalogue(int count) {
  std::vector<Product> products;
  for (int i = 0; i < count; ++i) {
    Product p;
    p.id = QStringLiteral("p-%1").arg(i);
    p.name = QStringLiteral("منتج رقم %1").arg(i);
    p.price = 1250 + i;
    p.quantity = 40;
    p.reorderLevel = 5;
    products.push_back(p);
  }
  return products;
}

std::unique_ptr<ProductGrid> shownGrid(const std::vector<Product>& products, QSize size) {
  auto grid = std::make_unique<ProductGrid>();
  grid->setLayoutDirection(Qt::RightToLeft);
  grid->setProducts(products);
  testing::showAndSettle(grid.get(), size);
  // The painted range is read by the callers right away, so the first paint has to happen here.
  EXPECT_TRUE(QTest::qWaitFor([&] { return grid->view()->paintedCards().first >= 0; }));
  return grid;
}

TEST(ProductGrid, ALongCatalogueDrawsTheCardsInViewAndASaleRedrawsTheCardsItTouched) {
  std::vector<Product> products = catalogue(10'000);
  auto grid = shownGrid(products, QSize(900, 600));
  CardGridView* view = grid->view();
  EXPECT_EQ(view->paintedCards().first, 0);
  EXPECT_LT(view->paintedCards().second, 6 * 6);
  EXPECT_LT(view->cardBuilds(), 40);

  // A sale takes stock from two products: their cards change, the scroll and the other cards stay.
  view->verticalScrollBar()->setValue(240);
  // The repaint has to come before the two readings below: earlier, the first card would still be
  // 0 and the cards built by scrolling would count as the sale's.
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->paintedCards().first > 0; }));
  const qint64 before = view->cardBuilds();
  const int first = view->paintedCards().first;
  products[static_cast<size_t>(first)].quantity = 3;
  // The last product is far out of view, so its change builds no card. Of the two changed
  // products, just the painted one makes up the difference of 1 below.
  products[9'999].quantity = 0;
  grid->setProducts(products);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->cardBuilds() > before; }));
  EXPECT_EQ(view->verticalScrollBar()->value(), 240);
  EXPECT_EQ(view->cardBuilds() - before, 1);
  const auto stock = view->findPart(first, QStringLiteral("product-card-stock-") + products[static_cast<size_t>(first)].id);
  ASSERT_TRUE(stock);
  // Three left is under the reorder level of 5, so the badge reads low and carries the count.
  EXPECT_EQ(stock->text, QStringLiteral("منخفض · ٣"));
  EXPECT_EQ(stock->kind, ListPartKind::badge);

  // A search narrows the cards; a tap hands the product on.
  QSignalSpy tapped(grid.get(), &ProductGrid::productTapped);
  // Product 8 is now the second card, and the tap must hand on p-8 rather than whatever stood
  // second before.
  grid->setProducts({products[7], products[8]});
  ASSERT_TRUE(testing::clickListPart(grid.get(), QStringLiteral("product-card-p-8")));
  ASSERT_EQ(tapped.size(), 1);
  EXPECT_EQ(tapped[0][0].value<Product>().id, "p-8");
  grid->setProducts({});
  EXPECT_TRUE(grid->findChild<QWidget*>(QStringLiteral("pos-products-empty"))->isVisible());
  EXPECT_FALSE(view->isVisible());
}

TEST(ProductGrid, AStockLabelThatDoesNotFitBesideThePriceGoesUnderItWhole) {
  std::vector<Product> products = catalogue(3);
  // A long price and a long stock count together cannot share one line in a card this narrow.
  products[0].price = 99'999'999;
  products[0].quantity = 123'456;
  // One column only just wide enough for a card.
  auto grid = shownGrid(products, QSize(170, 400));
  CardGridView* view = grid->view();
  const auto price = view->findPart(0, QStringLiteral("product-card-price-p-0"));
  const auto stock = view->findPart(0, QStringLiteral("product-card-stock-p-0"));
  ASSERT_TRUE(price && stock);
  EXPECT_FALSE(price->elided);
  EXPECT_FALSE(stock->elided);
  EXPECT_EQ(stock->text, QStringLiteral("المخزون ١٢٣٬٤٥٦"));
  EXPECT_GE(stock->rect.top(), price->rect.bottom());
  EXPECT_TRUE(view->cardRect(0).contains(stock->rect));
  // A card with room keeps both on one line.
  const auto roomyPrice = view->findPart(1, QStringLiteral("product-card-price-p-1"));
  const auto roomyStock = view->findPart(1, QStringLiteral("product-card-stock-p-1"));
  EXPECT_NEAR(roomyPrice->rect.center().y(), roomyStock->rect.center().y(), 1);
  // In a right-to-left card the price comes first, on the right, so the stock label ends left of
  // where the price begins.
  EXPECT_LT(roomyStock->rect.right(), roomyPrice->rect.left());
  testing::saveScreenshot(grid.get(), "product_grid_narrow_card", QSize(170, 400));
}

}  // namespace
}  // namespace orvanta
