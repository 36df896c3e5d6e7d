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
// right), and a keystroke that takes the amount past kMoneyEntryLimit refused with
// moneyEntryLimitMessage() under the field.
[[nodiscard]] AppTextField* newMoneyField(const QString& key, const QString& label, QWidget* parent);
// The entry limit of newMoneyField for an amount field built otherwise.
void limitToMoneyEntry(AppTextField* field);
// The amount still to cover or allocate, bold, green when it is zero and red otherwise.
void showBalance(AppText* text, Money balance);

}  // namespace orvanta
