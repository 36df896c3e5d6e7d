/*
 * Turns an ended session and its settlement figures into a receipt with one play-time line, adding
 * details for a fixed price, a membership discount, package minutes and the tender where they
 * apply.
 */
#include "features/sessions/domain/services/session_receipt_builder.h"

#include "core/utils/arabic_format.h"
#include "features/receipts/domain/services/tender_receipt_details.h"

namespace orvanta {

ReceiptDocument buildSessionReceipt(const SessionReceiptInput& in) {
  const Session& s = in.session;
  // Works back from the final cost so that the printed figures add up: cost 1140, discount 100 and
  // tax 140 give a line of 1100, and 1100 − 100 + 140 is 1140 again.
  const int64_t lineTotal = s.totalCost + in.memberDiscount - in.tax;
  ReceiptDocument doc;
  doc.id = s.id;
  doc.title = QStringLiteral("إيصال جلسة");
  // A session without an end time is dated by its last update instead.
  doc.createdAt = s.endTime.value_or(s.updatedAt);
  doc.items.push_back({QStringLiteral("وقت اللعب"), 1, lineTotal, lineTotal});
  doc.subtotal = lineTotal;
  doc.discount = in.memberDiscount;
  doc.tax = in.tax;
  doc.total = s.totalCost;
  doc.customerName = s.customerName;
  doc.cashierName = in.cashierName;
  doc.notes = QStringLiteral("المدة: %1 دقيقة").arg(s.accumulatedTime.count() / 60);
  if (s.isFixedPrice()) doc.details.push_back({QStringLiteral("التسعير"), QStringLiteral("سعر ثابت للجلسة")});
  if (in.memberDiscount > 0) {
    doc.details.push_back({QStringLiteral("خصم العضوية"), QString::number(in.memberDiscountPercent) + QLatin1Char('%')});
  }
  if (in.coveredMinutes > 0) {
    // The minutes are padded to two digits, so 125 covered minutes read 2:05.
    const QString hm = QStringLiteral("%1:%2").arg(in.coveredMinutes / 60).arg(in.coveredMinutes % 60, 2, 10, QLatin1Char('0'));
    doc.details.push_back({QStringLiteral("مغطى من الباقة"), toArabicDigits(hm)});
  }
  for (const ReceiptDetail& d : tenderReceiptDetails(in.tenderParts, in.paymentMethod)) doc.details.push_back(d);
  return doc;
}

}  // namespace orvanta
