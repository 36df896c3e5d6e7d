#include "features/reports/data/services/pdf_export_service.h"

#include "core/database/ledgers/accounting_statement.h"
#include "core/error/exceptions.h"
#include "core/utils/clock.h"
#include "core/utils/fonts_directory.h"
#include "core/utils/logger.h"
#include "features/reports/data/services/report_export_texts.h"
#include "features/reports/domain/entities/report_data.h"

#include <QBuffer>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

constexpr uint32_t kPdfCaution = 0x8F5500;
constexpr uint32_t kStatementGrid = 0x757575;
constexpr uint32_t kStatementHeaderFill = 0xE0E0E0;
constexpr uint32_t kFinalTotalFill = 0xF5F5F5;
constexpr uint32_t kProfitPositive = 0x4CAF50;
constexpr uint32_t kProfitNegative = 0xF44336;
constexpr uint32_t kProfitUnknown = 0x616161;
constexpr double kMarginPoints = 56.69;  // 2 cm

// ---- the layouts ----

class PdfLayoutBuilder {
 public:
  ReportPdfDocument document;

  void text(const QString& text, double size, bool bold = false, uint32_t rgb = 0x000000) {
    PdfBlock b;
    b.kind = PdfBlock::Kind::text;
    b.text = text;
    b.style = {size, bold, rgb};
    document.body.push_back(std::move(b));
  }
  void heading(const QString& text) { this->text(text, 18, true); }
  void gap(double points) {
    PdfBlock b;
    b.points = points;
    document.body.push_back(std::move(b));
  }
  void keyValue(const QString& label, const QString& value, uint32_t rgb = 0x000000, bool boldLabel = true) {
    PdfBlock b;
    b.kind = PdfBlock::Kind::keyValue;
    b.text = label;
    b.value = value;
    b.style = {PdfStyle::kBodySize, boldLabel, rgb};
    b.valueStyle = {PdfStyle::kBodySize, false, rgb};
    document.body.push_back(std::move(b));
  }
  void table(PdfTable table) {
    PdfBlock b;
    b.kind = PdfBlock::Kind::table;
    b.table = std::move(table);
    document.body.push_back(std::move(b));
  }
  // Title, period line and the gaps below them.
  void frameTop(const QString& title, const Report& report) {
    document.title = title;
    text(title, 24, true);
    gap(10);
    text(report_export::periodLine(report), 12);
    gap(20);
  }
  std::vector<PdfBlock> footerBlocks(const Report& report) {
    PdfBlock divider;
    divider.kind = PdfBlock::Kind::divider;
    PdfBlock line;
    line.kind = PdfBlock::Kind::text;
    line.text = report_export::footerLine(report);
    line.style = {10, false, 0x000000};
    return {divider, line};
  }
  void netProfitBox(const ProfitReliability& reliability, std::optional<int64_t> netProfit, double size) {
    PdfBlock b;
    b.kind = PdfBlock::Kind::box;
    b.text = CostPresentation::netProfitLabel(reliability);
    b.value = report_export::moneyText(netProfit);
    if (reliability.isIncomplete()) {
      b.style = b.valueStyle = {size, false, kPdfCaution};
    } else {
      b.style = {size, true, 0x000000};
      b.valueStyle = {size, true, !netProfit ? kProfitUnknown : *netProfit < 0 ? kProfitNegative : kProfitPositive};
    }
    document.body.push_back(std::move(b));
  }
  void reasonRows(const ProfitReliability& reliability) {
    for (const CostReason& reason : CostPresentation::reasonDetails(reliability)) keyValue(reason.label, reason.detail);
  }
  void statementSection(const AccountingStatementSection& section) {
    text(section.title, 16, true);
    gap(8);
    PdfTable t;
    t.columnWeights = {2, 1};
    t.gridRgb = kStatementGrid;
    PdfTableRow header;
    header.cells = {QStringLiteral("البند"), QStringLiteral("المبلغ")};
    header.style.bold = true;
    header.fill = kStatementHeaderFill;
    header.header = true;
    t.rows.push_back(header);
    for (const AccountingStatementRow& row : section.rows) {
      PdfTableRow r;
      r.cells = {row.label, row.note ? *row.note : report_export::moneyText(row.amount)};
      if (row.emphasis == AccountingRowEmphasis::finalTotal) {
        r.style.bold = true;
        r.fill = kFinalTotalFill;
      } else if (row.emphasis == AccountingRowEmphasis::incomplete) {
        r.style.rgb = kPdfCaution;
      }
      t.rows.push_back(std::move(r));
    }
    table(std::move(t));
  }
};

