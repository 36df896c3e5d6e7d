#include "core/database/ledgers/managerial_accounting_report.h"
#include "features/reports/data/repositories/reports_repository_impl.h"
#include "features/reports/data/services/excel_export_service.h"
#include "features/reports/data/services/pdf_export_service.h"

#include "support/await_future.h"
#include "support/fake_clock.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <map>

namespace orvanta::testing {
namespace {

// What a reader's tools see in a written file.
QString runTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
  EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The PDF's text as pdftotext gives it, in a form a test can search: Arabic presentation forms
// folded back to letters (NFKC), the direction marks it adds dropped, and no blanks (it breaks
// words where the shaped letters leave a gap).
QString pdfText(const QString& path) {
  QString text =
      runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).normalized(QString::NormalizationForm_KC);
  text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}\\s]")));
  return text;
}

QString searchable(QString text) {
  text.remove(QRegularExpression(QStringLiteral("\\s")));
  return text;
}

int pageCount(const QString& path) {
  const QString info = runTool(QStringLiteral("pdfinfo"), {path});
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The workbook's worksheet as a reader finds it: its sheet names, whether it reads right to left,
// each cell's text by "A12", each row's height and each cell's font (bold, size, colour).
struct WorkbookView {
  QStringList sheetNames;
  bool rightToLeft = false;
  std::map<QString, QString> cells;
  std::map<int, double> heights;  // by the sheet's row number (from 1)
  struct Font {
    bool bold = false;
    double size = 11;
    QString rgb;
  };
  std::map<QString, Font> fonts;

  [[nodiscard]] QString at(int row, char column = 'A') const {  // row counted from 0
    const auto it = cells.find(QString(QLatin1Char(column)) + QString::number(row + 1));
    return it == cells.end() ? QString() : it->second;
  }
  [[nodiscard]] double height(int row) const {
    const auto it = heights.find(row + 1);
    return it == heights.end() ? 0 : it->second;
  }
  [[nodiscard]] Font font(int row, char column) const {
    const auto it = fonts.find(QString(QLatin1Char(column)) + QString::number(row + 1));
    return it == fonts.end() ? Font{} : it->second;
  }
  // The first row (from 0) whose column A reads `text`, -1 when none does.
  [[nodiscard]] int rowOf(const QString& text) const {
    for (const auto& [ref, value] : cells) {
      if (ref.startsWith(QLatin1Char('A')) && value == text) return ref.mid(1).toInt() - 1;
    }
    return -1;
  }
};

WorkbookView readWorkbook(const QString& path) {
  auto part = [&](const char* name) {
    return runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QLatin1String(name)});
  };
  WorkbookView view;
  QXmlStreamReader workbook(part("xl/workbook.xml"));
  while (workbook.readNextStartElement() || !workbook.atEnd()) {
    if (workbook.isStartElement() && workbook.name() == QLatin1String("sheet")) {
      view.sheetNames << workbook.attributes().value(QLatin1String("name")).toString();
    }
    if (!workbook.isStartElement()) workbook.readNext();
  }
  QStringList strings;
  QXmlStreamReader shared(part("xl/sharedStrings.xml"));
  while (!shared.atEnd()) {
    shared.readNext();
    if (shared.isStartElement() && shared.name() == QLatin1String("t")) strings << shared.readElementText();
  }
  std::vector<WorkbookView::Font> fontList;
  std::vector<int> fontOfStyle;
  QXmlStreamReader styles(part("xl/styles.xml"));
  bool inFonts = false, inCellXfs = false;
  while (!styles.atEnd()) {
    styles.readNext();
    const auto name = styles.name();
    if (styles.isStartElement()) {
      if (name == QLatin1String("fonts")) inFonts = true;
      if (name == QLatin1String("cellXfs")) inCellXfs = true;
      if (inFonts && name == QLatin1String("font")) fontList.push_back({});
      if (inFonts && name == QLatin1String("b")) fontList.back().bold = true;
      if (inFonts && name == QLatin1String("sz"))
        fontList.back().size = styles.attributes().value(QLatin1String("val")).toDouble();
      if (inFonts && name == QLatin1String("color"))
        fontList.back().rgb = styles.attributes().value(QLatin1String("rgb")).toString();
      if (inCellXfs && name == QLatin1String("xf"))
        fontOfStyle.push_back(styles.attributes().value(QLatin1String("fontId")).toInt());
    } else if (styles.isEndElement()) {
      if (name == QLatin1String("fonts")) inFonts = false;
      if (name == QLatin1String("cellXfs")) inCellXfs = false;
    }
  }
  QXmlStreamReader sheet(part("xl/worksheets/sheet1.xml"));
  QString ref, type;
  int style = 0;
  while (!sheet.atEnd()) {
    sheet.readNext();
    if (!sheet.isStartElement()) continue;
    const auto a = sheet.attributes();
    if (sheet.name() == QLatin1String("sheetView"))
      view.rightToLeft = a.value(QLatin1String("rightToLeft")) == QLatin1String("1");
    if (sheet.name() == QLatin1String("row") && a.hasAttribute(QLatin1String("ht"))) {
      view.heights[a.value(QLatin1String("r")).toInt()] = a.value(QLatin1String("ht")).toDouble();
    }
    if (sheet.name() == QLatin1String("c")) {
      ref = a.value(QLatin1String("r")).toString();
      type = a.value(QLatin1String("t")).toString();
      style = a.value(QLatin1String("s")).toInt();
    }
    if (sheet.name() == QLatin1String("v")) {
      EXPECT_EQ(type, QStringLiteral("s")) << ref.toStdString() << " is not a text cell";
      view.cells[ref] = strings.value(sheet.readElementText().toInt());
      if (style >= 0 && style < static_cast<int>(fontOfStyle.size())) view.fonts[ref] = fontList.at(fontOfStyle[style]);
    }
  }
  return view;
}

