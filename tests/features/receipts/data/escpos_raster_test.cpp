/*
 * Follows a receipt from text to printer bytes: ReceiptRenderer writes the text, ReceiptLayout
 * tells where the pieces of a line land, ReceiptRasterizer draws a one-bit bitmap, and
 * EscPosEncoder wraps that bitmap in printer commands. Encoder tests compare exact bytes, raster
 * tests measure margins and rules dot by dot, and layout tests compare left edges to prove the
 * reading order of mixed Arabic and Latin lines. Fonts have to be registered before anything is
 * drawn. Setting ORVANTA_WRITE_GOLDENS makes two of the tests write image files as well.
 */
#include "core/utils/fonts_directory.h"
#include "features/receipts/data/services/escpos/escpos_encoder.h"
#include "features/receipts/data/services/escpos/receipt_rasterizer.h"
#include "features/receipts/data/services/local_command_printer_adapter.h"
#include "features/receipts/domain/services/receipt_renderer.h"

#include "features/receipts/support/cola_receipt.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

MonoBitmap blankBitmap(int width, int height) {
  // Rows are packed eight dots to a byte with no padding, so the width has to be a multiple of 8:
  // 576 dots take 72 bytes and 384 take 48. A height of 0 gives an empty array.
  return {width, height, QByteArray(height * width / 8, '\0')};
}

TEST(EscPosEncoder, AnEmptyBitmapGivesOnlyTheFrameCommands) {
  EXPECT_EQ(EscPosEncoder().encode(blankBitmap(576, 0)), hex("1B401B61011B64041D5601"));
}

TEST(EscPosEncoder, ThreeHundredRowsGoInBandsOf128) {
  MonoBitmap bitmap = blankBitmap(384, 300);
  // Marks the first byte of each row so that a misplaced band shows. Because 251 is not a power of
  // two, the bands start with different marks: rows 0, 128 and 256 hold 0, 128 and 5, where a
  // plain byte counter would be back at 0 on row 256.
  for (int row = 0; row < 300; ++row) bitmap.bytes[row * 48] = static_cast<char>(row % 251);
  const QByteArray out = EscPosEncoder().encode(bitmap);
  // Five opening bytes, an 8-byte header for each of the three bands, the rows themselves and six
  // closing bytes: 5 + 24 + 14400 + 6 = 14435.
  ASSERT_EQ(out.size(), 5 + 3 * 8 + 300 * 48 + 6);
  EXPECT_EQ(out.left(5), hex("1B401B6101"));
  qsizetype at = 5;
  int row = 0;
  for (int n : {128, 128, 44}) {
    // The header carries the row width in bytes, low byte first (30 00 is 48), then the band's row
    // count in the same order. The last band states 44, the rows that are left, and is not padded
    // to 128.
    EXPECT_EQ(out.mid(at, 8), hex("1D7630003000") + QByteArray(1, static_cast<char>(n)) + QByteArray(1, '\0')) << n;
    EXPECT_EQ(out.mid(at + 8, n * 48), bitmap.bytes.mid(row * 48, n * 48)) << n;
    at += 8 + n * 48;
    row += n;
  }
  EXPECT_EQ(out.mid(at), hex("1B64041D5601"));
}

TEST(ReceiptRasterizer, BlankTextGivesSixteenWhiteRows) {
  // The sizes are one band plus the frame: 5 + 8 + 16 * 72 + 6 = 1171 for 80 mm, and 5 + 8 + 16 *
  // 48 + 6 = 787 for 58 mm. The 16 rows are the top and bottom margins of 8 with nothing between
  // them.
  for (const auto& [mm, width, size] : std::vector<std::tuple<int, int, int>>{{80, 576, 1171}, {58, 384, 787}}) {
    const MonoBitmap bitmap = ReceiptRasterizer().rasterize(QStringLiteral("\n   \r\n\n"), mm).result();
    EXPECT_EQ(bitmap.width, width);
    EXPECT_EQ(bitmap.height, 16);
    EXPECT_EQ(bitmap.bytes, QByteArray(16 * width / 8, '\0'));
    EXPECT_EQ(EscPosEncoder().encode(bitmap).size(), size) << mm;
  }
}

