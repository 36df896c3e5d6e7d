/*
 * Shows the point-of-sale screen in a window over the fixture's database and checks its layouts,
 * focus, notices and cart controls. Cases find widgets by object name, press or type into them,
 * wait until the window is drawn, and then read the widgets and the cubit behind them. Loads
 * answer later, so settle() or another wait has to come before reading what they bring. A checkout
 * is only signalled by the screen; its owner reports the end through checkoutFinished().
 */
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_header.h"
#include "features/pos/presentation/cubit/pos_cubit.h"
#include "features/pos/presentation/pages/pos_screen.h"
#include "features/pos/presentation/widgets/pos_responsive.h"
#include "features/pos/presentation/widgets/pos_widgets.h"

#include "features/pos/presentation/pos_screen_fixture.h"
#include "support/list_parts.h"
#include "support/screenshot.h"
#include "support/settled.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace orvanta {
namespace {

using testing::await;
using testing::saveScreenshot;

// The window owns the screen as its Qt parent, so the raw screen pointer is valid until the window
// goes or a test deletes the screen.
class PosScreenTest : public testing::PosScreenFixture {
 protected:
  void SetUp() override {
    PosScreenFixture::SetUp();
    // The direction is set on the window before any screen exists, and child widgets inherit it
    // from there.
    window.setLayoutDirection(Qt::RightToLeft);
  }

  // The id follows the role, so the user matches one of the people the base fixture provides.
  User signedIn(UserRole role) {
    User user;
    user.id = role == UserRole::admin ? admin : employee;
    user.username = QStringLiteral("cashier");
    user.role = role;
    return user;
  }

  PosScreen* showScreen(QSize size = {1366, 768}, UserRole role = UserRole::admin) {
    window.resize(size);
    window.show();
    PosScreen::Inputs inputs;
    inputs.user = signedIn(role);
    inputs.openReturns = [this] {
      ++returnsOpened;
      return QtFuture::makeReadyFuture();
    };
    auto cubit = newCubit(0.14);
    // The first loads start after the screen is set up.
    QObject::connect(cubit.get(), &CubitSignals::stateChanged, &window, [this, c = cubit.get()] {
      if (c->state().isLoading) ++loadsAsked;
    });
    screen = new PosScreen(cubit, inputs, &window);
    screen->setGeometry(window.rect());
    screen->show();
    settle();
    return screen;
  }

  void resizeTo(QSize size) {
    window.resize(size);
    // No layout manages the screen inside the window, so its geometry has to follow the window by
    // hand.
    screen->setGeometry(window.rect());
    EXPECT_TRUE(testing::waitUntilDrawn(&window)) << size.width();
  }

  // Waits until the products the screen asked for are drawn and the focus it gives soon is given.
  void settle() {
    // isLoading is also false before the first load has started, so on its own it would let the
    // wait end too early. Asking for loadsAsked > 0 as well rules that out.
    EXPECT_TRUE(testing::waitUntilDrawn(&window, [&] { return loadsAsked > 0 && !screen->cubit().state().isLoading; }));
  }

  // A missing widget fails the test and yields null, so check the result before using it when the
  // miss is possible. Where absence is the expected outcome, tests call window.findChild()
  // directly.
  template <class W = QWidget>
  W* find(const QString& key) {
    W* found = window.findChild<W*>(key);
    if (!found) ADD_FAILURE() << "no widget " << key.toStdString();
    return found;
  }

  // Product cards are clicked as parts of a list, other keys as buttons. A failed ASSERT here
  // leaves this helper only; the calling test goes on. The wait at the end lets the caller read
  // the redrawn window at once.
  void press(const QString& key) {
    if (key.startsWith(QLatin1String("product-card-"))) {
      ASSERT_TRUE(testing::clickListPart(&window, key)) << key.toStdString();
      EXPECT_TRUE(testing::waitUntilDrawn(&window)) << key.toStdString();
      return;
    }
    auto* button = find<QAbstractButton>(key);
    ASSERT_NE(button, nullptr) << key.toStdString();
    ASSERT_TRUE(button->isEnabled()) << key.toStdString();
    button->click();
    EXPECT_TRUE(testing::waitUntilDrawn(&window)) << key.toStdString();
  }

  // This asks the window for its own focus child, which is known even when the window is not the
  // active one on the desktop.
  bool barcodeHasFocus() { return window.focusWidget() == screen->barcodeField(); }

