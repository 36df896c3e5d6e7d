/*
 * Lays the rows of a DenseListModel out as a grid of cards and paints them on one viewport,
 * without a widget per card. cardRect derives a card's box from the column count and the scroll
 * value, and painting, hit testing, tooltips and key lookup share it and layoutOf, so what is
 * clicked matches what is drawn. Rows come through built(), which caches them until the model
 * resets or reports a change, or a paint finds the cache too large. The mouse handlers keep the
 * hovered and pressed cards as indexes and repaint just the cards concerned.
 */
#include "core/widgets/card_grid_view.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

constexpr int kCardThumbGap = 8;
constexpr int kCardFactsGap = 6;
constexpr int kCardStackedGap = 2;
// Once the cache holds more rows than this, the next paint empties it, so scrolling through a long
// model does not keep every row it passed.
constexpr size_t kCardsBuiltKept = 400;

}  // namespace

CardGridView::CardGridView(Geometry geometry, QWidget* parent)
    : QAbstractScrollArea(parent), geometry_(geometry), images_(new ListImageCache(this)) {
  ListViews::setUp(this, images_);
}

CardGridView::~CardGridView() = default;

void CardGridView::setModel(DenseListModel* model) {
  ListViews::attach(this, model_, connections_, model, [this] { modelReset(); },
                    [this](int first, int last) { cardsChanged(first, last); });
}

// n columns need n minimum widths but only n - 1 gaps, so one gap is added to the width before
// dividing. With the defaults, 664 gives 672 / 168 = 4 columns and 663 gives 3. The lower bound of
// 1 lets callers divide by the result.
int CardGridView::columnCount(int width, const Geometry& geometry) {
  return std::clamp((width + geometry.gap) / (geometry.minimumCardWidth + geometry.gap), 1, geometry.maxColumns);
}

int CardGridView::columns() const { return columnCount(viewport()->width(), geometry_); }

// The stored indexes refer to the old rows, so they are dropped along with the cache; a press kept
// across a reset could otherwise activate a different row on release.
void CardGridView::modelReset() {
  built_.clear();
  builds_ = 0;
  hovered_ = -1;
  pressed_ = -1;
  painted_ = {-1, -1};
  updateScrollBar();
  viewport()->update();
}

// Both ends are inclusive and are clipped to the model's rows. The cached row goes before the
// repaint is requested, or the card would be drawn with its old content.
void CardGridView::cardsChanged(int first, int last) {
  if (!model_) return;
  for (int i = std::max(0, first); i <= std::min(last, model_->rowCount() - 1); ++i) {
    built_.erase(i);
    updateCard(i);
  }
}

// An index of -1 has an empty rect, so callers can pass a former hover or press without checking
// it.
void CardGridView::updateCard(int index) {
  const QRect rect = cardRect(index);
  if (!rect.isEmpty()) viewport()->update(rect);
}

// The reference stays good while other rows are added, as unordered_map does not move its
// elements, but ends when this row is erased or the cache is cleared. builds_ counts the cache
// misses since the last reset.
const DenseListRow& CardGridView::built(int index) const {
  auto it = built_.find(index);
  if (it != built_.end()) return it->second;
  ++builds_;
  return built_.emplace(index, model_->row(index)).first->second;
}

void CardGridView::updateScrollBar() {
  const int n = model_ ? model_->rowCount() : 0;
  const int cols = columns();
  // Rounds up: 9 cards in 4 columns give 12 / 4 = 3 rows.
  const int rows = (n + cols - 1) / cols;
  // The last row has no gap below it: 3 rows of 112 with a gap of 8 are 3 * 120 - 8 = 352 tall.
  const int total = rows == 0 ? 0 : rows * (geometry_.cardHeight + geometry_.gap) - geometry_.gap;
  QScrollBar* bar = verticalScrollBar();
  const int page = viewport()->height();
  bar->setRange(0, std::max(0, total - page));
  bar->setPageStep(std::max(1, page));
  bar->setSingleStep(geometry_.cardHeight / 2);
}

