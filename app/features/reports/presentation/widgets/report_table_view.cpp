/*
 * Serves a report's cells as a read-only table model and paints them, right to left, in one widget
 * whose height follows from its width. The model decides once which columns are numeric and
 * derives display text, alignment and line limit from that; the view asks for them through the
 * QAbstractItemModel interface. The view works in lazy stages: column settings, then width bounds
 * for cells that may wrap, then the row tops at one width. Sizing, hit testing and painting start
 * from those tops. The model signals it listens to drop all the stages together, and the next
 * query rebuilds them.
 */
#include "features/reports/presentation/widgets/report_table_view.h"

#include "core/theme/app_colors.h"
#include "core/utils/bidi_numbers.h"
#include "core/utils/bidi_text.h"
#include "core/widgets/text_lines.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanta {

namespace {

const QString kCurrencyEnding = QStringLiteral("ج.م");

bool isAsciiSpace(QChar c) {
  const char16_t u = c.unicode();
  return u == u' ' || u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r';
}

// Separators count like digits and their order is not checked, so "1,234.50" is one run of figures
// and so is "1.2.3".
bool isFigure(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'0' && u <= u'9') || (u >= 0x0660 && u <= 0x0669) || u == u',' || u == u'.' || u == 0x066C ||
         u == 0x066B;
}

using Line = TextLine;

QTextOption rightToLeftOption(QTextOption::WrapMode wrap) {
  QTextOption option;
  option.setTextDirection(Qt::RightToLeft);
  option.setWrapMode(wrap);
  return option;
}

// The lines a right-to-left text takes at `width` under `maxLines` (0: no limit), the last
// allowed one cut with an ellipsis, as the kit's text widget lays them out.
std::vector<Line> layoutLines(const QString& text, const QFont& font, qreal width, int maxLines, bool* elided) {
  // measure() and naturalWidth() isolate signed numbers the same way, so the widths they compare
  // belong to the string that is broken into lines here.
  return breakTextLines(isolateSignedNumbers(text), font, width, maxLines, Qt::RightToLeft, elided);
}

// The side a right-to-left text with `alignment` sits on.
Qt::Alignment sideOf(Qt::Alignment alignment) {
  // AlignLeading and AlignTrailing are the same flags as AlignLeft and AlignRight, so without
  // AlignAbsolute left and right swap: a numeric column's trailing alignment ends up on the left.
  // AlignAbsolute has to be tested before that swap, because it means the literal side. No
  // horizontal flag counts as leading, the right side.
  const Qt::Alignment h = alignment & Qt::AlignHorizontal_Mask;
  if (h & Qt::AlignHCenter) return Qt::AlignHCenter;
  if (h & Qt::AlignJustify) return Qt::AlignRight;
  if (h & Qt::AlignAbsolute) return h & Qt::AlignRight ? Qt::AlignRight : Qt::AlignLeft;
  const bool leading = (h & Qt::AlignLeft) || h == 0;
  return leading ? Qt::AlignRight : Qt::AlignLeft;
}

}  // namespace

// ---- ReportTableModel

bool ReportTableModel::isNumericCell(QStringView text) {
  // A single pass from the left. In "- 1,250 ج.م" `i` is 1 after the sign, 2 after the space, 7
  // after the figures and 8 after the next space, and the rest equals the currency ending. "12%5"
  // fails because "%5" is no ending. Space before a sign is not skipped, so isNumericColumn trims
  // first.
  qsizetype i = 0;
  const qsizetype n = text.size();
  const auto skipSpace = [&] {
    while (i < n && isAsciiSpace(text[i])) ++i;
  };
  if (i < n && (text[i] == u'-' || text[i] == QChar(0x2212) || text[i] == u'+')) ++i;
  skipSpace();
  const qsizetype figures = i;
  while (i < n && isFigure(text[i])) ++i;
  if (i == figures) return false;
  skipSpace();
  if (i == n) return true;
  const QStringView ending = text.mid(i);
  return ending == u"%" || ending == QStringView(u"\u066A") || ending == kCurrencyEnding;
}

