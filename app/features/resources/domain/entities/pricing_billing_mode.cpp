/*
 * Converts billing modes to and from their stored tokens; the match is exact, so "Fixed" or "
 * fixed" reads as hourly.
 */
#include "features/resources/domain/entities/pricing_billing_mode.h"

namespace orvanta {

QString pricingBillingModeToken(PricingBillingMode mode) {
  return mode == PricingBillingMode::Fixed ? QStringLiteral("fixed") : QStringLiteral("hourly");
}

PricingBillingMode pricingBillingModeFromToken(QStringView token) {
  return token == QLatin1String("fixed") ? PricingBillingMode::Fixed : PricingBillingMode::Hourly;
}

}  // namespace orvanta
