/*
 * Builds the receipt of a settlement correction, either a full reversal or a partial credit note.
 * The header details identify the session, the settlement, the payment method and the reason; the
 * items come from the corrected lines, or from the amount when there are none.
 */
#include "features/sessions/domain/services/settlement_correction_receipt_builder.h"

namespace orvanta {

// Compares the stored token exactly, case included, so "Cash" would be shown as it is.
QString settlementMethodLabel(const QString& paymentMethod) {
  if (paymentMethod == QLatin1String("cash")) return QStringLiteral("نقداً");
  if (paymentMethod == QLatin1String("card")) return QStringLiteral("بطاقة");
  if (paymentMethod == QLatin1String("mixed")) return QStringLiteral("مقسّم");
  if (paymentMethod == QLatin1String("eWallet")) return QStringLiteral("محفظة إلكترونية");
  if (paymentMethod == QLatin1String("on_account")) return QStringLiteral("آجل");
  return paymentMethod;
}

ReceiptDocument SettlementCorrectionReceiptBuilder::build(const SettlementCorrection& c) {
  ReceiptDocument receipt;
  receipt.id = c.id;
  receipt.title = QStringLiteral("إيصال تصحيح تسوية جلسة");
  receipt.createdAt = c.createdAt;
  receipt.cashierName = c.actorName;
  receipt.details = {
      {QStringLiteral("النوع"),
       c.kind == SettlementCorrectionKind::reversal ? QStringLiteral("عكس كامل") : QStringLiteral("إشعار دائن جزئي")},
      {QStringLiteral("الجلسة"), c.sessionId.left(8)},
      {QStringLiteral("التسوية"), c.settlementId.left(8)},
      {QStringLiteral("طريقة الدفع"), settlementMethodLabel(c.paymentMethod)},
      {QStringLiteral("السبب"), c.reason},
  };
  // The correction's amount includes tax: 1140 with tax 140 prints a net of 1000.
  const int64_t net = c.amount - c.tax;
  // A correction without lines still gets one item, of quantity 1, that carries the whole net.
  if (c.lines.empty()) {
    receipt.items.push_back({QStringLiteral("تصحيح بالمبلغ"), 1, net, net});
  } else {
    for (const SettlementCorrectionLine& line : c.lines) {
      receipt.items.push_back({line.name, line.quantity, line.unitPrice, line.quantity * line.unitPrice});
    }
  }
  // The totals come from the correction's own amount and tax, not from adding up the items.
  receipt.subtotal = net;
  receipt.discount = 0;
  receipt.tax = c.tax;
  receipt.total = c.amount;
  return receipt;
}

}  // namespace orvanta