void sessionsLayout(PdfLayoutBuilder& b, const Report& report) {
  const SessionsReportData data = SessionsReportData::fromJson(report.data);
  b.frameTop(QStringLiteral("تقرير الجلسات"), report);
  b.heading(QStringLiteral("ملخص الجلسات"));
  b.gap(10);
  b.keyValue(QStringLiteral("إجمالي الجلسات"), report_export::countText(data.totalSessions));
  b.keyValue(QStringLiteral("إجمالي وقت اللعب"), report_export::durationText(data.totalPlayTime));
  b.keyValue(QStringLiteral("إجمالي الإيرادات"), report_export::moneyText(data.totalRevenue));
  b.keyValue(QStringLiteral("متوسط مدة الجلسة"), report_export::durationText(data.averageSessionDuration));
  b.gap(20);
  if (!data.sessionsByResource.empty()) {
    b.heading(QStringLiteral("الجلسات حسب الجهاز"));
    b.gap(10);
    for (const auto& [resource, count] : data.sessionsByResource.entries()) {
      b.keyValue(data.resourceLabel(resource), report_export::countText(count));
    }
  }
}

void salesLayout(PdfLayoutBuilder& b, const Report& report) {
  const SalesReportData data = SalesReportData::fromJson(report.data);
  b.frameTop(QStringLiteral("تقرير المبيعات"), report);
  b.heading(QStringLiteral("ملخص المبيعات"));
  b.gap(10);
  b.keyValue(QStringLiteral("إجمالي المبيعات"), report_export::moneyText(data.totalSales));
  b.keyValue(QStringLiteral("إجمالي المرتجعات"), report_export::moneyText(data.totalReturns));
  b.keyValue(QStringLiteral("صافي المبيعات"), report_export::moneyText(data.netSales));
  b.keyValue(QStringLiteral("عدد المعاملات"), report_export::countText(data.transactionCount));
  b.gap(20);
  if (!data.topProducts.empty()) {
    b.heading(QStringLiteral("إيراد المنتجات — كاونتر وجلسات وكافتيريا"));
    b.gap(10);
    PdfTable t;
    t.columnWeights = {1, 1, 1};
    PdfTableRow header;
    header.cells = {QStringLiteral("المنتج"), QStringLiteral("الكمية"), QStringLiteral("الإيرادات")};
    header.style.bold = true;
    header.header = true;
    t.rows.push_back(header);
    for (size_t i = 0; i < data.topProducts.size() && i < 10; ++i) {
      const TopSellingProduct& p = data.topProducts[i];
      PdfTableRow row;
      row.cells = {p.productName, report_export::countText(p.quantitySold), report_export::moneyText(p.revenue)};
      t.rows.push_back(std::move(row));
    }
    b.table(std::move(t));
  }
}