class ReportExportsTest : public ::testing::Test {
 protected:
  TempDataFolder documents;
  std::shared_ptr<test::FakeClock> clock =
      std::make_shared<test::FakeClock>(QDateTime(QDate(2024, 6, 2), QTime(9, 15)));
  std::shared_ptr<PdfExportService> pdf =
      std::make_shared<PdfExportService>([this] { return documents.path(); }, clock);
  std::shared_ptr<ExcelExportService> excel =
      std::make_shared<ExcelExportService>([this] { return documents.path(); }, clock);

  static Report reportOf(ReportType type, OrderedJson data) {
    Report r;
    r.id = QStringLiteral("1717315200000");
    r.type = type;
    r.startDate = DateTime::local(2024, 5, 1, 10, 30);
    r.endDate = DateTime::local(2024, 5, 31);
    r.data = std::move(data);
    r.generatedBy = QStringLiteral("admin");
    r.generatedAt = DateTime::local(2024, 6, 2, 9, 15);
    return r;
  }

  static inline const QString kProductNames[12] = {
      QStringLiteral("شاي"),  QStringLiteral("قهوة"),   QStringLiteral("عصير"),  QStringLiteral("مياه"),
      QStringLiteral("كولا"), QStringLiteral("بسكويت"), QStringLiteral("شيبسي"), QStringLiteral("كيك"),
      QStringLiteral("حليب"), QStringLiteral("ليمون"),  QStringLiteral("نعناع"), QStringLiteral("كاكاو")};

  static SalesReportData sales(int products) {
    SalesReportData s;
    s.totalSales = 1250;
    s.totalReturns = 300;
    s.netSales = 950;
    s.transactionCount = 7;
    for (int i = 0; i < products; ++i) {
      s.topProducts.push_back({QString::number(i), kProductNames[i % 12], i + 1, (products - i) * 100, 1.0});
    }
    return s;
  }

  QStringList reportFiles() const {
    return QDir(documents.file(QStringLiteral("reports"))).entryList(QDir::Files | QDir::Hidden | QDir::System);
  }
};

