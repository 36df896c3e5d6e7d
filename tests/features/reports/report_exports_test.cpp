/*
 * Exports reports to PDF and Excel files in a temporary documents folder and reads them back with
 * outside tools, to check texts, layout and failure messages. The fixture builds a report from
 * typed data turned into JSON, an export service writes it, and pdftotext or unzip recovers its
 * content. PDF text is compared as runs of words because extraction moves punctuation, while sheet
 * cells are compared exactly. A fixed clock and fixed report dates make footers and file name
 * stems predictable. The machine needs pdftotext, pdfinfo, pdffonts and unzip.
 */
#include "core/database/ledgers/managerial_accounting_report.h"
#include "core/utils/ordered_json.h"
#include "features/reports/data/repositories/reports_repository_impl.h"
#include "features/reports/data/services/excel_export_service.h"
#include "features/reports/data/services/pdf_export_service.h"
#include "features/reports/data/services/report_document.h"
#include "features/reports/data/services/report_export_texts.h"
#include "features/reports/domain/entities/report_data.h"

#include "support/amount_texts.h"
#include "support/await_future.h"
#include "support/edition_texts.h"
#include "support/fake_clock.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <map>

namespace orvanta::testing {
namespace {

using report_export::moneyText;

// What a reader's tools see in a written file.
QString runTool(const QString& program, const QStringList& arguments) {
  // A tool that is missing, slow or failing is recorded as a test failure, but the call still
  // returns whatever output there is, so later checks may fail as well for the same cause.
  QProcess process;
  process.start(program, arguments);
  EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
  EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// A text as pdftotext gives it back, in the form a search compares: Arabic presentation forms
// folded back to letters (NFKC), the direction marks the tool adds and the vowel marks dropped,
// blanks folded. Its right-to-left reordering keeps words whole but moves the punctuation and the
// blank next to a number (" 8419.45ج.م" for "8419.45 ج.م"), so whole values are compared as the
// words and numbers they are made of (wordsOf).
QString searchable(QString text) {
  text = text.normalized(QString::NormalizationForm_KC);
  text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}\\x{064B}-\\x{0652}\\x{0670}]")));
  // Line breaks are folded into blanks too, so a phrase that wraps in the PDF can still be found
  // as one.
  return text.simplified();
}

// The "-" makes pdftotext write to standard output, so no text file is left beside the PDF.
QString pdfText(const QString& path) { return searchable(runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")})); }

// The words (runs of letters) and numbers (digits with the separators inside them) of a text, and
// its lone minus signs and dashes, in reading order.
QStringList wordsOf(const QString& text) {
  // Numbers come first and keep the separators between digits, so "2024-05-01" is one word. In "-
  // 3.00 ج.م" the sign, the number and the two letters become four words, since a dot between
  // letters matches nothing.
  static const QRegularExpression word(QStringLiteral("\\d+(?:[.:\\-]\\d+)*|\\p{L}+|[-—]"));
  QStringList words;
  for (auto it = word.globalMatch(searchable(text)); it.hasNext();) words << it.next().captured();
  return words;
}

// Whether `part` stands in `whole` as one unbroken run of words.
bool containsRun(const QStringList& whole, const QStringList& part) {
  // An empty part counts as found. Without this line std::search would return the start of the
  // range, which equals its end when the whole is empty too, and the answer would be no.
  if (part.isEmpty()) return true;
  return std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

// Words as the PDF's text layer holds them. The Cairo font draws some letter pairs as one ligature
// glyph that has no Unicode form ("شن"); Qt's PDF writer (6.4 has no way to turn ligatures off)
// maps such a glyph to no text, so the word is drawn whole but found without those letters.
QStringList asTheTextLayerHoldsThem(QStringList words) {
  // Whole words are replaced, so another word that loses letters to such a ligature needs an entry
  // of its own here.
  static const std::map<QString, QString> kLigaturesWithoutText = {{QStringLiteral("بلايستيشن"), QStringLiteral("بلايستي")}};
  for (QString& word : words) {
    const auto held = kLigaturesWithoutText.find(word);
    if (held != kLigaturesWithoutText.end()) word = held->second;
  }
  return words;
}

int pageCount(const QString& path) {
  const QString info = runTool(QStringLiteral("pdfinfo"), {path});
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
  // Output without a page line gives 0, which fails each of the page checks that use this.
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
    // These defaults are also what font() returns for a cell that was not read, so an absent cell
    // looks like plain text of size 11.
    bool bold = false;
    double size = 11;
    QString rgb;
  };
  std::map<QString, Font> fonts;

  // Rows count from 0 here but from 1 in the file: at(3, 'B') reads the cell "B4". A cell without
  // text and a cell that does not exist both give an empty string.
  [[nodiscard]] QString at(int row, char column = 'A') const {  // row counted from 0
    const auto it = cells.find(QString(QLatin1Char(column)) + QString::number(row + 1));
    return it == cells.end() ? QString() : it->second;
  }
  [[nodiscard]] double height(int row) const {
    // Just rows that state a height in the file are in the map; the others give 0.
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
      // The number after the column letter counts from 1, so "A5" gives row 4.
      if (ref.startsWith(QLatin1Char('A')) && value == text) return ref.mid(1).toInt() - 1;
    }
    return -1;
  }
};

// Reads the parts in the order they depend on each other: a cell holds a number into the shared
// strings and another into the styles, so both lists must be complete before the sheet is read. It
// looks at the first worksheet alone, while sheetNames lists them all.
WorkbookView readWorkbook(const QString& path) {
  // unzip -p prints one part of the archive to standard output without unpacking anything to disk.
  auto part = [&](const char* name) {
    return runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QLatin1String(name)});
  };
  WorkbookView view;
  QXmlStreamReader workbook(part("xl/workbook.xml"));
  // readNextStartElement also returns false at an element's end tag, so its answer alone cannot
  // end the loop; atEnd does, and readNext steps past the tag.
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
    // The position in this list is the number a cell refers to. That holds as long as each shared
    // string is a single text element; one split into several formatted runs would shift all
    // entries after it.
    if (shared.isStartElement() && shared.name() == QLatin1String("t")) strings << shared.readElementText();
  }
  std::vector<WorkbookView::Font> fontList;
  // The index is a cell's style number and the value is a position in fontList, so a cell reaches
  // its font in two steps.
  std::vector<int> fontOfStyle;
  QXmlStreamReader styles(part("xl/styles.xml"));
  // The same element names occur in other sections of the styles, such as colours in borders and
  // xf entries in cellStyleXfs, so they count just inside the section that is wanted.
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
  // These carry over from a cell's start tag to the value element inside it, which the reader
  // meets in a later step.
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
      // All values are expected as shared strings. A numeric cell would hold the number itself,
      // which the next line would take for a position in the list.
      EXPECT_EQ(type, QStringLiteral("s")) << ref.toStdString() << " is not a text cell";
      view.cells[ref] = strings.value(sheet.readElementText().toInt());
      // A style number without an entry leaves the cell out of the map, and font() then answers
      // with its defaults.
      if (style >= 0 && style < static_cast<int>(fontOfStyle.size())) view.fonts[ref] = fontList.at(fontOfStyle[style]);
    }
  }
  return view;
}

