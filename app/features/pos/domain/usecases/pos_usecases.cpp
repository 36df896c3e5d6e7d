/*
 * Checks sales, returns and lookups before they reach the repository, and answers a refused one
 * with a finished, failed future. It also holds the line arithmetic that tests whether quantity,
 * price and total agree.
 */
#include "features/pos/domain/usecases/pos_usecases.h"

#include "core/error/future_result.h"
#include "core/utils/clock.h"
#include "features/pos/domain/repositories/pos_repository.h"

namespace orvanta {

namespace {

// 604,800 seconds; the check multiplies it by 1,000,000 to compare in microseconds, which needs 64
// bits.
constexpr int64_t kReturnWindowSeconds = 7 * 24 * 60 * 60;

template <class T>
Future<T> refuseSale(const char* message) {
  return readyResult(Result<T>(ValidationFailure(QString::fromUtf8(message))));
}

}  // namespace

std::optional<int64_t> saleLineTotal(int64_t quantity, int64_t unitPrice) {
  int64_t out = 0;
  // The builtin returns true when the product does not fit in 64 bits; `out` then holds a wrapped
  // value, so none is returned.
  if (__builtin_mul_overflow(quantity, unitPrice, &out)) return std::nullopt;
  return out;
}

std::optional<Failure> saleLinesFailure(const std::vector<SaleItem>& items) {
  // Quantities are checked over all lines first, so a zero quantity on the last line is reported
  // ahead of a wrong total on the first.
  for (const SaleItem& item : items) {
    if (item.quantity < 1) return ValidationFailure(QStringLiteral("كمية البند يجب أن تكون أكبر من صفر"));
  }
  for (const SaleItem& item : items) {
    const std::optional<int64_t> product = saleLineTotal(item.quantity, item.unitPrice);
    // 3 units at 250 must total exactly 750. A price of 0 with a total of 0 passes; an overflowing
    // product counts as inconsistent.
    if (item.unitPrice < 0 || !product || *product != item.total) {
      return ValidationFailure(QStringLiteral("بيانات بند البيع غير متسقة"));
    }
  }
  return std::nullopt;
}

Future<Sale> ProcessSale::call(const ProcessSaleParams& params) const {
  if (params.items.empty()) return refuseSale<Sale>("لا يمكن إتمام عملية بيع بدون منتجات");
  if (params.subtotal < 0 || params.total < 0) return refuseSale<Sale>("المبالغ يجب أن تكون موجبة");
  if (params.tax < 0) return refuseSale<Sale>("الخصم والضريبة يجب أن تكونا موجبين");
  int64_t sum = 0;
  // A subtotal of 10000 and a tax of 1400 need a total of 11400. An overflowing sum is refused
  // like a wrong one.
  if (__builtin_add_overflow(params.subtotal, params.tax, &sum) || sum != params.total) {
    return refuseSale<Sale>("خطأ في حساب المجموع الكلي");
  }
  ProcessSaleParams sent = params;
  // The sum above leaves the discount out, so whatever the caller set is cleared before the
  // repository sees it.
  sent.discount = 0;
  return repository_->processSale(sent);
}

ProcessReturn::ProcessReturn(std::shared_ptr<POSRepository> repository, std::function<bool()> allowEmployeeReturns,
                             std::shared_ptr<const Clock> clock)
    : repository_(std::move(repository)), allowEmployeeReturns_(std::move(allowEmployeeReturns)), clock_(std::move(clock)) {}

Future<ProcessedReturn> ProcessReturn::call(const ProcessReturnParams& params) const {
  if (params.items.empty()) return refuseSale<ProcessedReturn>("لا يمكن إتمام عملية إرجاع بدون منتجات");
  if (params.reason.trimmed().isEmpty()) return refuseSale<ProcessedReturn>("يجب تحديد سبب الإرجاع");
  const DateTime now = clock_ ? DateTime::fromQDateTime(clock_->now()) : DateTime::now();
  // The comparison is strict: a sale exactly seven days old can still be returned.
  if (now.microsecondsSinceEpoch() - params.saleDate.microsecondsSinceEpoch() > kReturnWindowSeconds * 1000000) {
    return refuseSale<ProcessedReturn>("لا يمكن إرجاع فاتورة عمرها أكثر من 7 أيام");
  }
  // Asked on every call, so the current setting applies; without a function the answer is no.
  const bool allow = allowEmployeeReturns_ ? allowEmployeeReturns_() : false;
  return repository_->processReturn(params, allow);
}

Future<Sale> GetSaleById::call(const QString& id) const {
  if (id.trimmed().isEmpty()) return refuseSale<Sale>("رقم الفاتورة مطلوب");
  return repository_->getSaleById(id);
}

}  // namespace orvanta
