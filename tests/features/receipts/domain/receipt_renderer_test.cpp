/*
 * Checks the receipt's plain text layout, the payment rows made from tenders, and the cutting of
 * stored notes before they are shown. Most renderer tests take the cola receipt, change a few
 * fields, render it and look at lines by index or content. The indexes follow the row order of
 * that receipt, so a row added to the layout shifts many expectations at once. Column arithmetic
 * counts UTF-16 units, 32 on narrow paper and 48 on wide.
 */
#include "features/receipts/domain/services/receipt_renderer.h"
#include "features/receipts/domain/services/tender_receipt_details.h"
#include "core/database/ledgers/settlement_allocations.h"

#include "features/receipts/support/cola_receipt.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::colaReceipt;

// The text must end in a line break, so the split leaves one empty entry at the end, which is
// dropped: "a\nb\n" gives two lines, not three.
QStringList linesOf(const QString& text) {
  EXPECT_TRUE(text.endsWith(QLatin1Char('\n')));
  QStringList lines = text.split(QLatin1Char('\n'));
  lines.removeLast();
  return lines;
}

// The width is the paper's in millimetres, not columns; the default 58 gives 32 columns.
QString render(const ReceiptDocument& d, int width = 58, std::optional<QString> name = std::nullopt) {
  return ReceiptRenderer().renderText(d, name, width);
}

TEST(ReceiptRenderer, TheColaSaleMatchesItsGoldenTextByteForByte) {
  const QString text = render(colaReceipt());
  // goldenFile gives empty bytes when the file cannot be opened, so a missing golden file fails
  // here as a mismatch.
  EXPECT_EQ(text.toUtf8(), testing::goldenFile(QStringLiteral("cola_32.txt")));
  EXPECT_EQ(linesOf(text).size(), 15);
}

TEST(ReceiptRenderer, PaperWiderThan58mmGets48Columns) {
  // 59 is the first width past the limit; 40 shows that narrower paper still gets 32 columns.
  for (const auto& [mm, columns] : std::vector<std::pair<int, int>>{{58, 32}, {59, 48}, {80, 48}, {40, 32}}) {
    const QStringList lines = linesOf(render(colaReceipt(), mm));
    EXPECT_EQ(lines.at(3), QString(columns, QLatin1Char('-'))) << mm;
    for (const QString& line : lines) EXPECT_LE(line.size(), columns) << mm << line.toStdString();
  }
}

TEST(ReceiptRenderer, BusinessNameIsTrimmedClippedOrTheBrand) {
  EXPECT_EQ(linesOf(render(colaReceipt(), 58, QStringLiteral("   "))).first().trimmed(), "Orvanta");
  // Centring six letters in 32 columns leaves 26 blanks, of which 13 go in front; nothing is
  // padded after the name.
  EXPECT_EQ(linesOf(render(colaReceipt(), 58, QStringLiteral("  Lounge  "))).first(),
            QString(13, QLatin1Char(' ')) + "Lounge");
  const QString longName(40, QLatin1Char('N'));
  // 40 letters do not fit in 32 columns: 31 are kept and the ellipsis takes the last one.
  EXPECT_EQ(linesOf(render(colaReceipt(), 58, longName)).first(), QString(31, QLatin1Char('N')) + QChar(0x2026));
}

TEST(ReceiptRenderer, TitlesTranslateOnlyTheirKeys) {
  // Two different keys may share one Arabic title. A text that is no key, in either language, is
  // printed as it stands.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"Sale Receipt", "إيصال بيع"},       {"Session Receipt", "إيصال جلسة"},
      {"Return Receipt", "إيصال استرداد"}, {"Refund Receipt", "إيصال استرداد"},
      {"Package Receipt", "إيصال شراء باقة"}, {"Package Purchase Receipt", "إيصال شراء باقة"},
      {"Test Receipt", "Test Receipt"},     {"إيصال تصحيح تسوية جلسة", "إيصال تصحيح تسوية جلسة"},
  };
  for (const auto& [key, printed] : cases) {
    ReceiptDocument d = colaReceipt();
    d.title = QString::fromUtf8(key);
    EXPECT_EQ(linesOf(render(d)).at(1).trimmed(), QString::fromUtf8(printed)) << key;
  }
}

