/*
 * Turns a report's stored data map into a document of finished texts. reportDocumentOf picks a
 * function by the report's type; that function parses report.data into a typed struct, formats its
 * values and hands them to a DocumentBuilder, whose take() yields the result. Rows go to whichever
 * section was opened last, so the order of builder calls is the printed order, and a section has
 * to be opened before its first row. Breakdown lists and maps that are empty get no section, which
 * keeps bare headings out. Edition kinds change some words, rows and columns.
 */
#include "features/reports/data/services/report_document.h"

#include "core/costing/cost_basis.h"
#include "core/database/ledgers/accounting_statement.h"
#include "core/database/ledgers/managerial_accounting_report.h"
#include "core/utils/money.h"
#include "core/utils/ordered_json.h"
#include "features/reports/data/services/report_export_texts.h"
#include "features/reports/domain/entities/report_data.h"
#include "features/reports/domain/entities/report_labels.h"


#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

namespace orvanta {

namespace {

using report_export::countText;
using report_export::deductionText;
using report_export::durationText;
using report_export::moneyText;

// An absent value in a table cell: a shift still open, a count not taken.
const QString kNoValue = QStringLiteral("—");

// Fills one document section by section.
class DocumentBuilder {
 public:
  // Title, period and footer are fixed from the report before any section exists. The word follows
  // the prefix, so sales gives "تقرير المبيعات".
  DocumentBuilder(const Report& report, const QString& titleWord) {
    document_.title = QStringLiteral("تقرير ") + titleWord;
    document_.periodLine = report_export::periodLine(report);
    document_.footerLine = report_export::footerLine(report);
  }

  // A section of label-value rows; an empty title gives no heading.
  DocumentBuilder& keyValues(const QString& title = {}) {
    ReportSection section;
    section.title = title;
    document_.sections.push_back(std::move(section));
    return *this;
  }
  DocumentBuilder& row(const QString& label, const QString& value, ReportRowTone tone = ReportRowTone::plain) {
    // The empty third member leaves the row's profit unset, which tells it apart from the net
    // profit headline.
    current().rows.push_back({{label, value}, tone, std::nullopt});
    return *this;
  }
  // A titled table under its headings, with the headings' relative widths.
  DocumentBuilder& table(const QString& title, QStringList columns, std::vector<double> weights,
                         ReportSection::Style style = ReportSection::Style::summary) {
    // Headings, weights and the cells of later rows are matched by position, so the caller passes
    // equally long lists; the lengths are stored as given.
    ReportSection section;
    section.kind = ReportSection::Kind::table;
    section.style = style;
    section.title = title;
    section.columns = std::move(columns);
    section.columnWeights = std::move(weights);
    document_.sections.push_back(std::move(section));
    return *this;
  }
  DocumentBuilder& cells(QStringList values, ReportRowTone tone = ReportRowTone::plain) {
    current().rows.push_back({std::move(values), tone, std::nullopt});
    return *this;
  }

  // The net profit's headline with the reasons its figures are not complete, label first.
  DocumentBuilder& netProfit(const ProfitReliability& reliability, std::optional<int64_t> netProfit) {
    // Tone and sign answer different questions: the tone says whether the figures are complete,
    // the sign what the amount is. An incomplete profit of -1250 is a caution row that still
    // carries negative.
    const bool complete = !reliability.isIncomplete();
    // Absence is tested first because reading an empty optional is undefined. Zero counts as
    // positive: -1 gives negative, 0 and 1 give positive.
    const ReportProfitSign sign = !netProfit       ? ReportProfitSign::unknown
                                  : *netProfit < 0 ? ReportProfitSign::negative
                                                   : ReportProfitSign::positive;
    current().rows.push_back({{CostPresentation::netProfitLabel(reliability), moneyText(netProfit)},
                              complete ? ReportRowTone::total : ReportRowTone::caution,
                              sign});
    // The headline opened no section, so the reasons land right under it in the same one, as do
    // rows the caller chains afterwards.
    for (const CostReason& reason : CostPresentation::reasonDetails(reliability))
      row(reason.label, reason.detail, ReportRowTone::caution);
    return *this;
  }