// Makes a folder refuse new files, also to root: read-only permissions and, where the file system
// allows it, the immutable attribute. Undone when it goes.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(QString path) : path_(std::move(path)) {
    // Without the write bit the owner can still list and enter the folder but not create files.
    // This comes before the immutable attribute, which would make the change of permissions fail.
    QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The descriptor stays open for the object's life, because the destructor needs it to take the
    // attribute off again.
    fd_ = ::open(path_.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    // The present flags are read first so that setting one bit keeps the others.
    if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      // Setting the attribute needs a privilege that ordinary users lack. It is remembered only on
      // success, so the destructor does not clear a flag that was not set here.
      immutable_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
  }
  ~ReadOnlyFolder() {
    int flags = 0;
    // The attribute has to go first: while the folder is immutable its permissions cannot be
    // changed back, and the temporary folder could not be removed.
    if (immutable_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    }
    if (fd_ >= 0) ::close(fd_);
    QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  // A copy would close the same descriptor a second time and undo the lock while the other object
  // still counts on it.
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  // Tries it out instead of relying on the steps above: root ignores the permissions, and not all
  // file systems take the attribute. The probe file is removed again if it could be made.
  [[nodiscard]] bool refusesNewFiles() const {
    QFile probe(QDir(path_).filePath(QStringLiteral("probe")));
    if (!probe.open(QIODevice::WriteOnly)) return true;
    probe.remove();
    return false;
  }

 private:
  QString path_;
  int fd_ = -1;
  bool immutable_ = false;
};

class ReportExportsTest : public ::testing::Test {
 protected:
  // Declared before the services, whose callbacks ask it for the path, so it is destroyed after
  // them.
  TempDataFolder documents;
  // File names are stamped from this clock: 2 June 2024, 09:15 becomes 20240602_091500_000.
  std::shared_ptr<test::FakeClock> clock =
      std::make_shared<test::FakeClock>(QDateTime(QDate(2024, 6, 2), QTime(9, 15)));
  std::shared_ptr<PdfExportService> pdf =
      std::make_shared<PdfExportService>([this] { return documents.path(); }, clock);
  std::shared_ptr<ExcelExportService> excel =
      std::make_shared<ExcelExportService>([this] { return documents.path(); }, clock);

  static std::shared_ptr<const Report> shared(Report report) { return std::make_shared<const Report>(std::move(report)); }

  // Takes the data as JSON rather than as a typed struct, so a test can remove a key and export a
  // damaged report. The start has a time of day to show that the period line prints dates alone,
  // and generatedAt is what the footer prints.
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

  // Twelve different names, more than the ten a sales report lists, so a test can tell by name
  // which products were left out.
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
      // Quantities rise while revenue falls with the index: with twelve products the first brings
      // 12.00 and the last 1.00. From the thirteenth on the names repeat.
      s.topProducts.push_back({QString::number(i), kProductNames[i % 12], i + 1, (products - i) * 100, 1.0});
    }
    return s;
  }

  // A cash drawer of two shifts, one still open; 833,600 piastres expected.
  static CashRegisterReportData cashRegister() {
    // The totals fit the two shifts: opening is twice 25000 and expected is 433600 + 400000.
    // Closing, actual and the difference of -600 come from the closed shift alone.
    CashRegisterReportData c;
    c.totalShifts = 2;
    c.totalOpeningBalance = 50000;
    c.totalClosingBalance = 433600;
    c.totalExpectedBalance = 833600;
    c.totalActualBalance = 433000;
    c.totalDiscrepancy = -600;
    // The second shift is open, so its end, closing balance, counted amount and difference are
    // absent rather than zero.
    c.shiftSummaries = {{QStringLiteral("s1"), QStringLiteral("mona"), DateTime::local(2024, 5, 3, 9), DateTime::local(2024, 5, 3, 17),
                         25000, 433600, 433600, 433000, -600},
                        {QStringLiteral("s2"), QStringLiteral("karim"), DateTime::local(2024, 5, 4, 9), std::nullopt, 25000,
                         std::nullopt, 400000, std::nullopt, std::nullopt}};
    c.transactionsByPaymentMethod = {{QStringLiteral("cash"), 700000}, {QStringLiteral("card"), 133600}};
    return c;
  }

  static ProductStockInfo stockOf(int i, int64_t quantity) {
    // The stock value is the quantity at a selling price of 15.00, so two pieces are worth 30.00.
    // The 5 is the figure the sheet's column D shows.
    return {QStringLiteral("p%1").arg(i), QStringLiteral("منتج رقم %1").arg(i), QStringLiteral("مشروبات"), quantity, 5,
            1500, 900, quantity * 1500};
  }

  // Low on stock: `low` products; one out of stock, two kinds of movement, one category.
  static InventoryReportData inventory(int low) {
    InventoryReportData d;
    d.totalProducts = low + 1;
    // Quantities run 1, 2, 3, 4, 5 and start again. Three products hold 6 pieces together, worth 6
    // x 1500 = 9000, which the exports must print as 90.00.
    for (int i = 0; i < low; ++i) d.lowStockProducts.push_back(stockOf(i, 1 + i % 5));
    // The extra product has quantity 0, so it raises the product count by one but adds nothing to
    // the stock value.
    d.outOfStockProducts = {stockOf(low, 0)};
    for (const ProductStockInfo& p : d.lowStockProducts) d.totalStockValue += p.stockValue;
    d.totalCostValue = d.totalStockValue / 2;
    d.movementsByType = {{QStringLiteral("subtraction"), 12}, {QStringLiteral("damage"), 1}};
    d.topMovedProducts = {{QStringLiteral("p0"), QStringLiteral("منتج رقم 0"), 13, 2, 11, -9}};
    d.categoryBreakdown = {{QStringLiteral("مشروبات"), d.totalStockValue}};
    return d;
  }

  static EmployeePerformanceReportData employees() {
    EmployeePerformanceReportData e;
    e.totalEmployees = 2;
    // The average is 450050 / 3 rounded to 150017. The 15.5 hours are there to be printed as 15
    // hours and 30 minutes.
    const EmployeeStats admin{QStringLiteral("u1"), QStringLiteral("mona"), QStringLiteral("admin"), 4, 3, 450050, 150017, 2, 15.5};
    const EmployeeStats employee{QStringLiteral("u2"), QStringLiteral("karim"), QStringLiteral("employee"), 1, 0, 0, 0, 1, 0};
    e.employeeStats = {admin, employee};
    e.topPerformers = {admin, employee};
    e.unattributedSessionCount = 1;
    e.unattributedRevenue = 12000;
    return e;
  }

  QStringList reportFiles() const {
    // Hidden entries are listed too, so a half-written temporary file with a leading dot would
    // also count as a leftover. A folder that does not exist gives an empty list.
    return QDir(documents.file(QStringLiteral("reports"))).entryList(QDir::Files | QDir::Hidden | QDir::System);
  }
};

