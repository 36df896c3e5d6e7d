/*
 * Sums the returns linked to a sale and compares the total with the sale's own amount.
 */
#include "features/sales_history/domain/entities/sale_return_status.h"

#include <cstdlib>

namespace orvanta {

namespace {

int64_t returnedAmount(const MoneyEventDetail& detail) {
  int64_t returned = 0;
  for (const MoneyEvent& related : detail.related) {
    if (related.originalId != detail.event.id) continue;
    if (related.kind != QLatin1String("return") && related.kind != QLatin1String("on_account_return")) continue;
    // Absolute values let a return count whichever sign its amount carries.
    returned += std::llabs(related.amount);
  }
  return returned;
}

}  // namespace

std::optional<SaleReturnStatus> returnStatus(const MoneyEventDetail& detail) {
  const QString& kind = detail.event.kind;
  if (kind != QLatin1String("sale") && kind != QLatin1String("on_account_sale")) return std::nullopt;
  // For a sale of 10000, returns of -3000 and -2000 add up to 5000, which is partial; one more of
  // -5000 makes it full.
  const int64_t returned = returnedAmount(detail);
  if (returned > 0 && returned < detail.event.amount) return SaleReturnStatus::partial;
  if (returned > 0 && returned == detail.event.amount) return SaleReturnStatus::full;
  return std::nullopt;
}

}  // namespace orvanta