bool ReportTableModel::isNumericColumn(const QList<QStringList>& rows, int column) {
  if (column <= 0) return false;
  bool any = false;
  for (const QStringList& row : rows) {
    // A row too short to reach the column is passed over like an empty cell, and `any` stays false
    // if nothing else is found.
    if (row.size() <= column) continue;
    const QStringView text = QStringView(row[column]).trimmed();
    if (text.isEmpty()) continue;
    if (!isNumericCell(text)) return false;
    any = true;
  }
  return any;
}

ReportTableModel::ReportTableModel(ReportTableContent content, QObject* parent)
    : QAbstractTableModel(parent), content_(std::move(content)) {
  // Reads content_ because the parameter has already been moved from. One flag is kept per
  // heading, so cells beyond the last heading are not classified.
  for (int i = 0; i < content_.columns.size(); ++i) numeric_.append(isNumericColumn(content_.rows, i));
}

QString ReportTableModel::rawText(int row, int column) const {
  if (row < 0 || row >= content_.rows.size()) return {};
  const QStringList& cells = content_.rows[row];
  return column >= 0 && column < cells.size() ? cells[column] : QString();
}

QString ReportTableModel::shownText(int row, int column) const {
  const QString raw = rawText(row, column);
  if (!isNumericColumn(column)) return raw;
  QString number = raw.trimmed();
  if (!number.endsWith(kCurrencyEnding)) return leftToRightIsolate(number);
  // The second trim drops the space before the ending, so "1,250 ج.م" and "1,250ج.م" show alike.
  // The ending stays outside the isolate, which lets the right-to-left text place it to the left
  // of the number.
  number = number.chopped(kCurrencyEnding.size()).trimmed();
  return leftToRightIsolate(number) + QStringLiteral(" ") + kCurrencyEnding;
}

// A limit other than 1 also makes the view measure every cell of the column, so returning 1 for
// numbers keeps them unbroken and spares that work.
int ReportTableModel::lineLimit(int column) const {
  if (column == 0) return 2;
  if (isNumericColumn(column)) return 1;
  return content_.wrapValues ? 0 : 1;
}

Qt::Alignment ReportTableModel::alignment(int column) const {
  return (isNumericColumn(column) ? Qt::AlignTrailing : Qt::AlignLeading) | Qt::AlignVCenter;
}

int ReportTableModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells of a flat table have no children.
  return parent.isValid() ? 0 : static_cast<int>(content_.rows.size());
}

int ReportTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(content_.columns.size());
}

QVariant ReportTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return shownText(index.row(), index.column());
    case Qt::ToolTipRole:
      if (index.column() == 0) return rawText(index.row(), 0);
      return {};
    case Qt::TextAlignmentRole:
      return static_cast<int>(alignment(index.column()));
    case kLineLimitRole:
      return lineLimit(index.column());
    default:
      return {};
  }
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) return content_.columns[section];
  if (role == Qt::TextAlignmentRole) return static_cast<int>(alignment(section));
  // The view holds headings to one line by itself and does not ask the header for this role.
  if (role == kLineLimitRole) return 1;
  return {};
}

// ---- ReportTableView

TextStyle ReportTableView::headingStyle() { return {12, 600, 1.35, AppColors::textSecondary, false}; }
TextStyle ReportTableView::cellStyle() {
  return TextStyle{14, 400, 1.45, AppColors::textPrimary, false}.withTabularFigures();
}

