// The reports over the generated file of a lounge's two years (1,000,000 money rows), each
// against hand-written SQL that reads the same rows and computes the same totals:
//   - the sales report of the year 2024 (sales, returns, sale rows by method, every product's
//     quantity and revenue with its category);
//   - the profit and loss report of 2024 (revenue by source, returns and corrections, expenses by
//     note, the cost of goods with how each line's cost is known, returns without lines, stock
//     counts, cafeteria takings);
//   - the profit and loss report of 2030, a year without a row: what the report costs beyond its
//     rows.
// And the PDF export of a 10,000-row report (an accounting statement of 10,000 expense
// categories) against drawing the same texts, shaped the same way in the same faces, a table row
// a line with QPainter on a QPdfWriter: the export's own share is its layout (the document, the
// table grid, the cells' measuring and placing).
// Ratios are timed by the process's CPU time, so other programs on a loaded machine fall on
// neither side.

#include "core/database/app_database.h"
#include "core/database/ledgers/managerial_accounting_report.h"
#include "core/utils/fonts_directory.h"
#include "core/utils/logger.h"
#include "core/utils/ordered_json.h"
#include "features/reports/data/datasources/reports_local_data_source.h"
#include "features/reports/data/services/pdf_export_service.h"
#include "features/reports/data/services/pdf_fonts.h"
#include "features/reports/data/services/report_document.h"
#include "ratio_runner.h"

#include "support/generated_bench_file.h"
#include "support/hand_written_reports.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QSemaphore>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrentRun>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace orvanta;

const DateTime kYearStart = DateTime::local(2024, 1, 1);
const DateTime kYearEnd = DateTime::local(2024, 12, 31);
const SqlArgs kYear{SqlValue(DateTime::local(2024, 1, 1)), SqlValue(DateTime::local(2024, 12, 31, 23, 59, 59, 999))};
const DateTime kEmptyYearStart = DateTime::local(2030, 1, 1);
const DateTime kEmptyYearEnd = DateTime::local(2030, 12, 31);
const SqlArgs kEmptyYear{SqlValue(DateTime::local(2030, 1, 1)),
                         SqlValue(DateTime::local(2030, 12, 31, 23, 59, 59, 999))};

struct SalesFigures {
  int64_t sales = 0, returns = 0, count = 0, methods = 0, products = 0, categories = 0, lineRevenue = 0;
};

SalesFigures handWrittenSales(AppDatabase& d) {
  return d.transaction([&] {
    const CounterTotals c = counterTotals(d, kYear);
    SalesFigures f{c.sales, c.returns, c.saleCount};
    f.methods = static_cast<int64_t>(d.select("SELECT payment_method, COUNT(*) FROM transactions WHERE is_deleted = 0 "
                                              "AND +type = 'sale' AND julianday(created_at) BETWEEN julianday(?) AND "
                                              "julianday(?) GROUP BY payment_method",
                                              kYear)
                                         .size());
    const auto products = d.select(
        "SELECT l.product, l.name, COALESCE(c.name, 'غير مصنّف'), SUM(l.quantity), SUM(l.revenue) "
        "FROM (" +
            periodLines() +
            ") l LEFT JOIN categories c ON c.id = l.category "
            "GROUP BY l.product",
        threeTimes(kYear));
    QSet<QString> categories;
    for (const SqlRow& r : products) {
      categories.insert(r.at(2).toText());
      f.lineRevenue += r.at(4).toInt();
    }
    f.products = static_cast<int64_t>(products.size());
    f.categories = categories.size();
    return f;
  });
}

SalesFigures reportedSales(AppDatabase& d) {
  const SalesReportData r = ReportsLocalDataSource(d).generateSalesReport(kYearStart, kYearEnd);
  int64_t lineRevenue = 0;
  for (const auto& [name, amount] : r.salesByCategory.entries()) lineRevenue += amount;
  return {r.totalSales,
          r.totalReturns,
          r.transactionCount,
          static_cast<int64_t>(r.transactionsByPaymentMethod.size()),
          static_cast<int64_t>(r.topProducts.size()),
          static_cast<int64_t>(r.salesByCategory.size()),
          lineRevenue};
}

ProfitFigures reportedProfitLoss(AppDatabase& d, const DateTime& start, const DateTime& end) {
  const ProfitLossReportData r = ReportsLocalDataSource(d).generateProfitLossReport(start, end);
  return {r.totalRevenue,        r.sessionsRevenue, r.salesRevenue,
          r.cafeteriaRevenue,    r.totalExpenses,   r.costOfGoodsSold.value_or(-1),
          r.unknownCostLineCount};
}

