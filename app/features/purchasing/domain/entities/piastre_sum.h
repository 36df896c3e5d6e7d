#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace orvanta {

// A sum of piastre amounts (or of quantity-times-cost products) kept exact in 128 bits, for the
// totals that screens show: value() is none once the total leaves the 64-bit range, so a figure
// is never shown wrapped.
class PiastreSum {
 public:
  void add(__int128 amount) { sum_ += amount; }

  [[nodiscard]] std::optional<int64_t> value() const {
    if (sum_ > std::numeric_limits<int64_t>::max() || sum_ < std::numeric_limits<int64_t>::min()) return std::nullopt;
    return static_cast<int64_t>(sum_);
  }

 private:
  __int128 sum_ = 0;
};

}  // namespace orvanta