void profitLossLayout(PdfLayoutBuilder& b, const Report& report) {
  const ProfitLossReportData data = ProfitLossReportData::fromJson(report.data);
  const ProfitReliability reliability = data.profitReliability();
  b.frameTop(QStringLiteral("تقرير الأرباح والخسائر"), report);
  b.heading(QStringLiteral("الإيرادات"));
  b.gap(10);
  b.keyValue(QStringLiteral("إيرادات الجلسات"), report_export::moneyText(data.sessionsRevenue));
  b.keyValue(QStringLiteral("إيرادات المبيعات"), report_export::moneyText(data.salesRevenue));
  b.keyValue(QStringLiteral("إجمالي الإيرادات"), report_export::moneyText(data.totalRevenue));
  b.gap(20);
  b.heading(QStringLiteral("المصروفات"));
  b.gap(10);
  b.keyValue(QStringLiteral("تكلفة البضاعة المباعة"), report_export::deductionText(data.costOfGoodsSold));
  b.keyValue(QStringLiteral("أساس التكلفة"),
             CostPresentation::aggregateShortLabel(data.estimatedCostLineCount, data.phaseACostLineCount,
                                                   data.verifiedCostLineCount));
  b.keyValue(QStringLiteral("مجمل الربح"), report_export::moneyText(data.grossProfit));
  if (data.inventoryGains != 0) b.keyValue(QStringLiteral("أرباح جرد"), report_export::moneyText(data.inventoryGains));
  if (data.inventoryLosses != 0)
    b.keyValue(QStringLiteral("خسائر جرد"), report_export::deductionText(data.inventoryLosses));
  b.keyValue(QStringLiteral("إجمالي المصروفات"), report_export::deductionText(data.totalExpenses));
  b.gap(20);
  b.netProfitBox(reliability, data.netProfit, 20);
  b.reasonRows(reliability);
  b.gap(10);
  b.keyValue(QStringLiteral("هامش الربح"), CostPresentation::profitMarginText(data.profitMargin, reliability));
}

void accountingLayout(PdfLayoutBuilder& b, const Report& report) {
  const ManagerialAccountingReport data = ManagerialAccountingReport::fromJson(report.data);
  const ProfitReliability reliability = data.profitReliability();
  b.frameTop(QStringLiteral("تقرير المحاسبة"), report);
  b.netProfitBox(reliability, data.netProfit(), 18);
  b.reasonRows(reliability);
  b.gap(18);
  b.keyValue(QStringLiteral("أساس التكلفة"),
             CostPresentation::aggregateShortLabel(data.estimatedCostLineCount, data.phaseACostLineCount,
                                                   data.verifiedCostLineCount));
  b.gap(10);
  for (const AccountingStatementSection& section : AccountingStatementFormatter().sections(data)) {
    b.statementSection(section);
    b.gap(14);
  }
  const auto mapSection = [&](const QString& title, const OrderedAmounts& map) {
    AccountingStatementSection section{title, {}};
    for (const auto& [key, amount] : map.entries())
      section.rows.push_back({key, amount, AccountingRowEmphasis::plain, {}});
    b.statementSection(section);
  };
  if (!data.cashFlowByPaymentMethod.empty()) {
    mapSection(QStringLiteral("التدفق النقدي حسب طريقة الدفع"), data.cashFlowByPaymentMethod);
    b.gap(14);
  }
  if (!data.expensesByCategory.empty()) mapSection(QStringLiteral("المصروفات حسب البند"), data.expensesByCategory);
  b.gap(20);
  b.document.footerPinned = false;
}

void genericLayout(PdfLayoutBuilder& b, const Report& report) {
  if (!report.data.is_object()) throw ReportFormatError("بيانات التقرير ليست خريطة");
  b.frameTop(QStringLiteral("تقرير ") + report_export::titleWord(report.type), report);
  b.heading(QStringLiteral("البيانات"));
  b.gap(10);
  b.text(report_export::mapText(report.data), 12);
  b.document.body.back().leftToRight = true;
}

// ---- fonts ----

struct PdfFaces {
  QString family;
};

// The Cairo faces registered once per process: the packaged names, or the names the install
// step fetches. Without them the system's Noto Sans Arabic stands in, with a warning.
PdfFaces loadPdfFaces(const QString& directory) {
  static QMutex mutex;
  static std::optional<PdfFaces> loaded;
  QMutexLocker lock(&mutex);
  if (loaded) return *loaded;
  const QString cairo = QStringLiteral("Cairo");
  if (!QFontDatabase::families().contains(cairo)) {
    const QDir dir(directory);
    for (const QStringList& names :
         {QStringList{QStringLiteral("Cairo-Regular.ttf"), QStringLiteral("Cairo_400Regular.ttf")},
          QStringList{QStringLiteral("Cairo-Bold.ttf"), QStringLiteral("Cairo_700Bold.ttf")}}) {
      for (const QString& name : names) {
        if (dir.exists(name) && QFontDatabase::addApplicationFont(dir.filePath(name)) >= 0) break;
      }
    }
  }
  if (QFontDatabase::families().contains(cairo)) {
    loaded = PdfFaces{cairo};
    return *loaded;
  }
  const QString fallback = QStringLiteral("Noto Sans Arabic");
  if (!QFontDatabase::families().contains(fallback)) {
    throw std::runtime_error(
        ("No Arabic font for the PDF: Cairo not found in " + directory + " and no " + fallback).toStdString());
  }
  Logger::warning(QStringLiteral("Cairo font not found in '%1'; the PDF uses %2").arg(directory, fallback));
  loaded = PdfFaces{fallback};
  return *loaded;
}

