#include "features/cafeteria/presentation/widgets/order_history_view.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_text.h"
#include "core/widgets/feedback.h"
#include "core/widgets/numeric_text.h"
#include "features/cafeteria/presentation/widgets/cafeteria_order_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr int kMoment = 92, kReference = 170, kPayment = 96, kHistoryTotal = 96, kHistoryStatus = 112, kHistoryGap = 12;

QWidget* reference(const CafeteriaOrder& order) { return orderReferenceBlock(order, orderRelationLabel(order)); }

QWidget* moment(const CafeteriaOrder& order) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(startAligned(new LtrText(formatDate(order.createdAt), AppTextStyles::bodyStrong())));
  column->addWidget(startAligned(new LtrText(formatTime(order.createdAt, true), AppTextStyles::captionMuted())));
  return box;
}

QWidget* row(const CafeteriaOrder& order, bool wide, int totalWidth) {
  const QString key = QStringLiteral("history-order-") + order.id;
  const std::optional<QString> payment = orderPaymentLabel(order);
  if (!wide) {
    return narrowOrderRow(key, order, reference(order), rowText(orderItemsSummary(order), AppTextStyles::body(), 2),
                          payment ? rowText(*payment, AppTextStyles::captionMuted()) : nullptr,
                          new LtrText(formatDateTime(order.createdAt, true), AppTextStyles::captionMuted()));
  }
  auto* w = new QWidget;
  w->setObjectName(key);
  auto* line = new QHBoxLayout(w);
  line->setContentsMargins(12, 8, 12, 8);
  line->setSpacing(kHistoryGap);
  line->addWidget(fixedWidth(moment(order), kMoment));
  line->addWidget(fixedWidth(reference(order), kReference));
  line->addWidget(rowText(orderItemsSummary(order), AppTextStyles::body()), 1);
  line->addWidget(fixedWidth(rowText(payment.value_or(QStringLiteral("—")), AppTextStyles::body()), kPayment));
  line->addWidget(fixedWidth(new AppMoneyText(Money::fromPiastres(order.total)), totalWidth));
  line->addWidget(fixedWidth(orderStatusCell(order.status), kHistoryStatus));
  return w;
}

QWidget* headerRow(int totalWidth) {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("cafeteria-history-header"));
  auto* line = new QHBoxLayout(w);
  line->setContentsMargins(12, 8, 12, 8);
  line->setSpacing(kHistoryGap);
  const TextStyle style = AppTextStyles::captionMuted();
  line->addWidget(fixedWidth(rowText(QStringLiteral("التاريخ"), style), kMoment));
  line->addWidget(fixedWidth(rowText(QStringLiteral("الطلب"), style), kReference));
  line->addWidget(rowText(QStringLiteral("العناصر"), style), 1);
  line->addWidget(fixedWidth(rowText(QStringLiteral("الدفع"), style), kPayment));
  line->addWidget(fixedWidth(rowText(QStringLiteral("الإجمالي"), style), totalWidth));
  line->addWidget(fixedWidth(rowText(QStringLiteral("الحالة"), style), kHistoryStatus));
  return w;
}

}  // namespace

OrderHistoryView::OrderHistoryView(const CafeteriaState& state, int width,
                                   std::function<void(CafeteriaHistoryPeriod)> onPeriod, std::function<void()> onRetry,
                                   QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);

  QList<AppSegment> periods;
  for (CafeteriaHistoryPeriod p :
       {CafeteriaHistoryPeriod::today, CafeteriaHistoryPeriod::last7Days, CafeteriaHistoryPeriod::last30Days}) {
    periods.append({QVariant(int(p)), historyPeriodLabel(p)});
  }
  auto* choice = new AppSegmentedControl(
      periods, QVariant(int(state.historyPeriod)),
      [onPeriod](const QVariant& v) { onPeriod(CafeteriaHistoryPeriod(v.toInt())); }, AppSegmentedLevel::secondary);
  choice->setObjectName(QStringLiteral("cafeteria-history-periods"));
  auto* choiceRow = new QHBoxLayout;
  choiceRow->addWidget(choice);
  choiceRow->addStretch(1);
  layout->addLayout(choiceRow);

  if (state.isHistoryLoading) {
    auto* loading = new LoadingIndicator(QStringLiteral("جاري تحميل السجل..."));
    loading->setObjectName(QStringLiteral("cafeteria-history-loading"));
    layout->addWidget(loading, 1);
    return;
  }
  if (state.historyError) {
    auto* error = new CompactErrorMessage(*state.historyError, onRetry);
    error->setObjectName(QStringLiteral("cafeteria-history-error"));
    layout->addWidget(error);
    layout->addStretch(1);
    return;
  }
  if (state.historyOrders.empty()) {
    auto* empty = new EmptyState(AppIcons::history, QStringLiteral("لا توجد طلبات في هذه الفترة"));
    empty->setObjectName(QStringLiteral("cafeteria-history-empty"));
    layout->addWidget(empty, 1);
    return;
  }
  const bool wide = width >= kWideFrom;
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("cafeteria-history-panel"));
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, AppColors::surface);
  panel->setPalette(palette);
  auto* rows = new QVBoxLayout(panel);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  const int totalWidth = totalColumnWidth(state.historyOrders, kHistoryTotal);
  if (wide) {
    rows->addWidget(headerRow(totalWidth));
    rows->addWidget(rowDivider());
  }
  for (size_t i = 0; i < state.historyOrders.size(); ++i) {
    if (i > 0) rows->addWidget(rowDivider());
    rows->addWidget(row(state.historyOrders[i], wide, totalWidth));
  }
  rows->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(panel);
  layout->addWidget(scroll, 1);
}

}  // namespace orvanta