void printProfitLoss(const char* name, const ProfitFigures& p, const ProfitFigures& h) {
  std::printf(
      "%s: report revenue %lld sessions %lld sales %lld cafeteria %lld expenses %lld cost %lld unknown %lld; "
      "hand-written %lld %lld %lld %lld %lld %lld %lld\n",
      name, (long long)p.revenue, (long long)p.sessions, (long long)p.sales, (long long)p.cafeteria,
      (long long)p.expenses, (long long)p.cost, (long long)p.unknownLines, (long long)h.revenue, (long long)h.sessions,
      (long long)h.sales, (long long)h.cafeteria, (long long)h.expenses, (long long)h.cost, (long long)h.unknownLines);
}

Report statementOf(int rows) {
  ManagerialAccountingReport accounting;
  accounting.salesRevenue = 123456789;
  for (int i = 0; i < rows; ++i)
    accounting.expensesByCategory[QStringLiteral("مصروف تشغيلي رقم %1").arg(i + 1)] = 1250 + i;
  Report report;
  report.id = QStringLiteral("1");
  report.type = ReportType::accounting;
  report.startDate = kYearStart;
  report.endDate = kYearEnd;
  report.data = accounting.toJson();
  report.generatedAt = DateTime::local(2025, 1, 1, 9);
  return report;
}

// The lines of a document as the export places them: a heading alone on its line, a table's
// headings and each of its rows on one line, cell beside cell in the table's relative widths.
struct TextLine {
  QStringList texts;  // from the start (right) edge
  std::vector<double> weights;
};

std::vector<TextLine> linesOf(const ReportDocument& document) {
  std::vector<TextLine> lines{{{document.title}, {1}}, {{document.periodLine}, {1}}};
  for (const ReportSection& section : document.sections) {
    if (!section.title.isEmpty()) lines.push_back({{section.title}, {1}});
    const std::vector<double> weights =
        section.columnWeights.empty() ? std::vector<double>{2, 3} : section.columnWeights;
    if (!section.columns.isEmpty()) lines.push_back({section.columns, weights});
    for (const ReportRow& row : section.rows) lines.push_back({row.cells, weights});
  }
  lines.push_back({{document.footerLine}, {1}});
  return lines;
}

// The baseline of the PDF export: every text of the report's document drawn by QPainter on a
// QPdfWriter, line after line as the export places them (so on as many pages), each text at
// the start (right) edge of its cell, in the same face and size, each line as high as a table
// row. Like the export, it runs through the thread pool and writes the document to memory, then
// the bytes to the file: written straight to a file, each page's compressed stream grows the
// heap and trims it again when freed (a system call and a TLB flush a page, as slow as the
// machine is busy), a cost of where the bytes go, not of drawing them.
void drawTextsOnPdfPages(const std::vector<TextLine>& lines, const QString& family, const QString& path) {
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(56.69, 56.69, 56.69, 56.69), QPageLayout::Point);
    QPainter painter(&writer);
    painter.setLayoutDirection(Qt::RightToLeft);
    QFont font(family);
    font.setPointSizeF(11);
    font.setKerning(false);
    painter.setFont(font);
    const QRectF page = writer.pageLayout().paintRectPoints();
    const double height = QFontMetricsF(font, &writer).height() + 10;
    double y = 0;
    for (const TextLine& line : lines) {
      if (y + height > page.height()) {
        writer.newPage();
        y = 0;
      }
      double weights = 0;
      for (double w : line.weights) weights += w;
      double right = page.width();
      for (qsizetype c = 0; c < line.texts.size() && c < qsizetype(line.weights.size()); ++c) {
        const double width = page.width() * line.weights[size_t(c)] / weights;
        painter.drawText(QRectF(right - width + 5, y, width - 10, height), Qt::AlignRight | Qt::AlignVCenter,
                         line.texts[c]);
        right -= width;
      }
      y += height;
    }
    painter.end();
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) std::abort();
}