// ---- the writer ----

// A piece of a line read in one direction: Latin and digit runs (with the separators between
// them and a leading minus) left to right, everything else right to left. Drawing the pieces
// side by side in reading order gives what a left-to-right isolate gives, without the control
// characters (which no Arabic face carries).
struct BidiRun {
  QString text;
  bool leftToRight = false;
};

bool isLeftToRightChar(QChar c) {
  const QChar::Direction d = c.direction();
  return d == QChar::DirL || d == QChar::DirEN || d == QChar::DirAN;
}

bool isRightToLeftChar(QChar c) {
  const QChar::Direction d = c.direction();
  return d == QChar::DirR || d == QChar::DirAL;
}

std::vector<BidiRun> bidiRunsOf(const QString& text) {
  std::vector<BidiRun> runs;
  qsizetype i = 0;
  const qsizetype n = text.size();
  auto push = [&](qsizetype from, qsizetype to, bool ltr) {
    if (to <= from) return;
    if (!runs.empty() && runs.back().leftToRight == ltr) {
      runs.back().text += text.mid(from, to - from);
    } else {
      runs.push_back({text.mid(from, to - from), ltr});
    }
  };
  qsizetype rtlStart = 0;
  while (i < n) {
    // A left-to-right run starts at a Latin letter or digit, or at a minus sign before a digit.
    qsizetype start = -1;
    if (isLeftToRightChar(text[i])) {
      start = i;
    } else if (text[i] == QLatin1Char('-')) {
      qsizetype k = i + 1;
      while (k < n && text[k] == QLatin1Char(' ')) ++k;
      if (k < n && text[k].isDigit()) start = i;
    }
    if (start < 0) {
      ++i;
      continue;
    }
    // It goes on over separators as long as another Latin letter or digit follows before any
    // right-to-left letter.
    qsizetype end = i + 1;
    qsizetype k = end;
    while (k < n) {
      if (isLeftToRightChar(text[k])) {
        end = ++k;
      } else if (isRightToLeftChar(text[k])) {
        break;
      } else {
        ++k;
      }
    }
    push(rtlStart, start, false);
    push(start, end, true);
    rtlStart = i = end;
  }
  push(rtlStart, n, false);
  return runs;
}

enum class CellAlign { start, end, center };

class PdfPageWriter {
 public:
  PdfPageWriter(QIODevice* out, const QString& title, QString family) : writer_(out), family_(std::move(family)) {
    writer_.setPageSize(QPageSize(QPageSize::A4));
    writer_.setPageOrientation(QPageLayout::Portrait);
    writer_.setResolution(72);
    writer_.setPageMargins(QMarginsF(kMarginPoints, kMarginPoints, kMarginPoints, kMarginPoints), QPageLayout::Point);
    writer_.setTitle(title);
    writer_.setCreator(QStringLiteral("Orvanta"));
    painter_.begin(&writer_);
    const QRectF page = writer_.pageLayout().paintRectPoints();
    width_ = page.width();
    height_ = page.height();
  }

  bool finish() { return painter_.end(); }

  [[nodiscard]] double remaining() const { return height_ - y_; }
  [[nodiscard]] double pageWidth() const { return width_; }
  [[nodiscard]] double pageHeight() const { return height_; }
  void newPage() {
    writer_.newPage();
    y_ = 0;
  }
  // Moves to the next page when `h` does not fit below (a block taller than a page starts at a
  // page's top and runs on).
  void reserve(double h) {
    if (y_ > 0 && y_ + h > height_) newPage();
  }

