/*
 * Draws purchases by supplier for a chosen period: a row of periods, a strip of totals and a list
 * of suppliers with received and owed amounts. Everything is read from the summary holder's state.
 * Choosing a period only tells the holder, and the new figures arrive with the redraw that its
 * next state brings, so no figures are kept here. Tapping a row leaves the tab through the hub,
 * which opens the supplier's statement page.
 */
#include "features/purchasing/presentation/screens/purchasing_summary_tab.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/arabic_format.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/feedback.h"
#include "core/widgets/stat_strip.h"
#include "features/purchasing/presentation/cubit/purchases_summary_cubit.h"
#include "features/purchasing/presentation/screens/purchasing_screen.h"
#include "features/purchasing/presentation/widgets/purchasing_parts.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// The segments appear in this order; the selected one is found by enum value, not by position.
constexpr PurchasesSummaryPeriod kSummaryPeriods[] = {PurchasesSummaryPeriod::today, PurchasesSummaryPeriod::last7Days,
                                                      PurchasesSummaryPeriod::thisMonth, PurchasesSummaryPeriod::all};

}  // namespace

PurchasingSummaryTab::PurchasingSummaryTab(PurchasingScreen& hub, QWidget* parent)
    : PurchasingTabBody(hub, &hub.summary(), parent), summary_(hub.summary()) {
  // Called here and not in the base constructor, where virtual calls would not yet reach this
  // class's fillContent and buildList, and summary_ would not yet be bound.
  redraw();
}

void PurchasingSummaryTab::fillContent(QWidget* tab, QVBoxLayout* column) {
  const PurchasesSummaryState& s = summary_.state();
  QList<AppSegment> segments;
  for (PurchasesSummaryPeriod period : kSummaryPeriods) {
    segments.append(AppSegment::of(static_cast<int>(period), purchasesSummaryPeriodLabel(period)));
  }
  auto* periods = new AppSegmentedControl(
      segments, static_cast<int>(s.period),
      [this](const QVariant& value) { (void)summary_.setPeriod(static_cast<PurchasesSummaryPeriod>(value.toInt())); },
      AppSegmentedLevel::secondary);
  periods->setObjectName(QStringLiteral("summary-periods"));
  auto* periodsScroll = new QScrollArea(tab);
  periodsScroll->setFrameShape(QFrame::NoFrame);
  periodsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  periodsScroll->viewport()->setAutoFillBackground(false);
  auto* periodsBox = new QWidget;
  auto* periodsLayout = new QHBoxLayout(periodsBox);
  periodsLayout->setContentsMargins(0, 0, 0, 0);
  periodsLayout->addWidget(periods);
  periodsLayout->addStretch(1);
  periodsScroll->setWidget(periodsBox);
  periodsScroll->setWidgetResizable(true);
  // A fixed height of the content's hint plus 2 keeps the scroll area from taking height that the
  // list below needs: a hint of 32 gives 34.
  periodsScroll->setFixedHeight(periodsBox->sizeHint().height() + 2);
  column->addWidget(periodsScroll);

  // May hold no value. The same optional goes to both the figure's text and its colour, so the two
  // agree.
  const std::optional<int64_t> outstanding = s.totalOutstandingPiastres();
  // The first label names the chosen period in brackets, since only that figure is tied to it by
  // its label. The compact layout passes 3, one for each figure; wider layouts pass no number.
  auto* stats = new StatStrip(
      {{QStringLiteral("المستلم خلال الفترة (") + purchasesSummaryPeriodLabel(s.period) + QStringLiteral(")"),
        purchasingMoneyFigure(s.totalReceivedPiastres()), QStringLiteral("ج.م")},
       {QStringLiteral("إجمالي مستحقات الموردين"), purchasingMoneyFigure(outstanding), QStringLiteral("ج.م"),
        purchasingOwedFigureColor(outstanding)},
       {QStringLiteral("عدد الموردين"), toArabicDigits(QString::number(s.rows.size()))}},
      hub().layoutSize() == PurchasingLayoutSize::compact ? std::optional<int>(3) : std::nullopt, tab);
  stats->setObjectName(QStringLiteral("summary-stats"));
  column->addWidget(stats);

  addListArea(column, tab,
              listAreaOf(summary_, s.rows.empty(), QStringLiteral("summary"), QStringLiteral("جاري تحميل ملخص المشتريات...")));
}

// Makes one row for each supplier in the state, in the state's order, with no sorting or filtering
// here.
QWidget* PurchasingSummaryTab::buildList(QWidget* parent) {
  const PurchasesSummaryState& s = summary_.state();
  auto* panel = new DenseListPanel(QStringLiteral("قيمة البضاعة المستلمة والمستحقات حسب المورد"), nullptr,
                                   DenseListPanel::Sizing::fill, parent);
  panel->setObjectName(QStringLiteral("summary-list"));
  panel->setEmptyState(new EmptyState(kPurchasingAnalytics, QStringLiteral("لا توجد بيانات مشتريات في هذه الفترة")));
  std::vector<DenseListRow> rows;
  rows.reserve(s.rows.size());
  for (const SupplierPurchaseSummary& entry : s.rows) {
    // Copied, because the tap handler lives on with the row while `entry` refers into a state that
    // a later load may replace.
    const QString id = entry.supplier.id;
    DenseListRow row;
    row.id = id;
    row.key = QStringLiteral("summary-row-");
    row.title = entry.supplier.name;
    row.titleKey = QStringLiteral("summary-supplier-");
    row.subtitle = purchasingFact(QStringLiteral("المستلم في الفترة:"), purchasingMoneyInLine(entry.receivedPiastres));
    row.subtitleKey = QStringLiteral("summary-received-");
    row.statusColor = purchasingOwedColor(entry.outstandingPiastres);
    // Only an amount above zero gets the warning colour: 500 is a warning, while 0 and -500 keep
    // the normal text colour.
    row.trailing = purchasingTrailingFigureParts(QStringLiteral("summary-owed-"),
                                                 QStringLiteral("المستحق: ") + purchasingMoney(entry.outstandingPiastres),
                                                 entry.outstandingPiastres > 0 ? AppColors::warning : AppColors::textPrimary);
    row.titleWidth = hub().rowTitleWidth();
    row.subtitleMaxLines = 2;
    row.subtitlePlacement = DenseListRow::Subtitle::keepWhole;
    row.tappable = true;
    row.onTap = [this, id] { hub().openSupplierFullScreen(id); };
    rows.push_back(std::move(row));
  }
  auto* model = new DenseListModel(panel);
  model->setRows(std::move(rows));
  panel->setModel(model)->setObjectName(QStringLiteral("summary-rows"));
  return panel;
}

}  // namespace orvanta