QRect CardGridView::cardRect(int index) const {
  if (!model_ || index < 0 || index >= model_->rowCount()) return {};
  const int cols = columns();
  const int width = viewport()->width();
  const int row = index / cols;
  const int column = index % cols;
  // The columns share the width less the gaps, the first ones taking the odd pixels.
  const int inner = width - geometry_.gap * (cols - 1);
  // Both edges round down from the same products, so neighbours stay exactly one gap apart and the
  // last column ends at the viewport's edge. An inner width of 100 over 3 columns gives edges 0,
  // 33, 66 and 100, before the gaps are added.
  const int left = column * inner / cols + column * geometry_.gap;
  const int right = (column + 1) * inner / cols + column * geometry_.gap;
  const int x = layoutDirection() == Qt::RightToLeft ? width - right : left;
  const int y = row * (geometry_.cardHeight + geometry_.gap) - verticalScrollBar()->value();
  return {x, y, right - left, geometry_.cardHeight};
}

// The row comes from a division, then each card of that row is tested by its own rect. A point in
// a gap or beyond the last card therefore gives -1, and right-to-left mirroring stays in cardRect
// alone.
int CardGridView::cardAt(const QPoint& point) const {
  if (!model_) return -1;
  const int cols = columns();
  const int y = point.y() + verticalScrollBar()->value();
  if (y < 0) return -1;
  const int row = y / (geometry_.cardHeight + geometry_.gap);
  for (int c = 0; c < cols; ++c) {
    const int index = row * cols + c;
    if (index >= model_->rowCount()) break;
    if (cardRect(index).contains(point)) return index;
  }
  return -1;
}

void CardGridView::scrollToCard(int index) {
  const QRect rect = cardRect(index);
  if (rect.isEmpty()) return;
  QScrollBar* bar = verticalScrollBar();
  // Moves by the overshoot alone: a top of -30 scrolls back 30. QRect::bottom() is the last row of
  // pixels inside, hence the + 1 below: a bottom of 420 in a height of 400 scrolls on by 21.
  if (rect.top() < 0) bar->setValue(bar->value() + rect.top());
  else if (rect.bottom() >= viewport()->height()) bar->setValue(bar->value() + rect.bottom() - viewport()->height() + 1);
}

// The placed pieces point into `card`, which must outlive the returned vector. The title has no
// part, so users check `what` before they follow `part`.
std::vector<CardGridView::Placed> CardGridView::layoutOf(const DenseListRow& card, const QRect& box) const {
  std::vector<Placed> out;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QRect inner = box.adjusted(geometry_.padding, geometry_.padding, -geometry_.padding, -geometry_.padding);
  // Takes x from the start edge and mirrors it for right to left; QRect::right() is the last pixel
  // inside, so the edge itself is one further.
  const auto visual = [&](int x, int y, int w, int h) {
    return rtl ? QRectF(inner.right() + 1 - x - w, y, w, h) : QRectF(inner.left() + x, y, w, h);
  };
  int x = 0;
  if (!card.leading.empty()) {
    const ListPart& lead = card.leading.front();
    const QSize s = ListPainting::partSize(lead, rtl);
    out.push_back({Placed::What::leading, &lead, visual(0, inner.top(), s.width(), s.height()), 1});
    x = s.width() + kCardThumbGap;
  }
  const int titleWidth = std::max(0, inner.width() - x);
  // A title that does not fit one line takes its lines (two when it may take any number).
  const int lines = card.titleMaxLines != 1 && ListPainting::isCut(card.title, card.titleStyle, false, rtl, titleWidth, 1)
                        ? (card.titleMaxLines == 0 ? 2 : card.titleMaxLines)
                        : 1;
  // The rect is as tall as the lines worked out above, while maxLines passes on the row's own
  // limit, 0 included.
  out.push_back({Placed::What::title, nullptr,
                 visual(x, inner.top(), titleWidth, lines * card.titleStyle.lineHeightPixels()), card.titleMaxLines});
  if (card.facts.empty()) return out;
  // Along the bottom: the first fact at the start, the others at the end, all on one line while
  // they fit whole there, else one under another.
  std::vector<QSize> sizes;
  int total = 0;
  int lineHeight = 0;
  for (const ListPart& f : card.facts) {
    sizes.push_back(ListPainting::partSize(f, rtl));
    // A gap counts only between facts: widths of 40, 30 and 50 total 40 + 36 + 56 = 132.
    total += sizes.back().width() + (total > 0 ? kCardFactsGap : 0);
    lineHeight = std::max(lineHeight, sizes.back().height());
  }
  if (total <= inner.width()) {
    const int y = inner.bottom() + 1 - lineHeight;
    int end = inner.width();
    // Places the last fact first and stops after index 1; the test comes before the decrement, so
    // the unsigned index never wraps.
    for (size_t i = card.facts.size(); i-- > 1;) {
      const QSize s = sizes[i];
      out.push_back({Placed::What::fact, &card.facts[i], visual(end - s.width(), y + (lineHeight - s.height()) / 2, s.width(), s.height()), 1});
      end -= s.width() + kCardFactsGap;
    }
    // The first fact takes all the room left. In an inner width of 140, the widths 40, 30 and 50
    // put the third at 90 and the second at 54, leaving 48 for the first.
    out.push_back({Placed::What::fact, &card.facts[0],
                   visual(0, y + (lineHeight - sizes[0].height()) / 2, std::max(0, end), sizes[0].height()), 1});
    return out;
  }
  int height = 0;
  for (const QSize& s : sizes) height += s.height() + (height > 0 ? kCardStackedGap : 0);
  int y = inner.bottom() + 1 - height;
  for (size_t i = 0; i < card.facts.size(); ++i) {
    const QSize s = sizes[i];
    // A fact wider than the card is narrowed to it, and findPart tells from the narrower rect that
    // it is elided.
    out.push_back({Placed::What::fact, &card.facts[i], visual(0, y, std::min(s.width(), inner.width()), s.height()), 1});
    y += s.height() + kCardStackedGap;
  }
  return out;
}

