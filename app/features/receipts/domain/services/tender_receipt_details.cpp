/*
 * Turns the way a sale was paid into label and value rows for the receipt's details. A non-empty
 * tender split decides the rows; the single payment method is read only without one.
 */
#include "features/receipts/domain/services/tender_receipt_details.h"

#include "features/receipts/domain/services/receipt_renderer.h"

namespace orvanta {
namespace {

QString methodLabel(const QString& method) {
  if (method == QLatin1String("cash")) return QStringLiteral("نقدي");
  if (method == QLatin1String("card")) return QStringLiteral("بطاقة (تأكيد يدوي)");
  if (method == QLatin1String("eWallet")) return QStringLiteral("محفظة");
  if (method == QLatin1String("on_account")) return QStringLiteral("آجل");
  // An unknown method is printed as it is stored.
  return method;
}

}  // namespace

std::vector<ReceiptDetail> tenderReceiptDetails(const std::optional<std::vector<TenderPart>>& tenders,
                                                const QString& paymentMethod) {
  const QString heading = QStringLiteral("طريقة الدفع");
  if (tenders && !tenders->empty()) {
    std::vector<ReceiptDetail> rows{{heading, QStringLiteral("مقسّم")}};
    for (const TenderPart& part : *tenders) {
      rows.push_back({methodLabel(part.method), ReceiptRenderer::money(part.amount)});
      if (part.method == QLatin1String("cash") && part.received) {
        rows.push_back({QStringLiteral("المستلم نقداً"), ReceiptRenderer::money(*part.received)});
        // Change is counted against this cash part, not the whole sale: 5000 received for a part
        // of 4200 gives 800 piastres.
        rows.push_back({QStringLiteral("الباقي"), ReceiptRenderer::money(*part.received - part.amount)});
      }
    }
    return rows;
  }
  // Without its parts a mixed payment has no breakdown to show, and methodLabel would print the
  // raw word.
  if (paymentMethod == QLatin1String("mixed")) return {};
  return {{heading, methodLabel(paymentMethod)}};
}

}  // namespace orvanta