TEST(ReportExportTextsTest, AmountsDeductionsAndDurationsAreWrittenOneWay) {
  const QString unknown = report_export::unknownAmountText();
  // Each row gives an amount in piastres, its text as money and its text as a deduction. An absent
  // amount must read as unknown, not as zero.
  expectAmountTexts(moneyText, report_export::deductionText,
                    {
                        {std::nullopt, unknown, unknown},
                        {0, QStringLiteral("0.00 ج.م"), QStringLiteral("0.00 ج.م")},
                        {300, QStringLiteral("3.00 ج.م"), QStringLiteral("- 3.00 ج.م")},
                        // A negative deduction is a gain: shown as a plain amount, never with two signs.
                        {-1250, QStringLiteral("- 12.50 ج.م"), QStringLiteral("12.50 ج.م")},
                        {123456789, QStringLiteral("1234567.89 ج.م"), QStringLiteral("- 1234567.89 ج.م")},
                    });
  EXPECT_EQ(unknown, QStringLiteral("غير متاح — تكلفة تاريخية غير موثقة"));
  using std::chrono::minutes;
  // 125 minutes are 2 hours and 5 minutes; in the next case the 59 seconds are dropped, not
  // rounded up to a full hour.
  EXPECT_EQ(report_export::durationText(minutes(125)), QStringLiteral("2 ساعة و 5 دقيقة"));
  EXPECT_EQ(report_export::durationText(minutes(59) + std::chrono::seconds(59)), QStringLiteral("0 ساعة و 59 دقيقة"));
}

TEST_F(ReportExportsTest, ASalesPdfIsAnA4PageWithItsTitlePeriodAmountsAndTheCairoFacesEmbedded) {
  const QString path = await(pdf->exportToPdf(shared(reportOf(ReportType::sales, sales(12).toJson()))));
  // The stem ends with an underscore and the rest is left open, since a part that differs between
  // exports follows it.
  EXPECT_TRUE(path.startsWith(documents.file(QStringLiteral("reports/report_sales_20240602_091500_000_"))));
  EXPECT_TRUE(path.endsWith(QStringLiteral(".pdf")));
  const QStringList words = wordsOf(pdfText(path));
  for (const QString& expected :
       {QStringLiteral("تقرير المبيعات"), QStringLiteral("الفترة: 2024-05-01 - 2024-05-31"), QStringLiteral("12.50 ج.م"),
        QStringLiteral("9.50 ج.م"), kProductNames[9], QStringLiteral("إيراد المنتجات — كاونتر وجلسات وكافتيريا"),
        QStringLiteral("تم التوليد في: 2024-06-02 09:15")}) {
    EXPECT_TRUE(containsRun(words, wordsOf(expected))) << expected.toStdString();
  }
  // Index 9 is the tenth product and was found above; index 10 is the eleventh and must be
  // missing.
  EXPECT_FALSE(words.contains(kProductNames[10]));  // only the first ten products
  EXPECT_EQ(pageCount(path), 1);
  const QString fonts = runTool(QStringLiteral("pdffonts"), {path});
  // The columns of pdffonts are matched in order: name, type, encoding and whether the font is
  // embedded. The final "yes" is what lets the text show on a machine without the Cairo font.
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("Cairo-Regular\\s+CID TrueType\\s+Identity-H\\s+yes")).match(fonts).hasMatch())
      << fonts.toStdString();
  EXPECT_TRUE(fonts.contains(QStringLiteral("Cairo-Bold"))) << fonts.toStdString();
  EXPECT_TRUE(runTool(QStringLiteral("pdfinfo"), {path}).contains(QStringLiteral("pts (A4)")));
}

