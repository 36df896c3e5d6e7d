#pragma once

#include "core/costing/cost_basis.h"
#include "core/database/ledgers/managerial_accounting_report.h"
#include "core/edition/edition_kinds.h"
#include "core/utils/date_time.h"
#include "core/utils/ordered_json_fwd.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace orvanta {

// The result records of the reports. Amounts are piastres, counts whole numbers; maps keep the
// order their keys were first written in (OrderedAmounts for whole numbers).
//
// The JSON readers (fromJson) are what the exporters rebuild a record with: a required key that
// is missing, or a value of the wrong kind, throws ReportFormatError (a runtime error whose text
// names the key), so an export of a broken map fails instead of printing zeros. The inventory,
// cash register and employee records require every key they write; a value they write as null
// may be null.

class ReportFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text keys to reals, or to texts, in first-written order.
using OrderedReals = std::vector<std::pair<QString, double>>;
using OrderedTexts = std::vector<std::pair<QString, QString>>;

struct TopSellingProduct {
  QString productId;
  QString productName;
  int64_t quantitySold = 0;
  int64_t revenue = 0;
  double percentageOfTotal = 0;  // of the summed revenue of all products

  [[nodiscard]] OrderedJson toJson() const;
  [[nodiscard]] static TopSellingProduct fromJson(const OrderedJson& json);

  friend bool operator==(const TopSellingProduct&, const TopSellingProduct&) = default;
};

struct SalesReportData {
  int64_t totalSales = 0;
  int64_t totalReturns = 0;
  int64_t netSales = 0;
  int64_t transactionCount = 0;
  std::vector<TopSellingProduct> topProducts;
  OrderedAmounts salesByCategory;              // category name -> piastres
  OrderedAmounts transactionsByPaymentMethod;  // payment method -> count

  [[nodiscard]] OrderedJson toJson() const;
  [[nodiscard]] static SalesReportData fromJson(const OrderedJson& json);

  friend bool operator==(const SalesReportData&, const SalesReportData&) = default;
};

struct SessionsReportData {
  int64_t totalSessions = 0;
  std::chrono::milliseconds totalPlayTime{0};
  int64_t totalRevenue = 0;
  std::chrono::milliseconds averageSessionDuration{0};
  OrderedAmounts sessionsByResource;       // resource id -> count
  OrderedAmounts revenueByResource;        // resource id -> piastres
  OrderedReals averageDurationByResource;  // resource id -> minutes
  OrderedTexts resourceLabels;             // resource id -> label

  // The resource's label, or "مورد محذوف" when it has none.
  [[nodiscard]] QString resourceLabel(const QString& resourceId) const;

  // Durations are written as whole minutes, so a read-back drops their seconds.
  [[nodiscard]] OrderedJson toJson() const;
  [[nodiscard]] static SessionsReportData fromJson(const OrderedJson& json);

  friend bool operator==(const SessionsReportData&, const SessionsReportData&) = default;
};

struct ProductStockInfo {
  QString productId;
  QString productName;
  QString categoryName;
  int64_t currentQuantity = 0;
  int64_t reorderLevel = 0;
  int64_t unitPrice = 0;  // the selling price
  int64_t costPrice = 0;
  int64_t stockValue = 0;

  [[nodiscard]] OrderedJson toJson() const;
  [[nodiscard]] static ProductStockInfo fromJson(const OrderedJson& json);

  friend bool operator==(const ProductStockInfo&, const ProductStockInfo&) = default;
};

struct ProductMovementInfo {
  QString productId;
  QString productName;
  int64_t totalMovements = 0;
  int64_t quantityIn = 0;
  int64_t quantityOut = 0;  // positive
  int64_t netChange = 0;

  [[nodiscard]] OrderedJson toJson() const;
  [[nodiscard]] static ProductMovementInfo fromJson(const OrderedJson& json);

  friend bool operator==(const ProductMovementInfo&, const ProductMovementInfo&) = default;
};

struct InventoryReportData {
  int64_t totalProducts = 0;
  int64_t totalStockValue = 0;
  int64_t totalCostValue = 0;
  std::vector<ProductStockInfo> lowStockProducts;
  std::vector<ProductStockInfo> outOfStockProducts;
  OrderedAmounts movementsByType;
  std::vector<ProductMovementInfo> topMovedProducts;
  OrderedAmounts categoryBreakdown;

  [[nodiscard]] OrderedJson toJson() const;
  [[nodiscard]] static InventoryReportData fromJson(const OrderedJson& json);

  friend bool operator==(const InventoryReportData&, const InventoryReportData&) = default;
};

// One cash-drawer shift as the cash register report lists it (the cash register feature keeps a
// summary of its own for its screen).
struct ReportShiftSummary {
  QString shiftId;
  QString employeeName;
  DateTime openedAt;
  std::optional<DateTime> closedAt;
  int64_t openingBalance = 0;
  std::optional<int64_t> closingBalance;
  int64_t expectedBalance = 0;
  std::optional<int64_t> actualBalance;
  std::optional<int64_t> discrepancy;

