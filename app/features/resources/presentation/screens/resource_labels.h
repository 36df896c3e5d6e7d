#pragma once

#include "core/widgets/status_badge.h"
#include "features/resources/domain/entities/pricing_plan.h"
#include "features/resources/domain/entities/resource_type.h"

#include <QString>

namespace orvanta {

// The Arabic labels of the resource vocabularies, shared by the resource list and its form.
[[nodiscard]] QString resourceCategoryLabel(ResourceCategory category);
[[nodiscard]] QString resourceStatusLabel(ResourceStatus status);
[[nodiscard]] StatusTone resourceStatusTone(ResourceStatus status);
// "PS4"/"ps4" and "PS5"/"ps5" read as the consoles; other tokens must match a type name exactly;
// anything else is "مخصص".
[[nodiscard]] QString resourceTypeLabel(const QString& typeToken);
[[nodiscard]] QString resourceTypeLabel(ResourceType type);
// "سعر ثابت · " and the fixed price with " ج.م" for a fixed option, else the hourly rate with
// " ج.م/ساعة"; amounts in Arabic-Indic digits.
[[nodiscard]] QString pricingPlanPriceText(const PricingPlan& plan);

}  // namespace orvanta