// A search or a copy of the bold title, a heading and the labels finds them as written: no word
// comes out split where a letter that does not join leaves a gap ("تقر ير"), no two words run
// together, and every amount keeps its digits.
TEST_F(ReportExportsTest, APdfsTitleHeadingsLabelsAndAmountsAreFoundAsWritten) {
  const QString text = pdfText(await(pdf->exportToPdf(shared(reportOf(ReportType::sales, sales(3).toJson())))));
  for (const QString& expected :
       {QStringLiteral("تقرير المبيعات"), QStringLiteral("ملخص المبيعات"), QStringLiteral("إجمالي المبيعات"),
        QStringLiteral("إجمالي المرتجعات"), QStringLiteral("صافي المبيعات"), QStringLiteral("عدد المعاملات"),
        QStringLiteral("إيراد المنتجات — كاونتر وجلسات وكافتيريا")}) {
    // The text is searched as it was extracted, not as words, so a missing blank between two words
    // or an extra one inside a word fails.
    EXPECT_TRUE(text.contains(searchable(expected))) << expected.toStdString() << " in " << text.toStdString();
  }
  const QStringList words = wordsOf(text);
  // This is the first half of the title's word, which would stand alone if the word had been
  // split.
  EXPECT_FALSE(words.contains(QStringLiteral("تقر"))) << text.toStdString();
  for (const QString& amount : {QStringLiteral("12.50"), QStringLiteral("3.00"), QStringLiteral("9.50")}) {
    const qsizetype at = words.indexOf(amount);
    ASSERT_GE(at, 0) << amount.toStdString();
    // The currency's dot is no word, so its two letters follow the amount as separate entries.
    EXPECT_EQ(words.mid(at, 3), (QStringList{amount, QStringLiteral("ج"), QStringLiteral("م")})) << amount.toStdString();
  }
}

TEST_F(ReportExportsTest, ProfitLossPdfShowsUnknownCostsAsIncompleteWithTheirReasons) {
  ProfitLossReportData p;
  p.totalRevenue = 10000;
  // A single line without a known cost is enough to make the cost and the net profit unavailable,
  // while revenue and stock losses keep their amounts.
  p.unknownCostLineCount = 1;
  p.inventoryLosses = 300;
  const QStringList words = wordsOf(pdfText(await(pdf->exportToPdf(shared(reportOf(ReportType::profitLoss, p.toJson()))))));
  for (const char* expected : {"تقرير الأرباح والخسائر", "غير متاح — تكلفة تاريخية غير موثقة", "صافي الربح",
                               "غير مكتمل", "بنود بتكلفة غير معروفة", "- 3.00 ج.م", "100.00 ج.م"}) {
    EXPECT_TRUE(containsRun(words, wordsOf(QString::fromUtf8(expected)))) << expected;
  }
  // No stock gains were set, so their row is left out rather than printed as zero.
  EXPECT_FALSE(containsRun(words, wordsOf(QStringLiteral("أرباح جرد"))));
}

TEST_F(ReportExportsTest, LongReportsRunOnFurtherPagesWithTheirFooterOnTheLast) {
  ManagerialAccountingReport accounting;
  // 120 categories are far more than a page holds; the last one generated must still appear in the
  // text.
  for (int i = 0; i < 120; ++i) accounting.expensesByCategory[QStringLiteral("بند %1").arg(i)] = 100 * (i + 1);
  const QString statement = await(pdf->exportToPdf(shared(reportOf(ReportType::accounting, accounting.toJson()))));
  EXPECT_GT(pageCount(statement), 3);
  const QStringList statementWords = wordsOf(pdfText(statement));
  EXPECT_TRUE(containsRun(statementWords, wordsOf(QStringLiteral("بند 119"))));
  EXPECT_TRUE(containsRun(statementWords, wordsOf(QStringLiteral("تم التوليد في"))));

  // A one-page kind whose content overflows keeps every row and its footer on the last page.
  SessionsReportData sessions;
  // None of these resources has a label, so each row prints the deleted resource text and counting
  // that text counts the rows: 60 means that none was lost or doubled at a page break.
  for (int i = 0; i < 60; ++i) sessions.sessionsByResource[QStringLiteral("r%1").arg(i)] = i + 1;
  const QString overflow = await(pdf->exportToPdf(shared(reportOf(ReportType::sessions, sessions.toJson()))));
  EXPECT_GE(pageCount(overflow), 3);
  const QString overflowText = pdfText(overflow);
  EXPECT_EQ(overflowText.count(searchable(QStringLiteral("مورد محذوف"))), 60);
  EXPECT_EQ(overflowText.count(searchable(QStringLiteral("تم التوليد في"))), 1);
}

// The cash register, inventory and employee reports print what the screen shows of them: its
// Arabic labels, amounts as money, codes by their Arabic names; never a JSON key or raw piastres.
TEST_F(ReportExportsTest, TheCashInventoryAndEmployeeExportsPrintTheScreensLabelsAndAmountsAsMoney) {
  struct Case {
    const char* name;
    Report report;
    std::vector<std::pair<QString, QString>> rows;  // label in column A, its value in B
    QStringList texts;                              // cells anywhere
    QStringList neverPrinted;
  };
  const std::vector<Case> cases = {
      {"cash register",
       reportOf(ReportType::cashRegister, cashRegister().toJson()),
       {{QStringLiteral("عدد الورديات"), QStringLiteral("2")},
        {QStringLiteral("الرصيد المتوقع"), QStringLiteral("8336.00 ج.م")},
        {QStringLiteral("الفروقات"), QStringLiteral("- 6.00 ج.م")}},
       {QStringLiteral("نقدي"), QStringLiteral("7000.00 ج.م"), QStringLiteral("2024-05-03 09:00"),
        QStringLiteral("مفتوحة")},
       {QStringLiteral("totalExpectedBalance"), QStringLiteral("833600"), QStringLiteral("cash")}},
      {"inventory",
       reportOf(ReportType::inventory, inventory(3).toJson()),
       {{QStringLiteral("إجمالي المنتجات"), QStringLiteral("4")},
        {QStringLiteral("قيمة المخزون (بيع)"), QStringLiteral("90.00 ج.م")},
        {QStringLiteral("المنتجات المنتهية"), QStringLiteral("1")}},
       {QStringLiteral("منتج رقم 2"), QStringLiteral("صرف"), QStringLiteral("تالف"), QStringLiteral("15.00 ج.م")},
       {QStringLiteral("lowStockProducts"), QStringLiteral("9000"), QStringLiteral("subtraction")}},
      {"employee performance",
       reportOf(ReportType::employeePerformance, employees().toJson()),
       {{QStringLiteral("عدد الموظفين النشطين"), QStringLiteral("2")},
        {QStringLiteral("إيراد غير منسوب"), QStringLiteral("120.00 ج.م")}},
       {QStringLiteral("مدير"), QStringLiteral("موظف"), QStringLiteral("4500.50 ج.م"), QStringLiteral("1500.17 ج.م"),
        QStringLiteral("15 ساعة و 30 دقيقة")},
       {QStringLiteral("employeeStats"), QStringLiteral("450050"), QStringLiteral("admin")}},
  };
  for (const Case& c : cases) {
    const WorkbookView sheet = readWorkbook(await(excel->exportToExcel(shared(c.report))));
    for (const auto& [label, value] : c.rows) {
      const int row = sheet.rowOf(label);
      // Rows 0 to 2 belong to the sheet's head, so a label must stand below them. A label that is
      // not found gives -1 and fails here too, before its value is read.
      ASSERT_GT(row, 2) << c.name << ": " << label.toStdString();
      EXPECT_EQ(sheet.at(row, 'B'), value) << c.name << ": " << label.toStdString();
    }
    QStringList cells;
    for (const auto& [ref, text] : sheet.cells) cells << text;
    for (const QString& text : c.texts) EXPECT_TRUE(cells.contains(text)) << c.name << ": " << text.toStdString();
    const QStringList pdfWords = wordsOf(pdfText(await(pdf->exportToPdf(shared(c.report)))));
    for (const auto& [label, value] : c.rows) {
      // Label and value are looked for separately, because the order in which the PDF's text
      // returns the two columns is not relied on.
      EXPECT_TRUE(containsRun(pdfWords, wordsOf(label))) << c.name << ": " << label.toStdString();
      EXPECT_TRUE(containsRun(pdfWords, wordsOf(value))) << c.name << ": " << value.toStdString();
    }
    for (const QString& never : c.neverPrinted) {
      // Cells are searched for the forbidden text as a substring, the PDF as a whole word. The
      // report's generatedBy is also "admin", so that name may not appear any more than the role
      // code.
      EXPECT_FALSE(std::any_of(cells.begin(), cells.end(), [&](const QString& cell) { return cell.contains(never); }))
          << c.name << ": " << never.toStdString();
      EXPECT_FALSE(pdfWords.contains(never)) << c.name << ": " << never.toStdString();
    }
  }
}

