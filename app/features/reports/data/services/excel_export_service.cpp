#include "features/reports/data/services/excel_export_service.h"

#include "core/database/ledgers/accounting_statement.h"
#include "core/error/exceptions.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"
#include "core/utils/money.h"
#include "features/reports/data/services/report_export_texts.h"
#include "features/reports/domain/entities/report_data.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <map>
#include <stdexcept>
#include <tuple>

namespace orvanta {

namespace {

constexpr uint32_t kSheetCaution = 0x8F5500;

QString sheetNameFor(ReportType type) { return QStringLiteral("تقرير ") + report_export::titleWord(type); }

SheetCellStyle cellStyle(bool bold, std::optional<double> size = std::nullopt, uint32_t rgb = 0x000000,
                         bool italic = false) {
  SheetCellStyle style;
  style.bold = bold;
  style.fontSize = size;
  style.rgb = rgb;
  style.italic = italic;
  return style;
}

// Fills one sheet row by row, in the row kinds every layout is made of.
class SheetBuilder {
 public:
  explicit SheetBuilder(QString name) { sheet.name = std::move(name); }

  ReportSheet sheet;
  int row = 3;  // the next free row below the title and the period

  void header(const Report& report) {
    put(0, 0, sheet.name, cellStyle(true, 16));
    height(0, 30);
    put(1, 0, report_export::periodLine(report), cellStyle(false, 12));
    height(1, 26);
  }
  void sectionHeader(const QString& title) {
    put(row, 0, title, cellStyle(true, 14));
    ++row;
  }
  // A label in A and its value in B. A given colour paints both, the label then in normal weight;
  // a highlighted value is bold 14.
  void keyValue(const QString& label, const QString& value, std::optional<uint32_t> colour = std::nullopt,
                bool highlight = false) {
    put(row, 0, label, colour ? cellStyle(false, std::nullopt, *colour) : cellStyle(true));
    SheetCellStyle valueStyle = cellStyle(false, std::nullopt, colour.value_or(0x000000));
    if (highlight) valueStyle = cellStyle(true, 14, colour.value_or(0x000000));
    put(row, 1, value, valueStyle);
    height(row, value.size() <= 28 ? 26 : 42);
    ++row;
  }
  void tableHeader(const QStringList& headings) {
    for (int c = 0; c < headings.size(); ++c) put(row, c, headings[c], cellStyle(true));
    ++row;
  }
  void tableRow(const QStringList& values, std::optional<uint32_t> colour = std::nullopt, bool highlight = false) {
    const SheetCellStyle style =
        highlight ? cellStyle(true) : cellStyle(false, std::nullopt, colour.value_or(0x000000));
    for (int c = 0; c < values.size(); ++c) put(row, c, values[c], style);
    height(row, 30);
    ++row;
  }
  void skip() { ++row; }
  // The footer one empty row below the last row written, then the column widths.
  void finish(const Report& report) {
    const int footer = row + 1;
    put(footer, 0, report_export::footerLine(report), cellStyle(false, 10, 0x000000, true));
    height(footer, 24);
    sheet.columnWidths = {38, 34, 22, 22, 22, 22};
  }

