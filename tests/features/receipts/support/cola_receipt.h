/*
 * Builds the sample sale that receipt tests start from and reads expected texts from the golden
 * folder fixed at build time.
 */
#pragma once

#include "features/receipts/domain/entities/receipt.h"
#include "features/receipts/domain/services/tender_receipt_details.h"

#include <QFile>

namespace orvanta::testing {

// A one-item cash sale: fifteen lines of 32 columns, or 48.
inline ReceiptDocument colaReceipt() {
  ReceiptDocument d;
  d.id = QStringLiteral("sale-1");
  d.title = QStringLiteral("Sale Receipt");
  d.createdAt = DateTime::local(2026, 6, 1, 14, 5, 33);
  // Amounts are in hundredths: 2 x 15.00 makes 30.00, and the totals below are set by hand to
  // agree.
  d.items = {{QStringLiteral("Cola"), 2, 1500, 3000}};
  d.subtotal = 3000;
  d.total = 3000;
  d.cashierName = QStringLiteral("admin");
  d.notes = QStringLiteral("شكراً لزيارتكم");
  d.details = tenderReceiptDetails(std::nullopt, QStringLiteral("cash"));
  return d;
}

inline QByteArray goldenFile(const QString& name) {
  QFile file(QStringLiteral(ORVANTA_RECEIPT_GOLDEN_DIR "/") + name);
  // A missing file gives empty bytes instead of an error.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace orvanta::testing