TEST(ReceiptRasterizer, ThresholdIsALumaBelow128) {
  // Four bytes make a pixel, and the fourth must not count: the black pixel in fourth place has 0
  // there and still has to become a dot.
  const uchar pixels[] = {255, 255, 255, 0,  127, 127, 127, 255, 128, 128, 128, 255, 0, 0, 0, 0,
                          255, 0,   0,   255, 0,   255, 0,   255, 0,   0,   255, 255, 9, 9, 9, 9};
  const MonoBitmap bitmap = ReceiptRasterizer::threshold(pixels, 8, 1);
  // white, grey 127 black, grey 128 white, black, red (76) black, green (149) white, blue black, dark black
  EXPECT_EQ(static_cast<uchar>(bitmap.bytes.at(0)), 0b01011011);
}

// Rows whose dots are all black from margin to margin, as runs of consecutive rows.
std::vector<int> fullRules(const MonoBitmap& b) {
  // A run grows while rows are full and is stored at the first row that is not, so each entry is
  // one rule's thickness. Two rules that touched would count as a single thicker one.
  std::vector<int> runs;
  int run = 0;
  for (int row = 0; row < b.height; ++row) {
    bool full = true;
    for (int x = 8; x < b.width - 8 && full; ++x) full = b.bytes.at(row * b.width / 8 + x / 8) & (0x80 >> (x % 8));
    if (full) {
      ++run;
    } else if (run > 0) {
      runs.push_back(run);
      run = 0;
    }
  }
  // A run that reaches the last row has no later row to close it.
  if (run > 0) runs.push_back(run);
  return runs;
}

// The leftmost dot of a byte is its highest bit, so x = 0 tests 0x80 and x = 7 tests 0x01.
bool dotAt(const MonoBitmap& b, int x, int row) { return b.bytes.at(row * b.width / 8 + x / 8) & (0x80 >> (x % 8)); }

QImage toImage(const MonoBitmap& b) {
  QImage image(b.width, b.height, QImage::Format_Mono);
  // A set bit means black in the bitmap, so index 1 has to be black here for the bytes to be
  // copied unchanged.
  image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  // Copied row by row because QImage pads its scan lines to 32 bits, while the bitmap's rows
  // follow each other directly.
  for (int row = 0; row < b.height; ++row) memcpy(image.scanLine(row), b.bytes.constData() + row * b.width / 8, b.width / 8);
  return image;
}

// The fonts are registered before any test draws, as the application does at start: a family
// resolved before its fonts are registered stays resolved to the fallback.
class FontsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { loadAppFontFiles(); }
};
// Registered during static initialisation, hence before the tests run. GoogleTest takes ownership
// of the environment and deletes it.
[[maybe_unused]] const ::testing::Environment* const kFonts = ::testing::AddGlobalTestEnvironment(new FontsEnvironment);

// The first character that is not a space decides: "-=-=" gives 2 rows and "  ====" gives 4. One
// text line is 24 rows high, so with both margins the bitmap has 40.
TEST(ReceiptRasterizer, ARuleIsThickOnlyWhenItStartsWithEquals) {
  for (const auto& [line, thickness] : std::vector<std::pair<const char*, int>>{
           {"--------", 2}, {"-=-=", 2}, {"  ====", 4}, {"=-=-", 4}}) {
    const MonoBitmap b = ReceiptRasterizer().rasterizeNow(QString::fromUtf8(line), 80);
    EXPECT_EQ(b.height, 8 + 24 + 8) << line;
    EXPECT_EQ(fullRules(b), std::vector<int>{thickness}) << line;
  }
}

// Each piece starts further left than the one before it: the line reads from the right in the
// order the text holds.
void expectReadFromTheRight(const ReceiptLayout& layout, const QString& line, const QStringList& pieces) {
  std::optional<double> before;
  for (const QString& piece : pieces) {
    const std::optional<double> left = layout.leftOf(line, piece);
    // A fatal failure here leaves only this helper; the calling test goes on with its next check.
    ASSERT_TRUE(left.has_value()) << line.toStdString() << " / " << piece.toStdString();
    if (before) {
      EXPECT_LT(*left, *before) << line.toStdString() << ": " << piece.toStdString();
    }
    before = left;
  }
}