  QFont fontOf(const PdfStyle& style) const {
    QFont font(family_);
    font.setPointSizeF(style.size);
    font.setBold(style.bold);
    return font;
  }

  double lineHeight(const PdfStyle& style) const { return QFontMetricsF(fontOf(style), &writer_).height(); }

  // The lines `text` takes in `width`: one when its runs fit side by side, else wrapped.
  double textHeight(const QString& text, const PdfStyle& style, double width, bool ltr = false) const {
    if (fitsOnOneLine(text, style, width)) return lineHeight(style);
    QTextLayout layout;
    wrap(layout, text, style, width, ltr, CellAlign::start);
    return layout.boundingRect().height();
  }

  // Draws `text` in the box (left, top, width); answers its height.
  double drawText(const QString& text, const PdfStyle& style, double left, double top, double width, CellAlign align,
                  bool ltr = false) {
    painter_.setPen(QColor::fromRgb(style.rgb));
    if (fitsOnOneLine(text, style, width)) {
      const QFont font = fontOf(style);
      const QFontMetricsF fm(font, &writer_);
      double total = 0;
      const std::vector<BidiRun> runs = ltr ? std::vector<BidiRun>{{text, true}} : bidiRunsOf(text);
      for (const BidiRun& r : runs) total += fm.horizontalAdvance(r.text);
      // The start edge is the right one for right-to-left text, the left one for left-to-right.
      const bool atRight = (align == CellAlign::start) != ltr;
      double right = align == CellAlign::center ? left + (width + total) / 2 : atRight ? left + width : left + total;
      if (ltr) {
        drawRun(runs.front(), font, right - total, top, total);
      } else {
        for (const BidiRun& r : runs) {
          const double w = fm.horizontalAdvance(r.text);
          drawRun(r, font, right - w, top, w);
          right -= w;
        }
      }
      return fm.height();
    }
    QTextLayout layout;
    wrap(layout, text, style, width, ltr, align);
    layout.draw(&painter_, QPointF(left, top));
    return layout.boundingRect().height();
  }

  // A text block that may run over several pages, line by line.
  void flowText(const PdfBlock& block) {
    if (fitsOnOneLine(block.text, block.style, width_)) {
      reserve(lineHeight(block.style));
      y_ += drawText(block.text, block.style, 0, y_, width_, CellAlign::start, block.leftToRight);
      return;
    }
    painter_.setPen(QColor::fromRgb(block.style.rgb));
    QTextLayout layout;
    wrap(layout, block.text, block.style, width_, block.leftToRight, CellAlign::start);
    for (int i = 0; i < layout.lineCount(); ++i) {
      QTextLine line = layout.lineAt(i);
      reserve(line.height());
      line.draw(&painter_, QPointF(0, y_ - line.y()));
      y_ += line.height();
    }
  }

  void keyValue(const PdfBlock& block) {
    const double labelWidth = (width_ - 12) * 2 / 5;
    const double valueWidth = (width_ - 12) * 3 / 5;
    const double h = std::max(textHeight(block.text, block.style, labelWidth),
                              textHeight(block.value, block.valueStyle, valueWidth)) +
                     10;
    reserve(h);
    drawText(block.text, block.style, width_ - labelWidth, y_ + 5, labelWidth, CellAlign::start);
    drawText(block.value, block.valueStyle, 0, y_ + 5, valueWidth, CellAlign::end);
    y_ += h;
  }

  void box(const PdfBlock& block) {
    const double inner = width_ - 20;
    const double half = (inner - 12) / 2;
    const double h =
        std::max(textHeight(block.text, block.style, half), textHeight(block.value, block.valueStyle, half)) + 20;
    reserve(h);
    painter_.setPen(QPen(Qt::black, 1));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(QRectF(0.5, y_ + 0.5, width_ - 1, h - 1));
    drawText(block.text, block.style, 10 + inner - half, y_ + 10, half, CellAlign::start);
    drawText(block.value, block.valueStyle, 10, y_ + 10, half, CellAlign::end);
    y_ += h;
  }