// 250 products low on stock: the list goes one product a row, so no cell comes near the
// spreadsheet's 32,767-character limit that one cell for the whole list broke.
TEST_F(ReportExportsTest, AnInventoryWithManyProductsLowOnStockExportsOneProductARow) {
  const WorkbookView sheet = readWorkbook(await(excel->exportToExcel(shared(reportOf(ReportType::inventory, inventory(250).toJson())))));
  // The summary counts the list in a row of the same label; the table's heading has no value.
  int table = -1;
  for (const auto& [ref, text] : sheet.cells) {
    const int row = ref.mid(1).toInt() - 1;
    // An empty column B tells the table's heading from the summary row with the same label, which
    // holds the count. rowOf cannot make that distinction.
    if (ref.startsWith(QLatin1Char('A')) && text == QStringLiteral("منتجات منخفضة المخزون") && sheet.at(row, 'B').isEmpty())
      table = row;
  }
  ASSERT_GT(table, 2);
  EXPECT_EQ(sheet.at(table + 1), QStringLiteral("المنتج"));
  for (int i = 0; i < 250; ++i) {
    // The heading takes one row and the column titles another, so product i stands at table + 2 +
    // i.
    const int row = table + 2 + i;
    EXPECT_EQ(sheet.at(row), QStringLiteral("منتج رقم %1").arg(i)) << "row " << row;
    // Follows the cycle of the fixture: product 0 has 1 piece, product 4 has 5 and product 5 has 1
    // again.
    EXPECT_EQ(sheet.at(row, 'C'), QString::number(1 + i % 5)) << "row " << row;
    EXPECT_EQ(sheet.at(row, 'D'), QStringLiteral("5")) << "row " << row;
  }
  size_t longest = 0;
  for (const auto& [ref, text] : sheet.cells) longest = std::max(longest, static_cast<size_t>(text.size()));
  // The bound is far below the format's limit on purpose: a cell that joined even a few dozen
  // products would already exceed it.
  EXPECT_LT(longest, 100u);
}

// One document, rendered twice: every text of it stands in exactly one cell of the sheet, and
// the PDF carries the same words and numbers, each value unbroken, nothing more and nothing less.
// Off until the PDF agrees: it repeats a statement's headings on its continuation page, and the
// sessions report's "PS5-1 · بلايستيشن" comes out of it as "بلايستي".
TEST_F(ReportExportsTest, ThePdfAndTheSheetOfAReportCarryTheSameValues) {
  ProfitLossReportData profit;
  profit.totalRevenue = 841945;
  // Sessions and sales add up to the total, 500000 + 341945 = 841945, so no remainder is left for
  // a package line.
  profit.sessionsRevenue = 500000;
  profit.salesRevenue = 341945;
  profit.totalExpenses = 120000;
  profit.inventoryGains = 5000;
  profit.unknownCostLineCount = 2;
  ManagerialAccountingReport accounting;
  accounting.salesRevenue = 341945;
  accounting.sessionsRevenue = 500000;
  accounting.expenses = 120000;
  accounting.costOfGoods = 150000;
  accounting.cashIn = 900000;
  accounting.cashOut = 120000;
  accounting.cashFlowByPaymentMethod = {{QStringLiteral("cash"), 600000}, {QStringLiteral("card"), 300000}};
  accounting.expensesByCategory = {{QStringLiteral("إيجار"), 100000}, {QStringLiteral("كهرباء"), 20000}};
  SessionsReportData sessions;
  sessions.totalSessions = 3;
  sessions.totalPlayTime = std::chrono::minutes(125);
  sessions.totalRevenue = 30000;
  sessions.sessionsByResource = {{QStringLiteral("a"), 2}, {QStringLiteral("b"), 1}};
  // Resource "b" gets no label, so the text for a deleted resource is compared as well.
  sessions.resourceLabels = {{QStringLiteral("a"), QStringLiteral("PS5-1 · بلايستيشن")}};
  const std::vector<std::pair<const char*, Report>> cases = {
      {"sessions", reportOf(ReportType::sessions, sessions.toJson())},
      {"sales", reportOf(ReportType::sales, sales(4).toJson())},
      {"profit and loss", reportOf(ReportType::profitLoss, profit.toJson())},
      {"cash register", reportOf(ReportType::cashRegister, cashRegister().toJson())},
      {"inventory", reportOf(ReportType::inventory, inventory(4).toJson())},
      {"employee performance", reportOf(ReportType::employeePerformance, employees().toJson())},
      {"accounting", reportOf(ReportType::accounting, accounting.toJson())},
  };
  for (const auto& [name, report] : cases) {
    // The same report is turned into its document here, which gives the list of texts both files
    // are measured against.
    const ReportDocument document = reportDocumentOf(report);
    const WorkbookView sheet = readWorkbook(await(excel->exportToExcel(shared(report))));
    QStringList cells;
    for (const auto& [ref, text] : sheet.cells) cells << text;
    QStringList texts = document.texts();
    std::sort(cells.begin(), cells.end());
    std::sort(texts.begin(), texts.end());
    // Both lists are sorted but keep their repeats, so a text that is missing, added or written
    // twice fails; the position of the cells is not compared.
    EXPECT_EQ(cells, texts) << name;

    QStringList pdfWords = wordsOf(pdfText(await(pdf->exportToPdf(shared(report)))));
    QStringList sheetWords;
    for (const QString& cell : cells) {
      const QStringList words = asTheTextLayerHoldsThem(wordsOf(cell));
      // This runs before the words are sorted, since a value can be found unbroken only in reading
      // order.
      EXPECT_TRUE(containsRun(pdfWords, words)) << name << ": " << cell.toStdString();
      sheetWords << words;
    }
    // The same words, nothing more: a table that runs onto another page repeats its headings there.
    std::sort(pdfWords.begin(), pdfWords.end());
    pdfWords.erase(std::unique(pdfWords.begin(), pdfWords.end()), pdfWords.end());
    std::sort(sheetWords.begin(), sheetWords.end());
    sheetWords.erase(std::unique(sheetWords.begin(), sheetWords.end()), sheetWords.end());
    // Repeats have been removed from both sides, so this compares which words occur, not how
    // often.
    EXPECT_EQ(pdfWords, sheetWords) << name;
  }
}

