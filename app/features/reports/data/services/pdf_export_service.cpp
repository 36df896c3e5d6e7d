#include "features/reports/data/services/pdf_export_service.h"

#include "core/utils/fonts_directory.h"
#include "features/reports/data/services/pdf_fonts.h"
#include "features/reports/data/services/pdf_page_writer.h"
#include "features/reports/data/services/report_document.h"
#include "features/reports/data/services/report_export_texts.h"

#include <QBuffer>

#include <stdexcept>

namespace orvanta {

namespace {

constexpr uint32_t kSummaryGrid = 0x000000;
constexpr uint32_t kStatementGrid = 0x757575;
constexpr uint32_t kStatementHeaderFill = 0xE0E0E0;
constexpr uint32_t kTotalFill = 0xF5F5F5;
constexpr uint32_t kProfitPositive = 0x4CAF50;
constexpr uint32_t kProfitNegative = 0xF44336;
constexpr uint32_t kProfitUnknown = 0x616161;

// Wide tables are set smaller, so that a date or an amount stays on one line of its cell.
double tableTextSize(qsizetype columns) {
  if (columns > 6) return 8;
  if (columns > 4) return 9;
  return PdfStyle::kBodySize;
}

// The net profit in its frame: bold black label and an amount coloured by its sign when the
// figures are complete, both plain in the caution colour when they are not.
void drawNetProfit(PdfPageWriter& w, const ReportRow& row, double size) {
  if (row.tone == ReportRowTone::caution) {
    const PdfStyle caution{size, false, reportToneRgb(ReportRowTone::caution)};
    w.box(row.cells.value(0), caution, row.cells.value(1), caution);
    return;
  }
  const uint32_t amount = *row.profit == ReportProfitSign::unknown    ? kProfitUnknown
                          : *row.profit == ReportProfitSign::negative ? kProfitNegative
                                                                      : kProfitPositive;
  w.box(row.cells.value(0), {size, true, 0x000000}, row.cells.value(1), {size, true, amount});
}

void drawTable(PdfPageWriter& w, const ReportSection& section) {
  const bool statement = section.style == ReportSection::Style::statement;
  const double size = tableTextSize(section.columns.size());
  PdfTable table;
  table.columnWeights = section.columnWeights;
  table.gridRgb = statement ? kStatementGrid : kSummaryGrid;
  PdfTableRow header;
  header.cells = {section.columns.begin(), section.columns.end()};
  header.style = {size, true, 0x000000};
  if (statement) header.fill = kStatementHeaderFill;
  header.header = true;
  table.rows.push_back(std::move(header));
  for (const ReportRow& row : section.rows) {
    PdfTableRow r;
    r.cells = {row.cells.begin(), row.cells.end()};
    r.style = {size, row.tone == ReportRowTone::total, reportToneRgb(row.tone)};
    if (row.tone == ReportRowTone::total) r.fill = kTotalFill;
    table.rows.push_back(std::move(r));
  }
  w.table(table);
}

// A section: its heading, its rows, and the space below it.
void drawSection(PdfPageWriter& w, const ReportSection& section, double netProfitSize) {
  const bool statement = section.style == ReportSection::Style::statement;
  if (!section.title.isEmpty()) {
    w.text(section.title, {statement ? 16.0 : 18.0, true, 0x000000});
    w.gap(statement ? 8 : 10);
  }
  if (section.kind == ReportSection::Kind::table) {
    drawTable(w, section);
  } else {
    for (const ReportRow& row : section.rows) {
      if (row.profit) {
        drawNetProfit(w, row, netProfitSize);
        continue;
      }
      const uint32_t rgb = reportToneRgb(row.tone);
      w.keyValue(row.cells.value(0), {PdfStyle::kBodySize, true, rgb}, row.cells.value(1),
                 {PdfStyle::kBodySize, row.tone == ReportRowTone::total, rgb});
    }
  }
  w.gap(statement ? 14 : 20);
}

}  // namespace

PdfExportService::PdfExportService(std::function<QString()> documentsFolder, std::shared_ptr<const Clock> clock,
                                   QString fontsFolder, EditionKinds kinds)
    : documentsFolder_(std::move(documentsFolder)),
      clock_(std::move(clock)),
      fontsDirectory_(fontsFolder.isEmpty() ? fontsDirectory() : std::move(fontsFolder)),
      kinds_(kinds) {}

QByteArray PdfExportService::render(const ReportDocument& document) const {
  const QString family = pdfFontFamily(fontsDirectory_);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    PdfPageWriter w(&buffer, document.title, family);
    w.text(document.title, {24, true, 0x000000});
    w.gap(10);
    w.text(document.periodLine, {12, false, 0x000000});
    w.gap(20);
    // The statement's frame runs over pages and sets its net profit a size smaller.
    const double netProfitSize = document.footerFollowsContent ? 18 : 20;
    for (const ReportSection& section : document.sections) drawSection(w, section, netProfitSize);
    const PdfStyle footer{10, false, 0x000000};
    if (!document.footerFollowsContent) {
      // The footer stands at the foot of the last page; when the content left no room for it,
      // it opens a page of its own in the same frame.
      const double height = 10 + w.lineHeight(footer);
      if (w.remaining() < height) w.newPage();
      w.moveTo(w.pageHeight() - height);
    }
    w.divider();
    w.text(document.footerLine, footer);
    if (!w.finish()) throw std::runtime_error("تعذّر إنهاء ملف PDF");
  }
  return bytes;
}

QFuture<QString> PdfExportService::exportToPdf(std::shared_ptr<const Report> report) const {
  return report_export::exportReportFile(std::move(report), QStringLiteral("PDF"), QStringLiteral("pdf"),
                                         documentsFolder_, clock_, [this]() -> report_export::ReportEncoder {
                                           // The fonts are registered here, on the calling thread;
                                           // the pages are laid out and drawn on a worker.
                                           (void)pdfFontFamily(fontsDirectory_);
                                           return [self = *this](const Report& r) {
                                             return self.render(reportDocumentOf(r, self.kinds_));
                                           };
                                         });
}

}  // namespace orvanta
