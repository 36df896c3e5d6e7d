#pragma once

#include "core/costing/cost_basis.h"
#include "core/database/tender_split.h"
#include "core/utils/date_time.h"
#include "core/utils/ordered_json_fwd.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace orvanta {

// A text-keyed map of piastres that keeps its keys in the order they were first written. Look-ups
// go through a hash of each key's position, so filling a map of n keys takes linear time.
class OrderedAmounts {
 public:
  OrderedAmounts() = default;
  OrderedAmounts(std::initializer_list<std::pair<QString, int64_t>> entries);

  // The entry of `key`, created at 0 on first use.
  int64_t& operator[](const QString& key);
  [[nodiscard]] int64_t value(const QString& key) const;  // 0 when absent
  [[nodiscard]] bool contains(const QString& key) const;
  [[nodiscard]] const std::vector<std::pair<QString, int64_t>>& entries() const { return entries_; }
  [[nodiscard]] bool empty() const { return entries_.empty(); }
  [[nodiscard]] size_t size() const { return entries_.size(); }
  // The map as a JSON object, keys in their order.
  [[nodiscard]] OrderedJson toJson() const;

  // Maps compare by content, whatever their order.
  friend bool operator==(const OrderedAmounts& a, const OrderedAmounts& b);

 private:
  std::vector<std::pair<QString, int64_t>> entries_;
  QHash<QString, size_t> positions_;  // key -> its index in entries_
};

void PrintTo(const OrderedAmounts& map, std::ostream* os);

// One money movement of a period in accounting terms: the calculator's input.
struct AccountingTransaction {
  QString type;
  int64_t amount = 0;
  int64_t tax = 0;
  int64_t discount = 0;
  std::optional<int64_t> costOfGoods;
  QString paymentMethod;
  DateTime occurredAt;
  bool isDeleted = false;
  std::vector<TenderShare> tenderShares;

  friend bool operator==(const AccountingTransaction&, const AccountingTransaction&) = default;
};

// The valuation of the stock on hand at report time.
struct InventoryValuationCoverage {
  int64_t valuedTotal = 0;
  int64_t unknownProductCount = 0;
  int64_t unknownQuantity = 0;

  friend bool operator==(const InventoryValuationCoverage&, const InventoryValuationCoverage&) = default;
};

// One period of the business in whole piastres. Magnitudes (returns, expenses, losses, taxes
// returned, cash out) are non-negative and subtracted where they are used.
struct ManagerialAccountingReport {
  int64_t salesRevenue = 0;
  int64_t sessionsRevenue = 0;
  int64_t returns = 0;
  int64_t expenses = 0;
  int64_t inventoryGains = 0;
  int64_t inventoryLosses = 0;
  int64_t inventoryGainLossIntegrityIssueCount = 0;
  int64_t unknownCostLineCount = 0;
  int64_t phaseACostLineCount = 0;
  int64_t verifiedCostLineCount = 0;
  int64_t estimatedCostLineCount = 0;
  std::optional<int64_t> costOfGoods = 0;
  std::optional<int64_t> returnedCostOfGoods = 0;
  int64_t taxCollected = 0;
  int64_t taxReturned = 0;
  int64_t discounts = 0;
  int64_t inventoryValue = 0;
  int64_t unknownInventoryProductCount = 0;
  int64_t unknownInventoryQuantity = 0;
  int64_t supplierPayables = 0;
  int64_t cashIn = 0;
  int64_t cashOut = 0;
  OrderedAmounts revenueBySource;
  OrderedAmounts expensesByCategory;
  OrderedAmounts cashFlowByPaymentMethod;

  [[nodiscard]] ManagerialAccountingReport copyWith(OrderedAmounts expensesByCategory) const;

  // Derived figures; the sums are checked (ValidationException "MONEY_ARITHMETIC_OVERFLOW").
  [[nodiscard]] int64_t netRevenue() const;
  [[nodiscard]] std::optional<int64_t> netCostOfGoods() const;
  [[nodiscard]] std::optional<int64_t> grossProfit() const;
  [[nodiscard]] std::optional<int64_t> netProfit() const;
  [[nodiscard]] std::optional<int64_t> totalAssets() const;
  [[nodiscard]] int64_t liabilities() const;
  [[nodiscard]] std::optional<int64_t> ownerEquity() const;
  [[nodiscard]] ProfitReliability profitReliability() const;

  // The exchange form: keys in a fixed order, zero groups left out, 64-bit integers exact.
  [[nodiscard]] OrderedJson toJson() const;
  // Reads that form back; a value that is not a number where a number belongs throws
  // nlohmann::json::type_error.
  [[nodiscard]] static ManagerialAccountingReport fromJson(const OrderedJson& json);

  friend bool operator==(const ManagerialAccountingReport&, const ManagerialAccountingReport&) = default;
};

void PrintTo(const ManagerialAccountingReport& report, std::ostream* os);

}  // namespace orvanta