  void divider() {
    reserve(10);
    painter_.setPen(QPen(QColor::fromRgb(0xBDBDBD), 0.75));
    painter_.drawLine(QPointF(0, y_ + 5), QPointF(width_, y_ + 5));
    y_ += 10;
  }

  void table(const PdfTable& table) {
    double weights = 0;
    for (double w : table.columnWeights) weights += w;
    std::vector<double> widths;
    for (double w : table.columnWeights) widths.push_back(width_ * w / weights);
    const PdfTableRow* header = nullptr;
    for (const PdfTableRow& row : table.rows) {
      const double h = rowHeight(row, widths);
      if (y_ > 0 && y_ + h > height_) {
        newPage();
        if (header && &row != header) drawRow(*header, widths, table.gridRgb, rowHeight(*header, widths));
      }
      drawRow(row, widths, table.gridRgb, h);
      if (row.header) header = &row;
    }
  }

  void gap(double points) { y_ = std::min(y_ + points, height_); }
  void moveTo(double y) { y_ = y; }

 private:
  bool fitsOnOneLine(const QString& text, const PdfStyle& style, double width) const {
    if (text.contains(QLatin1Char('\n'))) return false;
    return QFontMetricsF(fontOf(style), &writer_).horizontalAdvance(text) <= width;
  }

  void wrap(QTextLayout& layout, const QString& text, const PdfStyle& style, double width, bool ltr,
            CellAlign align) const {
    layout.setText(text);
    layout.setFont(fontOf(style));
    layout.setCacheEnabled(true);
    const Qt::Alignment horizontal = align == CellAlign::center           ? Qt::AlignHCenter
                                     : (align == CellAlign::start) != ltr ? Qt::AlignRight
                                                                          : Qt::AlignLeft;
    QTextOption option(horizontal);
    option.setTextDirection(ltr ? Qt::LeftToRight : Qt::RightToLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      line.setPosition(QPointF(0, y));
      y += line.height();
    }
    layout.endLayout();
  }

  void drawRun(const BidiRun& run, const QFont& font, double left, double top, double width) {
    QTextLayout layout(run.text, font, &writer_);
    QTextOption option(run.leftToRight ? Qt::AlignLeft : Qt::AlignRight);
    option.setTextDirection(run.leftToRight ? Qt::LeftToRight : Qt::RightToLeft);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(width + 1);
    line.setPosition(QPointF(run.leftToRight ? 0 : -1, 0));
    layout.endLayout();
    layout.draw(&painter_, QPointF(left, top));
  }

  double rowHeight(const PdfTableRow& row, const std::vector<double>& widths) const {
    double h = 0;
    for (size_t c = 0; c < row.cells.size() && c < widths.size(); ++c) {
      h = std::max(h, textHeight(row.cells[c], row.style, widths[c] - 10));
    }
    return h + 10;
  }

  void drawRow(const PdfTableRow& row, const std::vector<double>& widths, uint32_t grid, double h) {
    double right = width_;
    for (size_t c = 0; c < widths.size(); ++c) {
      const QRectF cell(right - widths[c], y_, widths[c], h);
      if (row.fill) painter_.fillRect(cell, QColor::fromRgb(*row.fill));
      painter_.setPen(QPen(QColor::fromRgb(grid), 1));
      painter_.setBrush(Qt::NoBrush);
      painter_.drawRect(cell);
      if (c < row.cells.size()) {
        const double th = textHeight(row.cells[c], row.style, widths[c] - 10);
        drawText(row.cells[c], row.style, cell.left() + 5, y_ + (h - th) / 2, widths[c] - 10, CellAlign::center);
      }
      right -= widths[c];
    }
    y_ += h;
  }

  QPdfWriter writer_;
  QPainter painter_;
  QString family_;
  double width_ = 0;
  double height_ = 0;
  double y_ = 0;
};

