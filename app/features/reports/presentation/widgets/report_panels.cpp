/*
 * Builds and paints the boxes a report page is made of: a framed panel with a title and divider,
 * filled with either a table or a bar chart, and a tinted notice with one text. Tables and charts
 * make their child widgets in the constructor, or a placeholder when there is nothing to show.
 * ReportPanel::heightForWidth adds its frame and header to what the subclass answers from
 * contentHeightForWidth. For tables, resizeEvent repeats that width arithmetic to size the view,
 * so the two must change together.
 */
#include "features/reports/presentation/widgets/report_panels.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/money.h"
#include "core/widgets/app_text.h"
#include "core/widgets/feedback.h"
#include "core/widgets/layout_helpers.h"
#include "core/widgets/numeric_text.h"
#include "features/reports/presentation/widgets/report_icons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

constexpr int kReportPanelPadH = 16;
constexpr int kReportPanelPadV = 12;
const QString kReportCurrencyEnding = QStringLiteral("ج.م");

}  // namespace

// ---- ReportPanel

ReportPanel::ReportPanel(const QString& title, QWidget* parent) : QFrame(parent) {
  setAttribute(Qt::WA_StyledBackground, false);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  column_ = new QVBoxLayout(this);
  // Keeps the children off the 1 px border that paintEvent draws; heightForWidth counts these
  // margins as 2 and takes the same 2 off the content's width.
  column_->setContentsMargins(1, 1, 1, 1);
  column_->setSpacing(0);
  title_ = new AppText(title, AppTextStyles::sectionTitle(), this);
  title_->setObjectName(QStringLiteral("report-panel-title"));
  title_->setMaxLines(1);
  title_->setHeading(true);
  title_->setToolTip(title);
  titleBox_ = new QWidget(this);
  auto* titleBox = titleBox_;
  auto* titleRow = new QHBoxLayout(titleBox);
  titleRow->setContentsMargins(kReportPanelPadH, kReportPanelPadV, kReportPanelPadH, kReportPanelPadV);
  titleRow->addWidget(title_);
  column_->addWidget(titleBox);
  column_->addWidget(makeDivider(this));
}

int ReportPanel::headerHeight() const { return titleBox_->sizeHint().height() + 1; }

// At a width of 360 the content is measured at 358; a header of 45 and content of 200 then give 2
// + 45 + 200 = 247.
int ReportPanel::heightForWidth(int width) const {
  return 2 + headerHeight() + contentHeightForWidth(std::max(0, width - 2));
}

// Ends in the pure virtual contentHeightForWidth, so it must not be called while the ReportPanel
// constructor is still running.
QSize ReportPanel::sizeHint() const { return {360, heightForWidth(360)}; }
QSize ReportPanel::minimumSizeHint() const { return {120, heightForWidth(360)}; }

// A 1 px pen is centred on its path, so the half-pixel inset puts the whole line inside the
// widget; on the bare rect its outer half would be cut off.
void paintReportBox(QWidget* widget, qreal radius) {
  QPainter p(widget);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(AppColors::hairline, 1));
  p.setBrush(AppColors::surface);
  p.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void ReportPanel::paintEvent(QPaintEvent*) { paintReportBox(this, kRadius); }

// ---- ReportTable