void CardGridView::paintCard(QPainter& painter, int index, const QRect& box) const {
  const DenseListRow& card = built(index);
  ControlColors colors;
  // The pressed look needs the pointer on the pressed card, so it goes away when the pointer is
  // dragged off, where a release would do nothing.
  colors.background = pressed_ == index && hovered_ == index ? AppColors::surfaceHover : AppColors::surface;
  colors.border = hovered_ == index ? AppColors::outline : AppColors::hairline;
  colors.borderWidth = 1;
  ListPainting::drawFrame(painter, QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 10, colors);
  for (const Placed& item : layoutOf(card, box)) {
    if (item.what == Placed::What::title) {
      ListPainting::drawText(painter, *this, card.title, card.titleStyle, false, item.rect, item.maxLines, false);
    } else {
      ListPainting::drawPart(painter, *this, *item.part, item.rect, {}, images_);
    }
  }
}

void CardGridView::paintEvent(QPaintEvent* event) {
  painted_ = {-1, -1};
  if (!model_ || model_->rowCount() == 0) return;
  // Cleared before the first card is drawn and not in the loop, because paintCard works on a
  // reference into the cache.
  if (built_.size() > kCardsBuiltKept) built_.clear();
  QPainter painter(viewport());
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QRect exposed = event->rect();
  const int cols = columns();
  const int step = geometry_.cardHeight + geometry_.gap;
  const int offset = verticalScrollBar()->value();
  // Only the rows that meet the exposed strip are visited: with a step of 120 and an offset of
  // 300, a strip from 0 to 399 covers rows 2 to 5.
  const int firstRow = std::max(0, (exposed.top() + offset) / step);
  const int lastRow = (exposed.bottom() + offset) / step;
  const int n = model_->rowCount();
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int c = 0; c < cols; ++c) {
      const int index = row * cols + c;
      if (index >= n) break;
      const QRect box = cardRect(index);
      // A repaint of one card skips its neighbours in the row, so painted_ spans what this event
      // drew, not all that is in view.
      if (!box.intersects(exposed)) continue;
      paintCard(painter, index, box);
      if (painted_.first < 0) painted_.first = index;
      painted_.second = index;
    }
  }
}

void CardGridView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A new width can change the column count, and with it the number of rows and the scroll range.
  updateScrollBar();
}

// Cards move under a pointer that stays still and sends no move event, so the hover is worked out
// afresh from the cursor's position.
void CardGridView::scrollContentsBy(int, int) {
  const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
  hovered_ = viewport()->rect().contains(at) ? cardAt(at) : -1;
  viewport()->update();
}

