#pragma once

#include "core/utils/date_time.h"
#include "core/database/ledgers/bill_package_coverage.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

enum class BillLineSource { posCharge, cafeteriaOrder };

struct BillLineItem {
  QString id;  // cafeteria order item id
  QString name;
  int64_t quantity = 0;
  int64_t total = 0;

  friend bool operator==(const BillLineItem&, const BillLineItem&) = default;
};

// One cafeteria order or one on-account point-of-sale charge on a session's tab.
struct BillLine {
  QString label;
  int64_t quantity = 1;
  int64_t unitPrice = 0;  // equals total
  int64_t total = 0;
  BillLineSource source = BillLineSource::cafeteriaOrder;
  QString sourceId;  // the cafeteria order or the session_charge transaction
  std::vector<BillLineItem> items;  // empty for point-of-sale lines

  friend bool operator==(const BillLine&, const BillLine&) = default;
};

// The tab line of a cafeteria order, labelled "طلب كافتيريا " and the order's id, with its items
// left to the caller. The bill and the cafeteria's void both name the order this way, so a
// cashier reads the same line on either screen.
[[nodiscard]] inline BillLine cafeteriaOrderBillLine(const QString& orderId, int64_t total) {
  BillLine line;
  line.label = QStringLiteral("طلب كافتيريا ") + orderId;
  line.quantity = 1;
  line.unitPrice = line.total = total;
  line.source = BillLineSource::cafeteriaOrder;
  line.sourceId = orderId;
  return line;
}

// What a running or ended session owes, in piastres. Always
// total = max(0, timeCost + linesTotal + tax − memberDiscount − discount).
struct SessionBill {
  QString sessionId;
  std::optional<QString> pricingPlanId;
  std::optional<QString> pricingOptionName;
  std::optional<QString> activityName;
  QString resourceName;
  DateTime startTime;
  std::optional<DateTime> endTime;
  int64_t billableMinutes = 0;
  int64_t hourlyRate = 0;
  bool isFixedPrice = false;
  int64_t timeCost = 0;  // after prepaid-package coverage
  std::vector<BillLine> lines;  // cafeteria orders, then point-of-sale charges
  int64_t linesTotal = 0;
  int64_t discount = 0;  // discounts stored on the point-of-sale charges
  int64_t memberDiscount = 0;
  int64_t memberDiscountPercent = 0;
  std::optional<QString> membershipId;
  int64_t tax = 0;
  int64_t total = 0;
  int64_t taxRateBps = 0;
  std::vector<BillPackageCoverage> packageCoverages;

  [[nodiscard]] int64_t coveredMinutes() const {
    int64_t sum = 0;
    for (const BillPackageCoverage& c : packageCoverages) sum += c.minutes;
    return sum;
  }

  friend bool operator==(const SessionBill&, const SessionBill&) = default;
};

}  // namespace orvanta
