#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace orvanta {

// The one global tax rate. The settings screen keeps it in the preferences store as a real
// fraction under "taxRate" (0.14 = 14 %); every calculation uses whole basis points 0..10000.
// A bad stored value never fails: it reads as 0 (or 10000 from a fraction of 1 up).
class TaxPolicy {
 public:
  static constexpr const char* kTaxRateKey = "taxRate";

  // Reads a real-valued preference by key (the preferences store's typed double read); none when
  // the key is absent or holds no real number.
  using FractionReader = std::function<std::optional<double>(const QString& key)>;

  explicit TaxPolicy(FractionReader readPreference);

  // The stored fraction; 0 when absent, not finite or not above 0. Not clamped above.
  [[nodiscard]] double storedFraction() const;
  [[nodiscard]] int rateBps() const;

  // Six decimals of the fraction, then the first four as basis points, half up on the fifth
  // (the sixth is ignored); clamped to 0..10000.
  [[nodiscard]] static int basisPointsFromFraction(std::optional<double> fraction);

 private:
  [[nodiscard]] std::optional<double> stored() const;

  FractionReader readPreference_;
};

}  // namespace orvanta