TEST_F(ReportExportsTest, ASalesPdfIsAnA4PageWithItsTitlePeriodAmountsAndTheCairoFacesEmbedded) {
  const QString path = await(pdf->exportToPdf(reportOf(ReportType::sales, sales(12).toJson())));
  EXPECT_TRUE(path.startsWith(documents.file(QStringLiteral("reports/report_sales_20240602_091500_000_"))));
  EXPECT_TRUE(path.endsWith(QStringLiteral(".pdf")));
  const QString text = pdfText(path);
  for (const QString& expected :
       {QStringLiteral("تقرير المبيعات"), QStringLiteral("الفترة"), QStringLiteral("2024-05-01 - 2024-05-31"),
        QStringLiteral("12.50 ج.م"), QStringLiteral("9.50 ج.م"), kProductNames[9],
        QStringLiteral("إيراد المنتجات — كاونتر وجلسات وكافتيريا"), QStringLiteral("تم التوليد في")}) {
    EXPECT_TRUE(text.contains(searchable(expected))) << expected.toStdString();
  }
  EXPECT_FALSE(text.contains(kProductNames[10]));  // only the first ten products
  EXPECT_EQ(pageCount(path), 1);
  const QString fonts = runTool(QStringLiteral("pdffonts"), {path});
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("Cairo-Regular\\s+CID TrueType\\s+Identity-H\\s+yes")).match(fonts).hasMatch())
      << fonts.toStdString();
  EXPECT_TRUE(fonts.contains(QStringLiteral("Cairo-Bold"))) << fonts.toStdString();
  EXPECT_TRUE(runTool(QStringLiteral("pdfinfo"), {path}).contains(QStringLiteral("pts (A4)")));
}

TEST_F(ReportExportsTest, ProfitLossPdfShowsUnknownCostsAsIncompleteWithTheirReasons) {
  ProfitLossReportData p;
  p.totalRevenue = 10000;
  p.unknownCostLineCount = 1;
  p.inventoryLosses = 300;
  const QString text = pdfText(await(pdf->exportToPdf(reportOf(ReportType::profitLoss, p.toJson()))));
  for (const char* expected : {"تقرير الأرباح والخسائر", "غير متاح — تكلفة تاريخية غير موثقة", "صافي الربح",
                               "غير مكتمل", "بنود بتكلفة غير معروفة", "- 3.00 ج.م", "100.00 ج.م"}) {
    EXPECT_TRUE(text.contains(searchable(QString::fromUtf8(expected)))) << expected;
  }
  EXPECT_FALSE(text.contains(searchable(QStringLiteral("أرباح جرد"))));
}

TEST_F(ReportExportsTest, LongReportsRunOnFurtherPagesAndGenericKindsPrintTheirDataMap) {
  ManagerialAccountingReport accounting;
  for (int i = 0; i < 120; ++i) accounting.expensesByCategory[QStringLiteral("بند %1").arg(i)] = 100 * (i + 1);
  const QString statement = await(pdf->exportToPdf(reportOf(ReportType::accounting, accounting.toJson())));
  EXPECT_GT(pageCount(statement), 3);
  const QString statementText = pdfText(statement);
  EXPECT_TRUE(statementText.contains(searchable(QStringLiteral("بند 119"))));
  EXPECT_TRUE(statementText.contains(searchable(QStringLiteral("تم التوليد في"))));

  // A one-page kind whose content overflows keeps every row and its footer on the last page.
  SessionsReportData sessions;
  for (int i = 0; i < 60; ++i) sessions.sessionsByResource[QStringLiteral("r%1").arg(i)] = i + 1;
  const QString overflow = await(pdf->exportToPdf(reportOf(ReportType::sessions, sessions.toJson())));
  EXPECT_GE(pageCount(overflow), 3);
  const QString overflowText = pdfText(overflow);
  EXPECT_EQ(overflowText.count(searchable(QStringLiteral("مورد محذوف"))), 60);
  EXPECT_EQ(overflowText.count(searchable(QStringLiteral("تم التوليد في"))), 1);

  const OrderedJson data = OrderedJson::parse(
      R"({"totalShifts": 2, "totalWorkHours": 1.5, "shiftSummaries": [{"employeeName": "mona", "closedAt": null}]})");
  const QString generic = pdfText(await(pdf->exportToPdf(reportOf(ReportType::cashRegister, data))));
  EXPECT_TRUE(generic.contains(searchable(QStringLiteral("تقرير الصندوق"))));
  EXPECT_TRUE(generic.contains(
      QStringLiteral("{totalShifts:2,totalWorkHours:1.5,shiftSummaries:[{employeeName:mona,closedAt:null}]}")))
      << generic.toStdString();
}

