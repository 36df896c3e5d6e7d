/*
 * Tests the reports feature in layers: page content built from plain state, table, chart and panel
 * layout widgets on their own, then the whole screen over a seeded database and through the
 * router. The content tests put a result into a ReportsState and read the headline and the ordered
 * panels that reportPageContentOf returns. The screen tests drive a real cubit, pressing buttons
 * found by object name and waiting for loading to end before they look at the page. Those tests
 * share one fixture whose fixed clock decides the date ranges and whose temporary folder receives
 * the exports. Amounts are whole piastres throughout, so 300 prints as 3.00.
 */
#include "core/database/ledgers/accounting_report_calculator.h"
#include "core/database/tables/categories_table.h"
#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/utils/bidi_numbers.h"
#include "core/utils/ordered_json.h"
#include "core/widgets/app_page_frame.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_segmented_control.h"
#include "core/widgets/app_text.h"
#include "core/widgets/feedback.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_header.h"
#include "core/widgets/retail_shell.h"
#include "core/widgets/stat_strip.h"
#include "features/reports/data/reports_data_registration.h"
#include "features/reports/data/repositories/accounting_repository_impl.h"
#include "features/reports/data/repositories/reports_repository_impl.h"
#include "features/reports/data/services/excel_export_service.h"
#include "features/reports/data/services/pdf_export_service.h"
#include "features/reports/domain/usecases/generate_accounting_report.h"
#include "features/reports/domain/usecases/report_usecases.h"
#include "features/reports/presentation/cubit/reports_cubit.h"
#include "features/reports/presentation/reports_presentation_registration.h"
#include "features/reports/presentation/screens/reports_screen.h"
#include "features/reports/presentation/widgets/report_controls_panel.h"
#include "features/reports/presentation/widgets/report_page_content.h"
#include "features/reports/presentation/widgets/report_panels.h"
#include "features/reports/presentation/widgets/report_results_view.h"
#include "features/reports/presentation/widgets/report_table_view.h"