ReportTableView::ReportTableView(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // The paint fills only the heading and the dividers, so the background between them must come
  // from behind the widget.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ReportTableView::setModel(QAbstractItemModel* model) {
  // Without this a replaced model would go on resetting the caches. The view does not own the
  // model: when it is destroyed the QPointer reads null, and `changed` then leaves an empty table.
  for (const QMetaObject::Connection& c : connections_) disconnect(c);
  connections_.clear();
  model_ = model;
  if (model_) {
    const auto changed = [this] { modelChanged(); };
    connections_ = {
        connect(model_, &QAbstractItemModel::modelReset, this, changed),
        connect(model_, &QAbstractItemModel::dataChanged, this, changed),
        connect(model_, &QAbstractItemModel::headerDataChanged, this, changed),
        connect(model_, &QAbstractItemModel::layoutChanged, this, changed),
        connect(model_, &QAbstractItemModel::rowsInserted, this, changed),
        connect(model_, &QAbstractItemModel::rowsRemoved, this, changed),
        connect(model_, &QAbstractItemModel::columnsInserted, this, changed),
        connect(model_, &QAbstractItemModel::columnsRemoved, this, changed),
        connect(model_, &QObject::destroyed, this, changed),
    };
  }
  modelChanged();
}

// The caches must go together, since the per-cell arrays are indexed by the old model's rows and
// wrapping columns. The width -1 makes the next layOut() run again. updateGeometry() has the
// parent layout ask for the new height, which a repaint alone would not do.
void ReportTableView::modelChanged() {
  columnsRead_ = false;
  measured_ = false;
  laidOutWidth_ = -1;
  painted_ = {-1, -1};
  updateGeometry();
  update();
}

int ReportTableView::rows() const { return model_ ? model_->rowCount() : 0; }
int ReportTableView::columns() const { return model_ ? model_->columnCount() : 0; }

QString ReportTableView::text(int row, int column) const {
  if (!model_) return {};
  if (row < 0) return model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  return model_->data(model_->index(row, column), Qt::DisplayRole).toString();
}

void ReportTableView::readColumns() const {
  if (columnsRead_) return;
  columnsRead_ = true;
  const int n = columns();
  // These defaults stand where the model answers nothing or has no rows. Without a model `n` is 0
  // and the loop never reaches model_.
  lineLimits_.assign(n, 1);
  alignments_.assign(n, Qt::AlignLeading | Qt::AlignVCenter);
  headingAlignments_.assign(n, Qt::AlignLeading | Qt::AlignVCenter);
  multiLineColumns_.clear();
  for (int c = 0; c < n; ++c) {
    const QVariant heading = model_->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole);
    if (heading.isValid()) headingAlignments_[c] = Qt::Alignment(heading.toInt());
    // Checked after the heading's alignment is read, so a table without rows still aligns its
    // headings.
    if (rows() == 0) continue;
    const QModelIndex first = model_->index(0, c);
    const QVariant limit = model_->data(first, ReportTableModel::kLineLimitRole);
    if (limit.isValid()) lineLimits_[c] = std::max(0, limit.toInt());
    const QVariant alignment = model_->data(first, Qt::TextAlignmentRole);
    if (alignment.isValid()) alignments_[c] = Qt::Alignment(alignment.toInt());
    // Limit 0, which negative limits also become, means unlimited and so belongs here too.
    if (lineLimits_[c] != 1) multiLineColumns_.push_back(c);
  }
}

void ReportTableView::measure() const {
  readColumns();
  if (measured_) return;
  measured_ = true;
  const int n = rows();
  const size_t k = multiLineColumns_.size();
  // One flat array holds row * k + i for the i-th wrapping column: with columns 0 and 3 wrapping,
  // row 4 of column 3 is at 4 * 2 + 1 = 9. lineCount() computes the same index.
  widthBounds_.assign(static_cast<size_t>(n) * k, 0.f);
  naturalWidths_.assign(static_cast<size_t>(n) * k, -2.f);
  if (k == 0) return;
  TextWidthBound bounds(cellStyle().font());
  for (int r = 0; r < n; ++r) {
    for (size_t i = 0; i < k; ++i) {
      const QString shown = text(r, multiLineColumns_[i]);
      float& bound = widthBounds_[static_cast<size_t>(r) * k + i];
      if (shown.contains(QLatin1Char('\n'))) {
        bound = -1.f;
        continue;
      }
      bound = static_cast<float>(bounds.of(isolateSignedNumbers(shown)));
    }
  }
}

