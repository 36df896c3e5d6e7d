/*
 * Builds list rows and the panel that stacks them under an optional header, with an empty state in
 * their place when there are none. Content comes either as ready widgets through setRows() or as a
 * model shown by a list view through setModel(); both end in rebuild(), which decides from
 * rowCount() what is visible. Where rows keep their subtitle whole, the panel asks each one
 * whether it fits beside the title at the body's width and then gives all of them the same
 * arrangement. That question is asked again after a rebuild and whenever the body is resized.
 */
#include "core/widgets/dense_list.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/widgets/app_text.h"
#include "core/widgets/compact_card.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/feedback.h"
#include "core/widgets/layout_helpers.h"
#include "core/widgets/status_badge.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace orvanta {

// The title and the subtitle of a row whose subtitle is kept whole: side by side while both show
// whole there (or as its list says), else the subtitle under the title across the whole width.
// Either way the subtitle is never narrower than its widest word; the title gives way.
class DenseRowTexts : public QWidget {
 public:
  // Both texts become children placed by arrange(), not by a layout. The height depends on the
  // width, because the subtitle may wrap or move under the title, so the size policy has to say so
  // for the row's layout to ask heightForWidth().
  DenseRowTexts(AppText* title, AppText* subtitle, int titleWidth, QWidget* parent)
      : QWidget(parent), title_(title), subtitle_(subtitle), titleWidth_(titleWidth) {
    title_->setParent(this);
    subtitle_->setParent(this);
    subtitle_->setKeepsWordsWhole(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  // With a width of 400 and a title width of 150, the subtitle must show whole in 400 - 150 - 12 =
  // 238. The title is measured against its fixed column, not against the free width.
  [[nodiscard]] bool fitsBesideAt(int width) const {
    return title_->fitsWholeAt(titleWidth_) && subtitle_->fitsWholeAt(width - titleWidth_ - kGap);
  }
  // A value set by the list wins; while under_ is empty, the widget decides from its own width.
  [[nodiscard]] bool underAt(int width) const { return under_.value_or(!fitsBesideAt(width)); }
  void setUnder(std::optional<bool> under) {
    // Stopping on an unchanged value keeps repeated passes of the list from asking for a new
    // layout each time.
    if (under == under_) return;
    under_ = under;
    updateGeometry();
    arrange();
  }

  [[nodiscard]] QSize sizeHint() const override {
    const int natural = static_cast<int>(std::ceil(subtitle_->naturalWidth())) + 1;
    // The subtitle asks for its natural width up to 360, but not less than its minimum. With a
    // title width of 150 and a natural width of 500, the hint is 150 + 12 + 360 = 522.
    const int width = titleWidth_ + kGap + qMax(qMin(natural, 360), subtitle_->minimumSizeHint().width());
    return {width, heightForWidth(width)};
  }
  [[nodiscard]] QSize minimumSizeHint() const override {
    // The least width is that of the stacked arrangement, where the two texts share one column and
    // the wider minimum decides.
    const int width = qMax(title_->minimumSizeHint().width(), subtitle_->minimumSizeHint().width());
    return {width, heightForWidth(width)};
  }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override {
    const int titleHeight = title_->sizeHint().height();
    // Side by side the taller text sets the height; stacked, the heights add up with the line gap
    // between them. arrange() splits the space the same way, so the two must change together.
    if (!underAt(width)) return qMax(titleHeight, subtitle_->heightForWidth(width - titleWidth_ - kGap));
    return titleHeight + kLineGap + subtitle_->heightForWidth(width);
  }

 protected:
  bool event(QEvent* event) override {
    // A text of the row changed: its room may now call for the other arrangement.
    if (event->type() == QEvent::LayoutRequest) {
      // No layout manages the two texts, so the row has to be told of the new size hint and the
      // texts placed again here.
      updateGeometry();
      arrange();
    }
    return QWidget::event(event);
  }
  void resizeEvent(QResizeEvent*) override { arrange(); }

 private:
  static constexpr int kGap = 12;
  static constexpr int kLineGap = 2;

  void arrange() {
    const int w = width();
    const int h = height();
    const int titleHeight = title_->sizeHint().height();
    QRect titleRect;
    QRect subtitleRect;
    if (!underAt(w)) {
      const int subtitleWidth = w - titleWidth_ - kGap;
      const int subtitleHeight = subtitle_->heightForWidth(subtitleWidth);
      titleRect = QRect(0, (h - titleHeight) / 2, titleWidth_, titleHeight);
      subtitleRect = QRect(titleWidth_ + kGap, (h - subtitleHeight) / 2, subtitleWidth, subtitleHeight);
    } else {
      const int subtitleHeight = subtitle_->heightForWidth(w);
      // When the height is too small for both texts the top stays at 0, so the title remains in
      // view and the overflow falls at the bottom.
      const int top = qMax(0, (h - titleHeight - kLineGap - subtitleHeight) / 2);
      titleRect = QRect(0, top, w, titleHeight);
      subtitleRect = QRect(0, top + titleHeight + kLineGap, w, subtitleHeight);
    }
    // The rectangles are worked out left to right and mirrored here: in a width of 400, a title
    // 150 wide at x 0 lands at x 250 when reading right to left.
    title_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), titleRect));
    subtitle_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), subtitleRect));
  }

  AppText* title_;
  AppText* subtitle_;
  int titleWidth_;
  std::optional<bool> under_;
};