  // The times are written as ISO-8601 text in local time and read back from it.
  [[nodiscard]] OrderedJson toJson() const;
  [[nodiscard]] static ReportShiftSummary fromJson(const OrderedJson& json);

  friend bool operator==(const ReportShiftSummary&, const ReportShiftSummary&) = default;
};

struct CashRegisterReportData {
  int64_t totalShifts = 0;
  int64_t totalOpeningBalance = 0;
  int64_t totalClosingBalance = 0;
  int64_t totalExpectedBalance = 0;
  int64_t totalActualBalance = 0;
  int64_t totalDiscrepancy = 0;
  std::vector<ReportShiftSummary> shiftSummaries;
  OrderedAmounts transactionsByPaymentMethod;  // payment method -> signed piastres

  [[nodiscard]] OrderedJson toJson() const;
  [[nodiscard]] static CashRegisterReportData fromJson(const OrderedJson& json);

  friend bool operator==(const CashRegisterReportData&, const CashRegisterReportData&) = default;
};

struct EmployeeStats {
  QString employeeId;
  QString employeeName;
  QString role;
  int64_t totalSessions = 0;
  int64_t totalSales = 0;  // sale rows
  int64_t totalRevenue = 0;
  int64_t averageTransactionValue = 0;
  int64_t shiftsWorked = 0;
  double totalWorkHours = 0;

  [[nodiscard]] OrderedJson toJson() const;
  [[nodiscard]] static EmployeeStats fromJson(const OrderedJson& json);

  friend bool operator==(const EmployeeStats&, const EmployeeStats&) = default;
};

struct EmployeePerformanceReportData {
  int64_t totalEmployees = 0;
  std::vector<EmployeeStats> employeeStats;
  std::vector<EmployeeStats> topPerformers;  // at most 10
  int64_t unattributedSessionCount = 0;
  int64_t unattributedRevenue = 0;  // never negative
  int64_t revenueAnomaly = 0;       // never negative

  [[nodiscard]] OrderedJson toJson() const;
  [[nodiscard]] static EmployeePerformanceReportData fromJson(const OrderedJson& json);

  friend bool operator==(const EmployeePerformanceReportData&, const EmployeePerformanceReportData&) = default;
};

struct RevenueSourceLine {
  QString label;
  int64_t amount = 0;
  bool includedInTotal = true;  // false: a share of another line

  friend bool operator==(const RevenueSourceLine&, const RevenueSourceLine&) = default;
};

struct ProfitLossReportData {
  int64_t totalRevenue = 0;
  int64_t sessionsRevenue = 0;
  int64_t salesRevenue = 0;
  int64_t cafeteriaRevenue = 0;
  int64_t totalExpenses = 0;
  int64_t inventoryGains = 0;
  int64_t inventoryLosses = 0;
  int64_t inventoryGainLossIntegrityIssueCount = 0;
  int64_t unknownCostLineCount = 0;
  int64_t phaseACostLineCount = 0;
  int64_t verifiedCostLineCount = 0;
  int64_t estimatedCostLineCount = 0;
  OrderedAmounts expensesByCategory;
  std::optional<int64_t> costOfGoodsSold;  // none when a cost is unknown
  std::optional<int64_t> grossProfit;
  std::optional<int64_t> netProfit;
  std::optional<double> profitMargin;  // percent; none without a net profit

  // The lines that make up totalRevenue, then the of-which lines. A lounge: ("الجلسات", sessions),
  // ("المبيعات", sales), ("استخدام الباقات", package use, only when not 0) and ("منها كافتيريا",
  // cafeteria, not in the total). A shop: ("المبيعات", sales) and ("أخرى", whatever the lounge's
  // kinds still earned, only when not 0). The lines in the total always add up to totalRevenue.
  [[nodiscard]] std::vector<RevenueSourceLine> revenueSourceLines(const EditionKinds& kinds = {}) const;
  // The package revenue in totalRevenue: what neither sessionsRevenue nor salesRevenue holds.
  [[nodiscard]] int64_t packageRevenue() const;
  [[nodiscard]] ProfitReliability profitReliability() const {
    return {unknownCostLineCount, inventoryGainLossIntegrityIssueCount};
  }

  // The seven stock and cost-line figures are written only in their groups when one is not 0.
  [[nodiscard]] OrderedJson toJson() const;
  [[nodiscard]] static ProfitLossReportData fromJson(const OrderedJson& json);

  friend bool operator==(const ProfitLossReportData&, const ProfitLossReportData&) = default;
};

void PrintTo(const SalesReportData& data, std::ostream* os);
void PrintTo(const SessionsReportData& data, std::ostream* os);
void PrintTo(const ProfitLossReportData& data, std::ostream* os);
void PrintTo(const InventoryReportData& data, std::ostream* os);
void PrintTo(const CashRegisterReportData& data, std::ostream* os);
void PrintTo(const EmployeePerformanceReportData& data, std::ostream* os);

}  // namespace orvanta
