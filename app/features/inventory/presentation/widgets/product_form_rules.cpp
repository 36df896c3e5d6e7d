/*
 * Turns the typed text of the product forms into either an error message or a value, and stored
 * values back into text for display. The money checks share one helper, and the opening valuation
 * is judged by first finding its single filled field, then its amount. No function keeps anything
 * between calls apart from a constant table of unit words.
 */
#include "features/inventory/presentation/widgets/product_form_rules.h"

#include "core/utils/digit_normalizer.h"
#include "core/utils/money.h"

#include <QLocale>

#include <cmath>
#include <map>

namespace orvanta {

namespace {

// Tests blank, then unreadable, then negative, so a later test can rely on the earlier ones; zero
// passes. The caller supplies the negative message because cost and price word it differently.
QString checkMoney(const QString& text, const QString& negative) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("مطلوب");
  const Result<Money> parsed = Money::parse(trimmed);
  if (parsed.isFailure()) return QStringLiteral("خطأ");
  if (parsed.value().piastres() < 0) return negative;
  return {};
}

}  // namespace

QString checkProductCost(const QString& text) { return checkMoney(text, QStringLiteral("سالب")); }

QString checkProductPrice(const QString& text) { return checkMoney(text, QStringLiteral("يجب أن يكون >= 0")); }

QString checkProductCount(const QString& text) {
  if (text.trimmed().isEmpty()) return QStringLiteral("مطلوب");
  // The reader gives nothing for infinity and not-a-number, which cannot become whole counts.
  const std::optional<double> value = tryParseDoubleInput(text);
  // The finite test also stops not-a-number, which would pass the test below, as comparing it with
  // 0 is false.
  if (!value || !std::isfinite(*value)) return QStringLiteral("خطأ");
  if (*value < 0) return QStringLiteral("سالب");
  return {};
}

// A negative amount is returned as it is; callers that refuse one must test the sign themselves,
// as checkOpeningValue does.
std::optional<int64_t> moneyPiastresOf(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const Result<Money> parsed = Money::parse(trimmed);
  if (parsed.isFailure()) return std::nullopt;
  return parsed.value().piastres();
}

std::optional<int64_t> singleOpeningPiastres(const OpeningValueInput& input) {
  const bool unit = !input.unitCostText.trimmed().isEmpty();
  const bool total = !input.totalValueText.trimmed().isEmpty();
  // Equal flags mean both fields are blank or both are filled, and neither case names one amount.
  // Spaces alone count as blank.
  if (unit == total) return std::nullopt;
  return moneyPiastresOf(unit ? input.unitCostText : input.totalValueText);
}

QString checkOpeningValue(const OpeningValueInput& input) {
  const bool unit = !input.unitCostText.trimmed().isEmpty();
  const bool total = !input.totalValueText.trimmed().isEmpty();
  if (!unit && !total) return QStringLiteral("قيمة افتتاحية مطلوبة");
  if (unit && total) return QStringLiteral("حدد تكلفة الوحدة أو الإجمالي فقط");
  // Exactly one field holds text by now, so no amount here can only mean text that is not money.
  const std::optional<int64_t> amount = singleOpeningPiastres(input);
  if (!amount || *amount < 0) return QStringLiteral("قيمة غير صالحة");
  if (*amount == 0 && !input.zeroCostConfirmed) return QStringLiteral("أكّد تكلفة الصفر");
  return {};
}

bool isPositiveOpeningQuantity(const QString& quantityText) {
  const std::optional<double> value = tryParseDoubleInput(quantityText);
  return value && *value > 0;
}

QString decimalFieldText(double value) {
  // Fixed notation: a large count must not come back as "1e+06", which the field would refuse.
  if (std::isfinite(value) && std::fabs(value) < 1e15) return QString::number(value, 'f', QLocale::FloatingPointShortest);
  // Reached for non-finite values and from 1e15 upwards; below that, 1234567.5 gives "1234567.5".
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString productUnitLabel(const QString& stored) {
  static const std::map<QString, QString> labels = {
      {QStringLiteral("piece"), QStringLiteral("قطعة")}, {QStringLiteral("pieces"), QStringLiteral("قطعة")},
      {QStringLiteral("pcs"), QStringLiteral("قطعة")},   {QStringLiteral("box"), QStringLiteral("علبة")},
      {QStringLiteral("kg"), QStringLiteral("كيلو")},    {QStringLiteral("kilo"), QStringLiteral("كيلو")},
      {QStringLiteral("liter"), QStringLiteral("لتر")},  {QStringLiteral("litre"), QStringLiteral("لتر")},
      {QStringLiteral("meter"), QStringLiteral("متر")},  {QStringLiteral("metre"), QStringLiteral("متر")},
  };
  // Only the lookup ignores case and outer spaces: " KG " finds "كيلو", while an unknown unit
  // comes back exactly as stored.
  const auto found = labels.find(stored.trimmed().toLower());
  return found != labels.end() ? found->second : stored;
}

}  // namespace orvanta