// `cell` must be the flat index of this same row and column, or the width is stored against
// another cell.
float ReportTableView::naturalWidth(int row, int column, size_t cell) const {
  float& natural = naturalWidths_[cell];
  if (natural == -2.f) {
    const QFontMetricsF metrics(cellStyle().font());
    natural = static_cast<float>(
        metrics.horizontalAdvance(isolateSignedNumbers(text(row, column)), rightToLeftOption(QTextOption::NoWrap)));
  }
  return natural;
}

// At width 400 with three columns, inner is 400 − 24 − 16 = 360 and parts is 7. The running ends
// are 154, 257 and 360, giving widths 154, 103 and 103 at x 12, 174 and 285. Right to left, the
// first column moves to 400 − 12 − 154 = 234.
std::vector<ReportTableView::Span> ReportTableView::spans(int width) const {
  const int n = columns();
  std::vector<Span> out(static_cast<size_t>(n));
  if (n == 0) return out;
  const int inner = std::max(0, width - 2 * kCellPadH - kCellGap * (n - 1));
  const int parts = 3 + 2 * (n - 1);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  int taken = 0;
  int before = 0;
  for (int c = 0; c < n; ++c) {
    before += c == 0 ? 3 : 2;
    // Rounding the running end rather than each width makes the last column finish exactly at
    // `inner`, with no pixels lost. The product is taken in 64 bits so that it cannot overflow.
    const int end = static_cast<int>(static_cast<int64_t>(inner) * before / parts);
    const int w = end - taken;
    const int x = kCellPadH + taken + kCellGap * c;
    out[static_cast<size_t>(c)] = {rtl ? width - x - w : x, w};
    taken = end;
  }
  return out;
}

// Needs measure() to have run, which callers ensure through layOut(). The cheapest answer comes
// first: at width 100 a bound of 90 gives one line, a bound of 120 with a shaped width of 95 also
// gives one, and a shaped width of 130 under limit 2 gives two. Only unlimited texts that do not
// fit and texts with their own line breaks are laid out.
int ReportTableView::lineCount(int row, int column, int width) const {
  const int limit = lineLimits_[static_cast<size_t>(column)];
  if (row < 0 || limit == 1) return 1;
  const auto at = std::find(multiLineColumns_.begin(), multiLineColumns_.end(), column);
  const size_t cell =
      static_cast<size_t>(row) * multiLineColumns_.size() + static_cast<size_t>(at - multiLineColumns_.begin());
  const float bound = widthBounds_[cell];
  if (bound >= 0 && bound <= width) return 1;
  const float natural = bound < 0 ? -1.f : naturalWidth(row, column, cell);
  if (natural >= 0 && natural <= width) return 1;
  // A text wider than its cell breaks (anywhere when it must), so it takes at least two lines.
  if (natural >= 0 && limit == 2) return 2;
  return static_cast<int>(layoutLines(text(row, column), cellStyle().font(), width, limit, nullptr).size());
}

void ReportTableView::layOut(int width) const {
  measure();
  if (width == laidOutWidth_) return;
  laidOutWidth_ = width;
  const int n = rows();
  tops_.assign(static_cast<size_t>(n) + 1, 0);
  const std::vector<Span> cellSpans = spans(width);
  const int lineHeight = cellStyle().lineHeightPixels();
  int y = 2 * kCellPadV + headingStyle().lineHeightPixels();
  for (int r = 0; r < n; ++r) {
    tops_[static_cast<size_t>(r)] = y;
    int lines = 1;
    for (int c : multiLineColumns_) lines = std::max(lines, lineCount(r, c, cellSpans[static_cast<size_t>(c)].width));
    y += 1 + 2 * kCellPadV + lines * lineHeight;
  }
  tops_[static_cast<size_t>(n)] = y;
}

