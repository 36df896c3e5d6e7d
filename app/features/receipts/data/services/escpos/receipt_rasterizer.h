#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;

namespace orvanta {

// A one-bit image: `height` rows of width / 8 bytes from the top; in a row byte k holds dots
// 8k..8k+7, most significant bit first; a set bit is a black dot. `width` is a multiple of 8.
struct MonoBitmap {
  int width = 0;
  int height = 0;
  QByteArray bytes;

  friend bool operator==(const MonoBitmap&, const MonoBitmap&) = default;
};

// The stored receipt text laid out as the printer shows it, in dots: 576 wide with 24-dot type on
// paper wider than 58 mm, else 384 with 20-dot type; 8-dot margins; "Cairo", right to left. A line
// of "-"/"=" is a rule (2 or 4 dots), two or more spaces split a label (right) from its value
// (left), a line starting with two spaces is a bold centred heading.
class ReceiptLayout {
 public:
  // `device` gives the font metrics (the image or PDF the layout is painted on); none: the
  // default metrics.
  ReceiptLayout(const QString& text, int paperWidthMm, QPaintDevice* device = nullptr);
  ~ReceiptLayout();
  ReceiptLayout(const ReceiptLayout&) = delete;
  ReceiptLayout& operator=(const ReceiptLayout&) = delete;

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  // White background, then the operations in order, at the painter's origin.
  void paint(QPainter& painter) const;

  // Where the first occurrence of `piece` inside the paragraph of `line` starts on the left, in
  // dots; none when no paragraph is `line` or it lacks `piece`. `line` is a label, a value or a
  // whole line as the text holds it.
  [[nodiscard]] std::optional<double> leftOf(const QString& line, const QString& piece) const;

  [[nodiscard]] static int dotWidthFor(int paperWidthMm) { return paperWidthMm > 58 ? 576 : 384; }

 private:
  struct Op;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::unique_ptr<Op>> ops_;
};

// `line` as it is drawn: in a line holding Arabic, every number or amount standing as a word of
// its own ("3", "7.50", "-17.10") becomes a left-to-right island, so "3 x 7.50 ج.م" reads from the
// right as written and a minus stays on the left of its digits. A Latin line is drawn as it is.
// The bitmap and the PDF are both drawn through this; the stored text never holds the marks.
[[nodiscard]] QString receiptLineForDrawing(const QString& line);

// Turns a receipt text into the bitmap the ESC/POS encoder sends. Needs a QGuiApplication.
class ReceiptRasterizer {
 public:
  // On a pool thread.
  [[nodiscard]] QFuture<MonoBitmap> rasterize(const QString& text, int paperWidthMm) const;
  // On the calling thread. Throws PrinterAdapterException "تعذر تجهيز صورة الإيصال" when the
  // image cannot be made.
  [[nodiscard]] MonoBitmap rasterizeNow(const QString& text, int paperWidthMm) const;

  // RGBA rows without padding to bits: black where 299R + 587G + 114B < 128000.
  [[nodiscard]] static MonoBitmap threshold(const uchar* rgba, int width, int height);
};

}  // namespace orvanta