double blockHeight(PdfPageWriter& w, const PdfBlock& block, double width) {
  switch (block.kind) {
    case PdfBlock::Kind::text:
      return w.textHeight(block.text, block.style, width, block.leftToRight);
    case PdfBlock::Kind::gap:
      return block.points;
    case PdfBlock::Kind::divider:
      return 10;
    default:
      return 0;
  }
}

void drawBlock(PdfPageWriter& w, const PdfBlock& block) {
  switch (block.kind) {
    case PdfBlock::Kind::text:
      w.flowText(block);
      break;
    case PdfBlock::Kind::gap:
      w.gap(block.points);
      break;
    case PdfBlock::Kind::keyValue:
      w.keyValue(block);
      break;
    case PdfBlock::Kind::table:
      w.table(block.table);
      break;
    case PdfBlock::Kind::box:
      w.box(block);
      break;
    case PdfBlock::Kind::divider:
      w.divider();
      break;
  }
}

}  // namespace

QStringList ReportPdfDocument::texts() const {
  QStringList out;
  for (const std::vector<PdfBlock>* blocks : {&body, &footer}) {
    for (const PdfBlock& b : *blocks) {
      switch (b.kind) {
        case PdfBlock::Kind::text:
          out << b.text;
          break;
        case PdfBlock::Kind::keyValue:
        case PdfBlock::Kind::box:
          out << b.text << b.value;
          break;
        case PdfBlock::Kind::table:
          for (const PdfTableRow& row : b.table.rows) {
            for (const QString& cell : row.cells) out << cell;
          }
          break;
        default:
          break;
      }
    }
  }
  return out;
}

PdfExportService::PdfExportService(std::function<QString()> documentsFolder, std::shared_ptr<const Clock> clock,
                                   QString fontsFolder)
    : documentsFolder_(documentsFolder ? std::move(documentsFolder)
                                       : std::function<QString()>(report_export::documentsFolder)),
      clock_(std::move(clock)),
      fontsDirectory_(fontsFolder.isEmpty() ? fontsDirectory() : std::move(fontsFolder)) {}

ReportPdfDocument PdfExportService::layoutOf(const Report& report) {
  PdfLayoutBuilder b;
  switch (report.type) {
    case ReportType::sessions:
      sessionsLayout(b, report);
      break;
    case ReportType::sales:
      salesLayout(b, report);
      break;
    case ReportType::profitLoss:
      profitLossLayout(b, report);
      break;
    case ReportType::accounting:
      accountingLayout(b, report);
      break;
    case ReportType::cashRegister:
    case ReportType::inventory:
    case ReportType::employeePerformance:
      genericLayout(b, report);
      break;
  }
  b.document.footer = b.footerBlocks(report);
  return std::move(b.document);
}

QByteArray PdfExportService::render(const ReportPdfDocument& document) const {
  const PdfFaces faces = loadPdfFaces(fontsDirectory_);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    PdfPageWriter w(&buffer, document.title, faces.family);
    for (const PdfBlock& block : document.body) drawBlock(w, block);
    if (document.footerPinned) {
      // The footer stands at the foot of the last page; when the content left no room for it,
      // it opens a page of its own in the same frame.
      double footer = 0;
      for (const PdfBlock& block : document.footer) footer += blockHeight(w, block, w.pageWidth());
      if (w.remaining() < footer) w.newPage();
      w.moveTo(w.pageHeight() - footer);
    }
    for (const PdfBlock& block : document.footer) drawBlock(w, block);
    if (!w.finish()) throw std::runtime_error("The PDF writer failed");
  }
  return bytes;
}

QFuture<QString> PdfExportService::exportToPdf(const Report& report) const {
  return report_export::exportReportFile(report, QStringLiteral("PDF"), QStringLiteral("pdf"), documentsFolder_(),
                                         clock_, [this, &report]() -> std::function<QByteArray()> {
                                           // The fonts are registered here, on the calling thread;
                                           // the pages are drawn on a worker.
                                           (void)loadPdfFaces(fontsDirectory_);
                                           ReportPdfDocument document = layoutOf(report);
                                           PdfExportService self = *this;
                                           return
                                               [self, document = std::move(document)] { return self.render(document); };
                                         });
}

}  // namespace orvanta
