/*
 * Builds the history view once from the given state and width: a period switch on top, and below
 * it a loading, error or empty notice, or the list of orders. For the list, the header and the
 * rows are given the same column widths, and historyRow turns an order into a row description when
 * the model asks for that index. Nothing here listens for later changes, so a new state or width
 * needs a new view.
 */
#include "features/cafeteria/presentation/widgets/order_history_view.h"

#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_text.h"
#include "core/widgets/dense_list.h"
#include "core/widgets/dense_list_view.h"
#include "core/widgets/feedback.h"
#include "features/cafeteria/presentation/widgets/cafeteria_order_parts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace orvanta {

namespace {

// The wide row's columns, shared by the header and the painted rows: the moment is the date and
// the time side by side, the reference carries whom the order was for after it.
constexpr int kDate = 80, kTime = 56, kReference = 170, kPayment = 96, kHistoryTotal = 96, kHistoryStatus = 112,
              kHistoryGap = 12;

// Narrow rows pass a width of 0 and wide rows pass kHistoryStatus, the width that headerRow gives
// the status heading.
ListPart statusPart(OrderStatus status, int width) {
  const OrderStatusLook look = orderStatusLook(status);
  ListPart badge = ListPart::badge(QStringLiteral("history-order-status-"), look.label, look.tone, true);
  badge.width = width;
  return badge;
}

// The order's total is an amount in piastres and becomes text with its currency here.
// historyTotalWidth measures that same text in the same style, so a change of format or font must
// be made in both.
ListPart totalPart(const CafeteriaOrder& order, int width) {
  ListPart total = ListPart::figure(QStringLiteral("history-order-total-"),
                                    formatMoneyWithCurrency(Money::fromPiastres(order.total)), AppTextStyles::bodyStrong());
  total.width = width;
  return total;
}

// The widest total as the painted row draws it (tabular figures: the largest amount is the widest).
int historyTotalWidth(const std::vector<CafeteriaOrder>& orders) {
  const auto largest = std::max_element(orders.begin(), orders.end(),
                                        [](const CafeteriaOrder& a, const CafeteriaOrder& b) { return a.total < b.total; });
  // For an empty list max_element returns end, which must not be dereferenced. The constructor
  // leaves before this call when there are no orders, so the default width is only a fallback.
  if (largest == orders.end()) return kHistoryTotal;
  const QFontMetricsF metrics(AppTextStyles::bodyStrong().font());
  const QString text = formatMoneyWithCurrency(Money::fromPiastres(largest->total));
  // The measured width is rounded up and given 2 pixels of slack, and the column never goes below
  // kHistoryTotal. A text 101.3 wide gives 102 + 2 = 104, while one 80 wide gives 82 and the
  // column stays at 96.
  return std::max(kHistoryTotal, static_cast<int>(std::ceil(metrics.horizontalAdvance(text))) + 2);
}

// Both forms carry the same facts in different slots. The narrow row has the reference as title
// and the items under it, and the wide row puts the reference among the leading columns and makes
// the items the title. The keys are shared between the forms, apart from the moment, which the
// wide row splits into date and time, and the relation, which only the wide row shows.
DenseListRow historyRow(const CafeteriaOrder& order, bool wide, int totalWidth) {
  DenseListRow row;
  row.id = order.id;
  row.key = QStringLiteral("history-order-");
  row.leadingGap = kHistoryGap;
  row.trailingGap = kHistoryGap;
  const std::optional<QString> payment = orderPaymentLabel(order);
  if (!wide) {
    // The title has no left-to-right form: an isolate keeps "#" before a reference that starts with a letter.
    row.title = QChar(0x2066) + orderReference(order) + QChar(0x2069);
    row.titleKey = QStringLiteral("history-order-ref-");
    row.subtitle = orderItemsSummary(order);
    row.subtitleKey = QStringLiteral("history-order-items-");
    row.subtitleStyle = AppTextStyles::body();
    row.subtitlePlacement = DenseListRow::Subtitle::under;
    row.subtitleMaxLines = 2;
    row.trailing.push_back(statusPart(order.status, 0));
    row.facts.push_back(totalPart(order, 0));
    // A narrow row drops the payment fact when the order has no payment label, since nothing has
    // to line up with it.
    if (payment) row.facts.push_back(ListPart::label(QStringLiteral("history-order-payment-"), *payment, AppTextStyles::captionMuted()));
    ListPart moment = ListPart::label(QStringLiteral("history-order-moment-"), formatDateTime(order.createdAt, true),
                                      AppTextStyles::captionMuted());
    moment.leftToRight = true;
    row.facts.push_back(std::move(moment));
    return row;
  }
  // The order of these leading parts must match the headings in headerRow: date, time, then
  // reference.
  row.leading.push_back(ListPart::figure(QStringLiteral("history-order-date-"), formatDate(order.createdAt),
                                         AppTextStyles::bodyStrong()));
  row.leading.back().width = kDate;
  row.leading.push_back(ListPart::figure(QStringLiteral("history-order-time-"), formatTime(order.createdAt, true),
                                         AppTextStyles::captionMuted()));
  row.leading.back().width = kTime;
  ListPart reference = ListPart::label(QStringLiteral("history-order-ref-"), orderReference(order),
                                       AppTextStyles::bodyStrong(), kReference);
  reference.leftToRight = true;
  reference.suffix = orderRelationLabel(order);
  reference.suffixKey = QStringLiteral("history-order-relation-");
  row.leading.push_back(std::move(reference));
  row.title = orderItemsSummary(order);
  row.titleKey = QStringLiteral("history-order-items-");
  row.titleStyle = AppTextStyles::body();
  row.trailingInColumns = true;
  // The payment column is filled even without a label, with a dash, so that the total and the
  // status stay under their headings.
  row.trailing.push_back(
      ListPart::label(QStringLiteral("history-order-payment-"), payment.value_or(QStringLiteral("—")), AppTextStyles::body(), kPayment));
  row.trailing.push_back(totalPart(order, totalWidth));
  row.trailing.push_back(statusPart(order.status, kHistoryStatus));
  return row;
}

// One heading covers both the date and the time column, so it takes their widths plus the gap
// between them: 80 + 12 + 56 = 148. The items heading alone has a stretch factor and takes up the
// remaining width. The total's width is passed in because it depends on the orders shown.
QWidget* headerRow(int totalWidth) {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("cafeteria-history-header"));
  auto* line = new QHBoxLayout(w);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(kHistoryGap);
  const TextStyle style = AppTextStyles::captionMuted();
  line->addWidget(fixedWidth(rowText(QStringLiteral("التاريخ"), style), kDate + kHistoryGap + kTime));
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
  // The switch is added before any of the early returns below, so the user can choose another
  // period while loading, after an error or when the period is empty.
  for (CafeteriaHistoryPeriod p :
       {CafeteriaHistoryPeriod::today, CafeteriaHistoryPeriod::last7Days, CafeteriaHistoryPeriod::last30Days}) {
    periods.append({QVariant(int(p)), historyPeriodLabel(p)});
  }
  // Each period travels through the control as the integer value of its enum and is cast back in
  // the callback. onPeriod is called without a check, so the caller must supply it.
  auto* choice = new AppSegmentedControl(
      periods, QVariant(int(state.historyPeriod)),
      [onPeriod](const QVariant& v) { onPeriod(CafeteriaHistoryPeriod(v.toInt())); }, AppSegmentedLevel::secondary);
  choice->setObjectName(QStringLiteral("cafeteria-history-periods"));
  auto* choiceRow = new QHBoxLayout;
  choiceRow->addWidget(choice);
  choiceRow->addStretch(1);
  layout->addLayout(choiceRow);