  QString noticeText() {
    MessageBar* bar = MessageBar::current(&window);
    return bar ? bar->text() : QString();
  }

  // setText() replaces what the field held and emits textChanged but not textEdited; the Return
  // key then submits it as a scanner would.
  void enter(QLineEdit* field, const QString& text) {
    field->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(testing::waitUntilDrawn(&window)) << text.toStdString();
  }

  QString textOf(const QString& key) {
    auto* text = find<AppText>(key);
    return text ? text->text() : QString();
  }

  QWidget window;
  PosScreen* screen = nullptr;
  int returnsOpened = 0;
  int loadsAsked = 0;
};

// A height can change the answer: 700 alone is medium, but 700 by 768 is wide, with the cart
// narrowed to 320.
TEST(PosLayout, breakpointsColumnsAndScaledSizesFollowTheAvailableRoom) {
  EXPECT_EQ(PosScreen::layoutFor(1250), PosScreen::Layout::wide);
  EXPECT_EQ(PosScreen::cartPanelWidthFor(1250), 400);
  EXPECT_EQ(PosScreen::layoutFor(1000), PosScreen::Layout::wide);
  EXPECT_EQ(PosScreen::cartPanelWidthFor(1000), 360);
  EXPECT_EQ(PosScreen::layoutFor(700), PosScreen::Layout::medium);
  EXPECT_EQ(PosScreen::layoutFor(700, 768), PosScreen::Layout::wide);
  EXPECT_EQ(PosScreen::cartPanelWidthFor(700), 320);
  EXPECT_EQ(PosScreen::layoutFor(500), PosScreen::Layout::compact);

  const struct {
    int width, columns;
  } grids[] = {{700, 4}, {100, 1}, {2000, 8}, {160, 1}, {328, 2}};
  // A width of 100 still gets one column, so the grid never has none for the widths tried here,
  // and 2000 gets eight.
  for (const auto& g : grids) EXPECT_EQ(ProductGrid::columnCount(g.width), g.columns) << g.width;

  const PosScreenUtilClamp design(QSizeF(390, 844));
  for (qreal v : {8.0, 12.0, 48.0}) {
    EXPECT_DOUBLE_EQ(design.cw(v), v);
    EXPECT_DOUBLE_EQ(design.ch(v), v);
    EXPECT_DOUBLE_EQ(design.cr(v), v);
    EXPECT_DOUBLE_EQ(design.csp(v), v);
  }
  // The scale is held within bounds around the 390 by 844 design. A width of 780 would double 12,
  // but it becomes 15, a factor of 1.25. A height of 600 would give about 0.71, but 10 becomes
  // 8.5, a factor of 0.85.
  EXPECT_DOUBLE_EQ(PosScreenUtilClamp(QSizeF(780, 844)).cw(12), 15);
  EXPECT_DOUBLE_EQ(PosScreenUtilClamp(QSizeF(300, 600)).ch(10), 8.5);
}

// The breakpoints apply to the room inside the padding, so both paddings are added to each window
// width: the first case leaves exactly 1250 for the content.
TEST_F(PosScreenTest, theCartStandsBesideUnderOrBelowTheProductsByWidth) {
  seed({QStringLiteral("كولا")});
  showScreen({1250 + 2 * PosScreen::kPadding, 768});
  auto* cart = find(QStringLiteral("pos-cart-panel"));
  auto* zone = find(QStringLiteral("pos-products-zone"));
  auto* bar = find(QStringLiteral("pos-compact-cart-bar"));
  EXPECT_EQ(cart->width(), 400);
  // Equal tops mean that the cart stands beside the products; in the stacked layout its top lies
  // below their bottom edge.
  EXPECT_EQ(cart->geometry().top(), zone->geometry().top());

  resizeTo({1000 + 2 * PosScreen::kPadding, 768});
  EXPECT_EQ(screen->currentLayout(), PosScreen::Layout::wide);
  EXPECT_EQ(cart->width(), 360);

  // A medium width stacks the cart under the products only on a screen tall enough for its two
  // fifths to hold a few lines; a landscape window keeps it beside them, narrower.
  resizeTo({700 + 2 * PosScreen::kPadding, 768});
  EXPECT_EQ(screen->currentLayout(), PosScreen::Layout::wide);
  EXPECT_EQ(cart->width(), 320);
  EXPECT_EQ(cart->geometry().top(), zone->geometry().top());
  resizeTo({700 + 2 * PosScreen::kPadding, PosScreen::kStackedFromHeight});
  EXPECT_EQ(screen->currentLayout(), PosScreen::Layout::medium);
  EXPECT_GT(cart->geometry().top(), zone->geometry().bottom());
  EXPECT_FALSE(bar->isVisible());

  resizeTo({500 + 2 * PosScreen::kPadding, 768});
  EXPECT_EQ(screen->currentLayout(), PosScreen::Layout::compact);
  EXPECT_FALSE(cart->isVisible());
  EXPECT_TRUE(bar->isVisible());
  // Narrow, the barcode field stands under the search field.
  EXPECT_GT(find(QStringLiteral("pos-barcode-field"))->mapTo(&window, QPoint()).y(),
            find(QStringLiteral("pos-search-field"))->mapTo(&window, QPoint()).y());
}

// A scanner types like a keyboard, so after each action the focus must be back in the barcode
// field, or the next code would land elsewhere.
TEST_F(PosScreenTest, theBarcodeFieldKeepsTheFocusAndScansFillTheCart) {
  seed({QStringLiteral("علكة"), 250, 5, QStringLiteral("12345")});
  const QString cola = seed({QStringLiteral("كولا"), 1000, 5, QStringLiteral("COLA-1")});
  showScreen();
  EXPECT_TRUE(barcodeHasFocus());
  EXPECT_EQ(screen->findChild<PageHeader*>()->subtitleText()->text(), QStringLiteral("٢ منتج · ٠ في السلة"));

  // Arabic-Indic digits find the product stored with ASCII digits.
  enter(screen->barcodeField(), QStringLiteral("١٢٣٤٥"));
  EXPECT_EQ(screen->cubit().state().itemCount(), 1);
  EXPECT_EQ(screen->barcodeField()->text(), "");
  EXPECT_EQ(noticeText(), QStringLiteral("تمت إضافة علكة بالباركود"));
  EXPECT_TRUE(barcodeHasFocus());

  // A barcode typed into the search field adds the product and empties both fields.
  screen->searchField()->setFocus();
  // The code is typed in lower case and still finds COLA-1, as case is ignored here too.
  enter(screen->searchField(), QStringLiteral("cola-1"));
  EXPECT_EQ(screen->cubit().state().quantityInCart(cola), 1);
  EXPECT_EQ(screen->searchField()->text(), "");
  EXPECT_TRUE(barcodeHasFocus());

  // An unknown code stays in the field and narrows the grid by it.
  enter(screen->barcodeField(), QStringLiteral("COLA"));
  // The search answers later, so the test polls for up to five seconds. COLA is only part of the
  // stored code, so it is no scan match, but as a search it narrows two products to one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->cubit().state().filteredProducts.size() == 1; }, 5000));
  EXPECT_EQ(screen->barcodeField()->text(), "COLA");
  EXPECT_EQ(noticeText(), QStringLiteral("باركود غير معروف: COLA"));
  EXPECT_EQ(screen->cubit().state().message, std::nullopt);  // shown once, then cleared
  EXPECT_TRUE(barcodeHasFocus());
  // Waiting for the notice to vanish makes sure that the one read after the card tap is new.
  ASSERT_TRUE(QTest::qWaitFor([&] { return noticeText().isEmpty(); }, 3000));  // a one-second notice

  // A card tap gives the focus back to the barcode field.
  press(QStringLiteral("pos-barcode-clear"));
  screen->searchField()->setFocus();
  press(QStringLiteral("product-card-") + cola);
  EXPECT_TRUE(barcodeHasFocus());
  EXPECT_EQ(screen->cubit().state().quantityInCart(cola), 2);
  EXPECT_EQ(noticeText(), QStringLiteral("تمت إضافة كولا للسلة"));
  // The three in the cart are one gum and two colas; the header counts units, not lines.
  EXPECT_EQ(screen->findChild<PageHeader*>()->subtitleText()->text(), QStringLiteral("٢ منتج · ٣ في السلة"));
  saveScreenshot(&window, QStringLiteral("pos_screen_wide"), {1366, 768});
}

// The stock is 1, so the second tap is refused. The error view then takes the place of the
// content, and the notice of the first tap must not appear again for an add that did not happen.
TEST_F(PosScreenTest, aTapTheStockCapRefusesShowsTheErrorAndNoAddedNotice) {
  const QString last = seed({QStringLiteral("آخر علبة"), 800, 1});
  showScreen();
  press(QStringLiteral("product-card-") + last);
  EXPECT_EQ(noticeText(), QStringLiteral("تمت إضافة آخر علبة للسلة"));
  press(QStringLiteral("product-card-") + last);
  EXPECT_NE(noticeText(), QStringLiteral("تمت إضافة آخر علبة للسلة"));
  EXPECT_TRUE(find(QStringLiteral("pos-error"))->isVisible());
  EXPECT_FALSE(find(QStringLiteral("pos-content"))->isVisible());
  EXPECT_EQ(screen->cubit().state().itemCount(), 1);

  // A load by itself leaves an error standing, so the retry has to clear it as well as reload
  // before the content can return.
  press(QStringLiteral("pos-error-retry"));
  settle();
  EXPECT_TRUE(find(QStringLiteral("pos-content"))->isVisible());
  EXPECT_EQ(screen->cubit().state().itemCount(), 1);  // the cart was kept
  EXPECT_TRUE(barcodeHasFocus());
}

TEST_F(PosScreenTest, steppersChangeTheLineWithinStockAndTheTotalsCarryTheTax) {
  const QString tea = seed({QStringLiteral("شاي"), 1005, 2});
  showScreen();
  press(QStringLiteral("product-card-") + tea);
  EXPECT_EQ(textOf(QStringLiteral("cart-qty-") + tea), QStringLiteral("١"));
  press(QStringLiteral("cart-inc-") + tea);
  EXPECT_EQ(textOf(QStringLiteral("cart-qty-") + tea), QStringLiteral("٢"));
  // Two at 1005 make 2010, and 14% of that is 281.4, so the tax is 281. Rounding each unit first
  // would give 141 twice, 282, so this also pins the tax to the subtotal.
  EXPECT_EQ(screen->cubit().state().total(), 2010 + 281);
  EXPECT_TRUE(find(QStringLiteral("pos-tax"))->isVisible());
  EXPECT_TRUE(barcodeHasFocus());

  press(QStringLiteral("cart-inc-") + tea);  // beyond the stock of 2
  EXPECT_EQ(screen->cubit().state().error, QStringLiteral("الكمية المطلوبة تتجاوز المخزون المتاح"));
  EXPECT_EQ(screen->cubit().state().itemCount(), 2);
  // The refusal left the error view up. The retry restores the content with both units still in
  // the cart, and the two taps below take them off.
  press(QStringLiteral("pos-error-retry"));
  settle();

  press(QStringLiteral("cart-dec-") + tea);
  press(QStringLiteral("cart-dec-") + tea);  // 1 becomes a removal
  EXPECT_FALSE(screen->cubit().state().hasItems());
  EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("pos-cart-empty")), nullptr);
}

