/*
 * Pins down how the bytes of an import file become a table of text cells, and how single cells
 * become names, phone numbers, amounts and counts. The reader tests compare whole tables, header
 * row included, or the code carried by the ValidationException that a refusal throws. The parser
 * tests walk pairs of input and expected output, where std::nullopt means the value was refused.
 * The tests share no state, and the only files used live in a temporary directory.
 */
#include "features/data_import/data/csv_table_reader.h"
#include "features/data_import/data/handlers/import_entity_handler.h"
#include "features/data_import/data/import_value_parsers.h"

#include "core/error/exceptions.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// The code of what readCsvTable threw, or "" when it read.
QString refusalOf(const QByteArray& bytes) {
  // Only ValidationException is caught, so an exception of another type fails the test instead of
  // passing for a refusal.
  try {
    (void)readCsvTable(bytes);
    return {};
  } catch (const ValidationException& e) {
    return e.code();
  }
}

// The text ends at its first NUL, so a case built with this cannot hold a zero byte.
QByteArray utf8(const char* text) { return QByteArray(text); }

TEST(CsvTableReader, ReadsFilesAsSpreadsheetsSaveThem) {
  struct Case {
    const char* name;
    QByteArray bytes;
    CsvTable table;
  };
  // A sep= line is consumed and never appears as a row. Without one the separator is worked out
  // from the data: in the semicolon case the lines hold 3, 3 and 3 semicolons but 0, 3 and 1
  // commas, and the steady count wins.
  const Case cases[] = {
      {"byte-order mark, CR LF, Arabic headers",
       utf8("\xEF\xBB\xBF" "الاسم,السعر\r\nشاي,12\r\nقهوة,20\r\n"),
       {{"الاسم", "السعر"}, {"شاي", "12"}, {"قهوة", "20"}}},
      {"a sep= line names the separator even where the data holds commas",
       utf8("sep=;\r\nname;price\r\nTea, green;12,5\r\n"),
       {{"name", "price"}, {"Tea, green", "12,5"}}},
      {"a sep= line names a tab exactly, though the data holds more commas than tabs",
       utf8("sep=\t\nname\tnotes\nTea\ta,b,c,d,e,f\n"),
       {{"name", "notes"}, {"Tea", "a,b,c,d,e,f"}}},
      {"a sep= line names a tab even when a blank follows it",
       utf8("sep=\t \nname\tnotes\nTea\ta,b,c,d,e,f\n"),
       {{"name", "notes"}, {"Tea", "a,b,c,d,e,f"}}},
      {"a sep= line keeps its separator when blanks follow it",
       utf8("sep=; \nname;price\nTea, green;12\n"),
       {{"name", "price"}, {"Tea, green", "12"}}},
      {"three semicolons a line beat a varying number of commas",
       utf8("a;b;c;d\n1,5;2;3,1,2;4\n7;8,0;9;1\n"),
       {{"a", "b", "c", "d"}, {"1,5", "2", "3,1,2", "4"}, {"7", "8,0", "9", "1"}}},
      {"quoted cells keep line breaks, separators and doubled quotes",
       utf8("name,notes\n\"Ali\",\"first line\r\nsecond, line\"\n\"Say \"\"hi\"\"\",x\n"),
       {{"name", "notes"}, {"Ali", "first line\r\nsecond, line"}, {"Say \"hi\"", "x"}}},
      {"tabs, CR line ends, blanks around cells",
       utf8("name\tprice\r  Tea  \t 12 \r"),
       {{"name", "price"}, {"Tea", "12"}}},
      {"blank and separator-only lines are dropped, ragged rows kept as they are",
       utf8("a,b,c\n\n,,\n1\n \n2,3,4,5\n"),
       {{"a", "b", "c"}, {"1"}, {"2", "3", "4", "5"}}},
      {"a quote inside a cell is a character; an unclosed quote keeps the rest",
       utf8("a,b\n5\" screen,\"open\nstill open,x"),
       {{"a", "b"}, {"5\" screen", "open\nstill open,x"}}},
      {"a separator at the very end gives one more empty cell",
       utf8("a,b\n1,"),
       {{"a", "b"}, {"1", ""}}},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, so the trace is what tells which case
    // failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readCsvTable(c.bytes), c.table);
  }
}