int ReportTableView::heightForWidth(int width) const {
  if (!model_ || columns() == 0) return 0;
  layOut(width);
  return tops_.back();
}

QSize ReportTableView::sizeHint() const {
  // layOut() remembers one width only, so asking for the hint at another width makes the next
  // query at the widget's own width lay the rows out again. The measured text widths are kept.
  const int w = 110 * std::max(1, columns());
  return {w, heightForWidth(w)};
}

int ReportTableView::rowAt(int y) const {
  if (!model_ || rows() == 0) return -1;
  layOut(width());
  if (y < tops_.front() || y >= tops_.back()) return -1;
  // A row owns its divider: with tops 32, 89 and 126, y 88 is row 0 and y 89 is row 1.
  return static_cast<int>(std::upper_bound(tops_.begin(), tops_.end(), y) - tops_.begin()) - 1;
}

QRect ReportTableView::rowRect(int row) const {
  if (!model_ || row < 0 || row >= rows()) return {};
  layOut(width());
  const int top = tops_[static_cast<size_t>(row)];
  return {0, top, width(), tops_[static_cast<size_t>(row) + 1] - top};
}

int ReportTableView::columnAt(int x) const {
  const std::vector<Span> cellSpans = spans(width());
  for (size_t c = 0; c < cellSpans.size(); ++c) {
    const Span& s = cellSpans[c];
    // Each column takes half of the gap beside it, so neighbours meet without overlapping, while
    // the outermost padding belongs to none.
    if (x >= s.x - kCellGap / 2 && x < s.x + s.width + kCellGap / 2) return static_cast<int>(c);
  }
  return -1;
}

std::optional<ReportTableView::Cell> ReportTableView::cell(int row, int column) const {
  if (!model_ || column < 0 || column >= columns() || row < -1 || row >= rows()) return std::nullopt;
  layOut(width());
  const Span span = spans(width())[static_cast<size_t>(column)];
  Cell cell;
  cell.text = text(row, column);
  if (row >= 0) cell.toolTip = model_->data(model_->index(row, column), Qt::ToolTipRole).toString();
  cell.alignment = sideOf(row < 0 ? headingAlignments_[static_cast<size_t>(column)] : alignments_[static_cast<size_t>(column)]);
  cell.maxLines = row < 0 ? 1 : lineLimits_[static_cast<size_t>(column)];
  cell.lines = lineCount(row, column, span.width);
  // Laid out under the same limit as in paintCell(), so `elided` tells whether the painted text is
  // cut.
  const TextStyle style = row < 0 ? headingStyle() : cellStyle();
  (void)layoutLines(cell.text, style.font(), span.width, cell.lines == 1 ? 1 : cell.maxLines, &cell.elided);
  // A data row's box starts with its divider, which is left out here; the heading has none.
  const QRect box = row < 0 ? QRect(0, 0, width(), tops_.front()) : rowRect(row).adjusted(0, 1, 0, 0);
  cell.rect = QRect(span.x, box.y() + kCellPadV, span.width, box.height() - 2 * kCellPadV);
  return cell;
}

// The caller sets the font and pen on the painter, and `box` must be as wide as the column's span,
// since the row's height was worked out from that width.
void ReportTableView::paintCell(QPainter& painter, const QFont& font, const TextStyle& style, int row, int column,
                                const QRect& box) const {
  const QString shown = text(row, column);
  if (shown.isEmpty() || box.width() <= 0) return;
  const int lines = lineCount(row, column, box.width());
  const int limit = row < 0 ? 1 : lineLimits_[static_cast<size_t>(column)];
  // The row reserved its height from lineCount(), so a text counted as one line is held to one
  // here.
  const std::vector<Line> laid = layoutLines(shown, font, box.width(), lines == 1 ? 1 : limit, nullptr);
  const Qt::Alignment side =
      sideOf(row < 0 ? headingAlignments_[static_cast<size_t>(column)] : alignments_[static_cast<size_t>(column)]);
  drawTextLines(painter, laid, font, QRectF(box), side, style.lineHeightPixels(), Qt::RightToLeft);
}

