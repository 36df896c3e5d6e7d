/*
 * Lays out a finished report as labelled rows in four sections and supplies the short texts that
 * describe how far its profit can be relied on. Nothing is read from the database; figures come
 * from the report's fields and methods, with only signs, net cash and tax due worked out here. The
 * same reliability value drives the profit label, its emphasis and the reason rows, so these agree
 * with each other.
 */
#include "core/database/ledgers/accounting_statement.h"

#include "core/utils/arabic_format.h"
#include "core/utils/money.h"

namespace orvanta {
namespace {

using E = AccountingRowEmphasis;

// An unknown amount stays unknown instead of becoming zero. Negation is a checked subtraction from
// 0 because the smallest 64-bit value has no positive counterpart.
std::optional<int64_t> negated(const std::optional<int64_t>& v) {
  if (!v) return std::nullopt;
  return checkedSubtractSignedInt64(0, *v, QStringLiteral("statement amount"));
}

// A plain int64_t matches this overload exactly, so figures that always exist do not pass through
// an optional.
int64_t negated(int64_t v) { return checkedSubtractSignedInt64(0, v, QStringLiteral("statement amount")); }

}  // namespace

std::vector<AccountingStatementSection> AccountingStatementFormatter::sections(const ManagerialAccountingReport& r) const {
  const ProfitReliability reliability = r.profitReliability();
  // One unvalued product is enough to change the inventory label and mark the asset and equity
  // totals incomplete.
  const bool unvalued = r.unknownInventoryProductCount != 0;
  // Worked out once and used in both the balance and the cash section, so the two rows cannot
  // differ.
  const int64_t netCash = checkedSubtractSignedInt64(r.cashIn, r.cashOut, QStringLiteral("net cash"));
  const int64_t taxDue = checkedSubtractSignedInt64(r.taxCollected, r.taxReturned, QStringLiteral("tax due"));

  AccountingStatementSection income{QStringLiteral("قائمة الدخل"), {}};
  for (const auto& [label, amount] : revenueRows(r)) income.rows.push_back({label, amount, E::plain, std::nullopt});
  income.rows.push_back({QStringLiteral("المرتجعات"), negated(r.returns), E::plain, std::nullopt});
  // If the net cost is unknown, the row is still listed, but without an amount.
  income.rows.push_back({QStringLiteral("تكلفة البضاعة المباعة"), negated(r.netCostOfGoods()), E::plain, std::nullopt});
  income.rows.push_back({QStringLiteral("مجمل الربح"), r.grossProfit(), E::finalTotal, std::nullopt});
  // Stock count rows appear only when they are not zero; a loss of 250 is listed as -250.
  if (r.inventoryGains != 0) income.rows.push_back({QStringLiteral("أرباح جرد"), r.inventoryGains, E::plain, std::nullopt});
  if (r.inventoryLosses != 0) {
    income.rows.push_back({QStringLiteral("خسائر جرد"), negated(r.inventoryLosses), E::plain, std::nullopt});
  }
  income.rows.push_back({QStringLiteral("المصروفات"), negated(r.expenses), E::plain, std::nullopt});
  // The row keeps whatever amount netProfit gives; incompleteness shows in the label and the
  // emphasis.
  income.rows.push_back({CostPresentation::netProfitLabel(reliability), r.netProfit(),
                         reliability.isIncomplete() ? E::incomplete : E::finalTotal, std::nullopt});
  // Reason rows follow the profit they qualify. They carry no amount, so they add nothing to the
  // section, and their count goes into the note.
  for (const CostReason& reason : CostPresentation::reasonDetails(reliability)) {
    income.rows.push_back({reason.label, std::nullopt, E::incomplete, reason.detail});
  }

  AccountingStatementSection balance{QStringLiteral("الميزانية المبسطة"), {}};
  balance.rows.push_back({QStringLiteral("النقد التشغيلي"), netCash, E::plain, std::nullopt});
  // The figure is the valued total in both cases; only the label changes, to say that it covers
  // just the products that have a value.
  balance.rows.push_back({unvalued ? QStringLiteral("إجمالي المخزون المُقيَّم") : QStringLiteral("تقدير المخزون بالتكلفة المُدخلة"),
                          r.inventoryValue, E::plain, std::nullopt});
  if (unvalued) {
    // States the gap as a product count and a quantity in the note, with the amount left empty so
    // that the missing value is not read as zero.
    balance.rows.push_back({QStringLiteral("تقييم المخزون غير مكتمل"), std::nullopt, E::incomplete,
                            QString::number(r.unknownInventoryProductCount) + QStringLiteral(" منتج بكمية ") +
                                QString::number(r.unknownInventoryQuantity) +
                                QStringLiteral(" لا يزال بلا تقييم؛ لم تُحسب كقيمة صفرية.")});
  }
  balance.rows.push_back({QStringLiteral("إجمالي الأصول"), r.totalAssets(), unvalued ? E::incomplete : E::finalTotal, std::nullopt});
  balance.rows.push_back({QStringLiteral("الالتزامات الضريبية"), r.liabilities(), E::plain, std::nullopt});
  // Payables are listed as a positive amount, and only when there are some.
  if (r.supplierPayables != 0) {
    balance.rows.push_back({QStringLiteral("مستحقات الموردين"), r.supplierPayables, E::plain, std::nullopt});
  }
  balance.rows.push_back({QStringLiteral("حقوق الملكية"), r.ownerEquity(), unvalued ? E::incomplete : E::finalTotal, std::nullopt});

  // With 1400 collected and 150 returned, the rows read 1400, -150 and 1250. The final row comes
  // from the checked subtraction above, not from adding up the rows.
  AccountingStatementSection tax{QStringLiteral("ملخص الضريبة"),
                                 {{QStringLiteral("ضريبة محصلة"), r.taxCollected, E::plain, std::nullopt},
                                  {QStringLiteral("ضريبة مرتجعة"), negated(r.taxReturned), E::plain, std::nullopt},
                                  {QStringLiteral("ضريبة مستحقة"), taxDue, E::finalTotal, std::nullopt}}};
  AccountingStatementSection cash{QStringLiteral("التدفق النقدي"),
                                  {{QStringLiteral("النقد الداخل"), r.cashIn, E::plain, std::nullopt},
                                   {QStringLiteral("النقد الخارج"), negated(r.cashOut), E::plain, std::nullopt},
                                   {QStringLiteral("صافي التدفق التشغيلي"), netCash, E::finalTotal, std::nullopt}}};
  // The order is fixed: income, balance, tax, cash flow.
  return {income, balance, tax, cash};
}

std::vector<std::pair<QString, int64_t>> AccountingStatementFormatter::revenueRows(const ManagerialAccountingReport& r) const {
  std::vector<std::pair<QString, int64_t>> rows{{QStringLiteral("مبيعات المنتجات"), r.salesRevenue}};
  // An edition with sessions shows this row even at zero. Without them, a remaining amount,
  // positive or negative, is still listed under a general label, so the rows do not silently drop
  // revenue.
  if (kinds_.sessions) {
    rows.emplace_back(QStringLiteral("إيراد الجلسات"), r.sessionsRevenue);
  } else if (r.sessionsRevenue != 0) {
    rows.emplace_back(QStringLiteral("إيرادات أخرى"), r.sessionsRevenue);
  }
  return rows;
}

QString CostPresentation::netProfitLabel(const ProfitReliability& reliability) {
  return reliability.isIncomplete() ? QStringLiteral("صافي الربح (غير مكتمل)") : QStringLiteral("صافي الربح");
}

QString CostPresentation::profitMarginText(std::optional<double> margin, const ProfitReliability& reliability) {
  // Tested before the margin itself, so a margin that was computed from incomplete data is
  // withheld.
  if (reliability.isIncomplete()) return QStringLiteral("غير متاح");
  if (!margin) return QStringLiteral("غير متاح — تكلفة تاريخية غير موثقة");
  // Two decimals are written even when they are zeros: 12.5 becomes 12.50%.
  return QString::number(*margin, 'f', 2) + QLatin1Char('%');
}

// Lists unknown cost lines first, then inventory integrity issues. A count of zero adds no entry,
// so the result is empty when both are zero.
std::vector<CostReason> CostPresentation::reasonDetails(const ProfitReliability& reliability) {
  std::vector<CostReason> reasons;
  if (reliability.unknownCostLineCount > 0) {
    reasons.push_back({QStringLiteral("بنود بتكلفة غير معروفة"),
                       formatNumber(static_cast<double>(reliability.unknownCostLineCount))});
  }
  if (reliability.inventoryIntegrityIssueCount > 0) {
    reasons.push_back({QStringLiteral("مشكلات سلامة أرباح وخسائر الجرد"),
                       formatNumber(static_cast<double>(reliability.inventoryIntegrityIssueCount))});
  }
  return reasons;
}

// The order of the tests decides the label. Counts of 0 estimated, 3 phaseA, 0 verified give the
// entered-cost label, as do three zeros; 2, 3, 0 give the mixed one; 2, 0, 5 give the estimated
// one; 0, 0, 5 give the verified one.
QString CostPresentation::aggregateShortLabel(int64_t estimated, int64_t phaseA, int64_t verified) {
  if (verified == 0 && estimated == 0) return QStringLiteral("تقدير تكلفة المنتج المُدخلة");
  if (phaseA > 0) return QStringLiteral("أساس تكلفة مختلط");
  if (estimated > 0) return QStringLiteral("متوسط مرجح متحرك تقديري");
  return QStringLiteral("متوسط مرجح متحرك موثّق");
}

}  // namespace orvanta
