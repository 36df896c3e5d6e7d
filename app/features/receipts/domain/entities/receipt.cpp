/*
 * Writes a receipt detail to a stream as "(label, value)" in UTF-8.
 */
#include "features/receipts/domain/entities/receipt.h"

namespace orvanta {

void PrintTo(const ReceiptDetail& detail, std::ostream* os) {
  *os << '(' << detail.label.toStdString() << ", " << detail.value.toStdString() << ')';
}

}  // namespace orvanta