 private:
  void put(int r, int c, const QString& text, SheetCellStyle style) { sheet.cells.push_back({r, c, text, style}); }
  void height(int r, double h) { sheet.rowHeights.emplace_back(r, h); }
};

void reliabilityRows(SheetBuilder& b, const ProfitReliability& reliability, std::optional<int64_t> netProfit) {
  const bool complete = !reliability.isIncomplete();
  b.keyValue(CostPresentation::netProfitLabel(reliability), report_export::moneyText(netProfit),
             complete ? std::nullopt : std::optional<uint32_t>(kSheetCaution), complete);
  for (const CostReason& reason : CostPresentation::reasonDetails(reliability)) {
    b.keyValue(reason.label, reason.detail, kSheetCaution);
  }
}

void sessionsSheet(SheetBuilder& b, const Report& report) {
  const SessionsReportData data = SessionsReportData::fromJson(report.data);
  b.sectionHeader(QStringLiteral("ملخص الجلسات"));
  b.keyValue(QStringLiteral("إجمالي الجلسات"), report_export::countText(data.totalSessions));
  b.keyValue(QStringLiteral("إجمالي وقت اللعب"), report_export::durationText(data.totalPlayTime));
  b.keyValue(QStringLiteral("إجمالي الإيرادات"), report_export::moneyText(data.totalRevenue));
  b.keyValue(QStringLiteral("متوسط مدة الجلسة"), report_export::durationText(data.averageSessionDuration));
  if (!data.sessionsByResource.empty()) {
    b.skip();
    b.sectionHeader(QStringLiteral("الجلسات حسب الجهاز"));
    for (const auto& [resource, count] : data.sessionsByResource.entries()) {
      b.keyValue(data.resourceLabel(resource), report_export::countText(count));
    }
  }
}

void salesSheet(SheetBuilder& b, const Report& report) {
  const SalesReportData data = SalesReportData::fromJson(report.data);
  b.sectionHeader(QStringLiteral("ملخص المبيعات"));
  b.keyValue(QStringLiteral("إجمالي المبيعات"), report_export::moneyText(data.totalSales));
  b.keyValue(QStringLiteral("إجمالي المرتجعات"), report_export::moneyText(data.totalReturns));
  b.keyValue(QStringLiteral("صافي المبيعات"), report_export::moneyText(data.netSales));
  b.keyValue(QStringLiteral("عدد المعاملات"), report_export::countText(data.transactionCount));
  if (!data.topProducts.empty()) {
    b.skip();
    b.sectionHeader(QStringLiteral("إيراد المنتجات — كاونتر وجلسات وكافتيريا"));
    b.tableHeader({QStringLiteral("المنتج"), QStringLiteral("الكمية"), QStringLiteral("الإيرادات")});
    for (size_t i = 0; i < data.topProducts.size() && i < 10; ++i) {
      const TopSellingProduct& p = data.topProducts[i];
      b.tableRow({p.productName, report_export::countText(p.quantitySold), report_export::moneyText(p.revenue)});
    }
  }
}

void profitLossSheet(SheetBuilder& b, const Report& report) {
  const ProfitLossReportData data = ProfitLossReportData::fromJson(report.data);
  const ProfitReliability reliability = data.profitReliability();
  b.sectionHeader(QStringLiteral("الإيرادات"));
  b.keyValue(QStringLiteral("إيرادات الجلسات"), report_export::moneyText(data.sessionsRevenue));
  b.keyValue(QStringLiteral("إيرادات المبيعات"), report_export::moneyText(data.salesRevenue));
  b.keyValue(QStringLiteral("إجمالي الإيرادات"), report_export::moneyText(data.totalRevenue));
  b.skip();
  b.sectionHeader(QStringLiteral("المصروفات"));
  b.keyValue(QStringLiteral("تكلفة البضاعة المباعة"), report_export::deductionText(data.costOfGoodsSold));
  b.keyValue(QStringLiteral("أساس التكلفة"),
             CostPresentation::aggregateShortLabel(data.estimatedCostLineCount, data.phaseACostLineCount,
                                                   data.verifiedCostLineCount));
  b.keyValue(QStringLiteral("مجمل الربح"), report_export::moneyText(data.grossProfit));
  if (data.inventoryGains != 0) b.keyValue(QStringLiteral("أرباح جرد"), report_export::moneyText(data.inventoryGains));
  if (data.inventoryLosses != 0)
    b.keyValue(QStringLiteral("خسائر جرد"), report_export::deductionText(data.inventoryLosses));
  b.keyValue(QStringLiteral("إجمالي المصروفات"), report_export::deductionText(data.totalExpenses));
  b.skip();
  reliabilityRows(b, reliability, data.netProfit);
  b.keyValue(QStringLiteral("هامش الربح"), CostPresentation::profitMarginText(data.profitMargin, reliability));
}

void statementRows(SheetBuilder& b, const AccountingStatementSection& section) {
  b.skip();
  b.sectionHeader(section.title);
  b.tableHeader({QStringLiteral("البند"), QStringLiteral("المبلغ")});
  for (const AccountingStatementRow& row : section.rows) {
    const QString amount = row.note ? *row.note : report_export::moneyText(row.amount);
    if (row.emphasis == AccountingRowEmphasis::finalTotal) {
      b.tableRow({row.label, amount}, std::nullopt, true);
    } else if (row.emphasis == AccountingRowEmphasis::incomplete) {
      b.tableRow({row.label, amount}, kSheetCaution);
    } else {
      b.tableRow({row.label, amount});
    }
  }
}

void accountingSheet(SheetBuilder& b, const Report& report) {
  const ManagerialAccountingReport data = ManagerialAccountingReport::fromJson(report.data);
  reliabilityRows(b, data.profitReliability(), data.netProfit());
  b.keyValue(QStringLiteral("صافي التدفق التشغيلي"),
             report_export::moneyText(
                 checkedSubtractSignedInt64(data.cashIn, data.cashOut, QStringLiteral("operating cash flow"))),
             std::nullopt, true);
  b.keyValue(QStringLiteral("أساس التكلفة"),
             CostPresentation::aggregateShortLabel(data.estimatedCostLineCount, data.phaseACostLineCount,
                                                   data.verifiedCostLineCount));
  for (const AccountingStatementSection& section : AccountingStatementFormatter().sections(data))
    statementRows(b, section);
  const auto mapSection = [&](const QString& title, const OrderedAmounts& map) {
    if (map.empty()) return;
    AccountingStatementSection section{title, {}};
    for (const auto& [key, amount] : map.entries())
      section.rows.push_back({key, amount, AccountingRowEmphasis::plain, {}});
    statementRows(b, section);
  };
  mapSection(QStringLiteral("التدفق النقدي حسب طريقة الدفع"), data.cashFlowByPaymentMethod);
  mapSection(QStringLiteral("المصروفات حسب البند"), data.expensesByCategory);
}

void genericSheet(SheetBuilder& b, const Report& report) {
  if (!report.data.is_object()) throw ReportFormatError("بيانات التقرير ليست خريطة");
  b.sectionHeader(QStringLiteral("البيانات"));
  for (auto it = report.data.begin(); it != report.data.end(); ++it)
    b.keyValue(QString::fromStdString(it.key()), report_export::mapText(it.value()));
}

// The writer's formats, one per distinct style.
class SheetFormats {
 public:
  explicit SheetFormats(lxw_workbook* workbook) : workbook_(workbook) {}