ReportTable::ReportTable(ReportTableContent content, QWidget* parent)
    : ReportPanel(content.title, parent), model_(new ReportTableModel(std::move(content), this)) {
  setObjectName(QStringLiteral("report-table"));
  // Without rows, scroll_ and view_ stay null and empty_ is set; the methods below tell the two
  // states apart by view_.
  if (model_->rowCount() == 0) {
    empty_ = new EmptyState(ReportIcons::tableChart, QStringLiteral("لا توجد بيانات في هذا التقرير"), {}, nullptr, this);
    empty_->setObjectName(QStringLiteral("report-table-empty"));
    column()->addWidget(empty_);
    return;
  }
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("report-table-scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(false);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->viewport()->setAutoFillBackground(false);
  view_ = new ReportTableView;
  view_->setObjectName(QStringLiteral("report-table-body"));
  view_->setAccessibleName(model_->content().title);
  view_->setModel(model_);
  scroll_->setWidget(view_);
  column()->addWidget(scroll_);
}

std::optional<ReportTableView::Cell> ReportTable::cell(int row, int column) const {
  return view_ ? view_->cell(row, column) : std::nullopt;
}

int ReportTable::minimumTableWidth() const {
  return kMinColumnWidth * static_cast<int>(std::max(1, model_->columnCount()));
}

int ReportTable::tableWidth() const { return std::max(width() - 2, minimumTableWidth()); }
bool ReportTable::scrollsSideways() const { return view_ && minimumTableWidth() > width() - 2; }

// Measures the rows at the width they will really have, which may exceed the panel: at an inner
// width of 400, five columns are measured at 550, and the height of the horizontal bar is added
// because 550 > 400.
int ReportTable::contentHeightForWidth(int innerWidth) const {
  if (!view_) return empty_->sizeHint().height();
  const int minimum = minimumTableWidth();
  const int tableWidth = std::max(innerWidth, minimum);
  const int bar = minimum > innerWidth ? scroll_->horizontalScrollBar()->sizeHint().height() : 0;
  return view_->heightForWidth(tableWidth) + bar;
}

void ReportTable::resizeEvent(QResizeEvent* event) {
  ReportPanel::resizeEvent(event);
  if (!view_) return;
  const int inner = std::max(0, width() - 2);
  const int tw = std::max(inner, minimumTableWidth());
  const int th = view_->heightForWidth(tw);
  view_->setFixedSize(tw, th);
  // Room for the bar is added below the rows, otherwise it would cover part of them.
  scroll_->setFixedHeight(th + (tw > inner ? scroll_->horizontalScrollBar()->sizeHint().height() : 0));
}

// ---- ReportBarTrack

ReportBarTrack::ReportBarTrack(double fraction, QWidget* parent)
    : QWidget(parent), fraction_(std::clamp(fraction, 0.0, 1.0)) {
  setObjectName(QStringLiteral("report-bar-track"));
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}


// The track, its quarter lines and the bar, which grows from the start of the line.
void ReportBarTrack::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF track(rect());
  p.fillRect(track, AppColors::surfaceMuted);
  p.setPen(QPen(AppColors::outline, 1));
  for (int i = 1; i <= 3; ++i) {
    // Rounding and adding 0.5 centres the 1 px pen on a pixel column: a track 202 wide gets its
    // lines at 51.5, 101.5 and 152.5.
    const qreal x = std::round(track.width() * i / 4.0) + 0.5;
    p.drawLine(QPointF(x, 0), QPointF(x, track.height()));
  }
  const qreal barWidth = track.width() * fraction_;
  if (barWidth <= 0) return;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Painted after the grid lines, so the bar covers those it passes. At a width of 200 and a
  // fraction of 0.25 it is 50 wide, starting at 150 in a right-to-left layout and at 0 otherwise.
  p.fillRect(QRectF(rtl ? track.width() - barWidth : 0, 0, barWidth, track.height()), AppColors::ink);
}

// ---- ReportChart

double ReportChart::barFraction(int64_t amount, double maximum) {
  // Written as a negation so that a NaN maximum is caught as well. An amount of 250 against 1000
  // gives 0.25, and a negative amount is clamped to 0.
  if (!(maximum > 0)) return 0;
  return std::clamp(static_cast<double>(amount) / maximum, 0.0, 1.0);
}

double ReportChart::maximumValue() const {
  const auto& entries = content_.values.entries();
  if (entries.empty()) return 0;
  // Starts from the first entry, not from 0, so with only negative amounts the result is negative;
  // barFraction then answers 0 for each row.
  int64_t largest = entries.front().second;
  for (const auto& entry : entries) largest = std::max(largest, entry.second);
  return static_cast<double>(largest);
}

