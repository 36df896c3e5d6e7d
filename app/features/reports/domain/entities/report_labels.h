#pragma once

#include "core/edition/edition_kinds.h"

#include <QString>

namespace orvanta {

// The Arabic names the reports print for stored codes. A code they do not know is shown as
// stored, so a value written by a newer version still reads.
namespace report_labels {

// "cash" -> "نقدي", "card" -> "بطاقة", "eWallet" -> "محفظة إلكترونية", "mixed" -> "مقسّم",
// "on_account" -> "آجل", "unrecorded" -> "غير مسجّل" (any letter case).
[[nodiscard]] QString paymentMethod(const QString& code);
// "admin" -> "مدير", "employee" -> "موظف".
[[nodiscard]] QString role(const QString& code);
// An inventory movement's type: "addition" -> "إضافة", "subtraction" -> "صرف", "adjustment" ->
// "تسوية", "return" -> "مرتجع", "damage" -> "تالف", "initial" -> "رصيد افتتاحي".
[[nodiscard]] QString movementType(const QString& code);

// The headings of the revenue by product and by category, which add up the counter's sales, the
// sessions' tabs and the cafeteria's orders: a lounge names those sources, a shop has its sales.
[[nodiscard]] QString productRevenueTitle(const EditionKinds& kinds);
[[nodiscard]] QString categoryRevenueTitle(const EditionKinds& kinds);

}  // namespace report_labels

}  // namespace orvanta