void ReportTableView::paintEvent(QPaintEvent* event) {
  // Reset before the early returns, so a paint that draws no data row reports none.
  painted_ = {-1, -1};
  if (!model_ || columns() == 0) return;
  layOut(width());
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QRect exposed = event->rect();
  const std::vector<Span> cellSpans = spans(width());
  const int n = columns();
  const auto penOf = [this](const TextStyle& style) {
    if (!isEnabled()) return palette().color(QPalette::Disabled, QPalette::WindowText);
    return style.color.isValid() ? style.color : palette().color(QPalette::WindowText);
  };

  const int headingHeight = tops_.front();
  if (exposed.top() < headingHeight) {
    painter.fillRect(QRect(0, 0, width(), headingHeight), AppColors::surfaceMuted);
    const TextStyle style = headingStyle();
    const QFont font = style.font();
    painter.setFont(font);
    painter.setPen(penOf(style));
    for (int c = 0; c < n; ++c) {
      const Span& s = cellSpans[static_cast<size_t>(c)];
      paintCell(painter, font, style, -1, c, QRect(s.x, kCellPadV, s.width, headingHeight - 2 * kCellPadV));
    }
  }

  const int total = rows();
  if (total == 0 || exposed.bottom() < headingHeight) return;
  const TextStyle style = cellStyle();
  const QFont font = style.font();
  painter.setFont(font);
  const QColor pen = penOf(style);
  // With tops 32, 89 and 126, an exposed top of 100 starts at row 1. A top inside the heading
  // gives −1, raised to 0, and one past the end gives `total`, so the loop draws nothing.
  int r = std::max(0, static_cast<int>(std::upper_bound(tops_.begin(), tops_.end(), exposed.top()) - tops_.begin()) - 1);
  const int first = r;
  for (; r < total && tops_[static_cast<size_t>(r)] <= exposed.bottom(); ++r) {
    const int top = tops_[static_cast<size_t>(r)];
    const int height = tops_[static_cast<size_t>(r) + 1] - top;
    painter.fillRect(QRect(0, top, width(), 1), AppColors::hairline);
    painter.setPen(pen);
    for (int c = 0; c < n; ++c) {
      const Span& s = cellSpans[static_cast<size_t>(c)];
      paintCell(painter, font, style, r, c, QRect(s.x, top + 1 + kCellPadV, s.width, height - 1 - 2 * kCellPadV));
    }
  }
  if (r > first) painted_ = {first, r - 1};
}

bool ReportTableView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && model_) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int row = rowAt(help->pos().y());
    const int column = row >= 0 ? columnAt(help->pos().x()) : -1;
    const QString tip =
        column >= 0 ? model_->data(model_->index(row, column), Qt::ToolTipRole).toString() : QString();
    if (tip.isEmpty()) {
      QToolTip::hideText();
      // An ignored tooltip event is offered to the parent widget, which may have a tip of its own.
      event->ignore();
    } else {
      // cell() has a value here because both indexes were just found inside the table. The tip
      // hides once the pointer leaves the given rectangle.
      QToolTip::showText(help->globalPos(), tip, this, cell(row, column)->rect);
    }
    return true;
  }
  return QWidget::event(event);
}

void ReportTableView::changeEvent(QEvent* event) {
  // A repaint is enough: direction moves the columns but keeps their widths, texts are measured in
  // the styles' fonts rather than the widget's, and the enabled state changes only the pen. The
  // row tops therefore stay valid.
  if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange ||
      event->type() == QEvent::EnabledChange) {
    update();
  }
  QWidget::changeEvent(event);
}

}  // namespace orvanta