#include "core/database/ledgers/ledger_seed.h"
#include "support/fake_platform_channels.h"
#include "support/reports_use_cases.h"
#include "support/amount_texts.h"
#include "support/await_future.h"
#include "support/edition_texts.h"
#include "support/screen_texts.h"
#include "support/fake_clock.h"
#include "support/fake_sign_in.h"
#include "support/screenshot.h"
#include "support/signed_out_auth.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QTextOption>
#include <QFile>
#include <QHelpEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace orvanta::testing {
namespace {

using report_view::deductionText;
using report_view::moneyText;

// The long text that moneyText and deductionText give for an absent amount. The headline uses a
// shorter form, and one cell holding this text is enough to make a table column count as text.
const QString kUnknownCost = QStringLiteral("غير متاح — تكلفة تاريخية غير موثقة");

// Expected cells go through the same formatter as the page, so the tests using this check which
// amount stands where. The digits themselves are pinned down by MoneyAndDeductionTexts.
QString money(int64_t piastres) { return moneyText(piastres); }

// Without a current bar the answer is an empty string, so a test comparing the text fails with a
// message and does not dereference null.
QString messageBarText(QWidget* anchor) {
  MessageBar* bar = MessageBar::current(anchor);
  return bar ? bar->text() : QString();
}

// Reads one panel as the kind T. The reference points into `page`, which therefore has to outlive
// it. Panels are addressed by position, so a notice at the front moves each table behind it on by
// one.
template <class T>
const T& panelAt(const ReportPageContent& page, size_t index) {
  // This check only records the failure; at() below then throws for an index past the end, which
  // ends the test there.
  EXPECT_LT(index, page.panels.size());
  const T* panel = std::get_if<T>(&page.panels.at(index));
  EXPECT_NE(panel, nullptr) << "panel " << index << " has another kind";
  // A panel of another kind is recorded as a failure and an empty T is returned. Being static, it
  // stays valid after the return, so the test can go on to its other checks.
  static const T none{};
  return panel ? *panel : none;
}

// Builds the page with the default edition. A state without a result is a recorded failure and
// gives an empty page, so callers that index the headline must have stored a result for the
// selected kind.
ReportPageContent pageOf(const ReportsState& state) {
  const std::optional<ReportPageContent> page = reportPageContentOf(state);
  EXPECT_TRUE(page.has_value());
  return page.value_or(ReportPageContent{});
}

// Puts one result into the state through a pointer to member, so the same helper serves each kind
// that has a data type of its own. Nothing ties `kind` to `field`: a caller that passes a
// mismatched pair gets a state whose selected kind has no result.
template <class Data>
ReportsState stateWith(ReportTypeFilter kind, Data data, ReportResult<Data> ReportsState::*field) {
  ReportsState s;
  s.selectedReportType = kind;
  s.*field = std::make_shared<const Data>(std::move(data));
  return s;
}

// The three kinds named below share the Report type and carry their figures in a JSON map. For a
// kind other than these the report is built but stored nowhere, so the state comes back without a
// result.
ReportsState envelopeState(ReportTypeFilter kind, OrderedJson data) {
  ReportsState s;
  s.selectedReportType = kind;
  Report r;
  r.type = reportTypeOf(kind);
  r.data = std::move(data);
  auto stored = std::make_shared<const Report>(std::move(r));
  if (kind == ReportTypeFilter::cashRegister) s.cashRegisterReport = stored;
  if (kind == ReportTypeFilter::inventory) s.inventoryReport = stored;
  if (kind == ReportTypeFilter::employeePerformance) s.employeePerformanceReport = stored;
  return s;
}

// A consistent base that tests copy and then bend: 60000 + 40000 = 100000 revenue, less 20000 cost
// = 80000 gross, and with no expenses 80000 net, which is 80 % of the revenue. The 15000 of the
// cafeteria is part of the revenue and not added to it. All the optional cost figures are set, so
// this base brings up no cost notice.
ProfitLossReportData profitLoss() {
  ProfitLossReportData d;
  d.sessionsRevenue = 60000;
  d.salesRevenue = 40000;
  d.cafeteriaRevenue = 15000;
  d.totalRevenue = 100000;
  d.totalExpenses = 0;
  d.costOfGoodsSold = 20000;
  d.grossProfit = 80000;
  d.netProfit = 80000;
  d.profitMargin = 80.0;
  d.verifiedCostLineCount = 4;
  return d;
}

// ---- What each kind's page says

TEST(ReportPageContentTest, AKindWithoutAResultShowsTheInitialViewAlsoWhenOthersHaveResults) {
  ReportsState s = stateWith(ReportTypeFilter::sales, SalesReportData{}, &ReportsState::salesReport);
  EXPECT_TRUE(reportPageContentOf(s).has_value());
  // The sales result stays in the state; the selected kind alone decides which result becomes a
  // page.
  s.selectedReportType = ReportTypeFilter::profitLoss;
  EXPECT_FALSE(reportPageContentOf(s).has_value());
}

TEST(ReportPageContentTest, MoneyAndDeductionTexts) {
  // Each row holds an amount, its plain text and its text as a deduction. A deduction turns the
  // sign round: 300 gets a leading minus with a space, -1250 loses its minus, and zero has no sign
  // in either form. An absent amount gives the same unknown text twice.
  expectAmountTexts(moneyText, deductionText,
                    {
                        {std::nullopt, kUnknownCost, kUnknownCost},
                        {0, QStringLiteral("٠٫٠٠ ج.م"), QStringLiteral("٠٫٠٠ ج.م")},
                        {300, QStringLiteral("٣٫٠٠ ج.م"), QStringLiteral("- ٣٫٠٠ ج.م")},
                        {-1250, QStringLiteral("-١٢٫٥٠ ج.م"), QStringLiteral("١٢٫٥٠ ج.م")},
                        {123456789, QStringLiteral("١٬٢٣٤٬٥٦٧٫٨٩ ج.م"), QStringLiteral("- ١٬٢٣٤٬٥٦٧٫٨٩ ج.م")},
                    });
}

// "eWallet" lower-cases to "ewallet" and "E_WALLET" to "e_wallet"; both have the same label, yet
// they remain two rows because rows are not merged by label. "voucher" has no translation and
// appears unchanged. The rows keep the order in which the methods were stored.
TEST(ReportPageContentTest, PaymentMethodsAreTranslatedByTheirLowerCasedKeyAndOthersShownAsStored) {
  SalesReportData d;
  d.transactionsByPaymentMethod = {{QStringLiteral("cash"), 3},     {QStringLiteral("eWallet"), 2},
                                   {QStringLiteral("on_account"), 1}, {QStringLiteral("E_WALLET"), 1},
                                   {QStringLiteral("Mixed"), 4},    {QStringLiteral("unrecorded"), 1},
                                   {QStringLiteral("voucher"), 1}};
  const ReportPageContent page = pageOf(stateWith(ReportTypeFilter::sales, d, &ReportsState::salesReport));
  ASSERT_EQ(page.panels.size(), 1u);
  const auto& table = panelAt<ReportTableContent>(page, 0);
  QStringList labels;
  for (const QStringList& row : table.rows) labels.append(row[0]);
  EXPECT_EQ(labels, (QStringList{"نقدي", "محفظة إلكترونية", "آجل", "محفظة إلكترونية", "مقسّم", "غير مسجّل", "voucher"}));
  EXPECT_EQ(table.rows[0][1], QStringLiteral("٣"));
}

// Two stages over one data object: first all the cost figures are absent, then a net profit is
// present but rests on lines of unknown cost. The second stage builds on what the first has reset.
TEST(ReportPageContentTest, ProfitLossWithUnknownCostShowsUnavailableFiguresAndTheNoticeFirst) {
  ProfitLossReportData d = profitLoss();
  // Absent is different from zero here: a reset figure must read as unavailable, where 0 would
  // print as an amount.
  d.costOfGoodsSold.reset();
  d.grossProfit.reset();
  d.netProfit.reset();
  d.profitMargin.reset();
  ReportPageContent page = pageOf(stateWith(ReportTypeFilter::profitLoss, d, &ReportsState::profitLossReport));
  EXPECT_EQ(page.headline[0].value, QStringLiteral("غير متاح"));
  EXPECT_TRUE(page.headline[0].caption.isEmpty());
  EXPECT_EQ(page.headline[0].valueColor, report_view::kUnknown);
  // The notice takes panel 0, so the revenue sources are at 1 and the summary at 2. Without a
  // notice they are at 0 and 1, as in the loss test that follows.
  EXPECT_TRUE(std::holds_alternative<CostUnavailableNoticeContent>(page.panels.at(0)));
  const auto& sources = panelAt<ReportTableContent>(page, 1);
  QStringList labels;
  for (const QStringList& row : sources.rows) labels.append(row[0]);
  // The cafeteria row comes after the total because it is a share of an amount already counted,
  // not a further source.
  EXPECT_EQ(labels, (QStringList{"الجلسات", "المبيعات", "الإجمالي", "منها كافتيريا"}));
  const auto& summary = panelAt<ReportTableContent>(page, 2);
  // The unknown text is far longer than an amount, so the summary lets its values wrap and does
  // not cut them.
  EXPECT_TRUE(summary.wrapValues);
  EXPECT_EQ(summary.rows[0], (QStringList{"تكلفة البضاعة المباعة", kUnknownCost}));
  EXPECT_EQ(summary.rows[2], (QStringList{"مجمل الربح", kUnknownCost}));
  EXPECT_EQ(summary.rows.back()[1], kUnknownCost);

  // With unknown-cost lines: the incomplete label, the caution colour, no margin even when one is
  // stored, and the reason under the net profit row.
  d.unknownCostLineCount = 2;
  d.netProfit = 5000;
  d.profitMargin = 5.0;
  // Assigning to `page` replaces its panels, so `sources` and `summary` from the first stage must
  // not be read from here on. The summary is fetched again below, still at 2, since cost and gross
  // profit remain absent in `d`.
  page = pageOf(stateWith(ReportTypeFilter::profitLoss, d, &ReportsState::profitLossReport));
  EXPECT_EQ(page.headline[0].label, QStringLiteral("صافي الربح (غير مكتمل)"));
  EXPECT_EQ(page.headline[0].valueColor, report_view::kCaution);
  EXPECT_TRUE(page.headline[0].caption.isEmpty());
  const auto& incomplete = panelAt<ReportTableContent>(page, 2);
  bool reasonShown = false;
  // The reason must stand directly under the net profit row, so each row is looked at together
  // with the next. The bound i + 1 < size keeps that look-ahead inside the list, also when the
  // list is empty.
  for (qsizetype i = 0; i + 1 < incomplete.rows.size(); ++i) {
    if (incomplete.rows[i][0] == u"صافي الربح (غير مكتمل)") {
      reasonShown = incomplete.rows[i + 1][0] == u"بنود بتكلفة غير معروفة";
    }
  }
  EXPECT_TRUE(reasonShown);
}

// A loss in place of a profit: -1250 of 100000 revenue is a margin of -1.25 %, which the caption
// shows with two decimals.
TEST(ReportPageContentTest, ProfitLossLossGainsAndExpenses) {
  ProfitLossReportData d = profitLoss();
  d.netProfit = -1250;
  d.profitMargin = -1.25;
  d.inventoryLosses = 300;
  // The categories hold 50000 while the base's total expenses stay 0. The total row prints the
  // stored total and does not add up the categories, as the zero expected below shows.
  d.expensesByCategory = {{QStringLiteral("إيجار"), 50000}};
  const ReportPageContent page = pageOf(stateWith(ReportTypeFilter::profitLoss, d, &ReportsState::profitLossReport));
  EXPECT_EQ(page.headline[0].value, QStringLiteral("-١٢٫٥٠ ج.م"));
  EXPECT_EQ(page.headline[0].valueColor, report_view::kNegative);
  EXPECT_EQ(page.headline[0].caption, report_view::percentText(-1.25, 2));
  ASSERT_EQ(page.panels.size(), 3u);  // no notice: every figure is known
  const auto& summary = panelAt<ReportTableContent>(page, 1);
  EXPECT_TRUE(summary.rows.contains(QStringList({"خسائر جرد", QStringLiteral("- ٣٫٠٠ ج.م")})));
  // A zero total still has its row, and as a deduction of zero it prints without a minus.
  EXPECT_TRUE(summary.rows.contains(QStringList({"إجمالي المصروفات", QStringLiteral("٠٫٠٠ ج.م")})));
  // The loss was set and the gain was not, so the loss has a row and the gain has none: these two
  // rows depend on there being an amount.
  for (const QStringList& row : summary.rows) EXPECT_NE(row[0], QStringLiteral("أرباح جرد"));
  EXPECT_EQ(panelAt<ReportTableContent>(page, 2).title, QStringLiteral("المصروفات حسب الفئة"));
}

// Goes through cash register, inventory and employees in turn, each with a map that leaves most
// keys out. A missing number reads as zero and a missing text as empty, so a sparse map still
// gives a full headline.
TEST(ReportPageContentTest, EnvelopeKindsReadTheirDataMapWithMissingKeysAsZero) {
  // Cash register: the discrepancy's colour, and whole-number totals from reals.
  ReportPageContent page = pageOf(envelopeState(
      ReportTypeFilter::cashRegister, OrderedJson{{"totalShifts", 3}, {"totalOpeningBalance", 10050.9}}));
  EXPECT_EQ(page.headline[0].value, QStringLiteral("٣"));
  // The map has no discrepancy key. It reads as zero, and a drawer without a difference is shown
  // in the positive colour; -200 below changes that to caution.
  EXPECT_EQ(page.headline[1].valueColor, report_view::kPositive);
  // Reals are cut to whole piastres, not rounded: 10050.9 becomes 10050 and not 10051.
  EXPECT_EQ(panelAt<ReportTableContent>(page, 0).rows[0][1], money(10050));
  EXPECT_EQ(panelAt<ReportTableContent>(page, 0).rows[3][1], money(0));
  page = pageOf(envelopeState(ReportTypeFilter::cashRegister, OrderedJson{{"totalDiscrepancy", -200}}));
  EXPECT_EQ(page.headline[1].valueColor, report_view::kCaution);

  // Inventory: the out-of-stock count in the negative colour and the product tables.
  OrderedJson inventory{{"totalProducts", 5},
                        {"categoryBreakdown", {{"مشروبات", 12000.7}}},
                        {"outOfStockProducts", OrderedJson::array({{{"productName", "شاي"}, {"unitPrice", 500}}})}};
  page = pageOf(envelopeState(ReportTypeFilter::inventory, inventory));
  // The map stores no count of its own. The 1 is the number of entries in the out-of-stock list.
  EXPECT_EQ(page.headline[3].value, QStringLiteral("١"));
  EXPECT_EQ(page.headline[3].valueColor, report_view::kNegative);
  ASSERT_EQ(page.panels.size(), 2u);
  EXPECT_EQ(panelAt<ReportChartContent>(page, 0).values.value(QStringLiteral("مشروبات")), 12000);
  // The product has no value for the middle column, which is left as an empty text; the unit price
  // after it is still formatted as money.
  EXPECT_EQ(panelAt<ReportTableContent>(page, 1).rows[0], (QStringList{"شاي", "", money(500)}));
  page = pageOf(envelopeState(ReportTypeFilter::inventory, OrderedJson::object()));
  // An empty map gives headline figures but no panels at all: a chart or table without entries is
  // left out here, not shown empty.
  EXPECT_TRUE(page.panels.empty());
  // An invalid QColor means no colour of its own, so the negative colour appears only when
  // something is out of stock.
  EXPECT_FALSE(page.headline[3].valueColor.isValid());

  // Employees: a name that comes again keeps its place with the later revenue; both rows stay.
  OrderedJson employees{{"totalEmployees", 2},
                        {"employeeStats", OrderedJson::array({{{"employeeName", "سارة"}, {"totalRevenue", 1000}},
                                                              {{"role", "employee"}, {"totalRevenue", 50}},
                                                              {{"employeeName", "سارة"}, {"totalRevenue", 2500}}})}};
  page = pageOf(envelopeState(ReportTypeFilter::employeePerformance, employees));
  const auto& chart = panelAt<ReportChartContent>(page, 0);
  // Revenues are stored under the name and not added up: the second 1000-to-2500 entry overwrites
  // the first, so the result is 2500 and not 3500. The entry without a name goes under "Unknown"
  // in the chart, while the table further down leaves its name cell empty.
  EXPECT_EQ(chart.values, (OrderedAmounts{{QStringLiteral("سارة"), 2500}, {QStringLiteral("Unknown"), 50}}));
  // Looks at the order by itself: overwriting the value must not move the name behind the entry
  // that came in between.
  EXPECT_EQ(chart.values.entries().front().first, QStringLiteral("سارة"));
  const auto& table = panelAt<ReportTableContent>(page, 1);
  ASSERT_EQ(table.rows.size(), 3);
  EXPECT_EQ(table.rows[1][0], QString());
  EXPECT_EQ(table.rows[1][1], QStringLiteral("موظف"));  // the role's label, as the export prints it
}

// Checks the same data twice, as rows on the page and as the source lines behind them, because a
// reader who adds up the printed sources should arrive at the printed total.
TEST(ReportPageContentTest, TheRevenueSourcesAddUpToTheirTotalInEitherEdition) {
  struct Case {
    const char* name;
    AppEdition edition;
    int64_t sessions, sales, total;
    std::vector<std::pair<QString, int64_t>> rows;  // label and amount, the total and the of-which line included
  };
  // A total above the listed sources is explained by a further row. In the lounge 12400 - 10250 -
  // 1750 = 400 is package use; in the shop, which does not name sessions, 12400 - 1750 = 10650
  // goes under "other". When nothing is left over, that row is missing. The cafeteria stays at the
  // base's 15000 in all four cases and is listed in the lounge only.
  const std::vector<Case> cases = {
      {"a lounge without package use", AppEdition::lounge, 60000, 40000, 100000,
       {{"الجلسات", 60000}, {"المبيعات", 40000}, {"الإجمالي", 100000}, {"منها كافتيريا", 15000}}},
      {"a lounge with 4.00 of package use", AppEdition::lounge, 10250, 1750, 12400,
       {{"الجلسات", 10250}, {"المبيعات", 1750}, {"استخدام الباقات", 400}, {"الإجمالي", 12400},
        {"منها كافتيريا", 15000}}},
      {"a shop", AppEdition::retail, 0, 1750, 1750, {{"المبيعات", 1750}, {"الإجمالي", 1750}}},
      {"a shop over a lounge's file", AppEdition::retail, 10250, 1750, 12400,
       {{"المبيعات", 1750}, {"أخرى", 10650}, {"الإجمالي", 12400}}},
  };
  for (const Case& c : cases) {
    ProfitLossReportData d = profitLoss();
    d.sessionsRevenue = c.sessions;
    d.salesRevenue = c.sales;
    d.totalRevenue = c.total;
    // The edition is passed explicitly here; it decides which sources are named and whether the
    // cafeteria line appears.
    const std::optional<ReportPageContent> page =
        reportPageContentOf(stateWith(ReportTypeFilter::profitLoss, d, &ReportsState::profitLossReport),
                            EditionKinds::of(c.edition));
    ASSERT_TRUE(page.has_value());
    const auto& sources = panelAt<ReportTableContent>(*page, 0);
    QList<QStringList> expected;
    for (const auto& [label, amount] : c.rows) expected.append({label, money(amount)});
    EXPECT_EQ(sources.rows, expected) << c.name;
    int64_t parts = 0;
    // The of-which line has to be skipped when adding. For the lounge with package use, counting
    // the cafeteria would give 12400 + 15000 = 27400.
    for (const RevenueSourceLine& line : d.revenueSourceLines(EditionKinds::of(c.edition))) {
      if (line.includedInTotal) parts += line.amount;
    }
    EXPECT_EQ(parts, c.total) << c.name;
  }
}

// Covers the figures the accounting page derives: cash flow 50000 - 10000 = 40000, revenue 30000 +
// 20000 = 50000, and tax 100 collected - 400 returned = -300.
TEST(ReportPageContentTest, AccountingTaxDuePayablesAndValuation) {
  ManagerialAccountingReport r;
  r.salesRevenue = 30000;
  r.sessionsRevenue = 20000;
  r.taxCollected = 100;
  r.taxReturned = 400;
  r.cashIn = 50000;
  r.cashOut = 10000;
  r.unknownInventoryProductCount = 2;
  r.unknownInventoryQuantity = 7;
  const ReportPageContent page = pageOf(stateWith(ReportTypeFilter::accounting, r, &ReportsState::accountingReport));
  EXPECT_EQ(page.headline[0].caption, QStringLiteral("تدفق ") + money(40000));
  EXPECT_EQ(page.headline[1].value, money(50000));
  // With products lacking a value, the label says that the total covers valued stock only, and the
  // colour warns of it.
  EXPECT_EQ(page.headline[3].label, QStringLiteral("إجمالي المخزون المُقيَّم"));
  EXPECT_EQ(page.headline[3].valueColor, report_view::kCaution);
  // The headline shows the tax balance with its sign. The balance sheet below has 0 for the same
  // figures, because returning more tax than was collected does not make a negative liability
  // there.
  EXPECT_EQ(page.headline[4].value, money(-300));
  // The notice carries 2 products and a quantity of 7 and takes panel 0, which puts the balance
  // sheet at panel 2.
  EXPECT_EQ(panelAt<InventoryValuationNoticeContent>(page, 0), (InventoryValuationNoticeContent{2, 7}));
  EXPECT_EQ(report_view::inventoryValuationNoticeText(2, 7),
            QStringLiteral("تقييم المخزون غير مكتمل: 2 منتج بكمية 7 لا يزال بلا تقييم؛ لم تُحسب كقيمة صفرية."));
  const auto& balance = panelAt<ReportTableContent>(page, 2);
  EXPECT_EQ(balance.title, QStringLiteral("الميزانية المبسطة"));
  EXPECT_TRUE(balance.rows.contains(QStringList({"الالتزامات الضريبية", money(0)})));
  // No supplier payables were set, so the balance sheet has no row for them, unlike the tax row,
  // which stays at zero.
  for (const QStringList& row : balance.rows) EXPECT_NE(row[0], QStringLiteral("مستحقات الموردين"));
}

// ---- Table and chart

TEST(ReportTableTest, NumericCellsAndColumns) {
  // What counts as a number: Arabic or Western digits, an optional sign, also the typographic
  // minus followed by a space, and at most one currency or percent mark. A unit word such as
  // "pieces", a second currency mark, a currency without digits, or an empty text makes it text.
  const std::pair<const char*, bool> cells[] = {
      {"١٢٬٣٤٥٫٦٧ ج.م", true}, {"-١٢٫٥٠ ج.م", true}, {"− 5", true},   {"+3", true},
      {"٤٥٫٥٪", true},          {"12.5%", true},       {"1,234", true}, {"", false},
      {"ج.م", false},           {"غير متاح — تكلفة تاريخية غير موثقة", false},
      {"12 قطعة", false},       {"5 ج.م ج.م", false},
  };
  for (const auto& [text, numeric] : cells) EXPECT_EQ(ReportTable::isNumericCell(QString::fromUtf8(text)), numeric) << text;

  // The third row has two cells only, so columns 2 and 3 are also judged with a row that is too
  // short for them.
  const QList<QStringList> rows = {{"أ", "١٢ ج.م", "", "x"}, {"ب", "٣ ج.م", " ", "٥"}, {"ج", kUnknownCost}};
  EXPECT_FALSE(ReportTable::isNumericColumn(rows, 0));
  EXPECT_FALSE(ReportTable::isNumericColumn(rows, 1));  // one unknown cost makes it text
  EXPECT_FALSE(ReportTable::isNumericColumn(rows, 2));  // only empty cells
  EXPECT_FALSE(ReportTable::isNumericColumn(rows, 3));
  // The same column without the unknown-cost row is numeric: 12 and 3 pounds remain. One row can
  // therefore change how a whole column is classed.
  EXPECT_TRUE(ReportTable::isNumericColumn(rows.mid(0, 2), 1));
}

TEST(ReportTableTest, NumbersAreIsolatedAndEndAlignedAndTheTableScrollsBelowItsMinimumWidth) {
  // Three of the columns are numeric and the first is text, which brings out both alignments in
  // one row.
  ReportTable table({QStringLiteral("منتجات"),
                     {"المنتج", "الكمية", "الإيرادات", "%"},
                     {{"شاي", "١٢", money(150000), "٤٥٫٥٪"}},
                     false});
  table.setLayoutDirection(Qt::RightToLeft);
  showAndSettle(&table, QSize(300, 200));
  // In a 300 wide window the four columns keep their minimum of 440 and the table scrolls
  // sideways; they are not squeezed to fit.
  EXPECT_EQ(table.tableWidth(), 440);
  EXPECT_TRUE(table.scrollsSideways());
  table.resize(600, 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(table.tableWidth(), 598);  // inside the border
  EXPECT_FALSE(table.scrollsSideways());

  // Row -1 is the heading row. A heading takes the alignment of its column, so it stands over its
  // numbers.
  EXPECT_EQ(table.cell(-1, 2)->alignment, Qt::AlignLeft);  // the end of a right-to-left row
  EXPECT_EQ(table.cell(-1, 0)->alignment, Qt::AlignRight);
  EXPECT_EQ(table.cell(0, 2)->alignment, Qt::AlignLeft);
  // The digits are wrapped in a left-to-right isolate (U+2066 to U+2069) so that the right-to-left
  // text around them cannot reorder them. The currency stays outside the isolate.
  EXPECT_EQ(table.cell(0, 2)->text, QChar(0x2066) + QStringLiteral("١٬٥٠٠٫٠٠") + QChar(0x2069) + QStringLiteral(" ج.م"));
  // The full text is offered as a tooltip even when it fits, as here.
  EXPECT_EQ(table.cell(0, 0)->toolTip, QStringLiteral("شاي"));
  // Columns in reading order from the right, the first taking 3 parts of the row and the others 2.
  const QRect first = table.cell(0, 0)->rect, second = table.cell(0, 1)->rect;
  EXPECT_GT(first.x(), second.x());
  // Widths of 3 and 2 parts give first × 2 / second = 3. The tolerance covers the rounding to
  // whole pixels.
  EXPECT_NEAR(first.width() * 2.0 / second.width(), 3.0, 0.05);
  // A row or column past the end gives no cell, so callers can probe the bounds without a crash.
  EXPECT_FALSE(table.cell(1, 0).has_value());
  EXPECT_FALSE(table.cell(0, 4).has_value());
}

TEST(ReportTableTest, WrapValuesLetsTextColumnsTakeTheirLines) {
  // Repeated until it needs more than two lines at this table width, so that wrapping and cutting
  // give clearly different results.
  const QString longText = QStringLiteral("نص طويل جدا ") .repeated(12);
  for (bool wrap : {true, false}) {
    ReportTable table({QStringLiteral("ملخص"), {"البند", "المبلغ"}, {{"أساس التكلفة", longText}}, wrap});
    table.setLayoutDirection(Qt::RightToLeft);
    showAndSettle(&table, QSize(500, 300));
    const std::optional<ReportTableView::Cell> cell = table.cell(0, 1);
    ASSERT_TRUE(cell.has_value());
    // A maxLines of 0 means no limit. With wrapping off the cell keeps one line and is cut.
    EXPECT_EQ(cell->maxLines, wrap ? 0 : 1);
    EXPECT_EQ(cell->elided, !wrap);
    EXPECT_EQ(cell->lines > 2, wrap);
    // The cell has to be at least as tall as its lines together, otherwise wrapped text would run
    // into the next row.
    EXPECT_GE(cell->rect.height(), cell->lines * ReportTableView::cellStyle().lineHeightPixels());
  }
  // Without rows the table shows a placeholder widget, and then there is no heading cell either.
  ReportTable empty({QStringLiteral("فارغ"), {"البند"}, {}, false});
  EXPECT_NE(empty.findChild<QWidget*>(QStringLiteral("report-table-empty")), nullptr);
  EXPECT_FALSE(empty.cell(-1, 0).has_value());
}

TEST(ReportTableTest, AFirstCellTooLongForItsColumnTakesTwoLinesCutWithItsFullTextOnHover) {
  // Long enough not to fit even in two lines, so the cell both grows and is cut. The short names
  // before and after it show that the other rows are unaffected.
  const QString longName = QStringLiteral("عصير مانجو طازج كبير الحجم ").repeated(6);
  ReportTable table({QStringLiteral("منتجات"),
                     {"المنتج", "الكمية"},
                     {{"شاي", "١"}, {longName, "٢"}, {"قهوة", "٣"}},
                     false});
  table.setLayoutDirection(Qt::RightToLeft);
  showAndSettle(&table, QSize(400, 300));
  ReportTableView* view = table.view();
  ASSERT_NE(view, nullptr);
  // Row heights are compared in units of this line height, so the test does not depend on the font
  // installed.
  const int oneLine = ReportTableView::cellStyle().lineHeightPixels();
  EXPECT_EQ(table.cell(0, 0)->lines, 1);
  EXPECT_FALSE(table.cell(0, 0)->elided);
  EXPECT_EQ(table.cell(1, 0)->lines, 2);
  EXPECT_TRUE(table.cell(1, 0)->elided);
  // Both rows have the same padding, so the difference is exactly the one extra line.
  EXPECT_EQ(view->rowRect(1).height() - view->rowRect(0).height(), oneLine);
  // QRect::bottom() is the last row of pixels inside the rectangle, so the next row starts one
  // further on, without gap or overlap.
  EXPECT_EQ(view->rowRect(2).top(), view->rowRect(1).bottom() + 1);
  // The number beside the long name stays one line, centred in its taller row.
  EXPECT_EQ(table.cell(1, 1)->lines, 1);
  EXPECT_EQ(view->rowAt(view->rowRect(1).center().y()), 1);
  EXPECT_EQ(view->rowAt(1), -1);  // the heading row

  const QRect name = table.cell(1, 0)->rect;
  // The event is sent straight to the view, which has to find the cell from the position alone; no
  // real mouse movement or hover delay is involved.
  QHelpEvent hover(QEvent::ToolTip, name.center(), view->mapToGlobal(name.center()));
  QCoreApplication::sendEvent(view, &hover);
  QTRY_COMPARE(QToolTip::text(), longName);
  // The tooltip is shared by the whole application, so it is hidden again for the tests that
  // follow.
  QToolTip::hideText();
}

// A first cell takes two lines as soon as its text is wider than its column by a unit, and one
// line once the column holds it, whatever its script: the quick bound that spares measuring most
// texts never lets a text that does not fit stand on one line.
TEST(ReportTableTest, AFirstCellTakesTwoLinesExactlyWhenItIsWiderThanItsColumn) {
  // Mixes Latin, Arabic, both kinds of digits, a signed number and a run of stretching marks,
  // since the width per character differs widely between them.
  const QStringList texts = {QStringLiteral("منتج 1234"), QStringLiteral("لا لا لا سلام"),
                             QStringLiteral("Pepsi Max 330ml"), QStringLiteral("قهوة WWW ممم"),
                             QStringLiteral("-١٢٫٥ كجم"), QStringLiteral("ـــــــــ")};
  QList<QStringList> rows;
  for (const QString& text : texts) rows.append({text});
  // A single column gets the whole width, so the width of the view sets the width of the column
  // directly. The model is declared outside the loops because the views hold a pointer to it.
  ReportTableModel model({QStringLiteral("منتجات"), {QStringLiteral("المنتج")}, rows, false});
  QTextOption option;
  option.setTextDirection(Qt::RightToLeft);
  const QFontMetricsF metrics(ReportTableView::cellStyle().font());
  for (int row = 0; row < texts.size(); ++row) {
    // Measured with the number isolation and the right-to-left direction applied. Rounding up
    // makes the next line's limits certain: for a width of 79.2 this gives 80, so a column of 79
    // is too narrow and one of 81 is wide enough.
    const int natural = static_cast<int>(std::ceil(metrics.horizontalAdvance(isolateSignedNumbers(texts[row]), option)));
    for (const auto& [column, lines] : {std::pair{natural - 1, 2}, std::pair{natural + 1, 1}}) {
      ReportTableView view;
      view.setLayoutDirection(Qt::RightToLeft);
      view.setModel(&model);
      // Adds the padding on both sides, so that exactly `column` pixels are left for the text. The
      // view is not shown in this test; cell() has to work from the size alone.
      view.resize(column + 2 * ReportTableView::kCellPadH, 400);
      EXPECT_EQ(view.cell(row, 0)->lines, lines) << texts[row].toStdString() << " in " << column;
    }
  }
}

// A long report is drawn as it scrolls, with a handful of widgets whatever its length.
TEST(ReportTableTest, TenThousandRowsAreDrawnOnlyWhereTheyAreSeen) {
  ReportTableContent content{QStringLiteral("إيراد المنتجات"),
                             {QStringLiteral("المنتج"), QStringLiteral("الكمية"), QStringLiteral("الإيرادات")},
                             {},
                             false};
  for (int i = 0; i < 10000; ++i) {
    // 100 × i piastres is i pounds, so the last row, i = 9999, must print 9,999.00, while its name
    // counts from one and ends in 10000.
    content.rows.append({QStringLiteral("منتج %1").arg(i + 1), report_view::countText(i), money(100LL * i)});
  }
  QWidget frame;
  frame.setLayoutDirection(Qt::RightToLeft);
  auto* layout = new QVBoxLayout(&frame);
  auto* scroll = new QScrollArea(&frame);
  // Lets the scroll area stretch the table to its width. The table still claims its full height,
  // which is what there is to scroll through.
  scroll->setWidgetResizable(true);
  layout->addWidget(scroll);
  auto* table = new ReportTable(content);
  // The scroll area takes ownership of the table, and the frame on the stack deletes the rest of
  // the tree.
  scroll->setWidget(table);
  showAndSettle(&frame, QSize(1024, 768));

  ReportTableView* view = table->view();
  // Counts all widgets in the frame, the scroll bars included. One widget per row or cell would
  // exceed this at once.
  EXPECT_LT(frame.findChildren<QWidget*>().size(), 40);
  // The view is as tall as all its rows, so the saving comes from painting only the part that is
  // exposed, not from a shorter view.
  EXPECT_EQ(view->height(), view->rowRect(9999).bottom() + 1);
  // paintedRows() is the first and last row of the last painting. Painting follows through the
  // event loop, hence the wait.
  QTRY_VERIFY(view->paintedRows().first == 0);
  EXPECT_LT(view->paintedRows().second, 30);

  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  QTRY_VERIFY(view->paintedRows().second == 9999);
  EXPECT_GT(view->paintedRows().first, 9970);
  // Cells can be asked for by index whether or not they were painted, here the last one of the
  // list.
  EXPECT_EQ(table->cell(9999, 0)->text, QStringLiteral("منتج 10000"));
  EXPECT_EQ(table->cell(9999, 2)->text, QChar(0x2066) + QStringLiteral("٩٬٩٩٩٫٠٠") + QChar(0x2069) + QStringLiteral(" ج.م"));
  EXPECT_TRUE(table->isNumericColumn(1));
  saveScreenshot(&frame, QStringLiteral("report_table_10000_rows_end_1024"), QSize(1024, 768));
}

TEST(ReportChartTest, BarsCoverTheirShareOfTheLargestAmountAndKeysWithoutLabelsShowThemselves) {
  // Only "a" has a label in the second map, so "b" and "c" have to fall back to their keys.
  ReportChartContent content{QStringLiteral("إيرادات"),
                             {{QStringLiteral("a"), 500}, {QStringLiteral("b"), 250}, {QStringLiteral("c"), -100}},
                             {{QStringLiteral("a"), QStringLiteral("جهاز ١")}}};
  ReportChart chart(content);
  EXPECT_EQ(chart.maximumValue(), 500.0);
  ASSERT_EQ(chart.tracks().size(), 3);
  EXPECT_DOUBLE_EQ(chart.tracks()[0]->fraction(), 1.0);
  EXPECT_DOUBLE_EQ(chart.tracks()[1]->fraction(), 0.5);
  // A negative amount gives an empty bar, not one drawn backwards: -100 against a maximum of 500
  // is held at 0.
  EXPECT_DOUBLE_EQ(chart.tracks()[2]->fraction(), 0.0);
  EXPECT_EQ(chart.labelTexts()[0]->text(), QStringLiteral("جهاز ١"));
  EXPECT_EQ(chart.labelTexts()[1]->text(), QStringLiteral("b"));
  // The two cases a plain division would get wrong: 0 / 0 has no value, and -5 / -1 would give a
  // bar of five times the full length. Both must be 0.
  EXPECT_EQ(ReportChart::barFraction(0, 0), 0.0);
  EXPECT_EQ(ReportChart::barFraction(-5, -1), 0.0);

  ReportChart empty(ReportChartContent{QStringLiteral("فارغ"), {}, {}});
  // Without amounts the maximum is 0 and a placeholder takes the place of the bars.
  EXPECT_EQ(empty.maximumValue(), 0.0);
  EXPECT_NE(empty.findChild<QWidget*>(QStringLiteral("report-chart-empty")), nullptr);
}

TEST(ReportResultsViewTest, PanelsShareALineFrom760AndWideTablesAndTheCostNoticeTakeTheirOwn) {
  ReportPanelGridLayout grid;
  QWidget host;
  host.setLayoutDirection(Qt::RightToLeft);
  // The four panels cover both kinds of placement: a notice and a four-column table that take a
  // line of their own, and two three-column tables that may share one.
  auto* notice = new ReportNotice(report_view::costUnavailableNoticeText());
  auto* three1 = new ReportTable({"أ", {"1", "2", "3"}, {{"x", "1", "2"}}, false});
  auto* three2 = new ReportTable({"ب", {"1", "2", "3"}, {{"x", "1", "2"}}, false});
  auto* four = new ReportTable({"ج", {"1", "2", "3", "4"}, {{"x", "1", "2", "3"}}, false});
  auto* layout = new ReportPanelGridLayout(&host);
  // The flag says that the panel takes the full width. It is set by the caller; the layout does
  // not count columns.
  layout->addPanel(notice, true);
  layout->addPanel(three1, false);
  layout->addPanel(three2, false);
  layout->addPanel(four, true);
  (void)grid;

  // geometriesForWidth answers for a width without resizing the host, so both sides of the limit
  // can be checked exactly. At 759 all the panels are stacked.
  QList<QRect> at = layout->geometriesForWidth(759);
  for (const QRect& r : at) EXPECT_EQ(r.width(), 759);
  at = layout->geometriesForWidth(760);
  EXPECT_EQ(at[0].width(), 760);
  // Two columns of 374 leave 760 - 2 × 374 = 12 for the gap between them.
  EXPECT_EQ(at[1].width(), 374);
  EXPECT_EQ(at[2].width(), 374);
  EXPECT_EQ(at[1].y(), at[2].y());
  EXPECT_GT(at[1].x(), at[2].x());  // reading order from the right
  EXPECT_EQ(at[3].width(), 760);
  // A full-width panel begins below the shared line, not beside it.
  EXPECT_GT(at[3].y(), at[2].y());
}

TEST(ReportControlsPanelTest, ActionsAreEnabledOnlyWhenTheirTurnHasCome) {
  struct Case {
    bool loading, hasResult, generate, exports;
  };
  // Generating is possible whenever nothing is loading. Exporting also needs a result, so while
  // loading both are off, even with an older result at hand.
  const Case cases[] = {{false, false, true, false}, {false, true, true, true}, {true, true, false, false},
                        {true, false, false, false}};
  for (const Case& c : cases) {
    int pressed = 0;
    ReportControlsOptions options;
    options.isLoading = c.loading;
    options.hasResult = c.hasResult;
    // All three callbacks raise the same counter, so the clicks below can be summed up.
    options.onGenerate = [&] { ++pressed; };
    options.onExportPdf = [&] { ++pressed; };
    options.onExportExcel = [&] { ++pressed; };
    ReportControlsPanel panel(options);
    EXPECT_EQ(panel.generateButton()->isEnabled(), c.generate);
    EXPECT_EQ(panel.pdfButton()->isEnabled(), c.exports);
    EXPECT_EQ(panel.excelButton()->isEnabled(), c.exports);
    // click() does nothing on a disabled button. The counter therefore ends at 2 with a result, at
    // 1 without one and at 0 while loading, which proves that the enabled state really guards the
    // callbacks.
    panel.pdfButton()->click();
    panel.generateButton()->click();
    EXPECT_EQ(pressed, int(c.generate) + int(c.exports));
  }
}

// ---- The screen over a real file

// A few sales, two sessions on the fixture's device and a second one, an expense and a shift, on
// 10 March 2024; the screen opens on 20 March.
class ReportsScreenTest : public LedgerFixture {
 protected:
  void SetUp() override {
    // The base class runs first because the rows below are written into the database it provides.
    LedgerFixture::SetUp();
    sync([](AppDatabase& d) {
      d.categories().insert(CategoriesCompanion::insert(testId(50), "مشروبات", day(8), day(8)));
      // Four cash sales of 1500, 3000, 4500 and 6000, each followed by its item, which refers to
      // the sale by id. The ids are spaced by hundreds so that sales, items, sessions and expenses
      // cannot collide.
      for (int i = 0; i < 4; ++i) {
        // Takes the database first and writes a row; it is not the formatter of the same name at
        // the top.
        money(d, {testId(100 + i), "sale", 1500 * (i + 1)});
        item(d, testId(200 + i), testId(100 + i), i + 1, 900 * (i + 1));
      }
      money(d, {testId(110), "sale", 2500, "card"});
      item(d, testId(210), testId(110), 1, 900);
      session(d, testId(300), 4000);
      // Carries the id of the session written just before it, so the 4000 counts as the settlement
      // of that session.
      money(d, {testId(301), "session_settlement", 4000, "cash", 0, day(14), std::nullopt, std::nullopt, testId(300)});
      money(d, {testId(400), "expense", 1200, "cash", 0, day(13), std::nullopt, QStringLiteral("كهرباء")});
    });
  }

  // The folder is handed over as a function and so looked up when it is needed. It captures the
  // fixture, and the clock is the one the screen uses, so both agree on today.
  ReportsUseCases useCases() {
    return reportsUseCasesOver(db, [this] { return documents.path(); }, clock);
  }

  // The screen inside a page of its own (marked as the retail shell's when asked), shown at `size`.
  ReportsScreen* open(QSize size = {1366, 768}, bool retail = false, std::optional<QString> user = kUser) {
    // Opening again deletes the previous page and with it the previous screen, so pointers from an
    // earlier open() are no longer valid.
    page = std::make_unique<QWidget>();
    page->setLayoutDirection(Qt::RightToLeft);
    // The mark is set on the parent before the screen is created and shown, so it is there when
    // the screen comes to look for a retail shell around it.
    if (retail) RetailShellScope::mark(page.get());
    auto* layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The cubit is built for the lounge even when `retail` is set. In these tests the shop
    // behaviour thus comes from the shell's mark alone, and the screen has to move the selection
    // itself.
    cubit = std::make_shared<ReportsCubit>(useCases(), AppEdition::lounge, clock);
    auto* screen = new ReportsScreen(cubit, user, nullptr,
                                     [this] { return DateTime::fromQDateTime(clock->now()).toLocal(); });
    layout->addWidget(screen);
    showAndSettle(page.get(), size);
    return screen;
  }

  // The widget keyed `key` on the page as drawn last (a replaced body is hidden until it goes).
  template <class W = QWidget>
  W* find(const QString& key) const {
    // Several widgets may have the same name while an old body waits for its deletion, so the
    // first one that is not in a hidden part of the page is taken.
    for (W* w : page->findChildren<W*>(key)) {
      bool replaced = false;
      for (QWidget* a = w; a && a != page.get(); a = a->parentWidget()) {
        // isHidden() is also true for a new widget that has not been shown yet. The attribute
        // tells it apart from one that was hidden on purpose, and only the latter is passed over.
        replaced = replaced || (a->testAttribute(Qt::WA_WState_ExplicitShowHide) && a->isHidden());
      }
      if (!replaced) return w;
    }
    return nullptr;
  }
  // Gives null when there is no such button, so it is meant for actions the page is known to show.
  ActionPill* action(const QString& key) const { return find<ActionPill>(key); }

  void press(const QString& key) {
    auto* button = find<QAbstractButton>(key);
    // A fatal check inside a helper leaves the helper only; the calling test goes on with its next
    // line.
    ASSERT_NE(button, nullptr) << key.toStdString();
    button->click();
  }

  // Picks a segment of the kind or period selector by its label.
  void choose(const QString& selector, const QString& label) {
    auto* control = find<AppSegmentedControl>(selector);
    ASSERT_NE(control, nullptr);
    for (AppSegmentButton* b : control->buttons()) {
      if (b->text() == label) {
        // A click can make the controls draw themselves anew, so the loop is left at once and does
        // not touch the buttons again.
        b->click();
        return;
      }
    }
    ADD_FAILURE() << "no segment " << label.toStdString();
  }

  void generate() {
    press(QStringLiteral("reports-generate"));
    // Waits for the end of loading, whether it succeeded or failed; the caller has to look at the
    // error or the result. When nothing was started, the condition holds immediately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cubit->state().isLoading; }));
    // The state is complete at this point, but the page may still have drawing queued, which has
    // to run before widgets are looked up.
    QCoreApplication::processEvents();
  }

  QStringList reportFiles() const {
    // Hidden and system files are listed too, so a leftover working file would spoil the count. A
    // folder that does not exist gives an empty list.
    return QDir(documents.file(QStringLiteral("reports"))).entryList(QDir::Files | QDir::Hidden | QDir::System);
  }

  // Members are destroyed in reverse order: the page first, then the cubit it listens to, then the
  // clock and the folder. Moving the page further up would let the widgets outlive what they use.
  TempDataFolder documents;
  // Fixed at 10:00 on 20 March 2024, local time. The date expectations in the tests below are
  // counted from this moment.
  std::shared_ptr<test::FakeClock> clock =
      std::make_shared<test::FakeClock>(QDateTime(QDate(2024, 3, 20), QTime(10, 0)));
  std::shared_ptr<ReportsCubit> cubit;
  std::unique_ptr<QWidget> page;
};

TEST_F(ReportsScreenTest, OpensOnTheLast30DaysWithNothingGeneratedAndTheExportsDisabled) {
  ReportsScreen* screen = open();
  EXPECT_EQ(screen->selectedPreset(), DatePreset::last30Days);
  EXPECT_EQ(screen->endDate(), DateTime::local(2024, 3, 20, 10));
  // 30 days before 20 March: 20 days lead back to 29 February, as 2024 is a leap year, and 10 more
  // to the 19th. The time of day is kept, so the range does not begin at midnight.
  EXPECT_EQ(screen->startDate(), DateTime::local(2024, 2, 19, 10));
  // The range is isolated as a whole, and marks on both sides of the dash hold the earlier date on
  // the left inside the right-to-left line.
  EXPECT_EQ(screen->header()->subtitleText()->text(),
            QStringLiteral("الجلسات · ") + QChar(0x2066) + QStringLiteral("٢٠٢٤/٠٢/١٩\u200E – \u200E٢٠٢٤/٠٣/٢٠") + QChar(0x2069));
  EXPECT_NE(find(QStringLiteral("report-initial-view")), nullptr);
  EXPECT_EQ(find<AppSegmentedControl>(QStringLiteral("reports-kind-selector"))->buttons().size(), 7);
  // The two date buttons exist only for the custom period, so they are missing here and not merely
  // disabled.
  EXPECT_EQ(find(QStringLiteral("reports-date-range")), nullptr);
  EXPECT_TRUE(action(QStringLiteral("reports-generate"))->isEnabled());
  EXPECT_FALSE(action(QStringLiteral("reports-export-pdf"))->isEnabled());
  EXPECT_FALSE(action(QStringLiteral("reports-export-excel"))->isEnabled());
  EXPECT_TRUE(screen->controls()->actionsBesidePeriod());
  saveScreenshot(page.get(), QStringLiteral("reports_initial_1366"), {1366, 768});
  page->resize(899, 768);  // the control panel is then narrower than 900
  QCoreApplication::processEvents();
  EXPECT_FALSE(screen->controls()->actionsBesidePeriod());
}

TEST_F(ReportsScreenTest, InsideTheRetailShellTheSessionsKindIsLeftOut) {
  ReportsScreen* screen = open({1366, 768}, true);
  // The cubit starts on sessions, and the screen changes it once it finds itself in the shell,
  // which may take a turn of the event loop.
  QTRY_COMPARE(cubit->state().selectedReportType, ReportTypeFilter::sales);
  QCoreApplication::processEvents();
  const auto* kinds = find<AppSegmentedControl>(QStringLiteral("reports-kind-selector"));
  // One fewer than the seven outside the shell. The check is fatal because the next line reads the
  // first button.
  ASSERT_EQ(kinds->buttons().size(), 6);
  EXPECT_EQ(kinds->buttons().front()->text(), QStringLiteral("المبيعات"));
  EXPECT_EQ(screen->effectiveReportType(), ReportTypeFilter::sales);
  // The header has no leading button here, neither for a menu nor for going back.
  EXPECT_EQ(screen->header()->leading(), nullptr);
}

TEST_F(ReportsScreenTest, CustomAfterThisMonthKeepsTheMonthAndAPickedDayIsItsMidnight) {
  ReportsScreen* screen = open();
  choose(QStringLiteral("reports-period-selector"), QStringLiteral("هذا الشهر"));
  // This preset begins at midnight of the first, unlike the 30-day one, which keeps the hour.
  EXPECT_EQ(screen->startDate(), DateTime::local(2024, 3, 1));
  choose(QStringLiteral("reports-period-selector"), QStringLiteral("فترة مخصصة"));
  QCoreApplication::processEvents();
  EXPECT_EQ(screen->selectedPreset(), DatePreset::custom);
  // Changing to custom takes over the dates of the preset before it as a starting point and does
  // not reset them.
  EXPECT_EQ(screen->startDate(), DateTime::local(2024, 3, 1));
  EXPECT_TRUE(screen->header()->subtitleText()->text().contains(QStringLiteral("٢٠٢٤/٠٣/٠١\u200E – \u200E٢٠٢٤/٠٣/٢٠")));
  auto* from = find<AppButton>(QStringLiteral("reports-date-start"));
  ASSERT_NE(from, nullptr);
  EXPECT_EQ(from->text(), DateRangePicker::buttonText(QStringLiteral("من"), DateTime::local(2024, 3, 1)));
  EXPECT_EQ(find<AppButton>(QStringLiteral("reports-date-end"))->text(),
            QStringLiteral("إلى ") + QChar(0x2066) + QStringLiteral("٢٠٢٤/٠٣/٢٠") + QChar(0x2069));
  saveScreenshot(page.get(), QStringLiteral("reports_custom_period_1366"), {1366, 768});

  // The picker opens on the button's day, within 2020 to today; a picked day is its midnight.
  AppDialog* dialog = screen->controls()->dateRangePicker()->selectDate(true);
  // The dialog can be filled from code: the calendar is read by name and the answer is given
  // through closeWith, without a click on a day.
  auto* calendar = dialog->findChild<QCalendarWidget*>(QStringLiteral("reports-date-calendar"));
  EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 1));
  EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
  EXPECT_EQ(calendar->maximumDate(), QDate(2024, 3, 20));
  cubit->setReportType(ReportTypeFilter::sales);  // the controls are drawn anew under the open dialog
  // The picker that opened the dialog may have been replaced by the redraw just above, and the
  // chosen day must still reach the screen.
  dialog->closeWith(QDate(2024, 3, 5));
  QTRY_COMPARE(screen->startDate(), DateTime::local(2024, 3, 5));
  // The other end of the range is untouched and still has its time of 10:00.
  EXPECT_EQ(screen->endDate(), DateTime::local(2024, 3, 20, 10));
}