TEST(CsvTableReader, RefusesEmptyFilesAndBytesThatAreNotUtf8) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QString code;
  };
  // A file with no cell text counts as empty, whatever bytes it holds. In the refused encodings,
  // D4 needs a continuation byte but C7 is not one, D8 is a lead byte with nothing after it, and
  // C0 AF is a two-byte form of "/".
  const Case cases[] = {
      {"zero bytes", QByteArray(), kImportEmptyCode},
      {"only a byte-order mark", utf8("\xEF\xBB\xBF"), kImportEmptyCode},
      {"blank and comma-only lines", utf8("\r\n  \r\n,,,\n , \n"), kImportEmptyCode},
      // "شاي" saved in the Arabic Windows code page.
      {"a single-byte code page", utf8("name\r\n\xD4\xC7\xED\r\n"), kImportNotUtf8Code},
      {"a sequence cut off at the end", utf8("name\n\xD8"), kImportNotUtf8Code},
      {"an overlong encoding", utf8("name\n\xC0\xAF"), kImportNotUtf8Code},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusalOf(c.bytes), c.code);
  }
}

TEST(CsvTableReader, AcceptsTenThousandDataRowsAndRefusesOneMore) {
  QByteArray file = "name,price\r\n";
  // The blank pair is added at i = 0, 1000, up to 9000, which makes 20 extra lines. Were they
  // counted, the file would hold 10,020 data rows and be refused.
  for (int i = 0; i < kMaxImportDataRows; ++i) {
    file += "item " + QByteArray::number(i) + ",12\r\n";
    if (i % 1000 == 0) file += "\r\n,\r\n";  // blank lines do not count
  }
  const CsvTable table = readCsvTable(file);
  // The extra one is the header row, which the limit leaves out.
  EXPECT_EQ(table.size(), size_t(kMaxImportDataRows + 1));
  // This literal fits a limit of 10,000 only, so it changes together with kMaxImportDataRows.
  EXPECT_EQ(table.back(), (QStringList{"item 9999", "12"}));
  EXPECT_EQ(refusalOf(file + "one more,1\r\n"), kImportTooLargeCode);
}

TEST(CsvTableReader, RefusesAnOversizedFileBeforeDecodingOrReadingIt) {
  // Not UTF-8 either: the size is what is checked first.
  const QByteArray oversized(kMaxImportFileBytes + 1, '\xFF');
  // refusalOf gives only the code, and the message is checked here too.
  try {
    (void)readCsvTable(oversized);
    FAIL() << "read";
  } catch (const ValidationException& e) {
    EXPECT_EQ(e.code(), kImportTooLargeCode);
    EXPECT_EQ(e.message(), "الملف كبير جداً. الحد الأقصى لحجم الملف 32 ميجابايت");
  }

  QTemporaryDir dir;
  QFile big(dir.filePath("big.csv"));
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  ASSERT_TRUE(big.resize(kMaxImportFileBytes + 1));  // sparse: nothing is written
  big.close();
  QFile small(dir.filePath("small.csv"));
  ASSERT_TRUE(small.open(QIODevice::WriteOnly));
  small.write("name\nTea\n");
  // QFile buffers what is written; closing flushes it, so the read below finds the whole content.
  small.close();

  // Does for a path what refusalOf does for bytes.
  const auto codeOfReading = [](const QString& path) -> QString {
    try {
      (void)readImportFile(path);
      return {};
    } catch (const ValidationException& e) {
      return e.code();
    }
  };
  EXPECT_EQ(codeOfReading(big.fileName()), kImportTooLargeCode);
  // A path that does not exist and a path that is a directory end in the same code.
  EXPECT_EQ(codeOfReading(dir.filePath("missing.csv")), kImportFileUnreadableCode);
  EXPECT_EQ(codeOfReading(dir.path()), kImportFileUnreadableCode);
  EXPECT_EQ(readImportFile(small.fileName()), QByteArray("name\nTea\n"));
}

