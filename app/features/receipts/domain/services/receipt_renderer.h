#pragma once

#include "features/receipts/domain/entities/receipt.h"

#include <QString>

#include <optional>

namespace orvanta {

// Lays a receipt out as fixed-width text: 48 columns on paper wider than 58 mm, else 32. Every
// line ends with "\n". Lengths count UTF-16 code units, but no cut ever falls inside a surrogate
// pair (such a line is then one unit short). The print queue stores this text as the job's
// payload; the raster and the print command read only that text.
class ReceiptRenderer {
 public:
  // A blank or absent business name prints the brand name "Orvanta".
  [[nodiscard]] QString renderText(const ReceiptDocument& document, const std::optional<QString>& businessName,
                                   int paperWidthMm) const;

  [[nodiscard]] static int columnsFor(int paperWidthMm) { return paperWidthMm > 58 ? 48 : 32; }
  // "12.50 ج.م" for 1250 piastres.
  [[nodiscard]] static QString money(int64_t piastres);
  // At most n code units: the text, or its head and "…" when longer.
  [[nodiscard]] static QString clip(const QString& text, int n);
};

}  // namespace orvanta
