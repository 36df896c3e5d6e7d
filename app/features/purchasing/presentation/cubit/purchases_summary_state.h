#pragma once

#include "core/utils/date_time.h"
#include "features/purchasing/domain/entities/supplier.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

enum class PurchasesSummaryPeriod { today, last7Days, thisMonth, all };

// "اليوم", "آخر ٧ أيام", "هذا الشهر", "الكل".
[[nodiscard]] QString purchasesSummaryPeriodLabel(PurchasesSummaryPeriod period);
// The first moment a period counts at local time `now`: local midnight of today, of the sixth
// calendar day before today (so today and the six days before it, whatever clock change falls in
// between), or of the first of the month; none for `all`. A midnight that the clock skips starts
// at the first moment of that day.
[[nodiscard]] std::optional<DateTime> purchasesSummaryPeriodStart(PurchasesSummaryPeriod period, const DateTime& now);

// One supplier's row: goods received within the period, and what is owed now (all time).
struct SupplierPurchaseSummary {
  Supplier supplier;
  int64_t receivedPiastres = 0;
  int64_t outstandingPiastres = 0;

  friend bool operator==(const SupplierPurchaseSummary&, const SupplierPurchaseSummary&) = default;
};

struct PurchasesSummaryState {
  PurchasesSummaryPeriod period = PurchasesSummaryPeriod::thisMonth;
  std::vector<SupplierPurchaseSummary> rows;  // largest received first
  bool isLoading = false;
  std::optional<QString> error;

  // Sums over the rows, 0 without rows; none when the exact sum leaves 64 bits.
  [[nodiscard]] std::optional<int64_t> totalReceivedPiastres() const;
  [[nodiscard]] std::optional<int64_t> totalOutstandingPiastres() const;

  struct Changes {
    std::optional<PurchasesSummaryPeriod> period = std::nullopt;
    std::optional<std::vector<SupplierPurchaseSummary>> rows = std::nullopt;
    std::optional<bool> isLoading = std::nullopt;
    std::optional<QString> error = std::nullopt;
    bool clearError = false;
  };
  [[nodiscard]] PurchasesSummaryState copyWith(Changes changes) const;

  friend bool operator==(const PurchasesSummaryState&, const PurchasesSummaryState&) = default;
};

}  // namespace orvanta