TEST(ImportValueParsers, FoldHeadersNamesAndBarcodes) {
  // Hyphens, underscores and runs of blanks become one blank, and the marks around "*Price:*" are
  // dropped. Of the Arabic letters, آ and إ become ا and ى becomes ي, while the shadda and the
  // final ة stay as they are.
  const std::pair<const char*, const char*> headers[] = {
      {"Product-Name", "product name"}, {"product_name", "product name"}, {"PRODUCT  NAME", "product name"},
      {"*Price:*", "price"},            {"الإسم", "الاسم"},                {"آخر مستوى", "اخر مستوي"},
      {" سعر  البيع ", "سعر البيع"},     {"الكميّة", "الكميّة"},
  };
  for (const auto& [in, out] : headers) EXPECT_EQ(normalizeImportHeader(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;

  EXPECT_EQ(normalizeImportName("  Green   TEA "), "green tea");
  // Barcodes go to upper case and lose blanks even in the middle, whereas names go to lower case
  // and keep one blank between words.
  EXPECT_EQ(normalizeImportBarcode(" ab\t12\r\n"), QString("AB12"));
  EXPECT_EQ(normalizeImportBarcode(" \t "), std::nullopt);
  EXPECT_EQ(normalizeImportBarcode("٠١٢"), QString("٠١٢"));  // digits are not converted
}

TEST(ImportValueParsers, ReadEgyptianMobileNumbers) {
  // Each accepted form ends as eleven digits beginning 01. "0020 100-123-4567" without its blanks
  // and hyphens is 00201001234567, and 0020 then gives way to a single 0. Ten digits beginning 1
  // only lack that 0, so it is added.
  const std::pair<const char*, std::optional<QString>> cases[] = {
      {"01001234567", "01001234567"},
      {"+20 100 123 4567", "01001234567"},
      {"0020 100-123-4567", "01001234567"},
      {"201001234567", "01001234567"},
      {"1001234567", "01001234567"},
      {"٠١٠٠١٢٣٤٥٦٧", "01001234567"},
      {"(010) 0123.4567", "01001234567"},
      {"01512345678", "01512345678"},
      {"01301234567", std::nullopt},  // no network 3
      {"0100123456", std::nullopt},   // ten digits beginning 0
      {"0223456789", std::nullopt},   // a Cairo landline
      {"++201001234567", std::nullopt},
      {"010 abc 1234", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalizeEgyptianMobile(QString::fromUtf8(in)), out) << in;
}

TEST(ImportValueParsers, ReadAmountsAsPiastres) {
  // A comma followed by one or two digits is a decimal mark, so "12,5" is 1250, while groups of
  // three make it a thousands mark, so "1,250" is 125000. "1,2345" fits neither and is refused. A
  // third decimal is rounded: 12.505 gives 1251 and 12.504 gives 1250. The highest amount accepted
  // is 10,000,000 pounds, and a number too long for int64_t is refused, not wrapped.
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"12", 1200},
      {"12.5", 1250},
      {"12,5", 1250},
      {"12,50", 1250},
      {"12.505", 1251},
      {"12.504", 1250},
      {"1,250", 125000},
      {"1,234,567", 123456700},
      {"12,345,678", std::nullopt},  // 12,345,678 pounds: above the limit
      {"1,250.75", 125075},
      {"12,345.5", 1234550},
      {"1.250,75", std::nullopt},  // the European form: refused, never read as 1.25
      {"1,25.5", std::nullopt},
      {"1,250.7.5", std::nullopt},
      {"١٫٢٥٠،٧٥", std::nullopt},
      {"1 250", 125000},
      {"١٢٫٥", 1250},
      {"١٬٢٥٠", 125000},
      {"0", 0},
      {"10000000", 1000000000},
      {"10000000.01", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"1,2345", std::nullopt},
      {"12,5,0", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {"12.", std::nullopt},
      {".5", std::nullopt},
      {"1.2.3", std::nullopt},
      {"twelve", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(parseImportPiastres(QString::fromUtf8(in)), out) << in;
  // The second member is true only for a blank cell, which lets a caller tell a missing amount
  // from an unreadable one when both hold std::nullopt.
  EXPECT_EQ(parseImportPiastresCell("  "), (ImportPiastresCell{std::nullopt, true}));
  EXPECT_EQ(parseImportPiastresCell("abc"), (ImportPiastresCell{std::nullopt, false}));
  EXPECT_EQ(parseImportPiastresCell(" 3 "), (ImportPiastresCell{int64_t{300}, false}));
}

TEST(ImportValueParsers, ReadWholeCounts) {
  // Counts are stricter than amounts: no separators and no decimal part, not even in "3.0", and at
  // most nine digits.
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"3", 3},          {"٣", 3},           {" 007 ", 7},         {"999999999", 999999999},
      {"1000000000", std::nullopt}, {"3.0", std::nullopt}, {"1,000", std::nullopt}, {"-1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(parseImportCount(QString::fromUtf8(in)), out) << in;
}

}  // namespace
}  // namespace orvanta
