/*
 * Reads stored payment method texts into their enum and prints sales, lines and return quotes as
 * short one-line texts. The PrintTo functions have the signature GoogleTest looks up to show
 * values in failed assertions.
 */
#include "features/pos/domain/entities/sale.h"

#include "features/pos/domain/entities/return_quote.h"

namespace orvanta {

// The comparison is exact and case-sensitive, so "Card" reads as cash. Cash needs no test of its
// own because it is the fallback; a new method without a line here would silently read as cash
// too.
PaymentMethodKind paymentMethodFromStored(const QString& text) {
  if (text == QLatin1String("card")) return PaymentMethodKind::card;
  if (text == QLatin1String("eWallet")) return PaymentMethodKind::eWallet;
  if (text == QLatin1String("mixed")) return PaymentMethodKind::mixed;
  if (text == QLatin1String("on_account")) return PaymentMethodKind::onAccount;
  return PaymentMethodKind::cash;
}

// A line without an id prints "-" in its place.
void PrintTo(const SaleItem& item, std::ostream* os) {
  *os << "SaleItem{" << item.id.value_or(QStringLiteral("-")).toStdString() << ", product "
      << item.productId.toStdString() << ", " << item.quantity << " x " << item.unitPrice << " = " << item.total
      << ", discount " << item.discount << ", tax " << item.tax << "}";
}

void PrintTo(const Sale& sale, std::ostream* os) {
  *os << "Sale{" << sale.id.toStdString() << ", " << paymentMethodToken(sale.paymentMethod).toStdString()
      << ", subtotal " << sale.subtotal << ", discount " << sale.discount << ", tax " << sale.tax << ", total "
      << sale.total << ", " << sale.items.size() << " items}";
}

void PrintTo(const ReturnQuotePart& part, std::ostream* os) {
  *os << "(" << part.ordinal << ", " << part.method.toStdString() << ", " << part.amount << ", " << part.refunded
      << ")";
}

void PrintTo(const ReturnQuote& quote, std::ostream* os) {
  *os << "ReturnQuote{" << quote.refundAmount << ", parts";
  // One part gives, for example, "ReturnQuote{500, parts (1, cash, 1000, 200)}".
  for (const ReturnQuotePart& part : quote.parts) {
    *os << " ";
    PrintTo(part, os);
  }
  *os << "}";
}

}  // namespace orvanta