TEST_F(ReportsScreenTest, AnEndBeforeTheStartShowsTheKindsFailureUntilRetried) {
  ReportsScreen* screen = open();
  choose(QStringLiteral("reports-kind-selector"), QStringLiteral("المبيعات"));
  choose(QStringLiteral("reports-period-selector"), QStringLiteral("فترة مخصصة"));
  // The start moves past the end only after the second setter, giving 15 to 10 March. The setters
  // accept this; the failure comes when the report is generated.
  screen->setStartDate(DateTime::local(2024, 3, 15));
  screen->setEndDate(DateTime::local(2024, 3, 10));
  generate();
  auto* error = find<CompactErrorMessage>(QStringLiteral("reports-error"));
  ASSERT_NE(error, nullptr);
  // Only the beginning is compared, which names the kind. The cause follows it and is not fixed by
  // this test.
  EXPECT_TRUE(error->messageText()->text().startsWith(QStringLiteral("فشل توليد تقرير المبيعات: ")))
      << error->messageText()->text().toStdString();
  // A kind change keeps the error; its retry clears it and generates again.
  choose(QStringLiteral("reports-kind-selector"), QStringLiteral("الأرباح"));
  QCoreApplication::processEvents();
  EXPECT_NE(find(QStringLiteral("reports-error")), nullptr);
  // Repairs the range while the error is still on view. The retry uses the dates and the kind
  // selected at that moment, so a profit report comes out although the failure was about sales.
  screen->setEndDate(DateTime::local(2024, 3, 20));
  find<CompactErrorMessage>(QStringLiteral("reports-error"))->retryButton()->click();
  // Both conditions are needed: not loading is also true before the retry has begun.
  QTRY_VERIFY(!cubit->state().isLoading && cubit->state().profitLossReport != nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(find(QStringLiteral("reports-error")), nullptr);
  EXPECT_NE(find(QStringLiteral("report-headline")), nullptr);
}

TEST_F(ReportsScreenTest, GeneratingShowsTheResultAndAnExportNamesTheWrittenFile) {
  open();
  choose(QStringLiteral("reports-kind-selector"), QStringLiteral("المبيعات"));
  press(QStringLiteral("reports-generate"));
  if (cubit->state().isLoading) {  // unless the file answered at once
    EXPECT_NE(find(QStringLiteral("reports-loading")), nullptr);
    EXPECT_FALSE(action(QStringLiteral("reports-generate"))->isEnabled());
    EXPECT_FALSE(action(QStringLiteral("reports-export-pdf"))->isEnabled());
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !cubit->state().isLoading; }));
  QCoreApplication::processEvents();
  ASSERT_TRUE(cubit->state().salesReport != nullptr);
  auto* headline = find<StatStrip>(QStringLiteral("report-headline"));
  ASSERT_NE(headline, nullptr);
  EXPECT_TRUE(action(QStringLiteral("reports-export-pdf"))->isEnabled());

  ReportsScreen* screen = page->findChild<ReportsScreen*>();
  // true exports to PDF, false to Excel further down. The result tells whether a file was written.
  const bool written = await(screen->exportReport(true));
  EXPECT_TRUE(written);
  // Exactly one file, so no temporary one is left beside it. Fatal, because the next line takes
  // the first entry.
  ASSERT_EQ(reportFiles().size(), 1);
  const QString path = QDir(documents.file(QStringLiteral("reports"))).filePath(reportFiles().front());
  const QString bar = messageBarText(screen);
  // The folder and the file name stand on lines of their own, so the name is never the part cut.
  const QFileInfo saved(path);
  // Folder and file name are each wrapped in an isolate of their own, so the Arabic sentence
  // cannot shift the separators or the extension. The folder keeps its closing separator to show
  // that the name belongs after it.
  EXPECT_EQ(bar, QStringLiteral("تم تصدير التقرير إلى PDF بنجاح في المسار:\n") + QChar(0x2066) +
                     QDir::toNativeSeparators(saved.absolutePath()) + QDir::separator() + QChar(0x2069) +
                     QStringLiteral("\n") + QChar(0x2066) + saved.fileName() + QChar(0x2069));
  EXPECT_EQ(MessageBar::current(screen)->kind(), MessageKind::success);
  EXPECT_EQ(MessageBar::current(screen)->backgroundColor(), QColor(0x1F, 0x7A, 0x4D));

  // An export that cannot write: a red bar with the failure, then the results again.
  QFile::remove(path);
  QDir(documents.file(QStringLiteral("reports"))).removeRecursively();
  // A plain file now has the name of the folder the export wants to write into, so neither
  // creating the folder nor writing inside it can succeed, on whatever platform.
  QFile blocker(documents.file(QStringLiteral("reports")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_FALSE(await(screen->exportReport(false)));
  EXPECT_TRUE(messageBarText(screen).startsWith(QStringLiteral("فشل تصدير التقرير إلى Excel: ")))
      << messageBarText(screen).toStdString();
  EXPECT_EQ(MessageBar::current(screen)->kind(), MessageKind::failure);
  QCoreApplication::processEvents();
  // A failed export is reported in the bar only. Left in the state, the error would take the place
  // of results that are still valid.
  EXPECT_FALSE(cubit->state().error.has_value());
  EXPECT_NE(find(QStringLiteral("report-headline")), nullptr);
}

TEST_F(ReportsScreenTest, AnExportAndAKindSwitchShowTheResultAlreadyMadeWhereItWasScrolled) {
  // The low window makes the sales results taller than their area, without which there would be
  // nothing to scroll.
  ReportsScreen* screen = open({1024, 560});
  choose(QStringLiteral("reports-kind-selector"), QStringLiteral("المبيعات"));
  generate();
  // QPointer turns null when the widget is deleted, so the test can tell a view that was kept from
  // one that was replaced, without touching freed memory.
  QPointer<QWidget> view = find(QStringLiteral("report-results-view"));
  ASSERT_NE(view, nullptr);
  QScrollBar* bar = find<QScrollArea>(QStringLiteral("reports-results"))->verticalScrollBar();
  // More than 40 to scroll puts the position chosen next at more than 20 from the top, so a jump
  // back to 0 cannot pass unnoticed.
  QTRY_VERIFY(bar->maximum() > 40);
  // Neither top nor bottom, so that being reset to one of the ends would show.
  bar->setValue(bar->maximum() - 20);
  const int scrolled = bar->value();

  EXPECT_TRUE(await(screen->exportReport(true)));
  QCoreApplication::processEvents();
  EXPECT_EQ(find(QStringLiteral("report-results-view")), view.data());
  // The position can be restored only after the content has its height again, which takes a turn
  // of the event loop.
  QTRY_COMPARE(bar->value(), scrolled);

  choose(QStringLiteral("reports-kind-selector"), QStringLiteral("الأرباح"));
  QCoreApplication::processEvents();
  // Profit has no result yet, so its initial view covers the sales view, which is kept aside and
  // not deleted.
  EXPECT_NE(find(QStringLiteral("report-initial-view")), nullptr);
  choose(QStringLiteral("reports-kind-selector"), QStringLiteral("المبيعات"));
  QCoreApplication::processEvents();
  // The very same widget returns, not an equal one built again; that is how its scroll position
  // can survive.
  EXPECT_EQ(find(QStringLiteral("report-results-view")), view.data());
  QTRY_COMPARE(bar->value(), scrolled);

  // A result for another period is shown from the top, and the old view goes.
  choose(QStringLiteral("reports-period-selector"), QStringLiteral("هذا الشهر"));
  generate();
  EXPECT_NE(find(QStringLiteral("report-results-view")), nullptr);
  // The new result replaces the kept view. Its deletion is deferred, hence the wait.
  QTRY_VERIFY(view.isNull());
  EXPECT_EQ(bar->value(), 0);
}

TEST_F(ReportsScreenTest, WithoutASignedInUserNothingIsGeneratedOrExported) {
  // The page is otherwise complete and its button can be pressed; the missing user id is the only
  // difference.
  ReportsScreen* screen = open({1366, 768}, false, std::nullopt);
  press(QStringLiteral("reports-generate"));
  QCoreApplication::processEvents();
  EXPECT_FALSE(cubit->state().isLoading);
  EXPECT_FALSE(cubit->state().sessionsReport != nullptr);
  EXPECT_FALSE(await(screen->exportReport(true)));
  // The refused export must not leave anything on disk either.
  EXPECT_TRUE(reportFiles().isEmpty());
}

TEST_F(ReportsScreenTest, TheRouteShowsThePageInItsFrameOutsideTheRetailShellAndWithoutOneInside) {
  // Clears the registry when the test ends, also when a fatal check leaves it early. Router and
  // view live inside the loop and are gone before this runs.
  struct RegistryReset {
    ~RegistryReset() { ServiceRegistry::resetInstanceForTesting(); }
  } reset;
  for (AppEdition edition : {AppEdition::lounge, AppEdition::retail}) {
    // Each edition starts from an empty registry, so nothing registered for the lounge is carried
    // over to the shop.
    ServiceRegistry::resetInstanceForTesting();
    ServiceRegistry& r = ServiceRegistry::instance();
    r.registerSingleton<AppDatabase>(db);
    r.registerSingleton<Clock>(std::shared_ptr<Clock>(clock));
    r.registerSingleton<AppEdition>(std::make_shared<AppEdition>(edition));
    auto signIn = std::make_shared<FakeSignIn>();
    r.registerSingleton<SignInStateSource>(std::static_pointer_cast<SignInStateSource>(signIn));
    r.registerSingleton<AuthCubit>(signedOutAuthCubit(db));
    // The feature's own registrations come after the services registered above, data before
    // presentation.
    registerReportsDataDependencies(r);
    registerReportsPresentationDependencies(r);

    AppRouter router(edition, *signIn, testing::memoryPreferences());
    signIn->answerHasUsers(true);
    signIn->signIn(userWith(kUser, UserRole::admin));
    // The router begins on the splash route and leaves it once it knows that there are users and
    // who is signed in. The test waits for that before it navigates itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return router.location() != AppRoutes::splash; }));
    RouterView view(router);
    showAndSettle(&view, {1366, 768});
    router.go(AppRoutes::reports);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.findChild<ReportsScreen*>() != nullptr; }));
    auto* screen = view.findChild<ReportsScreen*>();
    QCoreApplication::processEvents();
    if (edition == AppEdition::lounge) {
      auto* frame = view.findChild<AppPageFrame*>(QStringLiteral("page-reports"));
      ASSERT_NE(frame, nullptr);
      EXPECT_EQ(screen->header()->leading(), frame->menuButton());  // the side drawer's menu
      EXPECT_EQ(screen->cubit().state().selectedReportType, ReportTypeFilter::sessions);
    } else {
      // Both editions name the page alike, so the name alone does not prove the frame is missing;
      // the failed cast two lines on does.
      auto* reportsPage = view.findChild<QWidget*>(QStringLiteral("page-reports"));
      ASSERT_NE(reportsPage, nullptr);
      EXPECT_EQ(qobject_cast<AppPageFrame*>(reportsPage), nullptr);  // no frame, so no side drawer
      EXPECT_EQ(screen->header()->leading(), nullptr);
      // Without a choice by the user the shop opens on sales, since sessions is not among its
      // kinds.
      EXPECT_EQ(screen->cubit().state().selectedReportType, ReportTypeFilter::sales);
    }

    // Opened over another page, the leading button is the arrow that goes back, in both editions.
    (void)router.push(AppRoutes::reports);
    ReportsScreen* pushed = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      for (ReportsScreen* s : view.findChildren<ReportsScreen*>()) {
        // The first screen still exists under the pushed one, so the new one is recognised by
        // being another object and visible.
        if (s != screen && s->isVisible()) pushed = s;
      }
      return pushed != nullptr;
    }));
    auto* back = qobject_cast<AppIconButton*>(pushed->header()->leading());
    ASSERT_NE(back, nullptr) << static_cast<int>(edition);
    EXPECT_EQ(back->toolTip(), QStringLiteral("رجوع"));
    saveScreenshot(&view, QString::fromLatin1(edition == AppEdition::lounge ? "reports_pushed_lounge" : "reports_pushed_retail"), {1366, 768});
    back->click();
    // When nothing is left to pop, the arrow has really removed the pushed page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !router.canPop(); }));
  }
}

