/*
 * Pins down the exact text of the import report in its three forms: copied text, text drawn on
 * screen, and a CSV file, together with how that file is named and saved. These tests share one
 * hand-made result and need no database. The last test uses the database fixture only to build the
 * real handlers, and compares their fields with the list that the screen shows.
 */
#include "features/data_import/data/csv_table_reader.h"
#include "features/data_import/domain/services/import_entity_info.h"
#include "features/data_import/domain/services/import_report.h"

#include "import_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace orvanta::testing {
namespace {

// Takes the status before the cells, while ImportRow stores the cells first; the optional member
// between status and problems is left empty.
ImportRow rowOf(int number, ImportRowStatus status, ImportCells cells, QStringList problems) {
  return ImportRow{number, std::move(cells), status, std::nullopt, std::move(problems)};
}

// An empty string stands for a blank cell: its key is still present, so the report forms have to
// decide what to do with it.
ImportCells productCells(const char* name, const char* price, const char* category, const char* barcode,
                         const char* stock = "", const char* cost = "") {
  return {{"name", name}, {"price", price}, {"category", category}, {"barcode", barcode}, {"stock", stock}, {"cost", cost}};
}

// The counts add up: 2 inserted, 1 skipped, 2 invalid and 1 pending make the 6 rows of the file.
// Only the 4 rows that were not stored are listed, so a change to one count or row needs the
// others changed with it.
ImportResult productsResult() {
  ImportResult r;
  r.entity = ImportEntity::products;
  r.requestId = "request-1";
  r.fileRowCount = 6;
  r.insertedCount = 2;
  r.skippedCount = 1;
  r.invalidCount = 2;
  r.pendingZeroCostCount = 1;
  // The cell texts are chosen to strain the formats: row 6 has a leading equals sign, quotes and a
  // tab, row 7 a line break and a leading minus, and row 4 blanks between filled cells.
  r.rows = {
      rowOf(3, ImportRowStatus::duplicateExisting, productCells("شاي", "5", "عام", ""), {"موجود مسبقاً"}),
      rowOf(4, ImportRowStatus::invalid, productCells("", "0", "", "B-1", "2"), {"الاسم مطلوب", "السعر غير صالح"}),
      rowOf(6, ImportRowStatus::requiresZeroCostConfirmation, productCells("=HYPERLINK(\"x\")\tكولا", "5", "عام", "", "3", "0"),
            {"تكلفة الصفر تحتاج تأكيد المشغّل"}),
      rowOf(7, ImportRowStatus::invalid, productCells("عصير\nبرتقال", "-5", "عام", ""), {"السعر غير صالح"}),
  };
  return r;
}

// Blank cells are dropped from the middle column, so row 4 shows only "0 · B-1 · 2". The tab in
// row 6 and the line break in row 7 each become a space, which keeps every row on one line.
TEST(ImportReport, ListsTheCountsAndEveryRowThatWasNotStoredOneLineEach) {
  EXPECT_EQ(buildImportReport(QStringLiteral("منتجات.csv"), productsResult()),
            "تقرير استيراد المنتجات\n"
            "الملف: منتجات.csv\n"
            "عدد الصفوف في الملف: 6\n"
            "تم استيراده: 2\n"
            "تم تخطيه (مكرر): 1\n"
            "غير صالح: 2\n"
            "بانتظار تأكيد تكلفة الصفر: 1\n"
            "\n"
            "الصفوف التي لم تُستورد:\n"
            "صف 3 | موجود مسبقاً | شاي · 5 · عام | موجود مسبقاً\n"
            "صف 4 | غير صالح | 0 · B-1 · 2 | الاسم مطلوب، السعر غير صالح\n"
            "صف 6 | يحتاج تأكيد تكلفة صفر | =HYPERLINK(\"x\") كولا · 5 · عام | تكلفة الصفر تحتاج تأكيد المشغّل\n"
            "صف 7 | غير صالح | عصير برتقال · -5 · عام | السعر غير صالح");

  // With no file name, the file line disappears. Zero counts for skipped and invalid rows are
  // still printed, but the pending line is left out at zero, and so is the row section when no
  // rows are listed. The replay notice comes last.
  ImportResult replay;
  replay.entity = ImportEntity::customers;
  replay.requestId = "request-2";
  replay.fileRowCount = 3;
  replay.insertedCount = 3;
  replay.isReplay = true;
  EXPECT_EQ(buildImportReport(std::nullopt, replay),
            "تقرير استيراد العملاء\n"
            "عدد الصفوف في الملف: 3\n"
            "تم استيراده: 3\n"
            "تم تخطيه (مكرر): 0\n"
            "غير صالح: 0\n"
            "هذا الطلب نُفّذ سابقاً ولم تتم كتابة أي بيانات جديدة.");
}

// On screen each text from the file is a first-strong isolate ("=HYPERLINK…" runs left to right
// inside the Arabic line); without the isolates it is the copied text.
TEST(ImportReport, ItsDrawnFormIsolatesEveryTextFromTheFile) {
  const QString drawn = buildImportReport(QStringLiteral("منتجات.csv"), productsResult(), ImportReportForm::drawn);
  const QString lines = drawn.section(QLatin1Char('\n'), 1, 1) + QLatin1Char('\n') + drawn.section(QLatin1Char('\n'), 11, 11);
  EXPECT_EQ(lines,
            "الملف: \u2068منتجات.csv\u2069\n"
            "صف 6 | يحتاج تأكيد تكلفة صفر | \u2068=HYPERLINK(\"x\") كولا\u2069 · \u20685\u2069 · \u2068عام\u2069 | "
            "تكلفة الصفر تحتاج تأكيد المشغّل");
  // Removing the two isolate marks must give back the copied form exactly, so the drawn form may
  // differ in nothing else.
  QString copied = drawn;
  copied.remove(QChar(0x2068)).remove(QChar(0x2069));
  EXPECT_EQ(copied, buildImportReport(QStringLiteral("منتجات.csv"), productsResult()));
}

TEST(ImportReport, ItsCsvFileKeepsCellsWholeAndCannotRunAFormula) {
  ImportResult r = productsResult();
  // Rows 6 and 7 remain. The totals keep their values, because they come from the count fields and
  // not from the list: the file still reports 2 invalid rows with one listed.
  r.rows.erase(r.rows.begin(), r.rows.begin() + 2);
  const QByteArray bytes = encodeImportReportCsv(QStringLiteral("=evil.csv"), r);
  // The UTF-8 byte order mark takes three bytes, which are cut off before the text is compared.
  ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  // Texts that start with = or - get a leading apostrophe, the file name included, since
  // spreadsheets read such a start as a formula. Unlike the text form, tabs and line breaks
  // survive, and blank cells keep their place: row 7 has three empty columns between category and
  // problems.
  EXPECT_EQ(QString::fromUtf8(bytes.mid(3)),
            "تقرير استيراد المنتجات\r\n"
            "الملف,'=evil.csv\r\n"
            "عدد الصفوف في الملف,6\r\n"
            "تم استيراده,2\r\n"
            "تم تخطيه (مكرر),1\r\n"
            "غير صالح,2\r\n"
            "بانتظار تأكيد تكلفة الصفر,1\r\n"
            "\r\n"
            "الصف,الحالة,الاسم,السعر,الفئة,الباركود,الكمية,التكلفة,المشكلات\r\n"
            "6,يحتاج تأكيد تكلفة صفر,\"'=HYPERLINK(\"\"x\"\")\tكولا\",5,عام,,3,0,تكلفة الصفر تحتاج تأكيد المشغّل\r\n"
            "7,غير صالح,\"عصير\nبرتقال\",'-5,عام,,,,السعر غير صالح\r\n");

  // What it wrote reads back through the import's own reader.
  const CsvTable table = readCsvTable(bytes);
  // The last record is row 7, and index 2 is the name, after number and status. The quoted line
  // break must not split the record, nor the final CRLF add an empty one.
  EXPECT_EQ(table.back().at(2), "عصير\nبرتقال");
}

TEST(ImportReport, IsSavedAsANewFileThatNeverReplacesAnother) {
  QTemporaryDir dir;
  // Neither level of this path exists yet, so saving has to create both.
  const QString folder = dir.filePath("reports/import");
  // Both saves use the same moment, 09:05:07 on 14 March 2026, so both want the name ending in
  // 20260314_090507 and the second must take the suffix _2.
  const DateTime at = DateTime::local(2026, 3, 14, 9, 5, 7);
  const Result<QString> first = saveImportReport(folder, QStringLiteral("a.csv"), productsResult(), at);
  const Result<QString> second = saveImportReport(folder, QStringLiteral("a.csv"), productsResult(), at);
  ASSERT_TRUE(first.isOk() && second.isOk());
  EXPECT_EQ(QFileInfo(first.value()).fileName(), "import_report_20260314_090507.csv");
  EXPECT_EQ(QFileInfo(second.value()).fileName(), "import_report_20260314_090507_2.csv");
  QFile file(first.value());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), encodeImportReportCsv(QStringLiteral("a.csv"), productsResult()));

  // An ordinary file stands where the folder should be, so the folder cannot be created whatever
  // rights the test runs with. The error must come back as a failed Result.
  QFile blocker(dir.filePath("not-a-folder"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const Result<QString> refused = saveImportReport(blocker.fileName(), std::nullopt, productsResult(), at);
  ASSERT_TRUE(refused.isFailure());
  EXPECT_EQ(refused.failure().code(), "REPORT_FOLDER_ERROR");
}

TEST_F(DataImportTest, TheScreensFieldListsFollowTheHandlersAndNameTheirColumns) {
  const ProductImportHandler products(inventory);
  // The local variable hides the fixture member of the same name, hence this-> in its own
  // initializer.
  const CustomerImportHandler customers(this->customers);
  const ResourceImportHandler resources(this->resources);
  // The casts give the list one element type; three different handler pointer types could not be
  // deduced as one.
  for (const ImportEntityHandler* handler : {static_cast<const ImportEntityHandler*>(&products),
                                             static_cast<const ImportEntityHandler*>(&customers),
                                             static_cast<const ImportEntityHandler*>(&resources)}) {
    const std::vector<ImportFieldInfo>& infos = ImportEntityInfo::fields(handler->entity());
    // A fatal check, because the loop indexes both lists by the same position. Comparing by
    // position also makes the order of the fields part of the contract.
    ASSERT_EQ(infos.size(), handler->fields().size());
    for (size_t i = 0; i < infos.size(); ++i) {
      EXPECT_EQ(infos[i].key, handler->fields()[i].key);
      EXPECT_EQ(infos[i].required, handler->fields()[i].required);
    }
  }
  EXPECT_EQ(ImportEntityInfo::columnsHint(ImportEntity::products),
            "الأعمدة المطلوبة: الاسم، السعر، الفئة. اختيارية: الباركود، الكمية، التكلفة");
  EXPECT_EQ(ImportEntityInfo::columnsHint(ImportEntity::customers), "الأعمدة المطلوبة: الاسم، الهاتف. اختيارية: ملاحظات");
  EXPECT_EQ(ImportEntityInfo::labelOfField(ImportEntity::resources, "plan"), "خطة التعرفة");
  // A key that the entity does not have comes back unchanged as its own label.
  EXPECT_EQ(ImportEntityInfo::labelOfField(ImportEntity::resources, "colour"), "colour");
}

}  // namespace
}  // namespace orvanta::testing