  lxw_format* of(const SheetCellStyle& style) {
    const auto key = std::make_tuple(style.bold, style.fontSize.value_or(0), style.rgb, style.italic);
    const auto found = formats_.find(key);
    if (found != formats_.end()) return found->second;
    lxw_format* f = workbook_add_format(workbook_);
    if (!f) throw std::runtime_error("The spreadsheet writer could not add a format");
    format_set_align(f, LXW_ALIGN_RIGHT);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    format_set_text_wrap(f);
    if (style.bold) format_set_bold(f);
    if (style.italic) format_set_italic(f);
    if (style.fontSize) format_set_font_size(f, *style.fontSize);
    // 0 is the writer's "no colour"; black is asked for by name.
    format_set_font_color(
        f, style.rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : static_cast<lxw_color_t>(style.rgb));
    formats_.emplace(key, f);
    return f;
  }

 private:
  lxw_workbook* workbook_;
  std::map<std::tuple<bool, double, uint32_t, bool>, lxw_format*> formats_;
};

void checkSheetWrite(lxw_error error, const char* what) {
  if (error != LXW_NO_ERROR) throw std::runtime_error(std::string(what) + ": " + lxw_strerror(error));
}

}  // namespace

ExcelExportService::ExcelExportService(std::function<QString()> documentsFolder, std::shared_ptr<const Clock> clock)
    : documentsFolder_(documentsFolder ? std::move(documentsFolder)
                                       : std::function<QString()>(report_export::documentsFolder)),
      clock_(std::move(clock)) {}

ReportSheet ExcelExportService::sheetOf(const Report& report) {
  SheetBuilder b(sheetNameFor(report.type));
  b.header(report);
  switch (report.type) {
    case ReportType::sessions:
      sessionsSheet(b, report);
      break;
    case ReportType::sales:
      salesSheet(b, report);
      break;
    case ReportType::profitLoss:
      profitLossSheet(b, report);
      break;
    case ReportType::accounting:
      accountingSheet(b, report);
      break;
    case ReportType::cashRegister:
    case ReportType::inventory:
    case ReportType::employeePerformance:
      genericSheet(b, report);
      break;
  }
  b.finish(report);
  return std::move(b.sheet);
}

QByteArray ExcelExportService::encode(const ReportSheet& sheet) {
  QTemporaryDir scratch;
  if (!scratch.isValid())
    throw std::runtime_error("No temporary folder for the spreadsheet: " + scratch.errorString().toStdString());
  const QByteArray path = scratch.filePath(QStringLiteral("report.xlsx")).toUtf8();
  lxw_workbook* workbook = workbook_new(path.constData());
  if (!workbook) throw std::runtime_error("The spreadsheet writer could not start a workbook");
  bool closed = false;
  try {
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook, sheet.name.toUtf8().constData());
    if (!worksheet) throw std::runtime_error(("Report worksheet was not created: " + sheet.name).toStdString());
    worksheet_right_to_left(worksheet);
    worksheet_activate(worksheet);
    SheetFormats formats(workbook);
    for (const SheetCell& cell : sheet.cells) {
      checkSheetWrite(
          worksheet_write_string(worksheet, static_cast<lxw_row_t>(cell.row), static_cast<lxw_col_t>(cell.column),
                                 cell.text.toUtf8().constData(), formats.of(cell.style)),
          "The spreadsheet writer refused a cell");
    }
    for (const auto& [row, height] : sheet.rowHeights) {
      checkSheetWrite(worksheet_set_row(worksheet, static_cast<lxw_row_t>(row), height, nullptr),
                      "The spreadsheet writer refused a row height");
    }
    for (size_t c = 0; c < sheet.columnWidths.size(); ++c) {
      checkSheetWrite(worksheet_set_column(worksheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                           sheet.columnWidths[c], nullptr),
                      "The spreadsheet writer refused a column width");
    }
    closed = true;
    checkSheetWrite(workbook_close(workbook), "The spreadsheet could not be written");
  } catch (...) {
    if (!closed) workbook_close(workbook);
    throw;
  }
  QFile file(QString::fromUtf8(path));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("The written spreadsheet could not be read back");
  return file.readAll();
}

QFuture<QString> ExcelExportService::exportToExcel(const Report& report) const {
  return report_export::exportReportFile(report, QStringLiteral("Excel"), QStringLiteral("xlsx"), documentsFolder_(),
                                         clock_, [&report]() -> std::function<QByteArray()> {
                                           ReportSheet sheet = sheetOf(report);
                                           return [sheet = std::move(sheet)] { return encode(sheet); };
                                         });
}

}  // namespace orvanta
