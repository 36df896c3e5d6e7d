/*
 * Turns a bitmap into one printer byte stream, with the image split into bands that each carry
 * their own size.
 */
#include "features/receipts/data/services/escpos/escpos_encoder.h"

#include <algorithm>

namespace orvanta {

QByteArray EscPosEncoder::encode(const MonoBitmap& bitmap) const {
  // Rows are whole bytes, so the width should be a multiple of 8, and the data must cover every
  // row.
  const int rowBytes = bitmap.width / 8;
  constexpr int kBand = 128;
  // Rounds up: 300 rows give 3 bands of 128, 128 and 44.
  const int bands = (bitmap.height + kBand - 1) / kBand;
  QByteArray out;
  out.reserve(5 + bands * 8 + bitmap.bytes.size() + 6);
  out.append("\x1B\x40\x1B\x61\x01", 5);
  for (int start = 0; start < bitmap.height; start += kBand) {
    const int n = std::min(kBand, bitmap.height - start);
    // Sizes go low byte first: 300 would be 44, 1.
    const char header[] = {'\x1D', '\x76', '\x30', '\x00', static_cast<char>(rowBytes % 256),
                           static_cast<char>(rowBytes / 256), static_cast<char>(n % 256), static_cast<char>(n / 256)};
    out.append(header, sizeof header);
    out.append(QByteArrayView(bitmap.bytes).sliced(static_cast<qsizetype>(start) * rowBytes,
                                                   static_cast<qsizetype>(n) * rowBytes));
  }
  out.append("\x1B\x64\x04\x1D\x56\x01", 6);
  return out;
}

}  // namespace orvanta
