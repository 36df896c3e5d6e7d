#pragma once

#include <QString>

#include <memory>

class QWidget;

namespace orvanta {

class ReceiptPrintDispatcher;

// What the screen that made an operation says once the operation's receipt did not print: the
// failure bar with `failedText` (the operation stands: "تم إتمام البيع، لكن تعذرت طباعة الإيصال")
// and the printer's reason on a line of its own, and "إعادة الطباعة", which prints the same job
// again and tells how that ended. Nothing is said when the receipt printed or none was printed,
// nor once `screen` is gone. The bar's button is keyed "receipt-reprint".
void watchReceiptPrint(QWidget* screen, std::shared_ptr<ReceiptPrintDispatcher> dispatcher, const QString& sourceType,
                       const QString& sourceId, const QString& failedText);

// The failure bar's text: `failedText`, then the reason with its addresses and the system's words
// drawn left to right.
[[nodiscard]] QString receiptPrintFailureText(const QString& failedText, const QString& reason);

}  // namespace orvanta
