#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace orvanta {

// The field checks of the product forms. Each gives the message of the first rule the text
// breaks, or an empty text when it passes. Digits may be typed in any of the three sets.

// Cost price: blank "مطلوب", not money "خطأ", below zero "سالب".
[[nodiscard]] QString checkProductCost(const QString& text);
// Selling price: as the cost, below zero "يجب أن يكون >= 0".
[[nodiscard]] QString checkProductPrice(const QString& text);
// Quantity and reorder level: blank "مطلوب", not a finite number "خطأ", below zero "سالب".
[[nodiscard]] QString checkProductCount(const QString& text);

// Piastres of a money text, none when blank or not money.
[[nodiscard]] std::optional<int64_t> moneyPiastresOf(const QString& text);

// The opening valuation asked of a positive initial quantity: exactly one of a unit cost and a
// total, both money.
struct OpeningValueInput {
  QString unitCostText;
  QString totalValueText;
  bool zeroCostConfirmed = false;
};

// The amount of the one field that holds text, when exactly one does and it is money.
[[nodiscard]] std::optional<int64_t> singleOpeningPiastres(const OpeningValueInput& input);
// Both blank "قيمة افتتاحية مطلوبة"; both filled "حدد تكلفة الوحدة أو الإجمالي فقط"; not money or
// below zero "قيمة غير صالحة"; zero without the confirmation "أكّد تكلفة الصفر".
[[nodiscard]] QString checkOpeningValue(const OpeningValueInput& input);
// True when the quantity text reads as a number above zero (the opening section is asked for).
[[nodiscard]] bool isPositiveOpeningQuantity(const QString& quantityText);

// A stored unit as every screen shows it: the English words the system and the imports store
// ("piece", the column's default, and the like) by the Arabic word of the form's unit choices;
// any other text as it is.
[[nodiscard]] QString productUnitLabel(const QString& stored);

// A stored count as the edit form shows it: the shortest decimal text, a whole count without a
// fraction part ("10", "2.5").
[[nodiscard]] QString decimalFieldText(double value);

}  // namespace orvanta