// Every kind generated over the seeded file, at the desktop width and the narrow ones.
TEST_F(ReportsScreenTest, EveryKindsResultLooksRightAtEachWidth) {
  // The label picks the segment on the page; the name goes into the screenshot's file name.
  struct Kind {
    const char* label;
    const char* name;
  };
  const Kind kinds[] = {{"الجلسات", "sessions"},  {"المبيعات", "sales"},    {"الأرباح", "profit_loss"},
                        {"الصندوق", "cash_register"}, {"المخزون", "inventory"}, {"الموظفين", "employees"},
                        {"المحاسبة", "accounting"}};
  // One page serves all seven kinds in turn, so each result is also drawn after the others have
  // been on show.
  open();
  for (const Kind& kind : kinds) {
    choose(QStringLiteral("reports-kind-selector"), QString::fromUtf8(kind.label));
    generate();
    // The text after << is evaluated only when the check fails, which is when there is an error to
    // read.
    ASSERT_FALSE(cubit->state().error.has_value()) << cubit->state().error->toStdString();
    ASSERT_NE(find(QStringLiteral("report-headline")), nullptr) << kind.name;
    // 899 and 759 lie just below the widths at which the actions move away from the period and the
    // panels stop sharing a line; 420 is a phone-like width.
    for (const QSize size : {QSize(1366, 768), QSize(1024, 768), QSize(899, 768), QSize(759, 768), QSize(420, 800)}) {
      saveScreenshot(page.get(), QStringLiteral("reports_%1_%2").arg(QLatin1String(kind.name)).arg(size.width()), size);
    }
  }
}