TEST(ReceiptRenderer, LongCustomerWrapsButLongCashierIsClipped) {
  ReceiptDocument d = colaReceipt();
  d.customerName = QString(40, QLatin1Char('c'));
  d.cashierName = QString(40, QLatin1Char('k'));
  const QStringList lines = linesOf(render(d));
  // When label and value do not fit on one line the label stands alone, and the 40 letters follow
  // as 32 and 8.
  EXPECT_EQ(lines.at(4), "العميل");
  EXPECT_EQ(lines.at(5), QString(32, QLatin1Char('c')));
  EXPECT_EQ(lines.at(6), QString(8, QLatin1Char('c')));
  // The clipped value fills the line, so the label has no room left.
  EXPECT_EQ(lines.at(7), QString(31, QLatin1Char('k')) + QChar(0x2026));
}

TEST(ReceiptRenderer, DiscountTaxAndNotesRowsAppearOnlyWhenThereIsSomethingToShow) {
  ReceiptDocument d = colaReceipt();
  d.items = {{QStringLiteral("Ticket"), 3, 1250, 3750}};
  d.discount = 500;
  d.tax = 140;
  // The note carries stored data after the marker; just the words before it may reach the paper.
  d.notes = QStringLiteral("تسوية جلسة") + SettlementAllocations::kMarker + QStringLiteral("{\"lines\":[]}");
  const QStringList lines = linesOf(render(d));
  // The gaps fill the row to 32 columns: 13 for the quantity and price, 10 blanks and 9 for the
  // amount.
  EXPECT_TRUE(lines.contains(QStringLiteral("3 x 12.50 ج.م") + QString(10, QLatin1Char(' ')) + "37.50 ج.م"));
  EXPECT_TRUE(lines.contains(QStringLiteral("الخصم") + QString(18, QLatin1Char(' ')) + "-5.00 ج.م"));
  EXPECT_TRUE(lines.contains(QStringLiteral("الضريبة") + QString(17, QLatin1Char(' ')) + "1.40 ج.م"));
  EXPECT_EQ(lines.last(), "تسوية جلسة");

  // With nothing in front of the marker there is no note to print, so the closing rule stays the
  // last line.
  d.notes = SettlementAllocations::kMarker + QStringLiteral("{}");
  d.discount = 0;
  d.tax = 0;
  const QStringList bare = linesOf(render(d));
  EXPECT_EQ(bare.last(), QString(32, QLatin1Char('=')));
  for (const QString& line : bare) {
    EXPECT_FALSE(line.startsWith(QStringLiteral("الخصم")) || line.startsWith(QStringLiteral("الضريبة")));
  }
}

TEST(ReceiptRenderer, ThePrinterTestPrintsItsZeroTotals) {
  ReceiptDocument d;
  d.title = QStringLiteral("Test Receipt");
  d.items = {{QStringLiteral("Printer test"), 1, 0, 0}};
  d.notes = QStringLiteral("Loading printer check");
  const QStringList lines = linesOf(render(d, 80));
  // The blanks are what 48 columns leave after a label of 15 characters and an amount of 8, so 25.
  EXPECT_TRUE(lines.contains(QStringLiteral("الإجمالي الفرعي") + QString(48 - 15 - 8, QLatin1Char(' ')) + "0.00 ج.م"));
  EXPECT_TRUE(lines.contains(QStringLiteral("الإجمالي") + QString(48 - 8 - 8, QLatin1Char(' ')) + "0.00 ج.م"));
  EXPECT_EQ(lines.last(), "Loading printer check");
}