// Only onTap is moved out of the options; the rest is read below. The leading, trailing and action
// widgets become children of the row, which then owns them.
DenseRow::DenseRow(DenseRowOptions options, QWidget* parent) : QWidget(parent), onTap_(std::move(options.onTap)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(0);
  auto gap = [row](int size) { row->addSpacing(size); };
  if (options.statusColor.isValid()) {
    row->addWidget(new StatusDot(options.statusColor, 7, this), 0, Qt::AlignVCenter);
    gap(8);
  }
  if (options.leading) {
    options.leading->setParent(this);
    row->addWidget(options.leading, 0, Qt::AlignVCenter);
    gap(8);
  }
  title_ = new AppText(options.title, AppTextStyles::bodyStrong(), this);
  title_->setObjectName(QStringLiteral("dense-row-title"));
  // Three arrangements follow: a subtitle kept whole shares a DenseRowTexts with the title, an
  // ordinary subtitle follows a title of fixed width, and a title alone takes all the free width.
  if (!options.subtitle.isEmpty() && options.keepSubtitleWhole) {
    subtitle_ = new AppText(options.subtitle, AppTextStyles::captionMuted(), this);
    subtitle_->setObjectName(QStringLiteral("dense-row-subtitle"));
    subtitle_->setMaxLines(qMax(1, options.subtitleMaxLines));
    texts_ = new DenseRowTexts(title_, subtitle_, options.titleWidth, this);
    row->addWidget(texts_, 1, Qt::AlignVCenter);
  } else if (!options.subtitle.isEmpty()) {
    title_->setFixedWidth(options.titleWidth);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    gap(12);
    subtitle_ = new AppText(options.subtitle, AppTextStyles::captionMuted(), this);
    subtitle_->setObjectName(QStringLiteral("dense-row-subtitle"));
    subtitle_->setMaxLines(qMax(1, options.subtitleMaxLines));
    // With its width hint ignored, a long subtitle takes what the row leaves it instead of
    // widening the row.
    subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(subtitle_, 1, Qt::AlignVCenter);
  } else {
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(title_, 1, Qt::AlignVCenter);
  }
  if (options.trailing) {
    gap(8);
    options.trailing->setParent(this);
    row->addWidget(options.trailing, 0, Qt::AlignVCenter);
  }
  if (options.action) {
    gap(8);
    options.action->setParent(this);
    row->addWidget(options.action, 0, Qt::AlignVCenter);
  }
  // Without a tap handler the row stays out of the tab order and shows no hand cursor.
  if (onTap_) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
  }
  setAccessibleName(options.title);
}

bool DenseRow::subtitleFitsBesideAt(int width) const {
  // A row without this arrangement has no say, so it cannot push the other rows' subtitles under
  // their titles.
  if (!texts_) return true;
  // The texts take what the row's other parts leave of its width.
  const int others = layout()->sizeHint().width() - texts_->sizeHint().width();
  // If the row's hint is 600 and the texts' share of it 522, the other parts need 78, so a row 500
  // wide leaves the texts 422.
  return texts_->fitsBesideAt(width - others);
}

// An empty value hands the choice back to the row's own width.
void DenseRow::setSubtitleUnder(std::optional<bool> under) {
  if (texts_) texts_->setUnder(under);
}

bool DenseRow::isSubtitleUnder() const { return texts_ && texts_->underAt(texts_->width()); }