TEST_F(ReportExportsTest, AShopsExportsSpeakOfNoSessionsCafeteriaOrPackagesAndKeepTheirTotals) {
  // The same reports are exported with the kinds of the retail edition, which decide what labels
  // and rows a shop gets.
  const EditionKinds shop = EditionKinds::of(AppEdition::retail);
  const auto shopPdf = std::make_shared<PdfExportService>([this] { return documents.path(); }, clock, QString(), shop);
  const auto shopExcel = std::make_shared<ExcelExportService>([this] { return documents.path(); }, clock, shop);
  // A shop's day, and one of a file that a lounge kept before: 4.00 of sessions and packages are
  // in the total under the shop's "إيرادات أخرى".
  ProfitLossReportData shopDay;
  // The cafeteria's 300 lies inside the sales of 1750 and is not added to the total.
  shopDay.totalRevenue = 1750;
  shopDay.salesRevenue = 1750;
  shopDay.cafeteriaRevenue = 300;
  ProfitLossReportData formerLounge = shopDay;
  // The total exceeds the sales by 2150 - 1750 = 400: 100 of sessions and 300 that no other field
  // accounts for.
  formerLounge.totalRevenue = 2150;
  formerLounge.sessionsRevenue = 100;
  ManagerialAccountingReport accounting;
  accounting.salesRevenue = 341945;
  accounting.expenses = 120000;
  accounting.costOfGoods = 150000;
  accounting.returnedCostOfGoods = 0;
  const std::vector<std::pair<const char*, Report>> cases = {
      {"sales", reportOf(ReportType::sales, sales(4).toJson())},
      {"profit and loss", reportOf(ReportType::profitLoss, shopDay.toJson())},
      {"profit and loss of a former lounge", reportOf(ReportType::profitLoss, formerLounge.toJson())},
      {"cash register", reportOf(ReportType::cashRegister, cashRegister().toJson())},
      {"inventory", reportOf(ReportType::inventory, inventory(4).toJson())},
      {"employee performance", reportOf(ReportType::employeePerformance, employees().toJson())},
      {"accounting", reportOf(ReportType::accounting, accounting.toJson())},
  };
  for (const auto& [name, report] : cases) {
    const WorkbookView sheet = readWorkbook(await(shopExcel->exportToExcel(shared(report))));
    QStringList cells;
    for (const auto& [ref, text] : sheet.cells) cells << text;
    // The helper gives back the words it found, so a failure prints the offending ones instead of
    // a bare false.
    EXPECT_EQ(loungeWordsIn(cells), QStringList()) << name;
    const QString text = pdfText(await(shopPdf->exportToPdf(shared(report))));
    EXPECT_EQ(loungeWordsIn({text}), QStringList()) << name;
  }

  const WorkbookView former =
      readWorkbook(await(shopExcel->exportToExcel(shared(reportOf(ReportType::profitLoss, formerLounge.toJson())))));
  const int sales = former.rowOf(QStringLiteral("إيرادات المبيعات"));
  ASSERT_GE(sales, 0);
  EXPECT_EQ(former.at(sales, 'B'), moneyText(1750));
  // The revenue lines must follow each other directly, with the remainder of 400 between sales and
  // total.
  EXPECT_EQ(former.at(sales + 1), QStringLiteral("إيرادات أخرى"));
  EXPECT_EQ(former.at(sales + 1, 'B'), moneyText(400));
  EXPECT_EQ(former.at(sales + 2), QStringLiteral("إجمالي الإيرادات"));
  EXPECT_EQ(former.at(sales + 2, 'B'), moneyText(2150));

  // The employees' table keeps its figures without the sessions column; the roles read in Arabic.
  const ReportDocument staff = reportDocumentOf(reportOf(ReportType::employeePerformance, employees().toJson()), shop);
  // The table is found by its title, so sections added before it do not disturb the check.
  const auto table = std::find_if(staff.sections.begin(), staff.sections.end(), [](const ReportSection& s) {
    return s.title == QStringLiteral("جدول أداء الموظفين التفصيلي");
  });
  ASSERT_NE(table, staff.sections.end());
  EXPECT_EQ(table->columns, (QStringList{QStringLiteral("الموظف"), QStringLiteral("الدور"), QStringLiteral("المبيعات"),
                                         QStringLiteral("الإيرادات"), QStringLiteral("متوسط العملية")}));
  // There must be one weight for each column; dropping the sessions column has to drop its weight
  // as well.
  EXPECT_EQ(table->columnWeights.size(), 5u);
  // The employee's 4 sessions are gone, while the 3 sales, the revenue and the average stay under
  // their own columns.
  EXPECT_EQ(table->rows.front().cells,
            (QStringList{QStringLiteral("mona"), QStringLiteral("مدير"), QStringLiteral("3"), moneyText(450050),
                         moneyText(150017)}));
}