// Blocks until `future`'s task has finished on the pool's worker. QFuture's own waits run a task
// still queued on the waiting thread instead, so which thread did the work (with its own font
// cache and heap arena) would change from call to call.
template <typename T>
void waitOnWorker(QFuture<T> future) {
  QSemaphore done;
  future.then(QtFuture::Launch::Sync, [&done](const QFuture<T>&) { done.release(); });
  done.acquire();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  Logger::setSinkForTesting([](const LogRecord&) {});
  const LoungeDataOptions options = yearsOfABusyLounge(1000000);
  auto db = generatedBenchFile(QStringLiteral("lounge_%1.db").arg(options.moneyRows), options);

  const SalesFigures s = db->run(reportedSales).result(), hs = db->run(handWrittenSales).result();
  std::printf(
      "sales 2024: report %lld/%lld/%lld methods %lld, %lld categories, lines %lld; hand-written %lld/%lld/%lld "
      "methods %lld, %lld categories, lines %lld\n",
      (long long)s.sales, (long long)s.returns, (long long)s.count, (long long)s.methods, (long long)s.categories,
      (long long)s.lineRevenue, (long long)hs.sales, (long long)hs.returns, (long long)hs.count, (long long)hs.methods,
      (long long)hs.categories, (long long)hs.lineRevenue);
  const auto reportOfYear = [](const DateTime& start, const DateTime& end) {
    return [start, end](AppDatabase& d) { return reportedProfitLoss(d, start, end); };
  };
  const auto handWrittenOfYear = [](const SqlArgs& period) {
    return [period](AppDatabase& d) { return handWrittenProfitLoss(d, period); };
  };
  printProfitLoss("profit and loss 2024", db->run(reportOfYear(kYearStart, kYearEnd)).result(),
                  db->run(handWrittenOfYear(kYear)).result());
  printProfitLoss("profit and loss 2030", db->run(reportOfYear(kEmptyYearStart, kEmptyYearEnd)).result(),
                  db->run(handWrittenOfYear(kEmptyYear)).result());
  std::fflush(stdout);

  const RatioOptions reportOptions{
      .repetitions = 9, .minSeconds = 0.2, .batch = 1, .clock = RatioClock::processCpu, .target = 2.0};
  registerRatio(
      "sales report, one year / hand-written SQL (1,000,000 rows)",
      [db] {
        return RatioSides{[db] { db->run(reportedSales).waitForFinished(); },
                          [db] { db->run(handWrittenSales).waitForFinished(); }};
      },
      reportOptions);
  RatioOptions profitOptions = reportOptions;
  profitOptions.target = 1.5;
  registerRatio(
      "profit and loss report, one year / hand-written SQL (1,000,000 rows)",
      [db, reportOfYear, handWrittenOfYear] {
        return RatioSides{[db, r = reportOfYear(kYearStart, kYearEnd)] { db->run(r).waitForFinished(); },
                          [db, h = handWrittenOfYear(kYear)] { db->run(h).waitForFinished(); }};
      },
      profitOptions);
  registerRatio(
      "profit and loss report, an empty year / hand-written SQL (1,000,000 rows)",
      [db, reportOfYear, handWrittenOfYear] {
        return RatioSides{[db, r = reportOfYear(kEmptyYearStart, kEmptyYearEnd)] { db->run(r).waitForFinished(); },
                          [db, h = handWrittenOfYear(kEmptyYear)] { db->run(h).waitForFinished(); }};
      },
      reportOptions);

  const QString folder = QDir(QString::fromStdString(benchScratchFolder())).filePath(QStringLiteral("report_exports"));
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  auto pdf = std::make_shared<PdfExportService>([folder] { return folder; });
  const auto statement = std::make_shared<const Report>(statementOf(10000));
  const std::vector<TextLine> lines = linesOf(reportDocumentOf(*statement));
  const QString family = pdfFontFamily(fontsDirectory());
  // Both sides lay out and draw on the same single pool thread, which lives for the whole run:
  // the font caches and the heap arena their work meets are the same ones, warmed by both.
  QThreadPool::globalInstance()->setMaxThreadCount(1);
  QThreadPool::globalInstance()->setExpiryTimeout(-1);
  registerRatio(
      "PDF export of a 10,000-row report / the same texts drawn on PDF pages",
      [pdf, statement, lines, family, folder] {
        return RatioSides{[pdf, statement] {
                            const QFuture<QString> exported = pdf->exportToPdf(statement);
                            waitOnWorker(exported);
                            QFile::remove(exported.result());
                          },
                          [lines, family, folder] {
                            waitOnWorker(QtConcurrent::run([&] {
                              const QString path = QDir(folder).filePath(QStringLiteral("baseline.pdf"));
                              drawTextsOnPdfPages(lines, family, path);
                              QFile::remove(path);
                            }));
                          }};
      },
      RatioOptions{
          .repetitions = 9, .minSeconds = 0.5, .batch = 1, .clock = RatioClock::processCpu, .target = 1.5});
  return runRatioBenchmarks(argc, argv);
}
