/*
 * Fetches the tax fraction through the supplied reader and converts it to basis points by cutting
 * its decimal text, with unusable values reading as 0.
 */
#include "core/utils/tax_policy.h"

#include <cmath>

namespace orvanta {

TaxPolicy::TaxPolicy(FractionReader readPreference) : readPreference_(std::move(readPreference)) {}

std::optional<double> TaxPolicy::stored() const {
  if (!readPreference_) return std::nullopt;
  return readPreference_(QString::fromLatin1(kTaxRateKey));
}

double TaxPolicy::storedFraction() const {
  const std::optional<double> f = stored();
  if (!f || !std::isfinite(*f) || *f <= 0) return 0;
  return *f;
}

int TaxPolicy::rateBps() const { return basisPointsFromFraction(stored()); }

int TaxPolicy::basisPointsFromFraction(std::optional<double> fraction) {
  if (!fraction || !std::isfinite(*fraction) || *fraction <= 0) return 0;
  // Any whole part of 1 or more is already past the cap; this also keeps huge values out of
  // the fixed-notation text.
  if (*fraction >= 1.0) return 10000;
  // 0.14 becomes "0.140000" and gives 1400; 0.12345 becomes "0.123450", gives 1234, and the fifth
  // decimal 5 lifts it to 1235.
  QString fixed = QString::number(*fraction, 'f', 6);
  if (fixed.startsWith(QLatin1Char('-'))) fixed.remove(0, 1);
  const qsizetype point = fixed.indexOf(QLatin1Char('.'));
  const int whole = fixed.left(point).toInt();
  const QString decimals = fixed.mid(point + 1);
  int bps = whole * 10000 + decimals.left(4).toInt();
  // The text has six decimals, so index 4 exists.
  if (decimals.at(4) >= QLatin1Char('5')) bps += 1;
  if (bps < 0) return 0;
  // Rounding alone can reach the cap: 0.99996 gives 9999 + 1 = 10000.
  return bps > 10000 ? 10000 : bps;
}

}  // namespace orvanta
