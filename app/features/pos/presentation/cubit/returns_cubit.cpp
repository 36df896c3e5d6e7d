/*
 * Carries a return from finding the sale to writing it: selectSale starts a fresh choice,
 * selectItem and deselectItem change it and ask the repository for a new quote, and processReturn
 * sends the chosen lines. Searches, recent-sales loads and quotes run asynchronously, so each
 * carries a number that is compared when its answer lands. For a sale paid with mixed methods the
 * refund is also divided among its tender parts: proposed from the quote, open to editing and
 * checked again before sending.
 */
#include "features/pos/presentation/cubit/returns_cubit.h"

#include "core/utils/clock.h"
#include "core/utils/id_generator.h"
#include "features/pos/domain/repositories/pos_repository.h"
#include "core/error/exceptions.h"
#include "features/pos/domain/usecases/pos_usecases.h"

#include <algorithm>
#include <variant>

namespace orvanta {

namespace {

QFuture<void> returnsDone() { return QtFuture::makeReadyFuture(); }

std::vector<RefundAllocationEntry> originalParts(const ReturnQuote& quote) {
  std::vector<RefundAllocationEntry> parts;
  for (const ReturnQuotePart& part : quote.parts) parts.push_back({part.amount, part.ordinal});
  return parts;
}

RefundedPerPart refundedParts(const ReturnQuote& quote) {
  RefundedPerPart refunded;
  for (const ReturnQuotePart& part : quote.parts) refunded[part.ordinal] = part.refunded;
  return refunded;
}

// The default spread of the quote's refund over what remains on each part; empty when no spread
// fits (nothing to refund, or more than remains).
std::map<int64_t, int64_t> proposal(const ReturnQuote& quote) {
  std::map<int64_t, int64_t> out;
  try {
    for (const RefundAllocationEntry& e :
         TenderSplit::proposeRefundAllocation(originalParts(quote), refundedParts(quote), quote.refundAmount)) {
      out[e.ordinal] = e.amount;
    }
  } catch (const ValidationException&) {
    out.clear();
  }
  return out;
}

// The allocation checked against the quote: the parts with a share above 0 by ordinal, or the
// first refusal's message.
std::variant<std::vector<RefundAllocationEntry>, QString> checkedAllocation(const ReturnsState& s) {
  std::vector<RefundAllocationEntry> allocation;
  // Walks the quote's parts, not the stored shares: a part without a share counts as 0, and a
  // share whose ordinal the quote lacks is left out.
  for (const ReturnQuotePart& part : s.quote->parts) {
    const auto it = s.allocation.find(part.ordinal);
    allocation.push_back({it == s.allocation.end() ? 0 : it->second, part.ordinal});
  }
  try {
    return TenderSplit::validateRefundAllocation(allocation, refundedParts(*s.quote), originalParts(*s.quote),
                                                 s.quote->refundAmount);
  } catch (const ValidationException& e) {
    return e.message();
  }
}

// A refused operation reads as its prefix and the failure's message; an unexpected error as
// "حدث خطأ: " and its text.
QString failureText(const QString& prefix, const Failure& failure) {
  return (failure.is(FailureKind::Unexpected) ? QStringLiteral("حدث خطأ: ") : prefix) + failure.message();
}

}  // namespace

// Two sold lines of the same product stay apart by their own ids; a line without an id falls back
// to its product id.
QString saleLineKey(const SaleItem& item) { return item.id.value_or(item.productId); }

bool ReturnsState::isMixedOriginal() const { return originalSale && originalSale->paymentMethod == PaymentMethodKind::mixed; }

int64_t ReturnsState::returnTotal() const {
  int64_t sum = 0;
  for (const auto& [key, item] : selectedItems) sum += item.total;
  return sum;
}

int64_t ReturnsState::totalSelectedQuantity() const {
  int64_t sum = 0;
  for (const auto& [key, item] : selectedItems) sum += item.quantity;
  return sum;
}

ReturnsCubit::ReturnsCubit(Dependencies dependencies) : deps_(std::move(dependencies)) {}

DateTime ReturnsCubit::now() const {
  return (deps_.clock ? DateTime::fromQDateTime(deps_.clock->now()) : DateTime::now()).toLocal();
}

QFuture<void> ReturnsCubit::loadRecentSales() {
  ReturnsState loading = state();
  loading.isLoadingRecent = true;
  emitState(loading);
  const DateTime end = now();
  const uint64_t seq = ++recentSeq_;
  // The window is 604800 seconds, 7 × 86400, so the last 7 days.
  return watch(deps_.repository->getSalesHistory(end.addSeconds(-604800), end), [this, seq](Result<std::vector<Sale>> r) {
    if (seq != recentSeq_) return;
    ReturnsState next = state();
    next.isLoadingRecent = false;
    if (r.isOk()) {
      std::vector<Sale> sales = std::move(r).value();
      // Sorting comes before the cut so that the 50 kept are the newest; sales with equal times
      // keep the order the repository gave.
      std::stable_sort(sales.begin(), sales.end(), [](const Sale& a, const Sale& b) { return a.createdAt > b.createdAt; });
      if (sales.size() > 50) sales.resize(50);
      next.recentSales = std::move(sales);
    } else {
      next.error = failureText(QStringLiteral("فشل تحميل المبيعات الأخيرة: "), r.failure());
    }
    emitState(next);
  });
}

QFuture<void> ReturnsCubit::searchSale(const QString& number) {
  ReturnsState loading = state();
  loading.isLoading = true;
  emitState(loading);
  const uint64_t seq = ++searchSeq_;
  return watch(deps_.getSaleById->call(number), [this, seq](Result<Sale> r) {
    if (seq != searchSeq_) return;
    if (r.isFailure()) {
      ReturnsState next = state();
      next.isLoading = false;
      next.error = failureText(QStringLiteral("فشل البحث عن الفاتورة: "), r.failure());
      emitState(next);
      return;
    }
    selectSale(r.value());
  });
}

void ReturnsCubit::selectSale(const Sale& sale) {
  // Both numbers are raised so that a search still running cannot replace this sale and a quote
  // for the previous one cannot land on it.
  ++searchSeq_;
  ++quoteSeq_;
  ReturnsState next = state();
  next.isLoading = false;
  next.originalSale = sale;
  next.selectedItems.clear();
  next.selectionOrder.clear();
  next.quote.reset();
  next.quoteRefusal.reset();
  next.allocation.clear();
  next.allocationEdited = false;
  // Made here and nowhere else, while reset() drops it; selecting a sale again therefore starts a
  // new return.
  next.requestId = newUuidV4();
  emitState(next);
}

void ReturnsCubit::clearError() {
  ReturnsState next = state();
  next.error.reset();
  emitState(next);
}

QFuture<void> ReturnsCubit::selectItem(const QString& key, int64_t quantity) {
  if (!state().originalSale) return returnsDone();
  const std::vector<SaleItem>& lines = state().originalSale->items;
  const auto line = std::find_if(lines.begin(), lines.end(), [&](const SaleItem& i) { return saleLineKey(i) == key; });
  ReturnsState next = state();
  if (line == lines.end()) {
    next.error = QStringLiteral("المنتج غير موجود في الفاتورة الأصلية");
    emitState(next);
    return returnsDone();
  }
  // Bounded by the quantity sold on the line; what earlier returns took from it is left to the
  // quote.
  if (quantity < 1 || quantity > line->quantity) {
    next.error = QStringLiteral("الكمية غير صالحة");
    emitState(next);
    return returnsDone();
  }
  // A copy of the sold line with quantity and total set for the choice: 2 chosen of 3 at 2000
  // gives a total of 4000. originalItemId points back to the sold line's id.
  SaleItem chosen = *line;
  chosen.quantity = quantity;
  chosen.total = quantity * line->unitPrice;
  chosen.originalItemId = line->id;
  // The test must come before the assignment below, which inserts the key. Changing the quantity
  // of a chosen line keeps its place in the order.
  if (!next.selectedItems.contains(key)) next.selectionOrder.push_back(key);
  next.selectedItems[key] = chosen;
  emitState(next);
  return requote();
}

QFuture<void> ReturnsCubit::deselectItem(const QString& key) {
  ReturnsState next = state();
  next.selectedItems.erase(key);
  // Both containers must lose the key: requote and processReturn look up each ordered key with
  // at(), which throws for a missing one.
  std::erase(next.selectionOrder, key);
  emitState(next);
  return requote();
}

// Every return is quoted by the store, so the refund shown is the one the return will write: the
// lines with their share of the sale's discount and tax.
QFuture<void> ReturnsCubit::requote() {
  // Raised before the empty check, so removing the last line also drops a quote still on its way.
  const uint64_t seq = ++quoteSeq_;
  if (state().selectedItems.empty()) {
    ReturnsState next = state();
    next.quote.reset();
    next.quoteRefusal.reset();
    next.allocation.clear();
    emitState(next);
    return returnsDone();
  }
  if (state().quoteRefusal) {
    // The new choice waits for its own answer.
    ReturnsState waiting = state();
    waiting.quoteRefusal.reset();
    emitState(waiting);
  }
  // Kept by the callback to compare with the lines chosen when the answer lands. The request lists
  // them in first-chosen order, the order processReturn sends too.
  const std::map<QString, SaleItem> asked = state().selectedItems;
  std::vector<SaleItem> items;
  for (const QString& key : state().selectionOrder) items.push_back(asked.at(key));
  return watch(deps_.repository->quoteReturn(items, state().originalSale->id), [this, seq, asked](Result<ReturnQuote> r) {
    if (seq != quoteSeq_ || state().selectedItems != asked) return;
    ReturnsState next = state();
    if (r.isFailure()) {
      next.quote.reset();
      next.allocation.clear();
      next.error = failureText(QStringLiteral("تعذر حساب مبلغ الاسترداد: "), r.failure());
      // clearError removes `error` but not quoteRefusal, so the block on confirming outlives the
      // dismissed message.
      next.quoteRefusal = next.error;
    } else {
      next.quote = r.value();
      next.quoteRefusal.reset();
      // Shares the user edited survive a new quote, though its refund may differ; allocationError
      // then checks them against it. Otherwise the proposal follows the new refund.
      if (!next.allocationEdited) next.allocation = proposal(r.value());
    }
    emitState(next);
  });
}

void ReturnsCubit::setPartRefund(int64_t ordinal, int64_t amount) {
  ReturnsState next = state();
  // Stored as entered, even when the shares do not add up for the moment; allocationError gives
  // the verdict, and the edited mark stops later quotes from replacing them.
  next.allocation[ordinal] = amount;
  next.allocationEdited = true;
  emitState(next);
}

void ReturnsCubit::resetAllocation() {
  if (!state().quote) return;
  ReturnsState next = state();
  next.allocation = proposal(*state().quote);
  next.allocationEdited = false;
  emitState(next);
}

void ReturnsCubit::reset() {
  ++searchSeq_;
  ++quoteSeq_;
  ReturnsState next;
  next.recentSales = state().recentSales;
  emitState(next);
}

std::optional<QString> ReturnsCubit::allocationError() const {
  // The order matters: a refused quote has also cleared `quote`, so testing that first would
  // report a calculation still running.
  if (state().quoteRefusal) return state().quoteRefusal;
  if (!state().quote) return QStringLiteral("جارٍ حساب مبلغ الاسترداد");
  const auto checked = checkedAllocation(state());
  if (const QString* message = std::get_if<QString>(&checked)) return *message;
  return std::nullopt;
}

QFuture<bool> ReturnsCubit::processReturn(const QString& reason) {
  const ReturnsState s = state();
  auto refuse = [this](const QString& message) {
    ReturnsState next = state();
    next.error = message;
    emitState(next);
    return QtFuture::makeReadyFuture(false);
  };
  if (!s.originalSale || s.selectedItems.empty()) return refuse(QStringLiteral("لا يوجد منتجات محددة للإرجاع"));
  const bool allowed = deps_.role == QLatin1String("admin") ||
                       (deps_.role == QLatin1String("employee") && deps_.allowEmployeeReturns);
  if (!allowed) return refuse(QStringLiteral("ليس لديك صلاحية معالجة المرتجعات"));
  // Lines the quote refused are refused by the write too; nothing is sent.
  if (s.quoteRefusal) return refuse(*s.quoteRefusal);
  std::optional<std::vector<RefundAllocationEntry>> allocation;
  if (s.isMixedOriginal()) {
    if (const std::optional<QString> error = allocationError()) return refuse(*error);
    // std::get cannot throw here: allocationError has just run the same check on the same state
    // and found no message.
    allocation = std::get<std::vector<RefundAllocationEntry>>(checkedAllocation(s));
  }
  ProcessReturnParams params;
  params.originalSaleId = s.originalSale->id;
  for (const QString& key : s.selectionOrder) params.items.push_back(s.selectedItems.at(key));
  params.reason = reason;
  params.employeeId = deps_.userId;
  params.saleDate = s.originalSale->createdAt;
  params.requestId = s.requestId;
  params.allocation = allocation;
  ReturnsState loading = s;
  loading.isLoading = true;
  emitState(loading);
  // The future from watch carries no value, so the callback leaves its outcome in a shared flag
  // for the final step to read. It stays false on a failure.
  auto outcome = std::make_shared<bool>(false);
  return watch(deps_.processReturn->call(params),
               [this, outcome](Result<ProcessedReturn> r) {
                 ReturnsState next = state();
                 next.isLoading = false;
                 if (r.isOk()) {
                   // Set before the emit below, so a listener reacting to it already finds this
                   // return's id and product names.
                   lastUnrestocked_ = r.value().unrestockedProducts;
                   lastReturnId_ = r.value().sale.id;
                   *outcome = true;
                 } else {
                   next.error = failureText(QStringLiteral("فشل إتمام الإرجاع: "), r.failure());
                 }
                 emitState(next);
               })
      .then([outcome] { return *outcome; });
}

}  // namespace orvanta