TEST_F(PosScreenTest, clearingTheCartAsksFirstAndCheckoutIsLeftToItsOwner) {
  const QString tea = seed({QStringLiteral("شاي"), 500, 5});
  showScreen();
  // The press is only counted here: no payment is made, and the cart still has its line for the
  // clearing test that follows.
  QSignalSpy checkout(screen, &PosScreen::checkoutRequested);
  press(QStringLiteral("product-card-") + tea);
  press(QStringLiteral("pos-checkout-button"));
  EXPECT_EQ(checkout.count(), 1);

  press(QStringLiteral("pos-clear-cart-button"));
  auto* confirm = find<AppDialog>(QStringLiteral("pos-clear-cart-confirm"));
  ASSERT_NE(confirm, nullptr);
  // The window may still name the field as its focus child behind the dialog, so the application's
  // focus is asked too.
  EXPECT_FALSE(barcodeHasFocus() && QApplication::focusWidget() == screen->barcodeField());
  confirm->findChild<QAbstractButton*>(QStringLiteral("app-confirm-confirm"))->click();
  // The cart is emptied only after the confirming click, so the test waits for the state and not
  // just for a redraw.
  EXPECT_TRUE(testing::waitUntilDrawn(&window, [&] { return !screen->cubit().state().hasItems(); }));
  EXPECT_FALSE(screen->cubit().state().hasItems());
  EXPECT_TRUE(barcodeHasFocus());

  // After a completed sale the list is reloaded and the barcode field has the focus. The reload
  // shows every product, so the search typed before it is emptied too: the field never names a
  // filter the grid does not apply.
  sql("UPDATE products SET quantity = 3 WHERE id = ?", {tea});
  screen->searchField()->setFocus();
  // The keys are typed one by one as a user would, leaving a search text that the end of the sale
  // has to remove.
  QTest::keyClicks(screen->searchField(), QStringLiteral("12"));
  await(screen->checkoutFinished(true));
  EXPECT_TRUE(testing::waitUntilDrawn(&window));  // the focus goes back once the reload is drawn
  // The stock of 3 was written straight to the database, so seeing it here proves that the
  // products were read again.
  EXPECT_EQ(screen->cubit().state().products[0].quantity, 3);
  EXPECT_TRUE(barcodeHasFocus());
  EXPECT_TRUE(screen->searchField()->text().isEmpty());
  EXPECT_TRUE(screen->cubit().state().searchQuery.isEmpty());
  EXPECT_EQ(screen->cubit().state().filteredProducts.size(), screen->cubit().state().products.size());
}

