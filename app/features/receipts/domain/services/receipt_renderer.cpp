/*
 * Builds the receipt text in one pass from top to bottom: centred heading, details, items, totals
 * and notes, each appended to a Writer that holds the column width. Text is fitted either by clip,
 * which shortens it with an ellipsis, or by wrapped, which keeps all of it on several lines. Both
 * cut through head, so surrogate pairs stay whole.
 */
#include "features/receipts/domain/services/receipt_renderer.h"

#include "core/utils/money.h"
#include "core/database/ledgers/settlement_allocations.h"

namespace orvanta {
namespace {

// The first `n` code units of `text`, one fewer when the n-th is the first half of a pair.
QString head(const QString& text, qsizetype n) {
  if (n <= 0) return {};
  if (n >= text.size()) return text;
  // For an "a" followed by one surrogate pair, n = 2 would end on the first half, so only "a" is
  // returned.
  if (text.at(n - 1).isHighSurrogate()) --n;
  return text.left(n);
}

QString center(const QString& text, int width) {
  const QString clipped = ReceiptRenderer::clip(text, width);
  // Clipping first keeps the padding from going negative. An odd remainder falls to the right: 11
  // units on 32 columns get 10 spaces in front.
  return QString((width - clipped.size()) / 2, QLatin1Char(' ')) + clipped;
}

QString arabicTitle(const QString& title) {
  if (title == QLatin1String("Sale Receipt")) return QStringLiteral("إيصال بيع");
  if (title == QLatin1String("Session Receipt")) return QStringLiteral("إيصال جلسة");
  if (title == QLatin1String("Return Receipt") || title == QLatin1String("Refund Receipt")) {
    return QStringLiteral("إيصال استرداد");
  }
  if (title == QLatin1String("Package Receipt") || title == QLatin1String("Package Purchase Receipt")) {
    return QStringLiteral("إيصال شراء باقة");
  }
  return title;
}

QString row(const QString& label, const QString& value, int width) {
  const QString v = ReceiptRenderer::clip(value, width);
  // The value has priority, and the label gets what is left less one space. On 32 columns a value
  // of 9 leaves 22 for the label; a value of 32 leaves -1, which clip turns into an empty label.
  const QString l = ReceiptRenderer::clip(label, width - static_cast<int>(v.size()) - 1);
  return l + QString(width - l.size() - v.size(), QLatin1Char(' ')) + v;
}

class Writer {
 public:
  explicit Writer(int width) : width_(width) {}

  void line(const QString& text) {
    out_ += text;
    out_ += QLatin1Char('\n');
  }
  void rule(QChar c) { line(QString(width_, c)); }
  void row(const QString& label, const QString& value) { line(orvanta::row(label, value, width_)); }

  void detail(const QString& label, const QString& value) {
    // The 1 is the space that row keeps between the two. On 32 columns a label of 10 fits with a
    // value of 21, while a value of 22 moves to lines of its own.
    if (label.size() + value.size() + 1 <= width_) {
      row(label, value);
      return;
    }
    line(ReceiptRenderer::clip(label, width_));
    wrapped(value);
  }

  // Pieces of the line width, no regard for words; never half of a surrogate pair.
  void wrapped(const QString& text) {
    qsizetype at = 0;
    // Empty text writes no line at all.
    while (at < text.size()) {
      QString piece = head(text.mid(at), width_);
      // Without this an empty piece would never advance `at` and the loop would not end.
      if (piece.isEmpty()) piece = text.mid(at, 2);  // a pair on a one-column line
      line(piece);
      at += piece.size();
    }
  }

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] const QString& text() const { return out_; }

 private:
  int width_;
  QString out_;
};

bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

}  // namespace

QString ReceiptRenderer::money(int64_t piastres) {
  return Money::fromPiastres(piastres).format() + QStringLiteral(" ج.م");
}

QString ReceiptRenderer::clip(const QString& text, int n) {
  if (n < 1) return {};
  if (text.size() <= n) return text;
  if (n == 1) return head(text, 1);
  // The ellipsis takes one of the n units: "Receipt" clipped to 5 becomes "Rece…".
  return head(text, n - 1) + QChar(0x2026);
}

QString ReceiptRenderer::renderText(const ReceiptDocument& document, const std::optional<QString>& businessName,
                                    int paperWidthMm) const {
  Writer w(columnsFor(paperWidthMm));
  const QString name = businessName ? businessName->trimmed() : QString();
  w.line(center(name.isEmpty() ? QStringLiteral("Orvanta") : name, w.width()));
  w.line(center(arabicTitle(document.title), w.width()));
  w.line(center(document.createdAt.toLocal().toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")), w.width()));
  w.rule(QLatin1Char('-'));
  if (present(document.customerName)) w.detail(QStringLiteral("العميل"), *document.customerName);
  // Unlike the customer's name, a long cashier name is clipped to one line and not wrapped.
  if (present(document.cashierName)) w.row(QStringLiteral("الكاشير"), *document.cashierName);
  for (const ReceiptDetail& d : document.details) w.detail(d.label, d.value);
  w.rule(QLatin1Char('-'));
  for (const ReceiptLineItem& item : document.items) {
    w.wrapped(item.name);
    w.row(QString::number(item.quantity) + QStringLiteral(" x ") + money(item.unitPrice), money(item.total));
  }
  w.rule(QLatin1Char('-'));
  w.row(QStringLiteral("الإجمالي الفرعي"), money(document.subtotal));
  // The minus sign is added here, so the discount must come as a positive amount; zero or less
  // prints no row.
  if (document.discount > 0) w.row(QStringLiteral("الخصم"), QStringLiteral("-") + money(document.discount));
  if (document.tax > 0) w.row(QStringLiteral("الضريبة"), money(document.tax));
  w.rule(QLatin1Char('='));
  w.row(QStringLiteral("الإجمالي"), money(document.total));
  w.rule(QLatin1Char('='));
  const std::optional<QString> notes = SettlementAllocations::displayNotes(document.notes);
  // Presence is tested on what displayNotes returns, not on the stored notes, and long notes are
  // cut to a single line.
  if (present(notes)) w.line(clip(*notes, w.width()));
  return w.text();
}

}  // namespace orvanta
