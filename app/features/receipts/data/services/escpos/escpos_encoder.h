#pragma once

#include "features/receipts/data/services/escpos/receipt_rasterizer.h"

#include <QByteArray>

namespace orvanta {

// ESC @, ESC a 1, the bitmap as GS v 0 bands of at most 128 rows, ESC d 4, GS V 1.
class EscPosEncoder {
 public:
  [[nodiscard]] QByteArray encode(const MonoBitmap& bitmap) const;
};

}  // namespace orvanta