TEST_F(PosScreenTest, onlyAnAdministratorSeesTheReturnsPill) {
  showScreen({1366, 768}, UserRole::employee);
  EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("pos-returns-button")), nullptr);
  // The first screen is deleted so that its widgets leave the window; otherwise a lookup by name
  // could find them instead of those of the second screen.
  delete screen;
  showScreen({1366, 768}, UserRole::admin);
  press(QStringLiteral("pos-returns-button"));
  EXPECT_EQ(returnsOpened, 1);
}

TEST_F(PosScreenTest, theCompactBarAndSheetFollowTheCart) {
  const QString tea = seed({QStringLiteral("شاي بالنعناع"), 1500, 5});
  seed({QStringLiteral("قهوة تركي"), 2000, 2});
  showScreen({420, 800});
  QSignalSpy checkout(screen, &PosScreen::checkoutRequested);
  auto* compactCheckout = find<QAbstractButton>(QStringLiteral("pos-compact-checkout-button"));
  // With an empty cart there is nothing to pay, so the bar's checkout button stays disabled until
  // a product is added.
  EXPECT_FALSE(compactCheckout->isEnabled());

  press(QStringLiteral("product-card-") + tea);
  // The bar shows the total with tax: 14% of 1500 is 210.
  EXPECT_EQ(textOf(QStringLiteral("pos-compact-bar-total")), posMoneyText(1500 + 210));
  saveScreenshot(&window, QStringLiteral("pos_screen_compact"), {420, 800});

  press(QStringLiteral("pos-compact-open-cart-button"));
  auto* sheet = find<AppDialog>(QStringLiteral("pos-compact-cart-sheet"));
  ASSERT_NE(sheet, nullptr);
  // The sheet's controls carry a compact- prefix, which keeps them apart from the cart panel's
  // controls in the same window.
  press(QStringLiteral("compact-cart-inc-") + tea);
  EXPECT_EQ(textOf(QStringLiteral("compact-cart-qty-") + tea), QStringLiteral("٢"));
  EXPECT_EQ(textOf(QStringLiteral("compact-cart-line-total-") + tea), posMoneyText(3000));
  // The line total of 3000 is without tax; the sheet's total adds 14%, 420.
  EXPECT_EQ(find<SummaryLine>(QStringLiteral("pos-compact-sheet-total"))->valueText()->text(), posMoneyText(3000 + 420));
  EXPECT_GE(find(QStringLiteral("compact-cart-inc-") + tea)->height(), 48);
  sheet->placeOver(&window);
  saveScreenshot(sheet, QStringLiteral("pos_compact_sheet"), sheet->size());

  press(QStringLiteral("pos-compact-sheet-checkout-button"));
  EXPECT_EQ(checkout.count(), 1);
  // A closed sheet may already be deleted or still exist hidden, and both count as closed.
  EXPECT_TRUE(window.findChild<AppDialog*>(QStringLiteral("pos-compact-cart-sheet")) == nullptr ||
              !window.findChild<AppDialog*>(QStringLiteral("pos-compact-cart-sheet"))->isVisible());
  // The first request did not empty the cart, so the bar's button is still enabled and the same
  // signal comes a second time.
  press(QStringLiteral("pos-compact-checkout-button"));
  EXPECT_EQ(checkout.count(), 2);
}

}  // namespace
}  // namespace orvanta
