#pragma once

#include "core/widgets/status_badge.h"
#include "features/cafeteria/domain/entities/cafeteria_order.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace orvanta {

class AppText;
struct TextStyle;

// Small pieces of the cafeteria's rows: a fixed-width cell, a text cut after `maxLines`, and the
// thin divider between rows.
QWidget* fixedWidth(QWidget* widget, int width);
AppText* rowText(const QString& value, const TextStyle& style, int maxLines = 1);
QWidget* rowDivider();
// A left-to-right text (a reference, a time) held at the start edge of its right-to-left cell.
AppText* startAligned(AppText* text);

// The label and tone of an order's status badge.
struct OrderStatusLook {
  QString label;
  StatusTone tone = StatusTone::neutral;
};
[[nodiscard]] OrderStatusLook orderStatusLook(OrderStatus status);
// The status label of an order, with its dot: "قيد الانتظار", "قيد التحضير", "جاهز", "مكتمل", "ملغي".
[[nodiscard]] QWidget* orderStatusBadge(OrderStatus status, QWidget* parent = nullptr);
// The badge at the start of a table cell.
[[nodiscard]] QWidget* orderStatusCell(OrderStatus status);

// The order's reference over a grey caption (whom the order is for); `captionKey` names the caption.
[[nodiscard]] QWidget* orderReferenceBlock(const CafeteriaOrder& order, const QString& caption,
                                           const QString& captionKey = {});
// The narrow row of an order (key `key`): the reference block with the status badge, `middle`
// under it, and last the total followed by `afterTotal` (when given) with `trailing` at the far
// end (when given).
[[nodiscard]] QWidget* narrowOrderRow(const QString& key, const CafeteriaOrder& order, QWidget* referenceBlock,
                                      QWidget* middle, QWidget* afterTotal, QWidget* trailing);

// The width of a table's total column: `atLeast`, or what the largest of the orders' totals takes
// to show whole at its full size (the items column gives up the room).
[[nodiscard]] int totalColumnWidth(const std::vector<CafeteriaOrder>& orders, int atLeast);

// "#" and the first 8 characters of the id (the whole id when shorter).
[[nodiscard]] QString orderReference(const CafeteriaOrder& order);
// Each item's name, " ×" and its quantity in Arabic-Indic digits, joined by "، ".
[[nodiscard]] QString orderItemsSummary(const CafeteriaOrder& order);
// The history's relation label: "جلسة", "طلب مباشر", the customer name, or the name and " · جلسة".
[[nodiscard]] QString orderRelationLabel(const CafeteriaOrder& order);
// The history's payment label: none for a cancelled or unpaid walk-in order, "حساب الجلسة" on a
// tab, "نقدي" or "آجل" from a completed walk-in order's sale.
[[nodiscard]] std::optional<QString> orderPaymentLabel(const CafeteriaOrder& order);

}  // namespace orvanta