TEST_F(ReportsScreenTest, InTheRetailEditionEveryKindSpeaksAsAShop) {
  struct Kind {
    const char* label;
    const char* name;
  };
  const Kind kinds[] = {{"المبيعات", "sales"},  {"الأرباح", "profit_loss"}, {"الصندوق", "cash_register"},
                        {"المخزون", "inventory"}, {"الموظفين", "employees"}, {"المحاسبة", "accounting"}};
  open({1366, 768}, true);
  QTRY_COMPARE(cubit->state().selectedReportType, ReportTypeFilter::sales);
  for (const Kind& kind : kinds) {
    choose(QStringLiteral("reports-kind-selector"), QString::fromUtf8(kind.label));
    generate();
    ASSERT_FALSE(cubit->state().error.has_value()) << cubit->state().error->toStdString();
    ASSERT_NE(find(QStringLiteral("report-headline")), nullptr) << kind.name;
    // Collects the texts on the page as shown, so headings, cells and labels are checked together.
    const QStringList shown = screenTexts(page.get());
    // Without this check a page with no texts would pass the search for lounge words trivially.
    EXPECT_FALSE(shown.isEmpty()) << kind.name;
    EXPECT_EQ(loungeWordsIn(shown), QStringList()) << kind.name;
    // Compares whole texts, so it catches the stored role key standing by itself where its label
    // belongs.
    EXPECT_FALSE(shown.contains(QStringLiteral("admin"))) << kind.name;
    for (const QSize size : {QSize(1366, 768), QSize(420, 800)}) {
      saveScreenshot(page.get(), QStringLiteral("reports_retail_%1_%2").arg(QLatin1String(kind.name)).arg(size.width()),
                     size);
    }
  }
}

