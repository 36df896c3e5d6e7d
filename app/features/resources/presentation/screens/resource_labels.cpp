/*
 * Turns resource enums, type tokens and pricing options into the Arabic text and badge tones that
 * screens display. The functions hold no state, so each result depends on the argument alone. The
 * four enum functions share one shape: the last enumerator breaks out of the switch and shares the
 * final return with any value outside the enum, so a caller gets a usable label or tone in every
 * case. The token overload of resourceTypeLabel first finds the enum value, then asks the enum
 * overload for the text.
 */
#include "features/resources/presentation/screens/resource_labels.h"

#include "core/utils/arabic_format.h"
#include "core/utils/money.h"

namespace orvanta {

// There is no default branch, which lets a compiler warn when a new enumerator is left unhandled.
// Until it gets a case of its own, it would read as "أخرى".
QString resourceCategoryLabel(ResourceCategory category) {
  switch (category) {
    case ResourceCategory::Gaming:
      return QStringLiteral("ألعاب");
    case ResourceCategory::Rooms:
      return QStringLiteral("غرف");
    case ResourceCategory::Tables:
      return QStringLiteral("طاولات");
    case ResourceCategory::Custom:
      break;
  }
  return QStringLiteral("أخرى");
}

QString resourceStatusLabel(ResourceStatus status) {
  switch (status) {
    case ResourceStatus::Available:
      return QStringLiteral("متاح");
    case ResourceStatus::Busy:
      return QStringLiteral("مشغول");
    case ResourceStatus::Reserved:
      return QStringLiteral("محجوز");
    case ResourceStatus::Maintenance:
      return QStringLiteral("صيانة");
    case ResourceStatus::Disabled:
      break;
  }
  return QStringLiteral("معطّل");
}

// Reserved and Maintenance share the warning tone, so only the label beside it tells them apart.
StatusTone resourceStatusTone(ResourceStatus status) {
  switch (status) {
    case ResourceStatus::Available:
      return StatusTone::success;
    case ResourceStatus::Busy:
      return StatusTone::info;
    case ResourceStatus::Reserved:
    case ResourceStatus::Maintenance:
      return StatusTone::warning;
    case ResourceStatus::Disabled:
      break;
  }
  return StatusTone::error;
}

QString resourceTypeLabel(ResourceType type) {
  switch (type) {
    case ResourceType::Ps4:
      return QStringLiteral("PS4");
    case ResourceType::Ps5:
      return QStringLiteral("PS5");
    case ResourceType::Xbox:
      return QStringLiteral("Xbox");
    case ResourceType::PcGaming:
      return QStringLiteral("كمبيوتر ألعاب");
    case ResourceType::Vr:
      return QStringLiteral("واقع افتراضي");
    case ResourceType::VipRoom:
      return QStringLiteral("غرفة VIP");
    case ResourceType::PrivateRoom:
      return QStringLiteral("غرفة خاصة");
    case ResourceType::Billiard:
      return QStringLiteral("بلياردو");
    case ResourceType::PingPong:
      return QStringLiteral("تنس طاولة");
    case ResourceType::Chess:
      return QStringLiteral("شطرنج");
    case ResourceType::Domino:
      return QStringLiteral("دومينو");
    case ResourceType::Backgammon:
      return QStringLiteral("طاولة");
    case ResourceType::Custom:
      break;
  }
  return QStringLiteral("مخصص");
}

QString resourceTypeLabel(const QString& typeToken) {
  if (typeToken == QLatin1String("PS4")) return resourceTypeLabel(ResourceType::Ps4);
  if (typeToken == QLatin1String("PS5")) return resourceTypeLabel(ResourceType::Ps5);
  // Walks the enumerators by number, which relies on them running without gaps from 0 and on
  // Custom being the last. A type declared after Custom would not be reached and would read as
  // "مخصص".
  for (int i = 0; i <= static_cast<int>(ResourceType::Custom); ++i) {
    const auto type = static_cast<ResourceType>(i);
    if (resourceTypeName(type) == typeToken) return resourceTypeLabel(type);
  }
  return resourceTypeLabel(ResourceType::Custom);
}

// Amounts are held in piastres, so an hourlyRate of 5000 stands for 50 pounds an hour. A fixed
// option without a fixedPrice shows zero.
QString pricingPlanPriceText(const PricingPlan& plan) {
  if (plan.billingMode == PricingBillingMode::Fixed) {
    return QStringLiteral("سعر ثابت · ") + formatMoney(Money::fromPiastres(plan.fixedPrice.value_or(0))) +
           QStringLiteral(" ج.م");
  }
  return formatMoney(Money::fromPiastres(plan.hourlyRate)) + QStringLiteral(" ج.م/ساعة");
}

}  // namespace orvanta
