/*
 * Each method copies the current state, changes the copy and emits it. A line that is added or
 * given a new quantity passes a stock check, a checked line total and a check of the whole invoice
 * before the new cart replaces the old; a refusal sets `error` and leaves the cart alone. Answers
 * to product loads and searches come back through `deliver`, which drops them once the holder is
 * closed or gone. A checkout hands the request on and empties the cart after success.
 */
#include "features/pos/presentation/cubit/pos_cubit.h"

#include "core/error/future_result.h"
#include "core/widgets/session_options_loader.h"
#include "features/pos/domain/usecases/pos_usecases.h"

#include <QPointer>

#include <algorithm>

namespace orvanta {

namespace {

const QString kStockExceeded = QStringLiteral("الكمية المطلوبة تتجاوز المخزون المتاح");
const QString kCartBeyondRange = QStringLiteral("إجمالي البند أكبر من الحد الذي يمكن حسابه");
const QString kUnexpected = QStringLiteral("حدث خطأ: ");

std::vector<Product> sellableOf(std::vector<Product> products) {
  std::erase_if(products, [](const Product& p) { return !isSellable(p); });
  return products;
}

// The text of an exception a future failed with.
QString exceptionText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("خطأ غير متوقع");
  }
}

}  // namespace

PosCubit::PosCubit(UseCases useCases, double taxFraction)
    : Cubit<PosState>([taxFraction] {
        // The rate enters with the first state. Later states start as copies of state(), which
        // carries it along; emitting a freshly built PosState would reset it to 0.
        PosState initial;
        initial.taxFraction = taxFraction;
        return initial;
      }()),
      useCases_(std::move(useCases)) {}

// Runs `onResult` with the answer of `future` on this holder's thread, or `onException` with
// the text of an exception the future failed with; neither once the holder closed or went.
template <class T, class OnResult, class OnException>
static QFuture<void> deliver(PosCubit* holder, QFuture<Result<T>> future, OnResult onResult, OnException onException) {
  QPointer<CubitSignals> alive(holder);
  // The continuation takes the future itself rather than its value: Qt then runs it for a failed
  // future too, which a continuation taking the value would miss.
  return future.then(continuationContext(holder), [alive, holder, onResult = std::move(onResult),
                                                   onException = std::move(onException)](QFuture<Result<T>> done) mutable {
    // `alive` is tested before `holder` is touched, since the raw pointer may dangle by the time
    // the answer comes.
    if (!alive || holder->isClosed()) return;
    std::optional<Result<T>> result;
    try {
      // result() throws the stored exception here. The handler runs after the try block, so an
      // exception of its own is not mistaken for a failure of the request.
      result.emplace(done.result());
    } catch (...) {
      onException(exceptionText(std::current_exception()));
      return;
    }
    onResult(std::move(*result));
  });
}

void PosCubit::emitError(const QString& message) {
  PosState next = state();
  next.error = message;
  emitState(std::move(next));
}

// addToCart and updateCartItemQuantity end here, while removeFromCart and clearCart go straight to
// emitCart, so taking lines out is not refused.
void PosCubit::emitAdmittedCart(std::vector<SaleItem> cart) {
  // The cart the write would refuse as it stands is never shown: the cashier is told, and the
  // cart stays as it was.
  if (const std::optional<QString> refused = cartRefusal(cart, state().taxFraction)) {
    emitError(*refused);
    return;
  }
  emitCart(std::move(cart));
}

void PosCubit::emitCart(std::vector<SaleItem> cart) {
  PosState next = state();
  next.cartItems = std::move(cart);
  emitState(std::move(next));
}