  // A statement section of the accounting report: item and amount, the note standing in for the
  // amount where a row has one.
  DocumentBuilder& statement(const AccountingStatementSection& section) {
    table(section.title, {QStringLiteral("البند"), QStringLiteral("المبلغ")}, {2, 1}, ReportSection::Style::statement);
    for (const AccountingStatementRow& r : section.rows) {
      // Emphasis values other than these two become plain rows.
      const ReportRowTone tone = r.emphasis == AccountingRowEmphasis::finalTotal   ? ReportRowTone::total
                                 : r.emphasis == AccountingRowEmphasis::incomplete ? ReportRowTone::caution
                                                                                   : ReportRowTone::plain;
      // A note wins even where the row also has an amount, and the amount is then not printed.
      cells({r.label, r.note ? *r.note : moneyText(r.amount)}, tone);
    }
    return *this;
  }
  // A name-to-amount map as a statement section of plain rows; nothing for an empty map.
  DocumentBuilder& amounts(const QString& title, const OrderedAmounts& map, QString (*name)(const QString&) = nullptr) {
    // Returning before a section is opened leaves the previous section current; rows chained after
    // an empty map would land there.
    if (map.empty()) return *this;
    AccountingStatementSection section{title, {}};
    // Without a name function the key itself becomes the label. The note is left empty, so the
    // amount is what gets printed.
    for (const auto& [key, amount] : map.entries())
      section.rows.push_back({name ? name(key) : key, amount, AccountingRowEmphasis::plain, {}});
    // Going through statement() gives these rows the same headings, widths and style as the
    // accounting sections before them.
    return statement(section);
  }

  DocumentBuilder& footerFollowsContent() {
    document_.footerFollowsContent = true;
    return *this;
  }

  // Moves the document out, so the builder is spent after this call; the functions below end with
  // it.
  ReportDocument take() { return std::move(document_); }

 private:
  // back() on an empty vector is undefined, so keyValues(), table() or statement() must have run
  // first. The reference is fetched anew for each row, since opening a section may reallocate the
  // vector.
  ReportSection& current() { return document_.sections.back(); }