void DenseRow::mousePressEvent(QMouseEvent* event) {
  if (onTap_ && event->button() == Qt::LeftButton) {
    pressed_ = true;
    update();
  }
  QWidget::mousePressEvent(event);
}

void DenseRow::mouseReleaseEvent(QMouseEvent* event) {
  // The pressed state is cleared before the handler runs, so the row does not stay painted as
  // pressed whatever the handler does.
  const bool wasPressed = pressed_;
  pressed_ = false;
  update();
  // The tap counts only if the button comes up inside the row; dragging out before letting go
  // cancels it.
  if (onTap_ && wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit tapped();
    // The handler may rebuild the list and drop this row, so it comes last and no member is
    // touched after it.
    onTap_();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void DenseRow::keyPressEvent(QKeyEvent* event) {
  if (onTap_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
    emit tapped();
    onTap_();
    return;
  }
  QWidget::keyPressEvent(event);
}

void DenseRow::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void DenseRow::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

void DenseRow::paintEvent(QPaintEvent*) {
  if (!onTap_) return;
  QPainter painter(this);
  // Pressed takes precedence over hovered, as the pointer is normally over the row in both cases.
  if (pressed_) painter.fillRect(rect(), AppColors::withOpacity(AppColors::textPrimary, 0.06));
  else if (hovered_) painter.fillRect(rect(), AppColors::surfaceHover);
  if (hasFocus()) {
    painter.setPen(QPen(AppColors::accent, 1.5));
    // Half of the 1.5 pen width, so the outline falls wholly inside the row and is not cut at its
    // edges.
    painter.drawRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
  }
}

DenseListPanel::DenseListPanel(const QString& title, QWidget* headerTrailing, Sizing sizing, QWidget* parent)
    : QWidget(parent), sizing_(sizing) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);
  if (!title.isEmpty() || headerTrailing) {
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("dense-list-header"));
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(0);
    if (!title.isEmpty()) {
      auto* titleText = new AppText(title, AppTextStyles::sectionTitle(), header_);
      titleText->setObjectName(QStringLiteral("dense-list-title"));
      titleText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
      row->addWidget(titleText, 1);
      if (headerTrailing) row->addSpacing(8);
    }
    if (headerTrailing) {
      headerTrailing->setParent(header_);
      // Without a title the widget is the whole header (a table's column titles).
      row->addWidget(headerTrailing, title.isEmpty() ? 1 : 0);
    }
    column->addWidget(header_);
    headerLine_ = makeDivider(this);
    headerLine_->setObjectName(QStringLiteral("dense-list-header-line"));
    column->addWidget(headerLine_);
  }
  // Created without a parent, because the scroll area takes it over in a filling panel and the
  // panel itself does otherwise.
  body_ = new QWidget();
  // The filter reports the body's resizes, which call for a new decision on where the subtitles
  // go.
  body_->installEventFilter(this);
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  bodyLayout_->setSpacing(0);
  if (sizing_ == Sizing::fill) {
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(body_);
    column->addWidget(scroll_, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  } else {
    body_->setParent(this);
    column->addWidget(body_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  }
  rebuild();
}

void DenseListPanel::setRows(const QList<QWidget*>& rows) {
  for (QWidget* row : rows_) {
    // A widget present in both the old and the new list is kept and only laid out again.
    if (rows.contains(row)) continue;
    // Out of the tree at once, freed later: the row may be the one whose tap rebuilt the list.
    row->hide();
    row->setParent(nullptr);
    row->deleteLater();
  }
  rows_ = rows;
  rebuild();
}

void DenseListPanel::setEmptyState(QWidget* emptyState) {
  // Hidden at once, freed later: until then the one it replaces would still stand over the rows.
  if (emptyState_) {
    emptyState_->hide();
    emptyState_->deleteLater();
  }
  // Null is allowed: rebuild() then makes the default empty state when there is nothing to show.
  emptyState_ = emptyState;
  customEmpty_ = emptyState != nullptr;
  rebuild();
}

DenseListView* DenseListPanel::setModel(DenseListModel* model) {
  // The view is made on the first call and kept for later models, even for a null one. From then
  // on rowCount() asks the view's model and no longer counts rows_.
  if (!view_) {
    view_ = new DenseListView(sizing_ == Sizing::fill ? DenseListView::Sizing::fill : DenseListView::Sizing::shrinkWrap,
                              this);
    view_->setObjectName(QStringLiteral("dense-list-view"));
    static_cast<QVBoxLayout*>(layout())->addWidget(view_, sizing_ == Sizing::fill ? 1 : 0);
  }
  // Cuts only this panel's connections to the old model. Without it a replaced model would go on
  // triggering rebuilds, and setting the same model twice would double them.
  if (DenseListModel* old = view_->model()) disconnect(old, nullptr, this, nullptr);
  view_->setModel(model);
  if (model) {
    // Only a change of the count can turn the empty state on or off.
    const auto counted = [this] { rebuild(); };
    connect(model, &QAbstractItemModel::modelReset, this, counted);
    connect(model, &QAbstractItemModel::rowsInserted, this, counted);
    connect(model, &QAbstractItemModel::rowsRemoved, this, counted);
  }
  rebuild();
  return view_;
}

int DenseListPanel::rowCount() const {
  if (view_) return view_->model() ? view_->model()->rowCount() : 0;
  return static_cast<int>(rows_.size());
}

// Asks for the line's own hidden flag, so the answer holds even while the panel is not on screen
// yet.
bool DenseListPanel::headerLineVisible() const { return headerLine_ && !headerLine_->isHidden(); }

void DenseListPanel::rebuild() {
  // Empties the layout without losing content: deleting an item leaves its widget alive, so rows
  // and the empty state can be added again, while the dividers are deleted and made anew.
  while (QLayoutItem* item = bodyLayout_->takeAt(0)) {
    if (QWidget* w = item->widget(); w && w->objectName() == QLatin1String("dense-list-divider")) delete w;
    delete item;
  }
  const bool any = rowCount() > 0;
  if (headerLine_) headerLine_->setVisible(any);
  if (view_) {
    // The view and the body take turns: the view shows the model's rows, and the body, or the
    // scroll area around it, comes back for the empty state.
    view_->setVisible(any);
    (scroll_ ? static_cast<QWidget*>(scroll_) : body_)->setVisible(!any);
  }
  if (!any) {
    if (!emptyState_) {
      emptyState_ = new EmptyState(AppIcons::inbox, QStringLiteral("لا توجد بيانات"));
    }
    emptyState_->setParent(body_);
    emptyState_->show();
    // The stretches above and below centre the empty state in the height of a filling panel; a
    // panel sized to its content gives it a minimum height of 96 instead.
    if (sizing_ == Sizing::fill) {
      bodyLayout_->addStretch(1);
      bodyLayout_->addWidget(emptyState_, 0, Qt::AlignCenter);
      bodyLayout_->addStretch(1);
    } else {
      emptyState_->setMinimumHeight(96);
      bodyLayout_->addWidget(emptyState_, 0, Qt::AlignHCenter);
    }
    return;
  }
  if (emptyState_) emptyState_->hide();
  for (qsizetype i = 0; i < rows_.size(); ++i) {
    // Dividers stand between rows only: three rows get two, with none above the first or below the
    // last.
    if (i > 0) {
      QWidget* line = makeDivider(body_);
      line->setObjectName(QStringLiteral("dense-list-divider"));
      bodyLayout_->addWidget(line);
    }
    rows_[i]->setParent(body_);
    // Qt hides a widget when it moves to a new parent, so it has to be shown explicitly; the same
    // holds for the empty state above.
    rows_[i]->show();
    bodyLayout_->addWidget(rows_[i]);
  }
  // Takes up the spare height so that a few rows stay at the top instead of spreading out.
  if (sizing_ == Sizing::fill) bodyLayout_->addStretch(1);
  // New rows need not change the body's size, so no resize event can be counted on to arrange
  // them.
  arrangeRows();
}

bool DenseListPanel::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed; it still goes on to the body.
  if (watched == body_ && event->type() == QEvent::Resize) arrangeRows();
  return QWidget::eventFilter(watched, event);
}

void DenseListPanel::arrangeRows() {
  // Decided by the width alone, so the heights it brings about cannot turn it back.
  const int width = body_->width();
  bool under = false;
  for (QWidget* row : rows_) {
    // One row that does not fit is enough: if two of three subtitles fit beside their titles and
    // one does not, all three go under, which keeps the list uniform.
    if (auto* dense = qobject_cast<DenseRow*>(row)) under = under || !dense->subtitleFitsBesideAt(width);
  }
  for (QWidget* row : rows_) {
    if (auto* dense = qobject_cast<DenseRow*>(row)) dense->setSubtitleUnder(under);
  }
}

void DenseListPanel::paintEvent(QPaintEvent*) { paintPanel(this); }

}  // namespace orvanta