// Fuller results than the seeded file holds, shown in the results view alone.
TEST(ReportResultsScreenshotTest, RichResultsLookRight) {
  ProfitLossReportData pl = profitLoss();
  // All cost figures are taken out and lines of unknown cost added, which brings up the notice and
  // the wrapped unknown texts, the widest content of this page.
  pl.costOfGoodsSold.reset();
  pl.grossProfit.reset();
  pl.netProfit.reset();
  pl.profitMargin.reset();
  pl.unknownCostLineCount = 3;
  pl.inventoryLosses = 300;
  pl.expensesByCategory = {{QStringLiteral("إيجار"), 500000}, {QStringLiteral("كهرباء"), 120050}};
  SalesReportData sales;
  sales.totalSales = 123456789;
  sales.totalReturns = 4500;
  sales.netSales = 123452289;
  // The net is the total less the returns: 123456789 - 4500 = 123452289.
  sales.transactionCount = 1234;
  // Short and very long names in two scripts, to try the wrapping of the first column at the
  // narrow widths.
  const char* names[] = {"شاي بالنعناع", "قهوة تركي مضبوط", "Pepsi Max 330ml", "عصير مانجو طازج كبير الحجم جدا جدا"};
  for (int i = 0; i < 4; ++i) {
    sales.topProducts.push_back({QString::number(i), QString::fromUtf8(names[i]), 10 * (i + 1), 100000 / (i + 1), 25.0});
    sales.salesByCategory[QStringLiteral("فئة %1").arg(i + 1)] = 90000 / (i + 1);
  }
  sales.transactionsByPaymentMethod = {{QStringLiteral("cash"), 900}, {QStringLiteral("on_account"), 34}};
  // Copied before it is extended, so `sales` keeps its four products while this one grows to
  // 10000.
  SalesReportData longSales = sales;
  for (int i = 4; i < 10000; ++i) {
    longSales.topProducts.push_back({QString::number(i), QStringLiteral("منتج رقم %1").arg(i + 1), 10000 - i,
                                     1234567 - 100 * i, 0.01});
  }
  ManagerialAccountingReport unvalued;
  unvalued.salesRevenue = 1250000;
  // Part of the stock has a value and 12 products have none, which is the case that brings up the
  // valuation notice.
  unvalued.inventoryValue = 480000;
  unvalued.unknownInventoryProductCount = 12;
  unvalued.unknownInventoryQuantity = 1340;
  unvalued.costOfGoods = 0;
  unvalued.returnedCostOfGoods = 0;
  const std::pair<ReportsState, const char*> states[] = {
      {stateWith(ReportTypeFilter::profitLoss, pl, &ReportsState::profitLossReport), "profit_loss_unknown_cost"},
      {stateWith(ReportTypeFilter::accounting, unvalued, &ReportsState::accountingReport), "accounting_unvalued_stock"},
      {stateWith(ReportTypeFilter::sales, sales, &ReportsState::salesReport), "sales_rich"},
      {stateWith(ReportTypeFilter::sales, longSales, &ReportsState::salesReport), "sales_10000_products"},
  };
  for (const auto& [state, name] : states) {
    for (int width : {1366, 1024, 759, 420}) {
      QWidget frame;
      frame.setLayoutDirection(Qt::RightToLeft);
      frame.setAutoFillBackground(true);
      QPalette palette = frame.palette();
      palette.setColor(QPalette::Window, QColor(0xF6, 0xF5, 0xF2));
      frame.setPalette(palette);
      auto* layout = new QVBoxLayout(&frame);
      layout->setContentsMargins(16, 16, 16, 16);
      auto* scroll = new QScrollArea(&frame);
      scroll->setWidgetResizable(true);
      scroll->setFrameShape(QFrame::NoFrame);
      // The compact form is chosen here from the frame's width by the screen's own limit, because
      // no screen is present to decide it.
      auto* view = new ReportResultsView(state, width < ReportsScreen::kCompactBelow);
      scroll->setWidget(view);
      layout->addWidget(scroll);
      // Comes before the measurements because nothing else in this loop gives the frame its size.
      saveScreenshot(&frame, QStringLiteral("report_view_%1_%2").arg(QLatin1String(name)).arg(width), {width, 900});

      // Adds the state's name and the width to any failure below, since the same checks run for
      // sixteen combinations.
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(width));
      // Nothing runs past the page sideways: the page does not scroll across, and every panel
      // and notice lies inside its width (a wide table scrolls inside its own panel).
      EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
      const int inner = scroll->viewport()->width();
      std::vector<QWidget*> blocks;
      for (ReportPanel* panel : view->findChildren<ReportPanel*>()) blocks.push_back(panel);
      for (ReportNotice* notice : view->findChildren<ReportNotice*>()) blocks.push_back(notice);
      // Without blocks the loop below would check nothing and pass.
      ASSERT_FALSE(blocks.empty());
      for (QWidget* block : blocks) {
        // Asks about visibility relative to the view, so a block hidden on purpose is skipped
        // whether or not the window itself is on screen.
        if (!block->isVisibleTo(view)) continue;
        // Blocks may be nested at different depths, so positions are converted to the view's
        // coordinates before they are compared.
        const QRect at(block->mapTo(view, QPoint(0, 0)), block->size());
        EXPECT_GE(at.left(), 0) << block->metaObject()->className();
        // QRect::right() is the last column inside the rectangle, so a block filling a width of
        // 400 ends at 399.
        EXPECT_LE(at.right(), inner - 1) << block->metaObject()->className();
        EXPECT_GT(at.width(), 0);
      }
      // The figures a cost gap or unvalued stock hides are announced before the rest.
      const auto notices = view->findChildren<ReportNotice*>();
      // The profit and accounting states must have exactly one notice each; the sales states,
      // whose figures are complete, go without.
      EXPECT_EQ(notices.size() == 1, state.selectedReportType != ReportTypeFilter::sales);
      // Every product of the sales results is reachable: the table holds one row per product.
      if (state.salesReport) {
        bool found = false;
        for (ReportTableView* table : view->findChildren<ReportTableView*>()) {
          // Reads the model's row count and not the painted rows, which are only the visible few
          // of the 10000.
          found = found || table->model()->rowCount() == static_cast<int>(state.salesReport->topProducts.size());
        }
        EXPECT_TRUE(found);
      }
    }
  }
}

}  // namespace
}  // namespace orvanta::testing
