/*
 * Turns the reports state into a page of widgets: the constructor asks reportPageContentOf for the
 * content and builds either an invitation or a headline strip with a grid of panels below it. The
 * grid layout puts the panels in one or two columns by width. Its heights and positions both come
 * from geometriesForWidth, so the height it promises matches the one it uses. Its lists items_ and
 * wide_ run in parallel: an index means the same panel in both.
 */
#include "features/reports/presentation/widgets/report_results_view.h"

#include "core/widgets/feedback.h"
#include "core/widgets/stat_strip.h"
#include "features/reports/presentation/widgets/report_icons.h"
#include "features/reports/presentation/widgets/report_panels.h"

#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

// ---- ReportPanelGridLayout

ReportPanelGridLayout::ReportPanelGridLayout(QWidget* parent) : QLayout(parent) {
  setContentsMargins(0, 0, 0, 0);
}

// Deletes only the layout items; the panels themselves belong to their parent widget.
ReportPanelGridLayout::~ReportPanelGridLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void ReportPanelGridLayout::addPanel(QWidget* panel, bool wide) {
  // Making the QWidgetItem by hand does not reparent the panel, so addChildWidget does it first.
  addChildWidget(panel);
  items_.append(new QWidgetItem(panel));
  wide_.append(wide);
  invalidate();
}

void ReportPanelGridLayout::addItem(QLayoutItem* item) {
  items_.append(item);
  wide_.append(false);
}

QLayoutItem* ReportPanelGridLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

// Both lists lose the entry together, and the caller then owns the item. The null past the end is
// what stops the loop in the destructor.
QLayoutItem* ReportPanelGridLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  wide_.removeAt(index);
  return items_.takeAt(index);
}

// One rectangle per item, in item order and relative to 0,0. In two columns, panels marked narrow,
// narrow, wide, narrow make three lines: a pair, the wide one, and the last alone at the start
// edge.
QList<QRect> ReportPanelGridLayout::geometriesForWidth(int width) const {
  QList<QRect> rects;
  const bool twoColumns = width >= kTwoColumnsFrom;
  const int half = (width - kGap) / 2;
  int y = 0;
  int i = 0;
  // The panels work out their own height for a width (their inner layouts do not know it).
  const auto heightOf = [&](int index, int w) {
    QLayoutItem* item = items_[index];
    if (QWidget* panel = item->widget(); panel && panel->hasHeightForWidth()) return panel->heightForWidth(w);
    return item->sizeHint().height();
  };
  while (i < items_.size()) {
    if (!twoColumns || wide_[i]) {
      const int h = heightOf(i, width);
      rects.append(QRect(0, y, width, h));
      y += h + kGap;
      ++i;
      continue;
    }
    // A half-width panel, and the next one beside it when that one is not wide.
    const bool pair = i + 1 < items_.size() && !wide_[i + 1];
    const int first = heightOf(i, half);
    const int second = pair ? heightOf(i + 1, half) : 0;
    // The panels of a pair keep their own heights and share the top edge; with 200 and 320 the
    // next line starts 320 + kGap lower.
    const int lineHeight = std::max(first, second);
    // In reading order: the first at the start edge (the right in a right-to-left layout).
    const bool rtl = parentWidget() ? parentWidget()->layoutDirection() == Qt::RightToLeft : true;
    const int startX = rtl ? width - half : 0;
    const int endX = rtl ? 0 : width - half;
    rects.append(QRect(startX, y, half, first));
    if (pair) rects.append(QRect(endX, y, half, second));
    y += lineHeight + kGap;
    i += pair ? 2 : 1;
  }
  return rects;
}

int ReportPanelGridLayout::heightForWidth(int width) const {
  const QList<QRect> rects = geometriesForWidth(width);
  int bottom = 0;
  // The largest bottom counts, not the last one, because the first panel of a pair may be the
  // taller; the gap after the final line is left out.
  for (const QRect& r : rects) bottom = std::max(bottom, r.y() + r.height());
  return bottom;
}

void ReportPanelGridLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const QList<QRect> rects = geometriesForWidth(rect.width());
  // The rectangles start at 0,0, so they are moved to where the layout stands.
  for (int i = 0; i < items_.size(); ++i) items_[i]->setGeometry(rects[i].translated(rect.topLeft()));
}

QSize ReportPanelGridLayout::sizeHint() const { return {kTwoColumnsFrom, heightForWidth(kTwoColumnsFrom)}; }
QSize ReportPanelGridLayout::minimumSize() const { return {0, 0}; }

// ---- ReportResultsView

namespace {

// The invitation shown while the selected kind has no result.
class ReportInitialView : public QWidget {
 public:
  explicit ReportInitialView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("report-initial-view"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 32, 16, 32);
    layout->addWidget(new EmptyState(ReportIcons::analytics,
                                     QStringLiteral("اضغط \"توليد التقرير\" لعرض البيانات والتحليلات"),
                                     QStringLiteral("اختر نوع التقرير والفترة"), nullptr, this));
  }

 protected:
  void paintEvent(QPaintEvent*) override { paintReportBox(this, ReportPanel::kRadius); }
};

}  // namespace

ReportResultsView::ReportResultsView(const ReportsState& state, bool compact, QWidget* parent,
                                     const EditionKinds& kinds)
    : QWidget(parent) {
  setObjectName(QStringLiteral("report-results-view"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const std::optional<ReportPageContent> page = reportPageContentOf(state, kinds);
  if (!page) {
    column->addWidget(new ReportInitialView(this));
    column->addStretch(1);
    return;
  }
  headline_ = new StatStrip(page->headline, compact ? std::optional<int>(2) : std::nullopt, this);
  headline_->setObjectName(QStringLiteral("report-headline"));
  column->addWidget(headline_);
  column->addSpacing(12);
  auto* panels = new QWidget(this);
  panels->setObjectName(QStringLiteral("report-panels"));
  grid_ = new ReportPanelGridLayout(panels);
  for (const ReportPanelContent& content : page->panels) {
    QWidget* panel = nullptr;
    bool wide = false;
    if (const auto* chart = std::get_if<ReportChartContent>(&content)) {
      panel = new ReportChart(*chart, panels);
    } else if (const auto* table = std::get_if<ReportTableContent>(&content)) {
      panel = new ReportTable(*table, panels);
      // Four columns already need 440 at ReportTable's minimum of 110 each, so such a table gets a
      // whole line.
      wide = table->columns.size() > 3;
    } else if (std::holds_alternative<CostUnavailableNoticeContent>(content)) {
      panel = new ReportNotice(report_view::costUnavailableNoticeText(), panels);
      panel->setObjectName(QStringLiteral("report-cost-notice"));
      wide = true;
    } else if (const auto* valuation = std::get_if<InventoryValuationNoticeContent>(&content)) {
      panel = new ReportNotice(report_view::inventoryValuationNoticeText(valuation->productCount, valuation->quantity),
                               panels);
      // Here wide stays false, so in two columns this notice takes half a line, unlike the cost
      // notice.
      panel->setObjectName(QStringLiteral("report-valuation-notice"));
    }
    // The four branches cover every alternative of ReportPanelContent; a new one needs its own
    // branch, or a null panel would reach the grid.
    grid_->addPanel(panel, wide);
    panels_.append(panel);
  }
  column->addWidget(panels);
  column->addStretch(1);
}

}  // namespace orvanta
