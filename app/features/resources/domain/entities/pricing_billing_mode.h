#pragma once

#include <QString>
#include <QStringView>

namespace orvanta {

// How a pricing plan bills; `pricing_plans.billing_mode` stores the token ("hourly", "fixed").
enum class PricingBillingMode { Hourly, Fixed };

[[nodiscard]] QString pricingBillingModeToken(PricingBillingMode mode);
// Exactly "fixed" is the fixed-price mode; every other text bills by the hour.
[[nodiscard]] PricingBillingMode pricingBillingModeFromToken(QStringView token);

}  // namespace orvanta
