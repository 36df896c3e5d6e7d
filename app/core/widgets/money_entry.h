#pragma once

#include "core/utils/money.h"

#include <QString>

class QWidget;

namespace orvanta {

class AppText;
class AppTextField;

// The currency shown after an amount ("ج.م").
[[nodiscard]] QString currencySuffix();
// An amount in the plain form of inputs, a space and the currency: "2.50 ج.م".
[[nodiscard]] QString plainMoneyWithCurrency(Money value);

// Whether typed amount text is past kMoneyEntryLimit (also a run of digits too long to read).
[[nodiscard]] bool exceedsEntryLimit(const QString& text);

// A field for typing an amount: the currency inside the box, the decimal keyboard (typed left to
// right), and the entry limit of limitToMoneyEntry.
[[nodiscard]] AppTextField* newMoneyField(const QString& key, const QString& label, QWidget* parent);
// The entry limit for an amount field: text past kMoneyEntryLimit stays as typed (or pasted) with
// moneyEntryLimitMessage() as the field's refusal until the text is back within the limit, and
// Enter in the field submits nothing meanwhile. The field never holds a shortened amount that
// a submit could take for what was typed.
void limitToMoneyEntry(AppTextField* field);
// Whether `field` is limited by limitToMoneyEntry and holds an amount past the limit.
[[nodiscard]] bool refusesEntry(const AppTextField* field);
// The first amount field shown inside `form` that refuses its entry, or nullptr.
[[nodiscard]] AppTextField* firstRefusedEntry(const QWidget* form);
// Whether an amount field shown inside `form` refuses its entry; the first such field takes the
// focus, so its refusal is in view. Every submit of a form with amount fields, by button or by
// Enter, stops first when this answers true.
[[nodiscard]] bool holdsRefusedEntry(QWidget* form);
// The amount still to cover or allocate, bold, green when it is zero and red otherwise.
void showBalance(AppText* text, Money balance);

}  // namespace orvanta