TEST(ReceiptRenderer, NoCutFallsInsideASurrogatePair) {
  // This character takes two UTF-16 units, so a cut by length alone can land between them.
  const QString smile = QString::fromUcs4(U"\U0001F600");
  // Clipping to 3 would keep "a" and half of the pair; the pair goes whole instead.
  EXPECT_EQ(ReceiptRenderer::clip(QStringLiteral("a") + smile + smile, 3), QStringLiteral("a") + QChar(0x2026));
  // One unit has room for half the pair, so nothing is kept. With plain letters a limit of 1 keeps
  // the letter and adds no ellipsis.
  EXPECT_EQ(ReceiptRenderer::clip(smile + "b", 1), QString());
  EXPECT_EQ(ReceiptRenderer::clip(QStringLiteral("abc"), 0), QString());
  EXPECT_EQ(ReceiptRenderer::clip(QStringLiteral("abc"), 1), "a");

  ReceiptDocument d = colaReceipt();
  // After 31 letters one column is left but the pair needs two, so it moves whole to the next
  // line.
  d.items = {{QString(31, QLatin1Char('x')) + smile + "yz", 1, 100, 100}};
  const QStringList lines = linesOf(render(d));
  const qsizetype at = lines.indexOf(QString(31, QLatin1Char('x')));
  ASSERT_GE(at, 0);
  EXPECT_EQ(lines.at(at + 1), smile + "yz");
}

TEST(TenderReceiptDetails, SplitCashAndCardGiveFiveRowsInOrder) {
  // The cash part owes 100.00 and received 120.00, which adds a received row and 20.00 of change.
  // The card part has no received amount and gives a single row.
  const std::vector<ReceiptDetail> rows = tenderReceiptDetails(
      std::vector<TenderPart>{{QStringLiteral("cash"), 10000, 12000}, {QStringLiteral("card"), 5000, std::nullopt}},
      QStringLiteral("mixed"));
  const std::vector<ReceiptDetail> expected = {
      {"طريقة الدفع", "مقسّم"},          {"نقدي", "100.00 ج.م"},
      {"المستلم نقداً", "120.00 ج.م"},   {"الباقي", "20.00 ج.م"},
      {"بطاقة (تأكيد يدوي)", "50.00 ج.م"},
  };
  EXPECT_EQ(rows, expected);
}

TEST(TenderReceiptDetails, SingleMethodsHaveTheirLabels) {
  // A mixed payment without its parts has nothing to break down, so it gives no rows at all.
  EXPECT_TRUE(tenderReceiptDetails(std::nullopt, QStringLiteral("mixed")).empty());
  EXPECT_TRUE(tenderReceiptDetails(std::vector<TenderPart>{}, QStringLiteral("mixed")).empty());
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"cash", "نقدي"}, {"card", "بطاقة (تأكيد يدوي)"}, {"eWallet", "محفظة"},
      {"on_account", "آجل"}, {"session_tab", "session_tab"}};
  // A method without a label of its own, such as session_tab, is printed as its code.
  for (const auto& [method, label] : cases) {
    const std::vector<ReceiptDetail> expected = {{"طريقة الدفع", QString::fromUtf8(label)}};
    EXPECT_EQ(tenderReceiptDetails(std::nullopt, QString::fromUtf8(method)), expected) << method;
  }
}

TEST(SettlementAllocationsDisplayNotes, CutsBeforeTheFirstMarker) {
  EXPECT_EQ(SettlementAllocations::displayNotes(std::nullopt), std::nullopt);
  EXPECT_EQ(SettlementAllocations::displayNotes(QStringLiteral("plain")), "plain");
  // The text holds the marker twice; cutting at the last one would leave stored data in the note.
  EXPECT_EQ(SettlementAllocations::displayNotes(QStringLiteral("تسوية جلسة|settlement_allocations_v1={\"a\":1}|"
                                                                "settlement_allocations_v1=x")),
            "تسوية جلسة");
}

}  // namespace
}  // namespace orvanta