  ReportDocument document_;
};

// The three counts share one type, so a swapped pair would still compile; callers pass estimated,
// phase A, verified in this order.
QString costBasisText(int64_t estimated, int64_t phaseA, int64_t verified) {
  return CostPresentation::aggregateShortLabel(estimated, phaseA, verified);
}

// A money cell that may be absent (a shift still open, a count not taken).
QString optionalMoneyText(const std::optional<int64_t>& piastres) { return piastres ? moneyText(piastres) : kNoValue; }

// Hours worked, written back as the whole minutes they were made of.
QString workHoursText(double hours) {
  // Many whole minutes have no exact binary fraction of an hour: 125 minutes is 2.08333 hours, and
  // multiplying back can land just under 125. Rounding restores 125, where truncation could print
  // a minute less.
  const auto minutes = static_cast<int64_t>(std::llround(hours * 60.0));
  return durationText(std::chrono::minutes(minutes));
}

ReportDocument sessionsDocument(const Report& report) {
  const SessionsReportData data = SessionsReportData::fromJson(report.data);
  DocumentBuilder b(report, report_export::titleWord(report.type));
  b.keyValues(QStringLiteral("ملخص الجلسات"))
      .row(QStringLiteral("إجمالي الجلسات"), countText(data.totalSessions))
      .row(QStringLiteral("إجمالي وقت اللعب"), durationText(data.totalPlayTime))
      .row(QStringLiteral("إجمالي الإيرادات"), moneyText(data.totalRevenue))
      .row(QStringLiteral("متوسط مدة الجلسة"), durationText(data.averageSessionDuration));
  // The breakdown is a second section of label-value rows rather than a table. Rows follow the
  // order of the map's entries.
  if (!data.sessionsByResource.empty()) {
    b.keyValues(QStringLiteral("الجلسات حسب الجهاز"));
    for (const auto& [resource, count] : data.sessionsByResource.entries())
      b.row(data.resourceLabel(resource), countText(count));
  }
  return b.take();
}

ReportDocument salesDocument(const Report& report, const EditionKinds& kinds) {
  const SalesReportData data = SalesReportData::fromJson(report.data);
  DocumentBuilder b(report, report_export::titleWord(report.type));
  b.keyValues(QStringLiteral("ملخص المبيعات"))
      .row(QStringLiteral("إجمالي المبيعات"), moneyText(data.totalSales))
      .row(QStringLiteral("إجمالي المرتجعات"), moneyText(data.totalReturns))
      .row(QStringLiteral("صافي المبيعات"), moneyText(data.netSales))
      .row(QStringLiteral("عدد المعاملات"), countText(data.transactionCount));
  if (!data.topProducts.empty()) {
    b.table(report_labels::productRevenueTitle(kinds),
            {QStringLiteral("المنتج"), QStringLiteral("الكمية"), QStringLiteral("الإيرادات")}, {1, 1, 1});
    // At most ten products are printed, in the order stored, since nothing is sorted here: twelve
    // products give indexes 0 to 9, four give all four.
    for (size_t i = 0; i < data.topProducts.size() && i < 10; ++i) {
      const TopSellingProduct& p = data.topProducts[i];
      b.cells({p.productName, countText(p.quantitySold), moneyText(p.revenue)});
    }
  }
  return b.take();
}

// Prints income first, then costs, then the net result. The totals are read from the parsed data,
// not added up from the printed rows.
ReportDocument profitLossDocument(const Report& report, const EditionKinds& kinds) {
  const ProfitLossReportData data = ProfitLossReportData::fromJson(report.data);
  // One reliability value serves both the net profit row and the margin below it, so the two judge
  // completeness from the same facts.
  const ProfitReliability reliability = data.profitReliability();
  DocumentBuilder b(report, report_export::titleWord(report.type));
  // The parts of the total, as the screen shows them; its of-which line stays on the screen.
  b.keyValues(QStringLiteral("الإيرادات"));
  for (const RevenueSourceLine& line : data.revenueSourceLines(kinds)) {
    // Printing a line that is outside the total would leave the listed parts no longer adding up
    // to the total row beneath them.
    if (line.includedInTotal) b.row(QStringLiteral("إيرادات ") + line.label, moneyText(line.amount));
  }
  b.row(QStringLiteral("إجمالي الإيرادات"), moneyText(data.totalRevenue));
  // Costs go through deductionText, so a cost of 1250 piastres reads "- 12.50 ج.م"; gross profit
  // is a result and keeps its own sign through moneyText.
  b.keyValues(QStringLiteral("المصروفات"))
      .row(QStringLiteral("تكلفة البضاعة المباعة"), deductionText(data.costOfGoodsSold))
      .row(QStringLiteral("أساس التكلفة"),
           costBasisText(data.estimatedCostLineCount, data.phaseACostLineCount, data.verifiedCostLineCount))
      .row(QStringLiteral("مجمل الربح"), moneyText(data.grossProfit));
  // Both rows join the expenses section and are left out at zero. An amount of 500 reads "5.00
  // ج.م" as a gain and "- 5.00 ج.م" as a loss.
  if (data.inventoryGains != 0) b.row(QStringLiteral("أرباح جرد"), moneyText(data.inventoryGains));
  if (data.inventoryLosses != 0) b.row(QStringLiteral("خسائر جرد"), deductionText(data.inventoryLosses));
  b.row(QStringLiteral("إجمالي المصروفات"), deductionText(data.totalExpenses));
  // The untitled section sets the net profit apart; without it the headline would join the expense
  // rows above.
  b.keyValues()
      .netProfit(reliability, data.netProfit)
      .row(QStringLiteral("هامش الربح"), CostPresentation::profitMarginText(data.profitMargin, reliability));
  return b.take();
}

ReportDocument accountingDocument(const Report& report, const EditionKinds& kinds) {
  const ManagerialAccountingReport data = ManagerialAccountingReport::fromJson(report.data);
  DocumentBuilder b(report, report_export::titleWord(report.type));
  // The net profit leads this report, where the profit and loss report ends with it. Cash flow is
  // cash in minus cash out through a checked helper, as plain signed overflow is undefined: 10000
  // in and 12500 out gives "- 25.00 ج.م".
  b.keyValues()
      .netProfit(data.profitReliability(), data.netProfit())
      .row(QStringLiteral("صافي التدفق التشغيلي"),
           moneyText(checkedSubtractSignedInt64(data.cashIn, data.cashOut, QStringLiteral("operating cash flow"))),
           ReportRowTone::total)
      .row(QStringLiteral("أساس التكلفة"),
           costBasisText(data.estimatedCostLineCount, data.phaseACostLineCount, data.verifiedCostLineCount));
  // The formatter decides which statement sections exist and in what order; this loop keeps that
  // order.
  for (const AccountingStatementSection& section : AccountingStatementFormatter(kinds).sections(data)) b.statement(section);
  // Payment methods are stored as keys and go through a label function; expense categories are
  // printed as stored.
  b.amounts(QStringLiteral("التدفق النقدي حسب طريقة الدفع"), data.cashFlowByPaymentMethod, report_labels::paymentMethod);
  b.amounts(QStringLiteral("المصروفات حسب البند"), data.expensesByCategory);
  // The other documents built here keep the flag's default, with the footer at the foot of the
  // last page.
  return b.footerFollowsContent().take();
}

ReportDocument cashRegisterDocument(const Report& report) {
  const CashRegisterReportData data = CashRegisterReportData::fromJson(report.data);
  DocumentBuilder b(report, report_export::titleWord(report.type));
  // A discrepancy in either direction turns its row to caution; zero keeps it plain.
  b.keyValues(QStringLiteral("ملخص الصندوق"))
      .row(QStringLiteral("عدد الورديات"), countText(data.totalShifts))
      .row(QStringLiteral("رصيد الافتتاح"), moneyText(data.totalOpeningBalance))
      .row(QStringLiteral("الرصيد المتوقع"), moneyText(data.totalExpectedBalance))
      .row(QStringLiteral("الرصيد الفعلي"), moneyText(data.totalActualBalance))
      .row(QStringLiteral("رصيد الإغلاق"), moneyText(data.totalClosingBalance))
      .row(QStringLiteral("الفروقات"), moneyText(data.totalDiscrepancy),
           data.totalDiscrepancy != 0 ? ReportRowTone::caution : ReportRowTone::plain);
  if (!data.shiftSummaries.empty()) {
    // Seven headings, seven weights and seven cells per shift belong together; adding a column
    // means changing all three lists.
    b.table(QStringLiteral("الورديات"),
            {QStringLiteral("الموظف"), QStringLiteral("الفتح"), QStringLiteral("الإغلاق"),
             QStringLiteral("رصيد الافتتاح"), QStringLiteral("الرصيد المتوقع"), QStringLiteral("الرصيد الفعلي"),
             QStringLiteral("الفرق")},
            {1, 1.35, 1.35, 1.1, 1.1, 1.1, 1.1});
    for (const ReportShiftSummary& s : data.shiftSummaries) {
      // The presence test comes first, so an absent discrepancy stays plain and prints a dash. 0
      // stays plain with "0.00 ج.م", and -500 becomes caution with "- 5.00 ج.م".
      const bool differs = s.discrepancy && *s.discrepancy != 0;
      // Actual balance and discrepancy go through optionalMoneyText because moneyText prints the
      // unknown historical cost text for an absent value, which would mislead for a shift still
      // open or not counted.
      b.cells({s.employeeName, report_export::dateTimeText(s.openedAt),
               s.closedAt ? report_export::dateTimeText(*s.closedAt) : QStringLiteral("مفتوحة"),
               moneyText(s.openingBalance), moneyText(s.expectedBalance), optionalMoneyText(s.actualBalance),
               optionalMoneyText(s.discrepancy)},
              differs ? ReportRowTone::caution : ReportRowTone::plain);
    }
  }
  if (!data.transactionsByPaymentMethod.empty()) {
    // Built as a plain summary table, unlike the accounting report, whose payment map goes through
    // amounts() and gets the statement style.
    b.table(QStringLiteral("المبالغ حسب طريقة الدفع"), {QStringLiteral("طريقة الدفع"), QStringLiteral("المبلغ")},
            {2, 1});
    for (const auto& [method, amount] : data.transactionsByPaymentMethod.entries())
      b.cells({report_labels::paymentMethod(method), moneyText(amount)});
  }
  return b.take();
}

ReportDocument inventoryDocument(const Report& report) {
  const InventoryReportData data = InventoryReportData::fromJson(report.data);
  DocumentBuilder b(report, report_export::titleWord(report.type));
  // The low stock and sold out counts are the sizes of the lists printed below, so summary and
  // tables agree.
  b.keyValues(QStringLiteral("ملخص المخزون"))
      .row(QStringLiteral("إجمالي المنتجات"), countText(data.totalProducts))
      .row(QStringLiteral("قيمة المخزون (بيع)"), moneyText(data.totalStockValue))
      .row(QStringLiteral("تكلفة المخزون (تقدير)"), moneyText(data.totalCostValue))
      .row(QStringLiteral("منتجات منخفضة المخزون"), countText(static_cast<int64_t>(data.lowStockProducts.size())))
      .row(QStringLiteral("المنتجات المنتهية"), countText(static_cast<int64_t>(data.outOfStockProducts.size())));
  if (!data.lowStockProducts.empty()) {
    b.table(QStringLiteral("منتجات منخفضة المخزون"),
            {QStringLiteral("المنتج"), QStringLiteral("الفئة"), QStringLiteral("الكمية الحالية"),
             QStringLiteral("الحد الأدنى")},
            {2, 1.5, 1, 1});
    for (const ProductStockInfo& p : data.lowStockProducts)
      b.cells({p.productName, p.categoryName, countText(p.currentQuantity), countText(p.reorderLevel)});
  }
  if (!data.outOfStockProducts.empty()) {
    b.table(QStringLiteral("منتجات نفدت من المخزن"),
            {QStringLiteral("المنتج"), QStringLiteral("الفئة"), QStringLiteral("سعر البيع")}, {2, 1.5, 1});
    for (const ProductStockInfo& p : data.outOfStockProducts)
      b.cells({p.productName, p.categoryName, moneyText(p.unitPrice)});
  }
  if (!data.categoryBreakdown.empty()) {
    b.table(QStringLiteral("توزيع القيمة المالية حسب الفئة"), {QStringLiteral("الفئة"), QStringLiteral("القيمة (بيع)")},
            {2, 1});
    // Category names are printed as stored, while the movement types below are keys that need a
    // label function.
    for (const auto& [category, value] : data.categoryBreakdown.entries()) b.cells({category, moneyText(value)});
  }
  if (!data.movementsByType.empty()) {
    b.table(QStringLiteral("حركات المخزون حسب النوع"), {QStringLiteral("نوع الحركة"), QStringLiteral("عدد الحركات")},
            {2, 1});
    for (const auto& [type, count] : data.movementsByType.entries())
      b.cells({report_labels::movementType(type), countText(count)});
  }
  if (!data.topMovedProducts.empty()) {
    b.table(QStringLiteral("المنتجات الأكثر حركة"),
            {QStringLiteral("المنتج"), QStringLiteral("الحركات"), QStringLiteral("الوارد"), QStringLiteral("الصادر"),
             QStringLiteral("صافي التغيير")},
            {2, 1, 1, 1, 1});
    // These are quantities, not money: a net change of -3 prints as "-3", with no space after the
    // sign as an amount would have.
    for (const ProductMovementInfo& m : data.topMovedProducts) {
      b.cells({m.productName, countText(m.totalMovements), countText(m.quantityIn), countText(m.quantityOut),
               countText(m.netChange)});
    }
  }
  return b.take();
}

ReportDocument employeePerformanceDocument(const Report& report, const EditionKinds& kinds) {
  const EmployeePerformanceReportData data = EmployeePerformanceReportData::fromJson(report.data);
  DocumentBuilder b(report, report_export::titleWord(report.type));
  b.keyValues(QStringLiteral("ملخص الأداء")).row(QStringLiteral("عدد الموظفين النشطين"), countText(data.totalEmployees));
  // The call chain breaks here because this row depends on the edition. Without sessions it is
  // left out, and the rows after it still join the same section.
  if (kinds.sessions) b.row(QStringLiteral("جلسات بلا موظف"), countText(data.unattributedSessionCount));
  b.row(QStringLiteral("إيراد غير منسوب"), moneyText(data.unattributedRevenue))
      .row(QStringLiteral("شذوذ في الإيراد"), moneyText(data.revenueAnomaly),
           data.revenueAnomaly != 0 ? ReportRowTone::caution : ReportRowTone::plain);
  if (!data.employeeStats.empty()) {
    // Sessions add a third column: six headings and weights with them, five without. The row loop
    // tests the same flag, and the two have to change together or values slide under the wrong
    // heading.
    if (kinds.sessions) {
      b.table(QStringLiteral("جدول أداء الموظفين التفصيلي"),
              {QStringLiteral("الموظف"), QStringLiteral("الدور"), QStringLiteral("الجلسات"), QStringLiteral("المبيعات"),
               QStringLiteral("الإيرادات"), QStringLiteral("متوسط العملية")},
              {1.5, 1, 1, 1, 1.3, 1.3});
    } else {
      b.table(QStringLiteral("جدول أداء الموظفين التفصيلي"),
              {QStringLiteral("الموظف"), QStringLiteral("الدور"), QStringLiteral("المبيعات"), QStringLiteral("الإيرادات"),
               QStringLiteral("متوسط العملية")},
              {1.5, 1, 1, 1.3, 1.3});
    }
    for (const EmployeeStats& e : data.employeeStats) {
      QStringList cells{e.employeeName, report_labels::role(e.role)};
      // The session count goes in after the role and before the sales to match the heading order.
      if (kinds.sessions) cells << countText(e.totalSessions);
      cells << countText(e.totalSales) << moneyText(e.totalRevenue) << moneyText(e.averageTransactionValue);
      b.cells(std::move(cells));
    }
    // Shifts and hours form a table of their own over the same employees, with the same columns
    // whether or not the edition has sessions.
    b.table(QStringLiteral("الورديات وساعات العمل"),
            {QStringLiteral("الموظف"), QStringLiteral("الورديات"), QStringLiteral("ساعات العمل")}, {1.5, 1, 1.5});
    // For 7.75 hours workHoursText gets 465 minutes, printed as "7 ساعة و 45 دقيقة".
    for (const EmployeeStats& e : data.employeeStats)
      b.cells({e.employeeName, countText(e.shiftsWorked), workHoursText(e.totalWorkHours)});
  }
  // Tested apart from the employee list, since the top performers are a separate list in the data;
  // its order is kept.
  if (!data.topPerformers.empty()) {
    b.table(QStringLiteral("الأعلى إيراداً"), {QStringLiteral("الموظف"), QStringLiteral("الإيرادات")}, {2, 1});
    for (const EmployeeStats& e : data.topPerformers) b.cells({e.employeeName, moneyText(e.totalRevenue)});
  }
  return b.take();
}

}  // namespace

QStringList ReportDocument::texts() const {
  // Title, period and footer go in even when empty, a section heading only when present. Tones,
  // styles and the profit sign are left out, so documents that differ just in looks give equal
  // lists.
  QStringList out{title, periodLine};
  for (const ReportSection& section : sections) {
    if (!section.title.isEmpty()) out << section.title;
    // A key-value section has no columns, so this adds nothing for it.
    out << section.columns;
    for (const ReportRow& row : section.rows) out << row.cells;
  }
  out << footerLine;
  return out;
}

// The sessions, cash register and inventory documents do not vary with the edition, so kinds is
// not passed on to them.
ReportDocument reportDocumentOf(const Report& report, const EditionKinds& kinds) {
  switch (report.type) {
    case ReportType::sessions:
      return sessionsDocument(report);
    case ReportType::sales:
      return salesDocument(report, kinds);
    case ReportType::profitLoss:
      return profitLossDocument(report, kinds);
    case ReportType::cashRegister:
      return cashRegisterDocument(report);
    case ReportType::inventory:
      return inventoryDocument(report);
    case ReportType::employeePerformance:
      return employeePerformanceDocument(report, kinds);
    case ReportType::accounting:
      return accountingDocument(report, kinds);
  }
  // A value outside the enumerators, such as a number cast to the enum, falls through the switch
  // and ends here before any builder is made, so titleWord's fallback word is not reached this
  // way.
  throw ReportFormatError("نوع تقرير غير معروف");
}

}  // namespace orvanta