QFuture<void> PosCubit::loadProducts() {
  PosState loading = state();
  loading.isLoading = true;
  emitState(std::move(loading));
  return deliver(
      this, useCases_.getProducts->call(NoParams{}),
      [this](Result<std::vector<Product>> r) {
        // State is read again rather than kept from before the call, because the cart or the
        // search text may have changed while the load ran.
        PosState next = state();
        next.isLoading = false;
        if (r.isOk()) {
          next.products = sellableOf(std::move(r).value());
          next.filteredProducts = next.products;
        } else {
          next.error = QStringLiteral("فشل تحميل المنتجات: ") + r.failure().message();
        }
        emitState(std::move(next));
      },
      [this](const QString& text) {
        PosState next = state();
        next.isLoading = false;
        next.error = kUnexpected + text;
        emitState(std::move(next));
      });
}

QFuture<void> PosCubit::loadSessionOptions() {
  // The qualifier picks the free function; the bare name would find this member.
  return orvanta::loadSessionOptions(
      this, useCases_.runningSessions,
      {[this] { return isClosed(); }, [this](const QString& text) { emitError(text); },
       [this](std::vector<RunningSession> sessions, std::vector<ResourceName> resources) {
         PosState next = state();
         next.activeSessions = std::move(sessions);
         next.resources = std::move(resources);
         emitState(std::move(next));
       }});
}

QFuture<void> PosCubit::refresh() {
  QPointer<QObject> alive(this);
  // A failed product load ends in `error`, not in a failed future, so the session options still
  // load after it. unwrap() makes the returned future finish after both loads.
  return loadProducts()
      .then(continuationContext(this), [this, alive]() -> QFuture<void> {
        if (!alive || isClosed()) return QtFuture::makeReadyFuture();
        return loadSessionOptions();
      })
      .unwrap();
}

QFuture<void> PosCubit::searchProductsByQuery(const QString& query) {
  PosState searching = state();
  searching.searchQuery = query;
  // An empty query restores the grid from the loaded products with no request. searchQuery changes
  // here too, so an answer still on its way for older text is dropped.
  if (query.isEmpty()) {
    searching.filteredProducts = searching.products;
    emitState(std::move(searching));
    return QtFuture::makeReadyFuture();
  }
  emitState(std::move(searching));
  // An answer for a query that is no longer the current one is dropped.
  return deliver(
      this, useCases_.searchProducts->call(query),
      [this, query](Result<std::vector<Product>> r) {
        if (state().searchQuery != query) return;
        PosState next = state();
        if (r.isOk()) {
          next.filteredProducts = sellableOf(std::move(r).value());
        } else {
          next.error = QStringLiteral("فشل البحث: ") + r.failure().message();
        }
        emitState(std::move(next));
      },
      [this, query](const QString& text) {
        if (state().searchQuery == query) emitError(kUnexpected + text);
      });
}

PosScanResult PosCubit::scanBarcode(const QString& text) {
  const QString code = scanner_.normalize(text);
  if (code.isEmpty()) return PosScanResult::duplicateIgnored;
  const auto& products = state().products;
  // Searches all loaded products, not the filtered grid, so a search text does not hide a match.
  const auto match = std::find_if(products.begin(), products.end(), [&](const Product& p) {
    return p.barcode && scanner_.normalize(*p.barcode) == code;
  });
  PosState next = state();
  if (match == products.end()) {
    next.message = QStringLiteral("باركود غير معروف: ") + code;
    emitState(std::move(next));
    return PosScanResult::notFound;
  }
  const Product product = *match;
  // Asks for room for one more unit: with 2 in the cart, a stock of 3 passes and 2.5 is refused.
  if (product.quantity < double(state().quantityInCart(product.id) + 1)) {
    next.message = QStringLiteral("لا يوجد مخزون كافٍ من ") + product.name;
    emitState(std::move(next));
    return PosScanResult::outOfStock;
  }
  // addToCart reports a refusal through the state alone, so the quantity before and after tells
  // whether the line grew.
  const int64_t before = state().quantityInCart(product.id);
  addToCart(product);
  if (state().quantityInCart(product.id) == before) return PosScanResult::outOfStock;  // refused; its error shows
  // Taken afresh: `next` still holds the cart from before the add, and emitting it would undo the
  // line.
  next = state();
  next.message = QStringLiteral("تمت إضافة ") + product.name + QStringLiteral(" بالباركود");
  emitState(std::move(next));
  return PosScanResult::added;
}