TEST(ReceiptLayout, QuantityRowsAndAmountsReadAsWrittenInArabicLines) {
  const QString text = QStringLiteral(
      "Cola\n"
      "3 x 7.50 ج.م          22.50 ج.م\n"
      "الإجمالي          -17.10 ج.م\n"
      "إيصال رقم 12 من 40\n");
  for (const int mm : {58, 80}) {
    const ReceiptLayout layout(text, mm);
    expectReadFromTheRight(layout, QStringLiteral("3 x 7.50 ج.م"), {"3", "x", "7.50", "ج.م"});
    expectReadFromTheRight(layout, QStringLiteral("22.50 ج.م"), {"22.50", "ج.م"});
    expectReadFromTheRight(layout, QStringLiteral("إيصال رقم 12 من 40"), {"رقم", "12", "من", "40"});
    // A negative amount keeps its minus on the left of its digits: "-17.10", never "17.10-".
    const auto minus = layout.leftOf(QStringLiteral("-17.10 ج.م"), QStringLiteral("-"));
    const auto digits = layout.leftOf(QStringLiteral("-17.10 ج.م"), QStringLiteral("17.10"));
    ASSERT_TRUE(minus && digits);
    EXPECT_LT(*minus, *digits);
    // The minus is left out of the pieces because it stands left of its digits and would break the
    // right-to-left sequence.
    expectReadFromTheRight(layout, QStringLiteral("-17.10 ج.م"), {"17.10", "ج.م"});
  }
}

// A cash return of three sandwiches at 5.00: the refund, its tax share included, is negative.
ReceiptDocument returnReceipt() {
  ReceiptDocument d;
  d.id = QStringLiteral("return-1");
  d.title = QStringLiteral("Return Receipt");
  d.createdAt = DateTime::local(2026, 6, 1, 16, 40, 0);
  // Amounts are whole hundredths: -500 is rendered as -5.00 and the total of -1710 as -17.10, the
  // strings the next test looks up.
  d.items = {{QStringLiteral("ساندوتش جبن"), 3, -500, -1500}};
  d.subtotal = -1500;
  d.tax = 0;
  d.total = -1710;
  d.cashierName = QStringLiteral("admin");
  return d;
}

TEST(ReceiptLayout, AReturnReceiptReadsItsNegativeAmountsWithTheMinusInFront) {
  const QString text = ReceiptRenderer().renderText(returnReceipt(), std::nullopt, 80);
  ASSERT_TRUE(text.contains(QStringLiteral("3 x -5.00 ج.م"))) << text.toStdString();
  const ReceiptLayout layout(text, 80);
  expectReadFromTheRight(layout, QStringLiteral("3 x -5.00 ج.م"), {"3", "x", "-5.00", "ج.م"});
  EXPECT_LT(*layout.leftOf(QStringLiteral("3 x -5.00 ج.م"), QStringLiteral("-")),
            *layout.leftOf(QStringLiteral("3 x -5.00 ج.م"), QStringLiteral("5.00")));
  expectReadFromTheRight(layout, QStringLiteral("-17.10 ج.م"), {"17.10", "ج.م"});
  EXPECT_LT(*layout.leftOf(QStringLiteral("-17.10 ج.م"), QStringLiteral("-")),
            *layout.leftOf(QStringLiteral("-17.10 ج.م"), QStringLiteral("17.10")));
  // Only writes files to the temporary folder; no expectation depends on them.
  if (qEnvironmentVariableIsSet("ORVANTA_WRITE_GOLDENS")) {
    // For looking at: the bitmap and the PDF of the same receipt.
    toImage(ReceiptRasterizer().rasterizeNow(text, 80)).save(QDir::temp().filePath(QStringLiteral("orvanta_return_80mm.png")));
    QFile pdf(QDir::temp().filePath(QStringLiteral("orvanta_return_80mm.pdf")));
    if (pdf.open(QIODevice::WriteOnly)) pdf.write(LocalCommandPrinterAdapter::receiptPdf(text, 80));
  }
}