ReportChart::ReportChart(ReportChartContent content, QWidget* parent)
    : ReportPanel(content.title, parent), content_(std::move(content)) {
  // The base class is initialised first, so the title is read before the content is moved into
  // content_.
  setObjectName(QStringLiteral("report-chart"));
  if (content_.values.empty()) {
    auto* empty = new EmptyState(AppIcons::barChart, QStringLiteral("لا توجد بيانات للرسم البياني"), {}, nullptr, this);
    empty->setObjectName(QStringLiteral("report-chart-empty"));
    body_ = empty;
    column()->addWidget(empty);
    return;
  }
  body_ = new QWidget(this);
  auto* rows = new QVBoxLayout(body_);
  rows->setContentsMargins(kReportPanelPadH, kReportPanelPadV, kReportPanelPadH, kReportPanelPadV);
  rows->setSpacing(4);
  const double maximum = maximumValue();
  for (const auto& [key, amount] : content_.values.entries()) {
    auto* row = new QWidget(body_);
    row->setObjectName(QStringLiteral("report-chart-row"));
    row->setFixedHeight(kRowHeight);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    const QString label = content_.labelOf(key);
    auto* labelText = new AppText(label, AppTextStyles::body(), row);
    labelText->setObjectName(QStringLiteral("report-chart-label"));
    labelText->setMaxLines(1);
    labelText->setToolTip(label);
    labelText->setFixedWidth(kLabelWidth);
    layout->addWidget(labelText, 0, Qt::AlignVCenter);
    auto* track = new ReportBarTrack(barFraction(amount, maximum), row);
    layout->addWidget(track, 1, Qt::AlignVCenter);
    // The money text varies in width; a fixed box around it leaves each row's track the same
    // length, so that bars can be compared across rows.
    auto* amountBox = new QWidget(row);
    amountBox->setFixedWidth(kAmountWidth);
    auto* amountLayout = new QHBoxLayout(amountBox);
    amountLayout->setContentsMargins(0, 0, 0, 0);
    auto* money = new AppMoneyText(Money::fromPiastres(amount),
                                   TextStyle{13, 600, 1.35, AppColors::textPrimary, true}, kReportCurrencyEnding, amountBox);
    money->setObjectName(QStringLiteral("report-chart-amount"));
    amountLayout->addWidget(money, 0, Qt::AlignTrailing | Qt::AlignVCenter);
    layout->addWidget(amountBox, 0, Qt::AlignVCenter);
    rows->addWidget(row);
    tracks_.append(track);
    labels_.append(labelText);
  }
  column()->addWidget(body_);
}

// The width does not matter, as rows have a fixed height and labels one line. Three rows take 3 ×
// 28 + 2 × 4 + 2 × 12 = 116.
int ReportChart::contentHeightForWidth(int) const { return body_->sizeHint().height(); }

// ---- ReportNotice

ReportNotice::ReportNotice(const QString& text, QWidget* parent) : QFrame(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(14, 12, 14, 12);
  text_ = new AppText(text, AppTextStyles::body().withColor(report_view::kCaution), this);
  text_->setObjectName(QStringLiteral("report-notice-text"));
  text_->setMaxLines(0);
  layout->addWidget(text_);
}

// 24 and 28 are the vertical and horizontal margins set in the constructor, so a change there must
// be made here too; at a width of 360 the text is measured at 332.
int ReportNotice::heightForWidth(int width) const { return 24 + text_->heightForWidth(std::max(0, width - 28)); }
QSize ReportNotice::sizeHint() const { return {360, heightForWidth(360)}; }

void ReportNotice::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(AppColors::withOpacity(report_view::kCaution, 0.35), 1));
  p.setBrush(AppColors::withOpacity(report_view::kCaution, 0.10));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), ReportPanel::kRadius, ReportPanel::kRadius);
}

}  // namespace orvanta