void PosCubit::addToCart(const Product& product) {
  std::vector<SaleItem> cart = state().cartItems;
  const auto line = std::find_if(cart.begin(), cart.end(), [&](const SaleItem& i) { return i.productId == product.id; });
  if (line == cart.end()) {
    if (product.quantity < 1) {
      emitError(kStockExceeded);
      return;
    }
    SaleItem item;
    item.productId = product.id;
    item.productName = product.name;
    item.quantity = 1;
    item.unitPrice = product.price;
    item.total = product.price;
    cart.push_back(std::move(item));
  } else {
    const int64_t raised = line->quantity + 1;
    if (product.quantity < double(raised)) {
      emitError(kStockExceeded);
      return;
    }
    // The line keeps the unit price it was first added with, even if `product` now has another.
    // Raising 2 to 3 at 1500 gives 4500; a result past 64 bits is refused before the line is
    // touched.
    const std::optional<int64_t> total = saleLineTotal(raised, line->unitPrice);
    if (!total) {
      emitError(kCartBeyondRange);
      return;
    }
    line->quantity = raised;
    line->total = *total;
  }
  emitAdmittedCart(std::move(cart));
}

void PosCubit::updateCartItemQuantity(const QString& productId, int64_t quantity) {
  if (quantity <= 0) {
    removeFromCart(productId);
    return;
  }
  std::vector<SaleItem> cart = state().cartItems;
  const auto line = std::find_if(cart.begin(), cart.end(), [&](const SaleItem& i) { return i.productId == productId; });
  if (line == cart.end()) return;
  const auto& products = state().products;
  const auto product =
      std::find_if(products.begin(), products.end(), [&](const Product& p) { return p.id == productId; });
  // A product a reload dropped (sold out or deactivated elsewhere) has no stock figure left to
  // allow a raise; its line may still be lowered.
  const bool refused = product == products.end() ? quantity > line->quantity : product->quantity < double(quantity);
  // With the product gone and a line of 3, asking for 2 passes and 4 is refused; with a stock of
  // 5, asking for 5 passes and 6 is refused.
  if (refused) {
    emitError(kStockExceeded);
    return;
  }
  const std::optional<int64_t> total = saleLineTotal(quantity, line->unitPrice);
  if (!total) {
    emitError(kCartBeyondRange);
    return;
  }
  line->quantity = quantity;
  line->total = *total;
  emitAdmittedCart(std::move(cart));
}

void PosCubit::removeFromCart(const QString& productId) {
  std::vector<SaleItem> cart = state().cartItems;
  std::erase_if(cart, [&](const SaleItem& i) { return i.productId == productId; });
  emitCart(std::move(cart));
}

void PosCubit::clearCart() { emitCart({}); }

QFuture<Result<CompletedCheckout>> PosCubit::checkout(const ProcessSaleParams& request) {
  if (!useCases_.processSale) {
    return readyResult(Result<CompletedCheckout>(UnexpectedFailure(QStringLiteral("خدمة البيع غير متاحة"))));
  }
  const PaymentMethodKind method = request.paymentMethod;
  QPointer<QObject> alive(this);
  // This continuation takes the value, so an exception skips it and fails the returned future. The
  // cart is kept then, as it is after a refusal.
  return useCases_.processSale->call(request).then(
      continuationContext(this), [this, alive, method](Result<Sale> written) -> Result<CompletedCheckout> {
        if (written.isFailure()) return written.failure();
        // The sale is already written here, so the result is returned even when the holder has
        // closed and its cart is left alone.
        if (alive && !isClosed()) clearCart();
        return CompletedCheckout{std::move(written).value(), method};
      });
}

void PosCubit::clearMessages() {
  PosState next = state();
  next.message.reset();
  emitState(std::move(next));
}

void PosCubit::clearError() {
  PosState next = state();
  next.error.reset();
  emitState(std::move(next));
}

}  // namespace orvanta