TEST_F(ReportExportsTest, AFailedExportLeavesNoReportFileAndTwoExportsInOneMillisecondGetTwoFiles) {
  ReportsRepositoryImpl repository(nullptr, pdf, excel, clock);
  OrderedJson broken = sales(1).toJson();
  broken.erase("netSales");
  const Result<QString> pdfFailure = await(repository.exportReportToPDF(reportOf(ReportType::sales, broken)));
  ASSERT_TRUE(pdfFailure.isFailure());
  EXPECT_EQ(pdfFailure.failure().code(), QStringLiteral("UNEXPECTED_ERROR"));
  EXPECT_TRUE(pdfFailure.failure().message().startsWith(QStringLiteral("فشل تصدير التقرير إلى PDF: ")));
  EXPECT_TRUE(pdfFailure.failure().message().contains(QStringLiteral("netSales")));
  const Result<QString> excelFailure = await(repository.exportReportToExcel(reportOf(ReportType::sales, broken)));
  ASSERT_TRUE(excelFailure.isFailure());
  EXPECT_TRUE(excelFailure.failure().message().startsWith(QStringLiteral("فشل تصدير التقرير إلى Excel: ")));
  EXPECT_TRUE(reportFiles().isEmpty()) << reportFiles().join(' ').toStdString();

  const Report good = reportOf(ReportType::sales, sales(1).toJson());
  const QString first = await(repository.exportReportToExcel(good)).value();
  const QString second = await(repository.exportReportToExcel(good)).value();
  EXPECT_NE(first, second);
  EXPECT_EQ(reportFiles().size(), 2);

  // A documents "folder" that is a file: nothing can be made under it.
  QFile blocker(documents.file(QStringLiteral("blocked")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  ReportsRepositoryImpl blocked(nullptr, std::make_shared<PdfExportService>([&] { return blocker.fileName(); }, clock),
                                std::make_shared<ExcelExportService>([&] { return blocker.fileName(); }, clock), clock);
  const Result<QString> unwritable = await(blocked.exportReportToPDF(good));
  ASSERT_TRUE(unwritable.isFailure());
  EXPECT_TRUE(unwritable.failure().message().startsWith(QStringLiteral("فشل تصدير التقرير إلى PDF: ")));
}

TEST_F(ReportExportsTest, TheSheetIsOneRightToLeftTextSheetWithTheLayoutsRows) {
  struct Case {
    const char* name;
    Report report;
    QString sheetName;
    std::vector<std::pair<int, QString>> cells;  // row from 0, column A
    int footerRow;
  };
  SessionsReportData withResources;
  withResources.sessionsByResource = {{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}, {QStringLiteral("c"), 3}};
  withResources.resourceLabels = {{QStringLiteral("a"), QStringLiteral("PS5-1 · بلايستيشن")}};
  ProfitLossReportData plain;
  ProfitLossReportData stock;
  stock.inventoryGains = 200;
  stock.inventoryLosses = 100;
  const std::vector<Case> cases = {
      {"sessions without devices",
       reportOf(ReportType::sessions, SessionsReportData{}.toJson()),
       QStringLiteral("تقرير الجلسات"),
       {{3, QStringLiteral("ملخص الجلسات")}, {7, QStringLiteral("متوسط مدة الجلسة")}},
       9},
      {"sessions with three devices",
       reportOf(ReportType::sessions, withResources.toJson()),
       QStringLiteral("تقرير الجلسات"),
       {{9, QStringLiteral("الجلسات حسب الجهاز")},
        {10, QStringLiteral("PS5-1 · بلايستيشن")},
        {12, QStringLiteral("مورد محذوف")}},
       14},
      {"sales with twelve products",
       reportOf(ReportType::sales, sales(12).toJson()),
       QStringLiteral("تقرير المبيعات"),
       {{10, QStringLiteral("المنتج")}, {11, kProductNames[0]}, {20, kProductNames[9]}},
       22},
      {"profit and loss without stock counts",
       reportOf(ReportType::profitLoss, plain.toJson()),
       QStringLiteral("تقرير الأرباح والخسائر"),
       {{12, QStringLiteral("إجمالي المصروفات")}, {14, QStringLiteral("صافي الربح")}},
       17},
      {"profit and loss with gains and losses",
       reportOf(ReportType::profitLoss, stock.toJson()),
       QStringLiteral("تقرير الأرباح والخسائر"),
       {{12, QStringLiteral("أرباح جرد")},
        {14, QStringLiteral("إجمالي المصروفات")},
        {16, QStringLiteral("صافي الربح")}},
       19},
      {"an empty generic map",
       reportOf(ReportType::inventory, OrderedJson::object()),
       QStringLiteral("تقرير المخزون"),
       {{3, QStringLiteral("البيانات")}},
       5},
  };
  for (const Case& c : cases) {
    const WorkbookView view = readWorkbook(await(excel->exportToExcel(c.report)));
    EXPECT_EQ(view.sheetNames, QStringList{c.sheetName}) << c.name;
    EXPECT_TRUE(view.rightToLeft) << c.name;
    EXPECT_EQ(view.at(0), c.sheetName) << c.name;
    EXPECT_EQ(view.height(0), 30) << c.name;
    EXPECT_EQ(view.at(1), QStringLiteral("الفترة: 2024-05-01 - 2024-05-31")) << c.name;
    for (const auto& [row, text] : c.cells) EXPECT_EQ(view.at(row), text) << c.name << " row " << row;
    EXPECT_EQ(view.at(c.footerRow), QStringLiteral("تم التوليد في: 2024-06-02 09:15")) << c.name;
    EXPECT_EQ(view.rowOf(QStringLiteral("تم التوليد في: 2024-06-02 09:15")), c.footerRow) << c.name;
  }
}

TEST_F(ReportExportsTest, SheetValuesAreThePdfsTextsWithTheirHeightsAndEmphasis) {
  ProfitLossReportData reliable;
  reliable.totalRevenue = 10000;
  reliable.costOfGoodsSold = 4000;
  reliable.grossProfit = 6000;
  reliable.netProfit = 6000;
  reliable.profitMargin = 60;
  const WorkbookView good =
      readWorkbook(await(excel->exportToExcel(reportOf(ReportType::profitLoss, reliable.toJson()))));
  EXPECT_EQ(good.at(6, 'B'), QStringLiteral("100.00 ج.م"));
  EXPECT_EQ(good.at(9, 'B'), QStringLiteral("- 40.00 ج.م"));
  EXPECT_EQ(good.height(9), 26);
  EXPECT_EQ(good.at(14, 'B'), QStringLiteral("60.00 ج.م"));
  EXPECT_TRUE(good.font(14, 'B').bold);
  EXPECT_EQ(good.font(14, 'B').size, 14);
  EXPECT_EQ(good.at(15, 'B'), QStringLiteral("60.00%"));

  ProfitLossReportData unknown;
  unknown.unknownCostLineCount = 2;
  const WorkbookView bad =
      readWorkbook(await(excel->exportToExcel(reportOf(ReportType::profitLoss, unknown.toJson()))));
  EXPECT_EQ(bad.at(9, 'B'), QStringLiteral("غير متاح — تكلفة تاريخية غير موثقة"));
  EXPECT_EQ(bad.height(9), 42);
  EXPECT_EQ(bad.at(14), QStringLiteral("صافي الربح (غير مكتمل)"));
  EXPECT_FALSE(bad.font(14, 'A').bold);
  EXPECT_EQ(bad.font(14, 'A').rgb, QStringLiteral("FF8F5500"));
  EXPECT_EQ(bad.at(15), QStringLiteral("بنود بتكلفة غير معروفة"));
  EXPECT_EQ(bad.at(16, 'B'), QStringLiteral("غير متاح"));

  ManagerialAccountingReport accounting;
  accounting.unknownInventoryProductCount = 1;
  accounting.unknownInventoryQuantity = 4;
  const WorkbookView statement =
      readWorkbook(await(excel->exportToExcel(reportOf(ReportType::accounting, accounting.toJson()))));
  EXPECT_EQ(statement.at(4), QStringLiteral("صافي التدفق التشغيلي"));
  const int incomplete = statement.rowOf(QStringLiteral("تقييم المخزون غير مكتمل"));
  ASSERT_GT(incomplete, 0);
  EXPECT_FALSE(statement.at(incomplete, 'B').isEmpty());  // the row's note stands in the amount column
}

}  // namespace
}  // namespace orvanta::testing