TEST_F(ReportExportsTest, AProfitAndLossWithPackageUseShowsItAsALineOfItsTotal) {
  ProfitLossReportData p;
  p.sessionsRevenue = 10250;
  p.salesRevenue = 1750;
  // The package line is not stored but is what the total leaves over: 12400 - 10250 - 1750 = 400.
  p.totalRevenue = 12400;  // 4.00 of package use
  const WorkbookView view = readWorkbook(await(excel->exportToExcel(shared(reportOf(ReportType::profitLoss, p.toJson())))));
  const int sessions = view.rowOf(QStringLiteral("إيرادات الجلسات"));
  ASSERT_GE(sessions, 0);
  const std::vector<std::pair<QString, int64_t>> lines = {{QStringLiteral("إيرادات الجلسات"), 10250},
                                                          {QStringLiteral("إيرادات المبيعات"), 1750},
                                                          {QStringLiteral("إيرادات استخدام الباقات"), 400},
                                                          {QStringLiteral("إجمالي الإيرادات"), 12400}};
  // The four lines are expected in consecutive rows, so an extra row between them fails.
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(view.at(sessions + static_cast<int>(i)), lines[i].first);
    EXPECT_EQ(view.at(sessions + static_cast<int>(i), 'B'), moneyText(lines[i].second)) << lines[i].first.toStdString();
  }
  const QStringList words = wordsOf(pdfText(await(pdf->exportToPdf(shared(reportOf(ReportType::profitLoss, p.toJson()))))));
  EXPECT_TRUE(containsRun(words, wordsOf(QStringLiteral("إيرادات استخدام الباقات"))));
}