  // The checks run in a fixed order: loading hides an error or orders still held in the state, and
  // an error hides the orders. The empty notice therefore appears only after a load that ended
  // without an error.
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
  // The period's orders are painted rows, only those in view: a month of a busy kitchen is
  // thousands of orders, far too many for a widget each.
  const bool wide = width >= kWideFrom;
  // The total column widens to the period's largest order, so every total shows whole.
  const int totalWidth = historyTotalWidth(state.historyOrders.items());
  auto* panel = new DenseListPanel({}, wide ? headerRow(totalWidth) : nullptr, DenseListPanel::Sizing::fill);
  panel->setObjectName(QStringLiteral("cafeteria-history-panel"));
  auto* model = new DenseListModel(panel);
  // Wide rows can share one height, but a narrow row's item summary takes up to two lines, so
  // those heights can differ.
  model->setUniformRowHeights(wide);
  // The row source runs after this constructor has returned, when the state reference may no
  // longer be valid. The lambda therefore holds its own share of the order list, which keeps it
  // alive as long as the source.
  const std::shared_ptr<const std::vector<CafeteriaOrder>> orders = state.historyOrders.shared();
  model->setSource(static_cast<int>(orders->size()), [orders, wide, totalWidth](int i) {
    return historyRow((*orders)[static_cast<size_t>(i)], wide, totalWidth);
  });
  panel->setModel(model)->setObjectName(QStringLiteral("cafeteria-history-rows"));
  layout->addWidget(panel, 1);
}

}  // namespace orvanta
