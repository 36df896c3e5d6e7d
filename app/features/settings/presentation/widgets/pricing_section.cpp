/*
 * Shows the tax rate as a percentage and lets the user edit it in a dialog. The state holds a
 * fraction while the user sees and types a percent, so the value is multiplied by 100 on the way
 * out and divided by 100 on the way back. A stored 0.14 is shown as 14, and typing 15 sends 0.15
 * to the cubit. The dialog's check and its save both read the text through settingsParseNumber, so
 * they agree on what a number is.
 */
#include "features/settings/presentation/widgets/pricing_section.h"

#include "core/utils/arabic_format.h"
#include "core/utils/digits.h"
#include "features/settings/presentation/cubit/settings_cubit.h"
#include "features/settings/presentation/widgets/settings_rows.h"
#include "features/settings/presentation/widgets/validated_edit_dialog.h"

#include <QPointer>

#include <cmath>
#include <optional>

namespace orvanta {

namespace {

// Digits of any of the three sets and the Arabic decimal separator, as a number; none otherwise.
std::optional<double> settingsParseNumber(const QString& text) {
  bool ok = false;
  const double value = normalizeDigits(text.trimmed()).toDouble(&ok);
  if (!ok || std::isnan(value)) return std::nullopt;
  return value;
}

QString taxRateInitialText(double rate) {
  // Twelve significant digits hide the binary rounding: 0.07 * 100 is slightly above 7 but gives
  // "7", which then becomes "7.0". A text with an exponent, such as "1e-05", gets no ".0", which
  // would make it unreadable as a number.
  QString text = QString::number(rate * 100, 'g', 12);
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
  return text;
}

}  // namespace

PricingSection::PricingSection(std::shared_ptr<SettingsCubit> cubit, QWidget* parent)
    : SettingsRowsSection(std::move(cubit), parent) {}

QWidget* PricingSection::buildPanel() {
  const double rate = cubit().state().taxRate;
  // The row rounds to a whole percent, halves away from zero: 0.125 is shown as 13, while the
  // dialog opens with 12.5.
  const QString value = toArabicDigits(QString::number(std::llround(rate * 100))) + QStringLiteral("٪");
  return settingsPanel({settingRow(QStringLiteral("settings-tax-rate"), QStringLiteral("نسبة الضريبة"), {},
                                   editableValue(QStringLiteral("settings-tax-rate"), value, true),
                                   [this] { editTaxRate(); })});
}

void PricingSection::editTaxRate() {
  QPointer<PricingSection> self(this);
  showValidatedEditDialog(
      this, QStringLiteral("settings-tax-rate"), QStringLiteral("نسبة الضريبة (%)"),
      taxRateInitialText(cubit().state().taxRate), AppTextField::Keyboard::decimal,
      [](const QString& text) -> QString {
        const std::optional<double> value = settingsParseNumber(text);
        // This test comes first because the two below dereference the value. Both limits are
        // themselves accepted, so 0 and 100 pass.
        if (!value) return QStringLiteral("أدخل رقمًا صحيحًا");
        if (*value < 0) return QStringLiteral("النسبة لا يمكن أن تكون سالبة");
        if (*value > 100) return QStringLiteral("النسبة لا يمكن أن تتجاوز 100%");
        return {};
      },
      [self](const QString& text) {
        if (!self) return;
        const std::optional<double> value = settingsParseNumber(text);
        if (value) self->report(self->cubit().updateTaxRate(*value / 100.0));
      });
}

}  // namespace orvanta