TEST_F(ReportExportsTest, AFailedExportSaysWhyAndLeavesNoReportFile) {
  ReportsRepositoryImpl repository(nullptr, pdf, excel, clock);
  OrderedJson broken = sales(1).toJson();
  // The missing key makes the export fail while it reads the data, and the message has to name
  // that key.
  broken.erase("netSales");
  const Result<QString> pdfFailure = await(repository.exportReportToPDF(shared(reportOf(ReportType::sales, broken))));
  ASSERT_TRUE(pdfFailure.isFailure());
  EXPECT_EQ(pdfFailure.failure().code(), QStringLiteral("UNEXPECTED_ERROR"));
  EXPECT_TRUE(pdfFailure.failure().message().startsWith(QStringLiteral("فشل تصدير التقرير إلى PDF: ")));
  EXPECT_TRUE(pdfFailure.failure().message().contains(QStringLiteral("netSales")));
  const Result<QString> excelFailure = await(repository.exportReportToExcel(shared(reportOf(ReportType::sales, broken))));
  ASSERT_TRUE(excelFailure.isFailure());
  EXPECT_TRUE(excelFailure.failure().message().startsWith(QStringLiteral("فشل تصدير التقرير إلى Excel: ")));
  // Both failed exports must leave the folder empty, hidden files included.
  EXPECT_TRUE(reportFiles().isEmpty()) << reportFiles().join(' ').toStdString();

  const Report good = reportOf(ReportType::sales, sales(1).toJson());
  const QString first = await(repository.exportReportToExcel(shared(good))).value();
  const QString second = await(repository.exportReportToExcel(shared(good))).value();
  // The clock stands still and the report is the same, so the time stamp alone would give one name
  // twice and the second export would replace the first.
  EXPECT_NE(first, second);
  EXPECT_EQ(reportFiles().size(), 2);

  // A reports folder that takes no new file: the failure names the folder and the reason, not
  // the wrapper the worker thread used to hand on ("std::exception").
  {
    // The folder exists by now because the two exports above wrote to it. The block ends the lock
    // before the rest of the test runs.
    const ReadOnlyFolder readOnly(documents.file(QStringLiteral("reports")));
    // The skip leaves the whole test, so the checks after this block do not run on such a machine
    // either.
    if (!readOnly.refusesNewFiles()) GTEST_SKIP() << "no folder here refuses new files";
    // Both exports run while this list is being built, that is, while the folder is still locked.
    for (const auto& [format, failure] :
         {std::pair{"PDF", await(repository.exportReportToPDF(shared(good)))},
          std::pair{"Excel", await(repository.exportReportToExcel(shared(good)))}}) {
      ASSERT_TRUE(failure.isFailure()) << format;
      const QString message = failure.failure().message();
      EXPECT_TRUE(message.startsWith(QStringLiteral("فشل تصدير التقرير إلى %1: تعذّر حفظ ملف التقرير في ")
                                         .arg(QLatin1String(format))))
          << message.toStdString();
      EXPECT_TRUE(message.contains(documents.file(QStringLiteral("reports")))) << message.toStdString();
      EXPECT_TRUE(message.contains(QStringLiteral("لا يُسمح بالكتابة في هذا المجلد"))) << message.toStdString();
      EXPECT_FALSE(message.contains(QStringLiteral("std::exception"))) << message.toStdString();
    }
  }
  // Still the two files of the good exports: the refused ones added nothing.
  EXPECT_EQ(reportFiles().size(), 2);

  // A documents "folder" that is a file: nothing can be made under it.
  QFile blocker(documents.file(QStringLiteral("blocked")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // Both services get the path of a plain file as their documents folder, so creating the reports
  // folder below it must fail before any report is written.
  ReportsRepositoryImpl blocked(nullptr, std::make_shared<PdfExportService>([&] { return blocker.fileName(); }, clock),
                                std::make_shared<ExcelExportService>([&] { return blocker.fileName(); }, clock), clock);
  const Result<QString> unwritable = await(blocked.exportReportToPDF(shared(good)));
  ASSERT_TRUE(unwritable.isFailure());
  EXPECT_TRUE(unwritable.failure().message().startsWith(
      QStringLiteral("فشل تصدير التقرير إلى PDF: تعذّر إنشاء مجلد التقارير ")))
      << unwritable.failure().message().toStdString();
  EXPECT_TRUE(unwritable.failure().message().contains(QStringLiteral("المسار ليس مجلداً")));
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
  // Just the first of the three has a label, so the third, in row 12, must show the text for a
  // deleted resource.
  withResources.sessionsByResource = {{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}, {QStringLiteral("c"), 3}};
  withResources.resourceLabels = {{QStringLiteral("a"), QStringLiteral("PS5-1 · بلايستيشن")}};
  ProfitLossReportData plain;
  ProfitLossReportData stock;
  stock.inventoryGains = 200;
  stock.inventoryLosses = 100;
  InventoryReportData lowOnly;
  lowOnly.totalProducts = 3;
  for (int i = 0; i < 3; ++i) lowOnly.lowStockProducts.push_back(stockOf(i, 2));
  // The footer stands two rows below the last content row, leaving one blank. With three devices
  // the heading is in row 9, the devices are in 10 to 12 and the footer is in 14. Stock gains and
  // losses add a row each, which moves the total expenses from 12 to 14 and the footer from 17 to
  // 19.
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
      {"inventory with three products low on stock",
       reportOf(ReportType::inventory, lowOnly.toJson()),
       QStringLiteral("تقرير المخزون"),
       {{3, QStringLiteral("ملخص المخزون")},
        {10, QStringLiteral("منتجات منخفضة المخزون")},
        {11, QStringLiteral("المنتج")},
        {14, QStringLiteral("منتج رقم 2")}},
       16},
  };
  for (const Case& c : cases) {
    const WorkbookView view = readWorkbook(await(excel->exportToExcel(shared(c.report))));
    EXPECT_EQ(view.sheetNames, QStringList{c.sheetName}) << c.name;
    EXPECT_TRUE(view.rightToLeft) << c.name;
    EXPECT_EQ(view.at(0), c.sheetName) << c.name;
    EXPECT_EQ(view.height(0), 30) << c.name;
    EXPECT_EQ(view.at(1), QStringLiteral("الفترة: 2024-05-01 - 2024-05-31")) << c.name;
    for (const auto& [row, text] : c.cells) EXPECT_EQ(view.at(row), text) << c.name << " row " << row;
    EXPECT_EQ(view.at(c.footerRow), QStringLiteral("تم التوليد في: 2024-06-02 09:15")) << c.name;
    // Looking the footer up by its text gives the same row, so it does not stand at another place
    // as well.
    EXPECT_EQ(view.rowOf(QStringLiteral("تم التوليد في: 2024-06-02 09:15")), c.footerRow) << c.name;
  }
}

TEST_F(ReportExportsTest, SheetValuesAreThePdfsTextsWithTheirHeightsAndEmphasis) {
  ProfitLossReportData reliable;
  // The figures agree with each other: 100.00 less a cost of 40.00 leaves 60.00, a margin of 60
  // percent. The cost is stored as a positive amount and gets its minus sign when it is printed as
  // a deduction.
  reliable.totalRevenue = 10000;
  reliable.salesRevenue = 10000;
  reliable.costOfGoodsSold = 4000;
  reliable.grossProfit = 6000;
  reliable.netProfit = 6000;
  reliable.profitMargin = 60;
  const WorkbookView good =
      readWorkbook(await(excel->exportToExcel(shared(reportOf(ReportType::profitLoss, reliable.toJson())))));
  EXPECT_EQ(good.at(6, 'B'), QStringLiteral("100.00 ج.م"));
  EXPECT_EQ(good.at(9, 'B'), QStringLiteral("- 40.00 ج.م"));
  // The plain row height; the long text for an unknown cost below needs 42 in the same row.
  EXPECT_EQ(good.height(9), 26);
  EXPECT_EQ(good.at(14, 'B'), QStringLiteral("60.00 ج.م"));
  // Net profit stands out in bold at size 14 while it is known. The incomplete one further down
  // loses the bold and gets a colour instead.
  EXPECT_TRUE(good.font(14, 'B').bold);
  EXPECT_EQ(good.font(14, 'B').size, 14);
  EXPECT_EQ(good.at(15, 'B'), QStringLiteral("60.00%"));

  ProfitLossReportData unknown;
  // The unknown cost lines also add a row of their own after net profit, so the margin moves from
  // row 15 to row 16.
  unknown.unknownCostLineCount = 2;
  const WorkbookView bad =
      readWorkbook(await(excel->exportToExcel(shared(reportOf(ReportType::profitLoss, unknown.toJson())))));
  EXPECT_EQ(bad.at(9, 'B'), QStringLiteral("غير متاح — تكلفة تاريخية غير موثقة"));
  EXPECT_EQ(bad.height(9), 42);
  EXPECT_EQ(bad.at(14), QStringLiteral("صافي الربح (غير مكتمل)"));
  EXPECT_FALSE(bad.font(14, 'A').bold);
  EXPECT_EQ(bad.font(14, 'A').rgb, QStringLiteral("FF8F5500"));
  EXPECT_EQ(bad.at(15), QStringLiteral("بنود بتكلفة غير معروفة"));
  // A margin based on unknown costs is shown as unavailable, not as 0.00%.
  EXPECT_EQ(bad.at(16, 'B'), QStringLiteral("غير متاح"));

  ManagerialAccountingReport accounting;
  // One product without a known cost is enough to bring up the row that calls the stock valuation
  // incomplete.
  accounting.unknownInventoryProductCount = 1;
  accounting.unknownInventoryQuantity = 4;
  const WorkbookView statement =
      readWorkbook(await(excel->exportToExcel(shared(reportOf(ReportType::accounting, accounting.toJson())))));
  EXPECT_EQ(statement.at(4), QStringLiteral("صافي التدفق التشغيلي"));
  const int incomplete = statement.rowOf(QStringLiteral("تقييم المخزون غير مكتمل"));
  ASSERT_GT(incomplete, 0);
  EXPECT_FALSE(statement.at(incomplete, 'B').isEmpty());  // the row's note stands in the amount column
}

}  // namespace
}  // namespace orvanta::testing
