#pragma once

#include "core/costing/cost_basis.h"
#include "core/database/ledgers/managerial_accounting_report.h"
#include "core/edition/edition_kinds.h"
#include "core/widgets/stat_strip.h"
#include "features/reports/presentation/cubit/reports_state.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace orvanta {

// What the result view of one report kind shows, worked out from the reports state before any
// widget is made: the headline figures and the panels in their order. Every figure is already a
// display text (Arabic-Indic digits); only the chart keeps its amounts.

// A titled table of text cells. With `wrapValues`, texts of columns that are not numeric take as
// many lines as they need.
struct ReportTableContent {
  QString title;
  QStringList columns;
  QList<QStringList> rows;
  bool wrapValues = false;

  friend bool operator==(const ReportTableContent&, const ReportTableContent&) = default;
};

// A titled horizontal bar chart: one bar per entry, in order, under its label (or the key itself).
struct ReportChartContent {
  QString title;
  OrderedAmounts values;  // key -> piastres
  QHash<QString, QString> labels;

  [[nodiscard]] QString labelOf(const QString& key) const { return labels.value(key, key); }
  friend bool operator==(const ReportChartContent&, const ReportChartContent&) = default;
};

// "Cost of goods and profit are unavailable for this period" notice.
struct CostUnavailableNoticeContent {
  friend bool operator==(const CostUnavailableNoticeContent&, const CostUnavailableNoticeContent&) = default;
};

// "The stock valuation is incomplete" notice with the unvalued products and their quantity.
struct InventoryValuationNoticeContent {
  int64_t productCount = 0;
  int64_t quantity = 0;
  friend bool operator==(const InventoryValuationNoticeContent&, const InventoryValuationNoticeContent&) = default;
};

using ReportPanelContent =
    std::variant<ReportChartContent, ReportTableContent, CostUnavailableNoticeContent, InventoryValuationNoticeContent>;

struct ReportPageContent {
  QList<StatStripItem> headline;
  std::vector<ReportPanelContent> panels;
};

// The page of the state's selected kind, in the words of the edition's kinds; none while that kind
// has no result (the initial view).
[[nodiscard]] std::optional<ReportPageContent> reportPageContentOf(const ReportsState& state,
                                                                   const EditionKinds& kinds = {});

// The result views' texts and colours.
namespace report_view {

inline const QColor kCaution{0x8F, 0x55, 0x00};
inline const QColor kNegative{0xC4, 0x35, 0x2B};
inline const QColor kPositive{0x1F, 0x7A, 0x4D};
inline const QColor kUnknown{0x45, 0x45, 0x4C};

// "غير متاح — تكلفة تاريخية غير موثقة" for an absent amount, else its money text and " ج.م".
[[nodiscard]] QString moneyText(std::optional<int64_t> piastres);
// An amount that is subtracted: "- " before a positive amount, 0 as is, a negative one unsigned.
[[nodiscard]] QString deductionText(std::optional<int64_t> piastres);
[[nodiscard]] QString countText(int64_t count);
[[nodiscard]] QString percentText(double percent, int decimals);
[[nodiscard]] QColor profitColor(const ProfitReliability& reliability, std::optional<int64_t> netProfit);
// "cash" -> "نقدي", ...; a key it does not know is shown as stored.
[[nodiscard]] QString paymentMethodLabel(const QString& key);
[[nodiscard]] QString costUnavailableNoticeText();
[[nodiscard]] QString inventoryValuationNoticeText(int64_t productCount, int64_t quantity);

}  // namespace report_view

}  // namespace orvanta
