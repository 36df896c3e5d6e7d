#include "core/widgets/stat_strip.h"

#include "core/theme/app_colors.h"
#include "core/widgets/app_text.h"
#include "core/widgets/compact_card.h"
#include "core/widgets/layout_helpers.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace orvanta {

namespace {

// A caption stands beside its value while both fit the cell's width and goes under the value
// when they do not, so neither the figure nor the caption is cut in a narrow cell.
class CaptionPlacer : public QObject {
 public:
  CaptionPlacer(QWidget* cell, QVBoxLayout* column, QHBoxLayout* line, AppText* value, AppText* caption)
      : QObject(cell), column_(column), line_(line), value_(value), caption_(caption) {
    setObjectName(QString::fromLatin1(kObjectName));
  }

  static constexpr const char* kObjectName = "stat-caption-placer";

  // Puts the caption for a cell `width` wide; true when it moved.
  bool place(int width) {
    const QMargins margins = column_->contentsMargins();
    const int room = width - margins.left() - margins.right();
    // The line gives the value its size hint (its width rounded up, and a unit more) and the
    // caption the whole units that are left.
    const int needed = value_->sizeHint().width() + line_->spacing() + static_cast<int>(std::ceil(caption_->naturalWidth()));
    const bool fits = needed <= room;
    if (fits == beside_) return false;
    beside_ = fits;
    if (fits) {
      column_->removeWidget(caption_);
      delete line_->takeAt(line_->count() - 1);  // the stretch that filled the line
      line_->addWidget(caption_, 1, Qt::AlignBottom);
    } else {
      line_->removeWidget(caption_);
      line_->addStretch(1);
      column_->insertWidget(column_->indexOf(line_) + 1, caption_);
    }
    column_->invalidate();
    return true;
  }

 private:
  QVBoxLayout* column_;
  QHBoxLayout* line_;
  AppText* value_;
  AppText* caption_;
  bool beside_ = true;
};

QWidget* makeCell(const StatStripItem& item, QWidget* parent) {
  auto* cell = new QWidget(parent);
  cell->setObjectName(QStringLiteral("stat-cell"));
  auto* column = new QVBoxLayout(cell);
  column->setContentsMargins(12, 8, 12, 8);
  column->setSpacing(4);
  auto* label = new AppText(item.label, AppTextStyles::label(), cell);
  label->setObjectName(QStringLiteral("stat-label"));
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  column->addWidget(label);
  auto* line = new QHBoxLayout();
  line->setSpacing(4);
  line->setContentsMargins(0, 0, 0, 0);
  TextStyle valueStyle = AppTextStyles::figureLarge();
  if (item.valueColor.isValid()) valueStyle = valueStyle.withColor(item.valueColor);
  // Figures read left to right; an amount with its currency is drawn as every amount is.
  auto* value = new LtrText(item.value, valueStyle, cell);
  value->setObjectName(QStringLiteral("stat-value"));
  value->setScaleDownToFit(true);
  value->clearAlignment();  // ambient start
  value->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  line->addWidget(value, 0);
  column->addLayout(line);
  if (!item.caption.isEmpty()) {
    auto* caption = new AppText(item.caption, AppTextStyles::captionMuted().withTabularFigures(), cell);
    caption->setObjectName(QStringLiteral("stat-caption"));
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    line->addWidget(caption, 1, Qt::AlignBottom);
    new CaptionPlacer(cell, column, line, value, caption);
  } else {
    line->addStretch(1);
  }
  // Cells of a row are as tall as the tallest; each keeps its figures at the top.
  column->addStretch(1);
  return cell;
}

}  // namespace

StatStrip::StatStrip(QList<StatStripItem> items, std::optional<int> maxPerRow, QWidget* parent)
    : QWidget(parent), items_(std::move(items)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(1, 1, 1, 1);
  outer->setSpacing(0);
  const int count = static_cast<int>(items_.size());
  const bool wraps = maxPerRow.has_value() && *maxPerRow >= 1 && *maxPerRow < count;
  scrolls_ = !wraps;

  auto buildRow = [this](QWidget* host, int from, int to) {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QList<QWidget*> rowCells;
    for (int i = from; i < to; ++i) {
      if (i > from) row->addWidget(makeDivider(host, Qt::Vertical));
      QWidget* cell = makeCell(items_[i], host);
      cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      row->addWidget(cell, 1);
      rowCells.append(cell);
      cells_.append(cell);
    }
    rows_.append(rowCells);
    return row;
  };

  if (wraps) {
    for (int from = 0; from < count; from += *maxPerRow) {
      if (from > 0) outer->addWidget(makeDivider(this));
      outer->addLayout(buildRow(this, from, qMin(count, from + *maxPerRow)));
    }
  } else {
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidgetResizable(false);
    content_ = new QWidget();
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buildRow(content_, 0, count));
    scroll_->setWidget(content_);
    outer->addWidget(scroll_);
    const int h = content_->sizeHint().height();
    scroll_->setFixedHeight(h + 10);
  }
}

int StatStrip::cellCountInRow(int row) const {
  return row >= 0 && row < rows_.size() ? static_cast<int>(rows_[row].size()) : 0;
}

int StatStrip::contentWidth() const {
  if (!scrolls_) return width();
  return qMax(width() - 2, kMinCellWidth * static_cast<int>(items_.size()));
}

void StatStrip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Cells share their row's width equally, less the 1-unit dividers between them.
  const int rowWidth = scrolls_ ? contentWidth() : width() - 2;
  bool moved = false;
  for (const QList<QWidget*>& row : rows_) {
    const int n = static_cast<int>(row.size());
    if (n == 0) continue;
    const int cellWidth = (rowWidth - (n - 1)) / n;
    for (QWidget* cell : row) {
      QObject* placer = cell->findChild<QObject*>(QString::fromLatin1(CaptionPlacer::kObjectName), Qt::FindDirectChildrenOnly);
      if (placer && static_cast<CaptionPlacer*>(placer)->place(cellWidth)) {
        moved = true;
        cell->updateGeometry();
      }
    }
  }
  if (moved) {
    // The strip's height follows: lay it out again now, and tell whatever holds it.
    if (content_ && content_->layout()) content_->layout()->activate();
    layout()->invalidate();
    layout()->activate();
    updateGeometry();
  }
  if (!content_) return;
  const int w = contentWidth();
  const bool needsBar = w > width() - 2;
  const int h = content_->sizeHint().height();
  scroll_->setFixedHeight(h + (needsBar ? 10 : 0));
  content_->resize(w, h);
}

void StatStrip::paintEvent(QPaintEvent*) { paintPanel(this); }

}  // namespace orvanta