TEST(ReceiptLayout, DrawingMarksStayOutOfLatinLinesAndWordsThatHoldDigits) {
  // U+2066 and U+2069 open and close a left-to-right isolate. A number in an Arabic line gets its
  // own pair, which takes in its minus but not the brackets around it. A date with its time shares
  // one pair, which keeps the two in order.
  for (const auto& [line, drawn] : std::vector<std::pair<QString, QString>>{
           {QStringLiteral("Pepsi 330"), QStringLiteral("Pepsi 330")},
           {QStringLiteral("2026-06-01 14:05"), QChar(0x2066) + QStringLiteral("2026-06-01 14:05") + QChar(0x2069)},
           {QStringLiteral("فاتورة INV-2024-001"), QStringLiteral("فاتورة INV-2024-001")},
           {QStringLiteral("-2.00 ج.م"), QChar(0x2066) + QStringLiteral("-2.00") + QChar(0x2069) + QStringLiteral(" ج.م")},
           {QStringLiteral("باقة (10) ساعات"),
            QStringLiteral("باقة (") + QChar(0x2066) + QStringLiteral("10") + QChar(0x2069) + QStringLiteral(") ساعات")},
       }) {
    EXPECT_EQ(receiptLineForDrawing(line), drawn) << line.toStdString();
  }
}

TEST(ReceiptLayout, TheReceiptsMomentReadsItsDateBeforeItsTimeFromTheLeft) {
  const QString text = ReceiptRenderer().renderText(testing::colaReceipt(), std::nullopt, 80);
  const QString moment = QStringLiteral("2026-06-01 14:05");
  ASSERT_TRUE(text.contains(moment)) << text.toStdString();
  const ReceiptLayout layout(text, 80);
  const std::optional<double> date = layout.leftOf(moment, QStringLiteral("2026"));
  const std::optional<double> time = layout.leftOf(moment, QStringLiteral("14:05"));
  ASSERT_TRUE(date && time);
  EXPECT_LT(*date, *time);
}

using ColaRaster = ::testing::TestWithParam<int>;

TEST_P(ColaRaster, HasWhiteMarginsAndFiveFullRules) {
  const int mm = GetParam();
  const QString text = ReceiptRenderer().renderText(testing::colaReceipt(), std::nullopt, mm);
  const MonoBitmap b = ReceiptRasterizer().rasterize(text, mm).result();
  ASSERT_EQ(b.width, mm > 58 ? 576 : 384);
  ASSERT_GT(b.height, 16);
  for (int row = 0; row < b.height; ++row) {
    for (int x = 0; x < b.width; ++x) {
      const bool margin = row < 8 || row >= b.height - 8 || x < 8 || x >= b.width - 8;
      if (margin) {
        ASSERT_FALSE(dotAt(b, x, row)) << x << "," << row;
      }
    }
  }
  // Listed from top to bottom: three thin rules, then two thick ones.
  EXPECT_EQ(fullRules(b), (std::vector<int>{2, 2, 2, 4, 4}));
}

TEST_P(ColaRaster, MatchesItsGoldenBitmapWhenCairoIsLoaded) {
  if (!appFontFilesLoaded()) GTEST_SKIP() << "Cairo is not loaded; the fallback font draws other glyphs";
  const int mm = GetParam();
  const QString text = ReceiptRenderer().renderText(testing::colaReceipt(), std::nullopt, mm);
  const QImage image = toImage(ReceiptRasterizer().rasterize(text, mm).result());
  const QString name = QStringLiteral("cola_%1mm.png").arg(mm);
  if (qEnvironmentVariableIsSet("ORVANTA_WRITE_GOLDENS")) {
    // Saved before the golden is loaded, so a run that writes goldens does so even when the
    // comparison below fails.
    image.save(QStringLiteral(ORVANTA_RECEIPT_GOLDEN_DIR "/") + name);
  }
  QImage golden;
  ASSERT_TRUE(golden.loadFromData(testing::goldenFile(name))) << name.toStdString();
  // A stored PNG may number its two colours the other way round. Converting to the same colour
  // table as toImage makes equal pictures equal byte for byte.
  golden = golden.convertToFormat(QImage::Format_Mono, {qRgb(255, 255, 255), qRgb(0, 0, 0)});
  ASSERT_EQ(golden.size(), image.size());
  for (int row = 0; row < image.height(); ++row) {
    // Compares only the bytes that hold dots, leaving out any scan line padding. The size check
    // above keeps both reads within their images.
    ASSERT_EQ(memcmp(golden.constScanLine(row), image.constScanLine(row), image.width() / 8), 0) << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(PaperWidths, ColaRaster, ::testing::Values(58, 80));

}  // namespace
}  // namespace orvanta
