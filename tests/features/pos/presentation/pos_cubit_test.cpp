/*
 * Drives the till's state holder against the fixture's database and checks the rules its cart,
 * search, scans and checkout must keep. A case usually seeds rows, builds a cubit, calls it and
 * reads state() afterwards. Loads, searches and checkouts are futures, so they are awaited before
 * the outcome is read, while cart edits and scans take effect within the call. Two cases block the
 * database worker with a semaphore to fix when an answer arrives.
 */
#include "core/database/tables/loyalty_entries_table.h"
#include "core/database/tables/settings_table.h"
#include "core/database/tables/transactions_table.h"
#include "features/customers/domain/services/loyalty_settings_keys.h"
#include "features/pos/data/repositories/pos_repository_impl.h"
#include "features/pos/domain/usecases/pos_usecases.h"
#include "features/pos/presentation/cubit/pos_cubit.h"

#include "features/pos/presentation/pos_screen_fixture.h"

#include <QSignalSpy>

#include <cmath>
#include <semaphore>
#include <limits>

namespace orvanta {
namespace {

using testing::await;

class PosCubitTest : public testing::PosScreenFixture {};

const QString kStockExceeded = QStringLiteral("الكمية المطلوبة تتجاوز المخزون المتاح");

// The tax is rounded half up to a whole unit: 1005 at 0.14 is 140.7 and gives 141, 25 at 0.10 is
// 2.5 and gives 3, 24 at 0.10 is 2.4 and gives 2. A negative, NaN or infinite rate counts as no
// tax, so the total stays equal to the subtotal.
TEST(PosState, theTaxIsTakenOnceOnTheSubtotalHalfUpAtTheCapturedRate) {
  const struct {
    double fraction;
    int64_t line;
    int64_t tax;
  } cases[] = {
      {0.14, 1005, 141},
      {0.10, 25, 3},  // exactly half rounds up
      {0.10, 24, 2},
      {0, 1005, 0},
      {-0.14, 1005, 0},
      {std::numeric_limits<double>::quiet_NaN(), 1005, 0},
      {std::numeric_limits<double>::infinity(), 1005, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fraction);
    PosState state;
    state.taxFraction = c.fraction;
    state.cartItems = {SaleItem{std::nullopt, std::nullopt, QStringLiteral("p"), QStringLiteral("صنف"), 1, c.line, c.line, 0, 0}};
    EXPECT_EQ(state.subtotal(), c.line);
    EXPECT_EQ(state.tax(), c.tax);
    EXPECT_EQ(state.total(), c.line + c.tax);
  }
  PosState empty;
  empty.taxFraction = 0.14;
  EXPECT_EQ(empty.total(), 0);
  EXPECT_FALSE(empty.hasItems());
}

// Of the five seeded products, the inactive one, the deleted one and the one with zero stock are
// left out. One refresh() fills products, sessions and resources alike.
TEST_F(PosCubitTest, loadsOnlySellableProductsAndTheRunningSessionsWithTheirResources) {
  seed({QStringLiteral("كولا")});
  seed({QStringLiteral("متوقف"), 1000, 10, std::nullopt, false});
  seed({QStringLiteral("محذوف"), 1000, 10, std::nullopt, true, true});
  seed({QStringLiteral("نافد"), 1000, 0});
  seed({QStringLiteral("شاي"), 500, 2});
  const Session running = start();

  auto cubit = newCubit();
  EXPECT_FALSE(cubit->state().isLoading);
  await(cubit->refresh());
  const PosState& s = cubit->state();
  EXPECT_FALSE(s.isLoading);
  EXPECT_EQ(namesOf(s.products), QStringList({QStringLiteral("كولا"), QStringLiteral("شاي")}));
  EXPECT_EQ(s.filteredProducts, s.products);
  ASSERT_EQ(s.activeSessions.size(), 1u);
  EXPECT_EQ(s.activeSessions[0].id, running.id);
  EXPECT_FALSE(s.resources.empty());
  EXPECT_EQ(s.error, std::nullopt);
}

// Renaming the table makes the read fail for real. The load must still end with isLoading false,
// or a screen waiting on it would never settle.
TEST_F(PosCubitTest, aFailedLoadSetsItsErrorAndALaterLoadDoesNotClearIt) {
  seed({QStringLiteral("كولا")});
  auto cubit = loadedCubit();
  sql("ALTER TABLE products RENAME TO products_gone");
  await(cubit->loadProducts());
  ASSERT_TRUE(cubit->state().error.has_value());
  EXPECT_TRUE(cubit->state().error->startsWith(QStringLiteral("فشل تحميل المنتجات: "))) << cubit->state().error->toStdString();
  EXPECT_FALSE(cubit->state().isLoading);
  EXPECT_EQ(cubit->state().products.size(), 1u);  // the last good list stays

  sql("ALTER TABLE products_gone RENAME TO products");
  const QString first = *cubit->state().error;
  await(cubit->refresh());
  // The refresh succeeds now, yet the old error stands until clearError() takes it away, so a
  // screen that reloads after an error has to clear it as well.
  EXPECT_EQ(cubit->state().error, first);
  cubit->clearError();
  EXPECT_EQ(cubit->state().error, std::nullopt);
}

TEST_F(PosCubitTest, searchReadsTheDatabaseKeepsSellableMatchesAndDropsAStaleAnswer) {
  seed({QStringLiteral("cola")});
  seed({QStringLiteral("coffee")});
  seed({QStringLiteral("cocoa off"), 1000, 10, std::nullopt, false});
  auto cubit = loadedCubit();
  seed({QStringLiteral("cold brew")});  // added after the load: a search still finds it

  // The worker is held until both searches have started, so the answer for co arrives when
  // col is already the current query.
  std::binary_semaphore gate(0);
  // The task holds the gate by reference and blocks in acquire(), so the gate must be released and
  // the task awaited before the test ends.
  QFuture<void> held = db->run([&gate](AppDatabase&) { gate.acquire(); });
  QFuture<void> co = cubit->searchProductsByQuery(QStringLiteral("co"));
  QFuture<void> col = cubit->searchProductsByQuery(QStringLiteral("col"));
  std::vector<PosState> seen;
  // The listener is connected after both searches have started, so changes made by the calls
  // themselves are not counted. A second record would mean that the answer for co had been
  // applied.
  QObject::connect(cubit.get(), &CubitSignals::stateChanged, [&] { seen.push_back(cubit->state()); });
  gate.release();
  await(held);
  await(co);
  await(col);
  EXPECT_EQ(cubit->state().searchQuery, "col");
  EXPECT_EQ(namesOf(cubit->state().filteredProducts), QStringList({QStringLiteral("cola"), QStringLiteral("cold brew")}));
  ASSERT_EQ(seen.size(), 1u);  // the answer for col only

  // The empty query restores the loaded list at once, without asking the database.
  QFuture<void> cleared = cubit->searchProductsByQuery(QString());
  EXPECT_TRUE(cleared.isFinished());
  // cold brew is gone again: the loaded list dates from before it was seeded, and the search did
  // not add it there.
  EXPECT_EQ(namesOf(cubit->state().filteredProducts), QStringList({QStringLiteral("cola"), QStringLiteral("coffee")}));
  EXPECT_EQ(cubit->state().searchQuery, "");
}

// Surrounding blanks, tabs and line ends are dropped and case is ignored, so ab12 and AB12 name
// one product, and an unknown code is echoed in upper case. The gum has a stock of 2, so its third
// scan answers outOfStock and the count stays at 2.
TEST_F(PosCubitTest, scansFindTheLoadedProductByItsCleanedBarcode) {
  seed({QStringLiteral("علكة"), 250, 2, QStringLiteral("ab12")});
  // With zero stock this product never reaches the loaded list, so its code is answered as
  // notFound and not as outOfStock.
  seed({QStringLiteral("نافد"), 250, 0, QStringLiteral("ZERO1")});
  auto cubit = loadedCubit();

  const struct {
    QString text;
    PosScanResult result;
    std::optional<QString> message;
    int64_t inCart;
  } scans[] = {
      {QStringLiteral(" ab12\n"), PosScanResult::added, QStringLiteral("تمت إضافة علكة بالباركود"), 1},
      {QStringLiteral("AB12\t"), PosScanResult::added, QStringLiteral("تمت إضافة علكة بالباركود"), 2},
      {QStringLiteral("ab12"), PosScanResult::outOfStock, QStringLiteral("لا يوجد مخزون كافٍ من علكة"), 2},
      {QStringLiteral("zero1"), PosScanResult::notFound, QStringLiteral("باركود غير معروف: ZERO1"), 2},
      {QStringLiteral("nope"), PosScanResult::notFound, QStringLiteral("باركود غير معروف: NOPE"), 2},
  };
  for (const auto& scan : scans) {
    SCOPED_TRACE(scan.text.toStdString());
    cubit->clearMessages();
    EXPECT_EQ(cubit->scanBarcode(scan.text), scan.result);
    EXPECT_EQ(cubit->state().message, scan.message);
    EXPECT_EQ(cubit->state().itemCount(), scan.inCart);
    // A refused scan speaks through message and leaves error empty.
    EXPECT_EQ(cubit->state().error, std::nullopt);
  }

  // A text that is blank after cleaning answers duplicateIgnored and emits no stateChanged, so a
  // stray line end wakes no listener.
  QSignalSpy emitted(cubit.get(), &CubitSignals::stateChanged);
  EXPECT_EQ(cubit->scanBarcode(QStringLiteral("  \r\n\t ")), PosScanResult::duplicateIgnored);
  EXPECT_EQ(emitted.count(), 0);
}

TEST_F(PosCubitTest, theCartKeepsOneLinePerProductWithinItsStock) {
  seed({QStringLiteral("كولا"), 1000, 5});
  seed({QStringLiteral("شاي"), 500, 2});
  auto cubit = loadedCubit();
  // byName() returns a reference into the state, so the products are copied to stay usable while
  // the cart changes.
  const Product cola = byName(cubit->state(), QStringLiteral("كولا"));
  const Product tea = byName(cubit->state(), QStringLiteral("شاي"));

  for (int i = 0; i < 3; ++i) cubit->addToCart(cola);
  cubit->addToCart(tea);
  cubit->addToCart(tea);
  cubit->addToCart(tea);  // stock 2: refused
  const PosState& s = cubit->state();
  ASSERT_EQ(s.cartItems.size(), 2u);
  EXPECT_EQ(s.cartItems[0], (SaleItem{std::nullopt, std::nullopt, cola.id, QStringLiteral("كولا"), 3, 1000, 3000, 0, 0}));
  EXPECT_EQ(s.cartItems[1].quantity, 2);
  EXPECT_EQ(s.cartItems[1].total, 1000);
  EXPECT_EQ(s.error, kStockExceeded);
  // itemCount() adds up the quantities, 3 + 2, and does not count lines.
  EXPECT_EQ(s.itemCount(), 5);
  cubit->clearError();

  // A later price does not change the line's price.
  Product repriced = cola;
  // The line keeps the unit price of its first add: the fourth cola comes at 9999, but the total
  // is 4 x 1000 = 4000.
  repriced.price = 9999;
  cubit->addToCart(repriced);
  EXPECT_EQ(cubit->state().cartItems[0].total, 4000);

  cubit->updateCartItemQuantity(cola.id, 6);  // above the loaded stock of 5
  EXPECT_EQ(cubit->state().error, kStockExceeded);
  EXPECT_EQ(cubit->state().cartItems[0].quantity, 4);
  cubit->clearError();
  cubit->updateCartItemQuantity(cola.id, 5);
  EXPECT_EQ(cubit->state().cartItems[0].total, 5000);
  cubit->updateCartItemQuantity(QStringLiteral("no-such-line"), 1);
  EXPECT_EQ(cubit->state().cartItems.size(), 2u);

  // Zero and a negative quantity both take the line out. In the first round the add is refused at
  // the stock of 2, in the second it makes a new line; both end in a removal.
  for (int64_t removal : {0, -3}) {
    cubit->addToCart(tea);
    cubit->updateCartItemQuantity(tea.id, removal);
    ASSERT_EQ(cubit->state().cartItems.size(), 1u) << removal;
    EXPECT_EQ(cubit->state().cartItems[0].productId, cola.id);
  }
  cubit->removeFromCart(cola.id);
  EXPECT_FALSE(cubit->state().hasItems());

  cubit->addToCart(tea);
  cubit->clearCart();
  EXPECT_TRUE(cubit->state().cartItems.empty());

  // The quantity on the product handed in is what counts: the loaded list still has 2 of it, but
  // this copy says 0 and is refused, so no line appears.
  Product none = tea;
  none.quantity = 0;
  cubit->addToCart(none);
  EXPECT_EQ(cubit->state().error, kStockExceeded);
  EXPECT_TRUE(cubit->state().cartItems.empty());
}

// A product missing from the loaded list has no stock to check against, so its line of 3 cannot go
// up to 4 but can still go down to 2.
TEST_F(PosCubitTest, aLineWhoseProductAReloadDroppedMayBeLoweredButNotRaised) {
  const QString id = seed({QStringLiteral("كولا"), 1000, 5});
  auto cubit = loadedCubit();
  const Product cola = byName(cubit->state(), QStringLiteral("كولا"));
  cubit->addToCart(cola);
  cubit->addToCart(cola);
  cubit->addToCart(cola);
  sql("UPDATE products SET is_active = 0 WHERE id = ?", {id});
  await(cubit->loadProducts());
  EXPECT_TRUE(cubit->state().products.empty());
  EXPECT_EQ(cubit->state().itemCount(), 3);  // the cart survives the reload

  cubit->updateCartItemQuantity(cola.id, 4);
  EXPECT_EQ(cubit->state().error, kStockExceeded);
  cubit->clearError();
  cubit->updateCartItemQuantity(cola.id, 2);
  EXPECT_EQ(cubit->state().itemCount(), 2);
}

// The cart computes by the sale write's checked arithmetic: a line or a bill past its range is
// refused with a text of its own and leaves the cart as it was, so no figure it shows is one the
// write refuses, and no figure throws from a paint.
TEST_F(PosCubitTest, aCartPastTheRangeOfTheWriteIsRefusedAndKeepsItsLines) {
  // The signed 64-bit maximum is about 9.22e18. One unit with 14% tax is 4.674e18 and fits. Two
  // make 8.2e18, but 1.148e18 of tax takes the bill to 9.348e18, past the limit. Three make
  // 12.3e18, which the line alone cannot hold.
  const int64_t price = 4'100'000'000'000'000'000;
  seed({QStringLiteral("جهاز"), price, 5});
  auto cubit = loadedCubit(0.14);
  const Product item = cubit->state().products[0];
  cubit->addToCart(item);
  ASSERT_EQ(cubit->state().itemCount(), 1);
  // Dividing first keeps the expected value in range, since price * 14 would overflow. Nothing is
  // lost, as the price is a multiple of 100.
  EXPECT_EQ(cubit->state().total(), price + price / 100 * 14);

  cubit->addToCart(item);  // 8.2e18 of lines fits; with its tax the bill does not
  EXPECT_EQ(cubit->state().error, QStringLiteral("إجمالي الفاتورة أكبر من الحد الذي يمكن حسابه"));
  EXPECT_EQ(cubit->state().itemCount(), 1);
  cubit->clearError();
  cubit->updateCartItemQuantity(item.id, 3);  // the line itself leaves 64 bits
  EXPECT_EQ(cubit->state().error, QStringLiteral("إجمالي البند أكبر من الحد الذي يمكن حسابه"));
  EXPECT_EQ(cubit->state().cartItems[0].total, price);

  PosState wrapped;  // a cart built past the range elsewhere reads 0, never throws
  wrapped.taxFraction = 0.14;
  // 2 * price still fits in 64 bits, so the test itself does not overflow; the tax on top is what
  // passes the range.
  wrapped.cartItems = {SaleItem{std::nullopt, std::nullopt, QStringLiteral("p"), QStringLiteral("صنف"), 2, price, 2 * price, 0, 0}};
  EXPECT_EQ(wrapped.tax(), 0);
  EXPECT_EQ(wrapped.total(), 0);
  EXPECT_EQ(wrapped.checkoutQuote(0), CheckoutQuote{});
}

// The rate handed to the constructor reaches the state: 1005 x 0.14 = 140.7 becomes 141, and 1005
// + 141 = 1146.
TEST_F(PosCubitTest, theCartTotalsCarryTheTaxOfTheCapturedRate) {
  seed({QStringLiteral("كولا"), 1005, 5});
  auto cubit = loadedCubit(0.14);
  cubit->addToCart(cubit->state().products[0]);
  EXPECT_EQ(cubit->state().subtotal(), 1005);
  EXPECT_EQ(cubit->state().tax(), 141);
  EXPECT_EQ(cubit->state().total(), 1146);
}

// What the checkout shows before confirming is what the sale stores: redeemed points leave net
// and tax in proportion (50.00 + 7.00 tax less 10.00 of points stores 8.77 of discount and 5.77 of
// tax), up to points paying the whole bill.
TEST_F(PosCubitTest, aCheckoutStoresTheFiguresItsQuoteShowed) {
  // The sale write has to be set before loadedCubit() runs, because newCubit() hands the pointer
  // over as it stands at that moment.
  processSale = std::make_shared<ProcessSale>(
      std::make_shared<POSRepositoryImpl>(POSRepositoryImpl::Dependencies{db, stock, clock, nullptr, nullptr, nullptr}));
  const QString customer = seedCustomer(QStringLiteral("سارة"), QStringLiteral("01033334444"));
  sync([&](AppDatabase& d) {
    const DateTime now = DateTime::now();
    d.settings().insert(SettingsCompanion::insert(loyalty_keys::enabled, QStringLiteral("true"), QStringLiteral("bool"), now));
    d.settings().insert(SettingsCompanion::insert(loyalty_keys::pointsPerUnit, QStringLiteral("1"), QStringLiteral("int"), now));
    d.settings().insert(SettingsCompanion::insert(loyalty_keys::unitPiastres, QStringLiteral("100"), QStringLiteral("int"), now));
    d.settings().insert(SettingsCompanion::insert(loyalty_keys::pointValuePiastres, QStringLiteral("50"), QStringLiteral("int"), now));
    // The opening 1000 points cover the 134 redeemed over the rounds below.
    auto entry = LoyaltyEntriesCompanion::insert(testing::newId(), customer, QStringLiteral("adjust"), 1000, QStringLiteral("seed"), now);
    entry.reason = QStringLiteral("رصيد افتتاحي");
    d.loyaltyEntries().insert(entry);
  });
  (void)seed({.name = QStringLiteral("قهوة"), .price = 2500, .quantity = 20});
  auto cubit = loadedCubit(0.14);

  const struct {
    int64_t points;
    // The order is subtotal, discount, tax, total. 20 points at 50 take 1000 off, split by share:
    // 5000 x 1000 / 5700 gives 877 of discount, the other 123 come off the tax of 700, and 5000 -
    // 877 + 577 = 4700.
    CheckoutQuote shown;
  } cases[] = {
      {0, {5000, 0, 700, 5700}},
      {20, {5000, 877, 577, 4700}},
      {114, {5000, 5000, 0, 0}},  // the whole bill
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    cubit->addToCart(byName(cubit->state(), QStringLiteral("قهوة")));
    cubit->addToCart(byName(cubit->state(), QStringLiteral("قهوة")));
    // The quote takes the money value of the points, while the request below takes the points
    // themselves.
    const CheckoutQuote shown = cubit->quoteCheckout(c.points * 50);
    EXPECT_EQ(shown, c.shown);

    ProcessSaleParams request;
    request.items = cubit->state().cartItems;
    request.subtotal = cubit->state().subtotal();
    request.tax = cubit->state().tax();
    request.total = cubit->state().total();
    request.paymentMethod = PaymentMethodKind::card;
    request.employeeId = employee;
    request.customerId = customer;
    request.redeemPoints = c.points;
    const Result<CompletedCheckout> done = await(cubit->checkout(request));
    ASSERT_TRUE(done.isOk()) << done.failure().toString().toStdString();
    EXPECT_EQ(done.value().paymentMethod, PaymentMethodKind::card);
    EXPECT_FALSE(cubit->state().hasItems());
    const TransactionModel row =
        *sync([&](AppDatabase& d) { return d.transactions().lookup("WHERE id = ?", {done.value().sale.id}); });
    // The row is compared on discount, tax and amount, with the subtotal filled in from the quote.
    // The checkout's own answer is then compared on all four figures.
    EXPECT_EQ((CheckoutQuote{shown.subtotal, row.discount, row.tax, row.amount}), shown);
    EXPECT_EQ((CheckoutQuote{done.value().sale.subtotal, done.value().sale.discount, done.value().sale.tax,
                             done.value().sale.total}),
              shown);
  }

  // A refused checkout answers its failure and keeps the cart.
  cubit->addToCart(byName(cubit->state(), QStringLiteral("قهوة")));
  // This request leaves paymentMethod at its default and is refused with NO_OPEN_SHIFT, whereas
  // the card sales above went through in the same setup.
  ProcessSaleParams cash;
  cash.items = cubit->state().cartItems;
  cash.subtotal = cubit->state().subtotal();
  cash.tax = cubit->state().tax();
  cash.total = cubit->state().total();
  cash.employeeId = employee;
  const Result<CompletedCheckout> refused = await(cubit->checkout(cash));
  ASSERT_TRUE(refused.isFailure());
  EXPECT_EQ(refused.failure().code(), QStringLiteral("NO_OPEN_SHIFT"));
  EXPECT_TRUE(cubit->state().hasItems());
}

TEST_F(PosCubitTest, aClosedHolderDropsALateAnswer) {
  seed({QStringLiteral("كولا")});
  auto cubit = newCubit();
  // The worker is held until the holder has closed, so the answer is late for certain.
  std::binary_semaphore gate(0);
  QFuture<void> held = db->run([&gate](AppDatabase&) { gate.acquire(); });
  QFuture<void> load = cubit->loadProducts();
  // The load is still queued behind the gate here. The shared pointer keeps the closed cubit
  // alive, so its state can be read afterwards.
  cubit->close();
  gate.release();
  await(held);
  await(load);  // finishes once the late answer has been delivered, and dropped
  EXPECT_TRUE(cubit->state().products.empty());
}

}  // namespace
}  // namespace orvanta
