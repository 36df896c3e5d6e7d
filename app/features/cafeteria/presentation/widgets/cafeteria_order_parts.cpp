/*
 * Builds the widgets and Arabic labels that make up an order's table cells and narrow rows. The
 * functions hold no state: the text ones read a CafeteriaOrder and return a label, and the widget
 * ones wrap such labels in new widgets that the receiving layout adopts. The look of a status is
 * chosen in one place and passes through the badge into both the table cell and the narrow row, so
 * the two agree. Money arrives in piastres and is converted on display.
 */
#include "features/cafeteria/presentation/widgets/cafeteria_order_parts.h"

#include "core/utils/arabic_format.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/money.h"
#include "core/widgets/app_text.h"
#include "core/widgets/numeric_text.h"
#include "core/widgets/status_badge.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <QStringList>

#include <algorithm>

namespace orvanta {

// Hands back the same pointer, so the call can sit inside an addWidget. A fixed width sets minimum
// and maximum together, and a layout can then neither stretch nor squeeze the cell.
QWidget* fixedWidth(QWidget* widget, int width) {
  widget->setFixedWidth(width);
  return widget;
}

AppText* rowText(const QString& value, const TextStyle& style, int maxLines) {
  auto* text = new AppText(value, style);
  text->setMaxLines(maxLines);
  return text;
}

AppText* startAligned(AppText* text) {
  text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return text;
}

QWidget* rowDivider() {
  auto* line = new QFrame;
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::hairline.name()));
  return line;
}

OrderStatusLook orderStatusLook(OrderStatus status) {
  switch (status) {
    case OrderStatus::pending: return {QStringLiteral("قيد الانتظار"), StatusTone::warning};
    case OrderStatus::preparing: return {QStringLiteral("قيد التحضير"), StatusTone::info};
    case OrderStatus::ready: return {QStringLiteral("جاهز"), StatusTone::success};
    case OrderStatus::completed: return {QStringLiteral("مكتمل"), StatusTone::neutral};
    case OrderStatus::cancelled: return {QStringLiteral("ملغي"), StatusTone::error};
  }
  // Reached for a value outside the cases above: an empty label with the struct's neutral tone.
  // The switch has no default, so a compiler that checks enum switches can point out a new status.
  return {};
}

QWidget* orderStatusBadge(OrderStatus status, QWidget* parent) {
  const OrderStatusLook look = orderStatusLook(status);
  auto* badge = new StatusBadge(look.label, look.tone, true, parent);
  badge->setObjectName(QStringLiteral("order-status-badge"));
  return badge;
}

QWidget* orderStatusCell(OrderStatus status) {
  auto* cell = new QWidget;
  auto* line = new QHBoxLayout(cell);
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(orderStatusBadge(status));
  // The stretch takes the spare width, so the badge keeps its own size at the start of the cell.
  line->addStretch(1);
  return cell;
}

QWidget* orderReferenceBlock(const CafeteriaOrder& order, const QString& caption, const QString& captionKey) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto* ref = startAligned(new LtrText(orderReference(order), AppTextStyles::bodyStrong()));
  ref->setMaxLines(1);
  column->addWidget(ref);
  auto* below = rowText(caption, AppTextStyles::captionMuted());
  // With the default empty key the caption stays unnamed.
  if (!captionKey.isEmpty()) below->setObjectName(captionKey);
  column->addWidget(below);
  return box;
}

// The row's layouts adopt the widgets passed in, so one widget cannot serve two rows. The
// reference block and the middle must be given; the last two may be null.
QWidget* narrowOrderRow(const QString& key, const CafeteriaOrder& order, QWidget* referenceBlock, QWidget* middle,
                        QWidget* afterTotal, QWidget* trailing) {
  auto* row = new QWidget;
  row->setObjectName(key);
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(12, 8, 12, 8);
  column->setSpacing(6);
  auto* first = new QHBoxLayout;
  first->addWidget(referenceBlock, 1);
  first->addWidget(orderStatusBadge(order.status));
  column->addLayout(first);
  column->addWidget(middle);
  auto* last = new QHBoxLayout;
  last->addWidget(new AppMoneyText(Money::fromPiastres(order.total)));
  if (afterTotal) last->addWidget(afterTotal);
  // Added even without a trailing widget, so the total stays at the start.
  last->addStretch(1);
  if (trailing) last->addWidget(trailing);
  column->addLayout(last);
  return row;
}

// Finds the longest formatted total and measures one unshown widget holding it, rather than one
// widget per order. With `atLeast` 90, a measured 120 gives 120 and a measured 70 gives 90.
int totalColumnWidth(const std::vector<CafeteriaOrder>& orders, int atLeast) {
  // max_element returns end() for an empty list, which must not be dereferenced below.
  if (orders.empty()) return atLeast;
  // The amount's figures are tabular: the amount with the most of them is the widest.
  const auto longest = std::max_element(orders.begin(), orders.end(), [](const CafeteriaOrder& a, const CafeteriaOrder& b) {
    return formatMoney(Money::fromPiastres(a.total)).size() < formatMoney(Money::fromPiastres(b.total)).size();
  });
  const AppMoneyText probe(Money::fromPiastres(longest->total));
  return std::max(atLeast, probe.sizeHint().width());
}

// An id starting "a1b2c3d4-e5f6" gives "#a1b2c3d4".
QString orderReference(const CafeteriaOrder& order) { return QLatin1Char('#') + order.id.left(8); }

// Tea twice and coffee once read "Tea ×٢، Coffee ×١"; an order without items gives an empty
// string.
QString orderItemsSummary(const CafeteriaOrder& order) {
  QStringList parts;
  for (const OrderItem& item : order.items) {
    parts << item.productName + QStringLiteral(" ×") + formatNumber(double(item.quantity));
  }
  return parts.join(QStringLiteral("، "));
}

QString orderRelationLabel(const CafeteriaOrder& order) {
  // A name that is present but empty counts as no name, so a session order with one reads "جلسة"
  // without a dangling separator.
  const bool named = order.customerName && !order.customerName->isEmpty();
  if (!named) return order.sessionId ? QStringLiteral("جلسة") : QStringLiteral("طلب مباشر");
  return order.sessionId ? *order.customerName + QStringLiteral(" · جلسة") : *order.customerName;
}

std::optional<QString> orderPaymentLabel(const CafeteriaOrder& order) {
  // Checked before the session, so a cancelled order on a tab shows no payment label either.
  if (order.status == OrderStatus::cancelled) return std::nullopt;
  // Needs no completed status: a tab order has this label from the moment it is pending.
  if (order.sessionId) return QStringLiteral("حساب الجلسة");
  if (order.status != OrderStatus::completed || !order.salePaymentMethod) return std::nullopt;
  return *order.salePaymentMethod == PaymentMethodKind::onAccount ? QStringLiteral("آجل") : QStringLiteral("نقدي");
}

}  // namespace orvanta
