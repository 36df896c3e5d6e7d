/*
 * Turns the result held in a `ReportsState` into page content: headline figures, then panels
 * (tables, charts and notices) in the order they are appended. `reportPageContentOf` picks one
 * builder by the selected kind, and no widget is made here. Four kinds arrive as typed results;
 * the cash register, inventory and employee kinds arrive as a JSON map read through tolerant
 * helpers. Amounts stay whole piastres until a text helper formats them for a headline or a table,
 * while charts receive the raw numbers. An amount that is not known stays an empty optional and is
 * worded as unavailable, not as zero.
 */
#include "features/reports/presentation/widgets/report_page_content.h"

#include "core/database/ledgers/accounting_statement.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"
#include "core/utils/ordered_json.h"
#include "features/reports/domain/entities/report_labels.h"

#include <cmath>
#include <cstdlib>

namespace orvanta {

namespace report_view {

// An empty amount becomes a sentence saying the historical cost was not recorded, so an unknown
// cost or profit cannot be read as zero. 12345 piastres are 123.45 pounds. Headlines that want a
// shorter wording test the optional before they call this.
QString moneyText(std::optional<int64_t> piastres) {
  if (!piastres) return QStringLiteral("غير متاح — تكلفة تاريخية غير موثقة");
  return formatMoney(Money::fromPiastres(*piastres)) + QStringLiteral(" ج.م");
}

// Words an amount that is taken away from a total. 500 piastres read as 5 pounds with "- " in
// front; -500, a deduction that gives money back, reads as 5 pounds with no sign; zero has no sign
// either. An unknown amount keeps the wording of `moneyText`.
QString deductionText(std::optional<int64_t> piastres) {
  if (!piastres) return moneyText(piastres);
  if (*piastres > 0) return QStringLiteral("- ") + moneyText(piastres);
  if (*piastres == 0) return moneyText(0);
  // The magnitude of the most negative amount does not fit; its money text keeps the sign.
  if (*piastres == INT64_MIN) return moneyText(piastres);
  return moneyText(-*piastres);
}

// The count passes through a double, which is exact for whole numbers up to 2^53.
QString countText(int64_t count) { return formatNumber(static_cast<double>(count), 0); }

QString percentText(double percent, int decimals) { return formatPercent(percent, decimals); }

// Reliability is tested before the sign: a loss of 100 with incomplete costs gets the caution
// colour, not the negative one, because the figure itself may still move. A profit of exactly zero
// counts as positive.
QColor profitColor(const ProfitReliability& reliability, std::optional<int64_t> netProfit) {
  if (reliability.isIncomplete()) return kCaution;
  if (!netProfit) return kUnknown;
  return *netProfit < 0 ? kNegative : kPositive;
}

// Keys match in any letter case, so "Cash" and "CASH" read alike. An unknown key comes back
// exactly as given, so a method without a label here still shows in its table row.
QString paymentMethodLabel(const QString& key) {
  const QString lower = key.toLower();
  if (lower == u"cash") return QStringLiteral("نقدي");
  if (lower == u"card") return QStringLiteral("بطاقة");
  if (lower == u"ewallet" || lower == u"e_wallet") return QStringLiteral("محفظة إلكترونية");
  if (lower == u"mixed") return QStringLiteral("مقسّم");
  if (lower == u"unrecorded") return QStringLiteral("غير مسجّل");
  // A sale on the customer's account reads as the sales history and the receipts name it.
  if (lower == u"on_account") return QStringLiteral("آجل");
  return key;
}

QString costUnavailableNoticeText() {
  return QStringLiteral(
      "تكلفة البضاعة والربح غير متاحين لهذه الفترة: بعض المبيعات أو المرتجعات القديمة سُجلت قبل حفظ تكلفتها "
      "التاريخية، ولن تُقدَّر بالتكلفة الحالية. الإيرادات والنقد والمصروفات المعروضة كاملة.");
}

QString inventoryValuationNoticeText(int64_t productCount, int64_t quantity) {
  // The one text of the page whose figures stay in ASCII digits, as the statement's note writes them.
  return QStringLiteral("تقييم المخزون غير مكتمل") + QStringLiteral(": ") + QString::number(productCount) +
         QStringLiteral(" منتج بكمية ") + QString::number(quantity) +
         QStringLiteral(" لا يزال بلا تقييم؛ لم تُحسب كقيمة صفرية.");
}

}  // namespace report_view

namespace report_page_builders {

using namespace report_view;

// ---- Reading the data map of an envelope: a missing key or a value of another kind reads as
// nothing, so a map from an older version shows zeros instead of failing the page.

int64_t truncatedNumber(const OrderedJson& value) {
  // Fractions are cut toward zero: 12.9 gives 12 and -12.9 gives -12. Text, booleans and null are
  // not numbers and end at the final zero.
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_float()) {
    const double real = std::trunc(value.get<double>());
    // Converting a double outside the range of int64_t is undefined behaviour, so such values,
    // infinities and NaN become 0 first. The limit lies just under 2^63, which is about 9.223e18.
    if (!std::isfinite(real) || std::fabs(real) >= 9.2e18) return 0;
    return static_cast<int64_t>(real);
  }
  return 0;
}

// The caller cannot tell a missing key from a stored zero. A builder that needs the difference has
// to call `findMember` itself.
int64_t dataNumber(const OrderedJson& map, const char* key) {
  const OrderedJson* member = findMember(map, key);
  return member ? truncatedNumber(*member) : 0;
}

// Missing and non-text members both give an empty string, which leaves a blank table cell. The
// employee chart needs to notice a missing name, so it looks the member up directly.
QString dataText(const OrderedJson& map, const char* key) {
  const OrderedJson* member = findMember(map, key);
  return member && member->is_string() ? fromStd(member->get<std::string>()) : QString();
}

// The pointers lead into `map` itself: they hold only while that map lives and is not changed. The
// builders use them up before they return, and the page keeps its own strings. Items that are not
// objects are skipped, so the size counts usable entries only.
std::vector<const OrderedJson*> dataObjects(const OrderedJson& map, const char* key) {
  std::vector<const OrderedJson*> objects;
  const OrderedJson* member = findMember(map, key);
  if (!member || !member->is_array()) return objects;
  for (const OrderedJson& item : *member) {
    if (item.is_object()) objects.push_back(&item);
  }
  return objects;
}

OrderedAmounts dataAmounts(const OrderedJson& map, const char* key) {
  OrderedAmounts amounts;
  const OrderedJson* member = findMember(map, key);
  if (!member || !member->is_object()) return amounts;
  // A value that is not a number keeps its key with the amount 0. When the member is missing or
  // not an object the result is empty, which makes the caller leave its panel out.
  for (auto it = member->begin(); it != member->end(); ++it) amounts[fromStd(it.key())] = truncatedNumber(it.value());
  return amounts;
}

// ---- Rows shared by the profit views

QList<QStringList> netProfitRows(const ProfitReliability& reliability, std::optional<int64_t> netProfit) {
  // The net profit row comes first, with a label that depends on the reliability, then one row for
  // each reason the reliability carries. Both profit views end their statement with these rows, so
  // the wording stays the same in the two.
  QList<QStringList> rows{{CostPresentation::netProfitLabel(reliability), moneyText(netProfit)}};
  for (const CostReason& reason : CostPresentation::reasonDetails(reliability)) rows.append({reason.label, reason.detail});
  return rows;
}

// Gives no rows, one or two, as a zero side is left out. Losses are expected as positive
// magnitudes: 300 piastres lost read as 3 pounds with a minus in front through `deductionText`.
QList<QStringList> gainLossRows(int64_t gains, int64_t losses) {
  QList<QStringList> rows;
  if (gains != 0) rows.append({QStringLiteral("أرباح جرد"), moneyText(gains)});
  if (losses != 0) rows.append({QStringLiteral("خسائر جرد"), deductionText(losses)});
  return rows;
}

// The order of the arguments changes on the way: this takes phase A, verified, estimated, and
// `aggregateShortLabel` takes estimated, phase A, verified. All are int64_t, so the compiler would
// not notice a swap at either call.
QString costBasisLabel(int64_t phaseA, int64_t verified, int64_t estimated) {
  return CostPresentation::aggregateShortLabel(estimated, phaseA, verified);
}

// Keys are written as they stand and in the order of `amounts`; keys that need a translated label,
// such as payment methods, go through tables built by hand instead.
ReportTableContent amountsTable(const QString& title, const QString& keyColumn, const OrderedAmounts& amounts) {
  ReportTableContent table{title, {keyColumn, QStringLiteral("المبلغ")}, {}, false};
  for (const auto& [key, amount] : amounts.entries()) table.rows.append({key, moneyText(amount)});
  return table;
}

// ---- One builder per kind

ReportPageContent sessionsPage(const SessionsReportData& d) {
  ReportPageContent page;
  // The durations are counted in milliseconds and divided as integers, so a started hour or minute
  // is dropped: 5,400,000 ms of play shows 1 hour, and an average of 90,000 ms shows 1 minute.
  page.headline = {
      {QStringLiteral("إجمالي الجلسات"), countText(d.totalSessions), {}, {}},
      {QStringLiteral("إجمالي الإيرادات"), moneyText(d.totalRevenue), {}, {}},
      {QStringLiteral("وقت اللعب"), countText(d.totalPlayTime.count() / 3'600'000), QStringLiteral("ساعة"), {}},
      {QStringLiteral("متوسط الجلسة"), countText(d.averageSessionDuration.count() / 60'000), QStringLiteral("دقيقة"),
       {}},
  };
  if (!d.revenueByResource.empty()) {
    // The chart stays keyed by resource id, with the names in a separate map, so two resources of
    // the same name remain two entries.
    ReportChartContent chart{QStringLiteral("إيرادات الأجهزة"), d.revenueByResource, {}};
    for (const auto& [id, amount] : d.revenueByResource.entries()) chart.labels.insert(id, d.resourceLabel(id));
    page.panels.emplace_back(std::move(chart));
  }
  if (!d.sessionsByResource.empty()) {
    ReportTableContent table{QStringLiteral("الجلسات حسب الجهاز"),
                             {QStringLiteral("الجهاز"), QStringLiteral("الجلسات"), QStringLiteral("الإيرادات")},
                             {},
                             false};
    // The rows follow the resources that have a session count, and the revenue is looked up by the
    // same id. A resource with revenue but no count appears in the chart and not here.
    for (const auto& [id, count] : d.sessionsByResource.entries()) {
      table.rows.append({d.resourceLabel(id), countText(count), moneyText(d.revenueByResource.value(id))});
    }
    page.panels.emplace_back(std::move(table));
  }
  return page;
}

ReportPageContent salesPage(const SalesReportData& d, const EditionKinds& kinds) {
  ReportPageContent page;
  // All four figures are taken as the report gives them; the net is not worked out again from
  // sales and returns.
  page.headline = {
      {QStringLiteral("إجمالي المبيعات"), moneyText(d.totalSales), {}, {}},
      {QStringLiteral("المرتجعات"), moneyText(d.totalReturns), {}, {}},
      {QStringLiteral("صافي المبيعات"), moneyText(d.netSales), {}, {}},
      {QStringLiteral("عدد المعاملات"), countText(d.transactionCount), {}, {}},
  };
  if (!d.salesByCategory.empty()) {
    page.panels.emplace_back(
        ReportChartContent{report_labels::categoryRevenueTitle(kinds), d.salesByCategory, {}});
  }
  if (!d.topProducts.empty()) {
    ReportTableContent table{report_labels::productRevenueTitle(kinds),
                             {QStringLiteral("المنتج"), QStringLiteral("الكمية"), QStringLiteral("الإيرادات"),
                              QStringLiteral("%")},
                             {},
                             false};
    // The share is the report's own percentage, shown to one decimal and not derived from the
    // rows, so a list of top products need not add up to 100.
    for (const TopSellingProduct& p : d.topProducts) {
      table.rows.append({p.productName, countText(p.quantitySold), moneyText(p.revenue),
                         percentText(p.percentageOfTotal, 1)});
    }
    page.panels.emplace_back(std::move(table));
  }
  if (!d.transactionsByPaymentMethod.empty()) {
    ReportTableContent table{
        QStringLiteral("طرق الدفع"), {QStringLiteral("الطريقة"), QStringLiteral("عدد المعاملات")}, {}, false};
    // These values are numbers of transactions, not amounts. The accounting page has a similar
    // table by payment method whose values are piastres, so the two need different text helpers.
    for (const auto& [method, count] : d.transactionsByPaymentMethod.entries()) {
      table.rows.append({paymentMethodLabel(method), countText(count)});
    }
    page.panels.emplace_back(std::move(table));
  }
  return page;
}

ReportPageContent profitLossPage(const ProfitLossReportData& d, const EditionKinds& kinds) {
  const ProfitReliability reliability = d.profitReliability();
  // The margin is shown under the net profit only when no cost line is unknown and no inventory
  // integrity issue is counted. With a single unknown line the headline leaves it blank, even if
  // the report holds a margin.
  const bool clean = reliability.unknownCostLineCount == 0 && reliability.inventoryIntegrityIssueCount == 0;
  ReportPageContent page;
  page.headline = {
      {CostPresentation::netProfitLabel(reliability),
       d.netProfit ? moneyText(d.netProfit) : QStringLiteral("غير متاح"),
       clean && d.profitMargin ? percentText(*d.profitMargin, 2) : QString(), profitColor(reliability, d.netProfit)},
      {QStringLiteral("إجمالي الإيرادات"), moneyText(d.totalRevenue), {}, {}},
      {QStringLiteral("إجمالي المصروفات"), moneyText(d.totalExpenses), {}, {}},
  };
  // One missing figure of the three is enough for the notice. It is appended first so that it
  // stands above the tables whose cells read as unavailable.
  if (!d.costOfGoodsSold || !d.grossProfit || !d.netProfit) page.panels.emplace_back(CostUnavailableNoticeContent{});

  ReportTableContent sources{
      QStringLiteral("مصادر الإيرادات"), {QStringLiteral("المصدر"), QStringLiteral("المبلغ")}, {}, false};
  const std::vector<RevenueSourceLine> lines = d.revenueSourceLines(kinds);
  // The lines are walked twice to put the total in the right place: first those counted in it,
  // then the total, then the rest. With A and C counted and B not, the table reads A, C, total, B,
  // so B is not taken for a part of the sum.
  for (const RevenueSourceLine& line : lines) {
    if (line.includedInTotal) sources.rows.append({line.label, moneyText(line.amount)});
  }
  sources.rows.append({QStringLiteral("الإجمالي"), moneyText(d.totalRevenue)});
  for (const RevenueSourceLine& line : lines) {
    if (!line.includedInTotal) sources.rows.append({line.label, moneyText(line.amount)});
  }
  page.panels.emplace_back(std::move(sources));

  ReportTableContent summary{
      QStringLiteral("ملخص الأرباح والتكلفة"), {QStringLiteral("البند"), QStringLiteral("المبلغ")}, {}, true};
  // The rows follow the calculation downward: cost of goods, its basis, gross profit, inventory
  // gains and losses, expenses, net profit. Amounts that lower the profit go through
  // `deductionText`, results through `moneyText`, so the signs tell the reader which way each row
  // works.
  summary.rows.append({QStringLiteral("تكلفة البضاعة المباعة"), deductionText(d.costOfGoodsSold)});
  summary.rows.append({QStringLiteral("أساس التكلفة"),
                       costBasisLabel(d.phaseACostLineCount, d.verifiedCostLineCount, d.estimatedCostLineCount)});
  summary.rows.append({QStringLiteral("مجمل الربح"), moneyText(d.grossProfit)});
  summary.rows.append(gainLossRows(d.inventoryGains, d.inventoryLosses));
  summary.rows.append({QStringLiteral("إجمالي المصروفات"), deductionText(d.totalExpenses)});
  summary.rows.append(netProfitRows(reliability, d.netProfit));
  page.panels.emplace_back(std::move(summary));

  if (!d.expensesByCategory.empty()) {
    page.panels.emplace_back(
        amountsTable(QStringLiteral("المصروفات حسب الفئة"), QStringLiteral("الفئة"), d.expensesByCategory));
  }
  return page;
}

ReportPageContent cashRegisterPage(const OrderedJson& data) {
  // Held in a variable because the headline uses it twice, for the text and for the colour. Any
  // difference gets the caution colour, a surplus as much as a shortage; only zero is shown as
  // positive.
  const int64_t discrepancy = dataNumber(data, "totalDiscrepancy");
  ReportPageContent page;
  page.headline = {
      {QStringLiteral("عدد الورديات"), countText(dataNumber(data, "totalShifts")), {}, {}},
      {QStringLiteral("الفروقات"), moneyText(discrepancy), {}, discrepancy != 0 ? kCaution : kPositive},
  };
  // The table has a fixed set of rows, so a balance of zero is still listed. The other builders
  // leave a panel out when its list is empty.
  page.panels.emplace_back(ReportTableContent{
      QStringLiteral("ملخص الصندوق"),
      {QStringLiteral("البند"), QStringLiteral("المبلغ")},
      {{QStringLiteral("رصيد الافتتاح"), moneyText(dataNumber(data, "totalOpeningBalance"))},
       {QStringLiteral("الرصيد المتوقع"), moneyText(dataNumber(data, "totalExpectedBalance"))},
       {QStringLiteral("الرصيد الفعلي"), moneyText(dataNumber(data, "totalActualBalance"))},
       {QStringLiteral("رصيد الإغلاق"), moneyText(dataNumber(data, "totalClosingBalance"))}},
      false});
  return page;
}

ReportPageContent inventoryPage(const OrderedJson& data) {
  // Both lists point into `data`, which has to stay unchanged until the tables below are filled.
  const std::vector<const OrderedJson*> low = dataObjects(data, "lowStockProducts");
  const std::vector<const OrderedJson*> out = dataObjects(data, "outOfStockProducts");
  const OrderedAmounts categories = dataAmounts(data, "categoryBreakdown");
  ReportPageContent page;
  // The out-of-stock figure is the size of the same list that fills the last table, so the
  // headline and the rows agree. An empty list passes a default QColor, which sets no colour of
  // its own.
  page.headline = {
      {QStringLiteral("إجمالي المنتجات"), countText(dataNumber(data, "totalProducts")), {}, {}},
      {QStringLiteral("قيمة المخزون (بيع)"), moneyText(dataNumber(data, "totalStockValue")), {}, {}},
      {QStringLiteral("تكلفة المخزون (تقدير)"), moneyText(dataNumber(data, "totalCostValue")), {}, {}},
      {QStringLiteral("المنتجات المنتهية"), countText(static_cast<int64_t>(out.size())), {},
       out.empty() ? QColor() : kNegative},
  };
  if (!categories.empty()) {
    page.panels.emplace_back(ReportChartContent{QStringLiteral("توزيع القيمة المالية حسب الفئة"), categories, {}});
  }
  if (!low.empty()) {
    ReportTableContent table{QStringLiteral("منتجات منخفضة المخزون"),
                             {QStringLiteral("المنتج"), QStringLiteral("الفئة"), QStringLiteral("الكمية الحالية"),
                              QStringLiteral("الحد الأدنى")},
                             {},
                             false};
    // Quantity and reorder level are plain counts. The out-of-stock table below shows a selling
    // price in its last column instead, which is an amount in piastres.
    for (const OrderedJson* p : low) {
      table.rows.append({dataText(*p, "productName"), dataText(*p, "categoryName"),
                         countText(dataNumber(*p, "currentQuantity")), countText(dataNumber(*p, "reorderLevel"))});
    }
    page.panels.emplace_back(std::move(table));
  }
  if (!out.empty()) {
    ReportTableContent table{
        QStringLiteral("منتجات نفدت من المخزن"),
        {QStringLiteral("المنتج"), QStringLiteral("الفئة"), QStringLiteral("سعر البيع")}, {}, false};
    for (const OrderedJson* p : out) {
      table.rows.append(
          {dataText(*p, "productName"), dataText(*p, "categoryName"), moneyText(dataNumber(*p, "unitPrice"))});
    }
    page.panels.emplace_back(std::move(table));
  }
  return page;
}

ReportPageContent employeePerformancePage(const OrderedJson& data, const EditionKinds& kinds) {
  const std::vector<const OrderedJson*> employees = dataObjects(data, "employeeStats");
  ReportPageContent page;
  page.headline.append({QStringLiteral("عدد الموظفين النشطين"), countText(dataNumber(data, "totalEmployees")), {}, {}});
  // An edition without sessions gets neither this figure nor the sessions column further down.
  if (kinds.sessions) {
    page.headline.append(
        {QStringLiteral("جلسات بلا موظف"), countText(dataNumber(data, "unattributedSessionCount")), {}, {}});
  }
  page.headline.append({QStringLiteral("إيراد غير منسوب"), moneyText(dataNumber(data, "unattributedRevenue")), {}, {}});
  page.headline.append({QStringLiteral("شذوذ في الإيراد"), moneyText(dataNumber(data, "revenueAnomaly")), {}, {}});
  // Without employees the page is the headline alone; no empty chart or table is added.
  if (employees.empty()) return page;
  ReportChartContent chart{QStringLiteral("الإيرادات المحققة بواسطة كل موظف"), {}, {}};
  ReportTableContent table{QStringLiteral("جدول أداء الموظفين التفصيلي"), {}, {}, false};
  table.columns = {QStringLiteral("الموظف"), QStringLiteral("الدور")};
  // This column is optional and comes third. The rows below add their sessions cell under the same
  // condition and at the same place; if the two differ, each later cell stands under the wrong
  // heading.
  if (kinds.sessions) table.columns.append(QStringLiteral("الجلسات"));
  table.columns.append({QStringLiteral("المبيعات"), QStringLiteral("الإيرادات"), QStringLiteral("متوسط العملية")});
  for (const OrderedJson* e : employees) {
    // The name is looked up directly because the chart needs a key even when there is none. A
    // missing name is charted as "Unknown", while its table cell stays blank.
    const OrderedJson* name = findMember(*e, "employeeName");
    const QString chartKey = name && name->is_string() ? fromStd(name->get<std::string>()) : QStringLiteral("Unknown");
    chart.values[chartKey] = dataNumber(*e, "totalRevenue");
    QStringList row{dataText(*e, "employeeName"), report_labels::role(dataText(*e, "role"))};
    if (kinds.sessions) row.append(countText(dataNumber(*e, "totalSessions")));
    row.append({countText(dataNumber(*e, "totalSales")), moneyText(dataNumber(*e, "totalRevenue")),
                moneyText(dataNumber(*e, "averageTransactionValue"))});
    table.rows.append(row);
  }
  page.panels.emplace_back(std::move(chart));
  page.panels.emplace_back(std::move(table));
  return page;
}

ReportPageContent accountingPage(const ManagerialAccountingReport& r, const EditionKinds& kinds) {
  // Built from the unknown cost lines and the inventory integrity issues, the same two counts the
  // profit and loss page tests. It drives the label and colour of the net profit and the reason
  // rows under it.
  const ProfitReliability reliability{r.unknownCostLineCount, r.inventoryGainLossIntegrityIssueCount};
  const std::optional<int64_t> netProfit = r.netProfit();
  const int64_t operatingCash = r.cashIn - r.cashOut;
  // Can be negative when more tax was returned than collected. The headline shows it with its
  // sign; the balance table below treats it differently.
  const int64_t taxDue = r.taxCollected - r.taxReturned;
  // One product without a valuation is enough. The stock value then covers only the valued
  // products, so its label, hint and colour change to keep it from being read as the whole stock.
  const bool valuationIncomplete = r.unknownInventoryProductCount != 0;
  const QString inventoryLabel =
      valuationIncomplete ? QStringLiteral("إجمالي المخزون المُقيَّم") : QStringLiteral("المخزون (تقدير)");

  ReportPageContent page;
  // The revenue headline is sales plus sessions before returns; the returns appear as a deduction
  // in the income table. The net profit carries the operating cash flow as its second line, so
  // profit and cash can be compared at a glance.
  page.headline = {
      {CostPresentation::netProfitLabel(reliability), netProfit ? moneyText(netProfit) : QStringLiteral("غير متاح"),
       QStringLiteral("تدفق ") + moneyText(operatingCash), profitColor(reliability, netProfit)},
      {QStringLiteral("الإيرادات"), moneyText(r.salesRevenue + r.sessionsRevenue), {}, {}},
      {QStringLiteral("المصروفات"), moneyText(r.expenses), {}, {}},
      {inventoryLabel, moneyText(r.inventoryValue),
       valuationIncomplete ? QStringLiteral("تقييم المخزون غير مكتمل") : QString(),
       valuationIncomplete ? kCaution : QColor()},
      {QStringLiteral("ضريبة مستحقة"), moneyText(taxDue), {}, {}},
  };
  // Either cost missing, that of the goods sold or that of the goods returned, brings the notice.
  // It is independent of the valuation notice, so a page can show both, this one first.
  if (!r.costOfGoods || !r.returnedCostOfGoods) page.panels.emplace_back(CostUnavailableNoticeContent{});
  if (valuationIncomplete) {
    page.panels.emplace_back(InventoryValuationNoticeContent{r.unknownInventoryProductCount, r.unknownInventoryQuantity});
  }

  ReportTableContent income{QStringLiteral("قائمة الدخل"), {QStringLiteral("البند"), QStringLiteral("المبلغ")}, {}, true};
  // The revenue rows come from the statement formatter, which is given the edition's kinds. The
  // rows after them are the same for all editions.
  for (const auto& [label, amount] : AccountingStatementFormatter(kinds).revenueRows(r)) {
    income.rows.append({label, moneyText(amount)});
  }
  income.rows.append({QStringLiteral("المرتجعات"), deductionText(r.returns)});
  income.rows.append({QStringLiteral("تكلفة البضاعة المباعة"), deductionText(r.netCostOfGoods())});
  income.rows.append({QStringLiteral("أساس التكلفة"),
                      costBasisLabel(r.phaseACostLineCount, r.verifiedCostLineCount, r.estimatedCostLineCount)});
  income.rows.append({QStringLiteral("مجمل الربح"), moneyText(r.grossProfit())});
  income.rows.append(gainLossRows(r.inventoryGains, r.inventoryLosses));
  income.rows.append({QStringLiteral("المصروفات"), deductionText(r.expenses)});
  income.rows.append(netProfitRows(reliability, netProfit));
  page.panels.emplace_back(std::move(income));

  ReportTableContent balance{
      QStringLiteral("الميزانية المبسطة"), {QStringLiteral("البند"), QStringLiteral("المبلغ")}, {}, true};
  balance.rows.append({QStringLiteral("النقد التشغيلي"), moneyText(operatingCash)});
  balance.rows.append({valuationIncomplete ? QStringLiteral("إجمالي المخزون المُقيَّم")
                                           : QStringLiteral("تقدير المخزون بالتكلفة المُدخلة"),
                       moneyText(r.inventoryValue)});
  balance.rows.append({QStringLiteral("إجمالي الأصول"), moneyText(r.totalAssets())});
  // Tax due below zero is not a liability, so the row stops at 0: with 300 piastres collected and
  // 500 returned the headline shows -2 pounds and this row 0.
  balance.rows.append({QStringLiteral("الالتزامات الضريبية"), moneyText(taxDue < 0 ? 0 : taxDue)});
  // The supplier row is left out at zero, while the other balance rows are always listed.
  if (r.supplierPayables != 0) balance.rows.append({QStringLiteral("مستحقات الموردين"), moneyText(r.supplierPayables)});
  balance.rows.append({QStringLiteral("حقوق الملكية"), moneyText(r.ownerEquity())});
  page.panels.emplace_back(std::move(balance));

  if (!r.cashFlowByPaymentMethod.empty()) {
    ReportTableContent cash{QStringLiteral("التدفق النقدي حسب طريقة الدفع"),
                            {QStringLiteral("طريقة الدفع"), QStringLiteral("صافي التدفق")},
                            {},
                            false};
    for (const auto& [method, amount] : r.cashFlowByPaymentMethod.entries()) {
      // A net flow may run either way, so the amount keeps its own sign through `moneyText`;
      // `deductionText` would turn the signs round.
      cash.rows.append({paymentMethodLabel(method), moneyText(amount)});
    }
    page.panels.emplace_back(std::move(cash));
  }
  if (!r.expensesByCategory.empty()) {
    page.panels.emplace_back(
        amountsTable(QStringLiteral("المصروفات حسب البند"), QStringLiteral("البند"), r.expensesByCategory));
  }
  return page;
}

}  // namespace report_page_builders

// Gives the content of the selected kind only. When that kind has no result the answer is empty,
// even if the state still holds results of other kinds. The content is built anew on each call and
// holds its own strings, so it does not depend on the state afterwards.
std::optional<ReportPageContent> reportPageContentOf(const ReportsState& s, const EditionKinds& kinds) {
  using namespace report_page_builders;
  // There is no default case, so a compiler that checks switches over enums can point out a newly
  // added kind that has no builder. A kind without a result breaks out to the empty answer below.
  switch (s.selectedReportType) {
    case ReportTypeFilter::sessions:
      if (s.sessionsReport) return sessionsPage(*s.sessionsReport);
      break;
    case ReportTypeFilter::sales:
      if (s.salesReport) return salesPage(*s.salesReport, kinds);
      break;
    case ReportTypeFilter::profitLoss:
      if (s.profitLossReport) return profitLossPage(*s.profitLossReport, kinds);
      break;
    case ReportTypeFilter::cashRegister:
      // For this kind, the inventory and the employees only the envelope's data map is passed on,
      // and the tolerant readers above take it from there. `kinds` goes only to builders whose
      // titles, rows or columns depend on the edition.
      if (s.cashRegisterReport) return cashRegisterPage(s.cashRegisterReport->data);
      break;
    case ReportTypeFilter::inventory:
      if (s.inventoryReport) return inventoryPage(s.inventoryReport->data);
      break;
    case ReportTypeFilter::employeePerformance:
      if (s.employeePerformanceReport) return employeePerformancePage(s.employeePerformanceReport->data, kinds);
      break;
    case ReportTypeFilter::accounting:
      if (s.accountingReport) return accountingPage(*s.accountingReport, kinds);
      break;
  }
  return std::nullopt;
}

}  // namespace orvanta
