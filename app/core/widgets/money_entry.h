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

// A field for typing an amount: decimal keyboard, the currency inside the box.
[[nodiscard]] AppTextField* newMoneyField(const QString& key, const QString& label, QWidget* parent);
// The amount still to cover or allocate, bold, green when it is zero and red otherwise.
void showBalance(AppText* text, Money balance);

}  // namespace orvanta
