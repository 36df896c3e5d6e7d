#include "core/widgets/money_entry.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/arabic_format.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"

namespace orvanta {

QString currencySuffix() { return QString::fromUtf16(kCurrencySuffix); }

QString plainMoneyWithCurrency(Money value) { return value.format() + QLatin1Char(' ') + currencySuffix(); }

AppTextField* newMoneyField(const QString& key, const QString& label, QWidget* parent) {
  auto* field = new AppTextField(key, label, parent);
  field->setSuffix(currencySuffix());
  field->setKeyboard(AppTextField::Keyboard::decimal);
  return field;
}

void showBalance(AppText* text, Money balance) {
  text->setText(plainMoneyWithCurrency(balance));
  text->setStyle(AppTextStyles::bodyStrong()
                     .withColor(balance.isZero() ? AppColors::success : AppColors::danger)
                     .withTabularFigures());
}

}  // namespace orvanta