void CardGridView::mouseMoveEvent(QMouseEvent* event) {
  const int now = cardAt(event->position().toPoint());
  if (now != hovered_) {
    const int before = hovered_;
    hovered_ = now;
    updateCard(before);
    updateCard(now);
  }
  viewport()->setCursor(now >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
  QAbstractScrollArea::mouseMoveEvent(event);
}

void CardGridView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  pressed_ = cardAt(event->position().toPoint());
  // paintCard shows the pressed look only when both indexes agree, so the press sets the hover
  // too.
  hovered_ = pressed_;
  updateCard(pressed_);
  event->accept();
}

void CardGridView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
  const int was = pressed_;
  pressed_ = -1;
  updateCard(was);
  // A click counts only when the button is released on the card where it went down.
  if (was >= 0 && cardAt(event->position().toPoint()) == was && model_) {
    // A copy: what runs may replace the cards.
    const DenseListRow card = built(was);
    emit cardActivated(was, card.id);
    if (card.onTap) card.onTap();
  }
  event->accept();
}

void CardGridView::leaveEvent(QEvent* event) {
  const int before = hovered_;
  hovered_ = -1;
  updateCard(before);
  QAbstractScrollArea::leaveEvent(event);
}

bool CardGridView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int index = cardAt(help->pos());
    QString tip;
    QRect area;
    if (index >= 0) {
      const DenseListRow& card = built(index);
      const bool rtl = layoutDirection() == Qt::RightToLeft;
      for (const Placed& item : layoutOf(card, cardRect(index))) {
        // Only a title that is cut gets a tip; elsewhere the text stays empty.
        if (item.what != Placed::What::title || !item.rect.contains(help->pos())) continue;
        if (ListPainting::isCut(card.title, card.titleStyle, false, rtl, item.rect.width(), item.maxLines)) {
          tip = card.title;
          area = item.rect.toAlignedRect();
        }
      }
    }
    ListViews::showPartTip(help, tip, viewport(), area);
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

std::optional<DenseListView::PartHit> CardGridView::findPart(const QString& key) const {
  if (!model_) return std::nullopt;
  for (int i = 0; i < model_->rowCount(); ++i) {
    // A cheap filter before the layout work. It can let the wrong row through, as a key ending in
    // "12" also ends with the id "2", so the full key decides and the search goes on after a miss.
    if (!key.endsWith(built(i).id)) continue;
    if (std::optional<DenseListView::PartHit> hit = findPart(i, key)) return hit;
  }
  return std::nullopt;
}

std::optional<DenseListView::PartHit> CardGridView::findPart(int index, const QString& key) const {
  if (!model_ || index < 0 || index >= model_->rowCount()) return std::nullopt;
  const DenseListRow& card = built(index);
  const QRect box = cardRect(index);
  DenseListView::PartHit hit;
  hit.row = index;
  hit.key = key;
  hit.rect = box;
  if (card.fullKey(card.key) == key) {
    hit.text = card.title;
    return hit;
  }
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  for (const Placed& item : layoutOf(card, box)) {
    const QString itemKey = card.fullKey(item.what == Placed::What::title ? card.titleKey : item.part->key);
    if (itemKey != key) continue;
    hit.rect = item.rect.toAlignedRect();
    if (item.what == Placed::What::title) {
      hit.text = card.title;
      hit.elided = ListPainting::isCut(card.title, card.titleStyle, false, rtl, item.rect.width(), item.maxLines);
    } else {
      hit.kind = item.part->kind;
      hit.text = item.part->text;
      if (item.part->kind == ListPartKind::text) {
        hit.elided = ListPainting::isCut(item.part->text, item.part->style, item.part->leftToRight, rtl,
                                         item.rect.width(), 1);
      } else if (item.part->kind == ListPartKind::badge) {
        hit.elided = item.rect.width() < ListPainting::partSize(*item.part, rtl).width();
      }
    }
    return hit;
  }
  return std::nullopt;
}

bool CardGridView::clickPart(const QString& key) {
  std::optional<DenseListView::PartHit> hit = findPart(key);
  if (!hit) return false;
  scrollToCard(hit->row);
  // The first rect was taken before scrolling, and cardRect depends on the scroll value, so the
  // click needs a new one.
  hit = findPart(key);
  ListViews::click(viewport(), hit->rect.center());
  return true;
}

}  // namespace orvanta
