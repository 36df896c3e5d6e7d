/*
 * Checks the purchasing records on their own, with no database or repository: how stored tokens
 * turn into enum values and back, how invoice costs are added up, what a replay copy changes and
 * where a statement takes its balance from. Records are filled by hand and compared as whole
 * values where possible, so a field lost in copying shows up.
 */
#include "features/purchasing/domain/entities/purchase_invoice.h"
#include "features/purchasing/domain/entities/purchase_receipt.h"
#include "features/purchasing/domain/entities/supplier_payment.h"
#include "features/purchasing/domain/entities/supplier_statement.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvanta {
namespace {

TEST(PurchasingRecordsTest, storedTokensParseExactlyAndNothingElseDoes) {
  struct Case {
    const char* token;
    std::optional<PurchaseInvoiceStatus> status;
  };
  // A case without a status must be refused. Those tokens are near misses in capitals or
  // separators, plus the empty string, so parsing may neither normalise nor fall back to a
  // default.
  for (const Case& c : std::initializer_list<Case>{{"open", PurchaseInvoiceStatus::open},
                                                   {"partially_received", PurchaseInvoiceStatus::partiallyReceived},
                                                   {"received", PurchaseInvoiceStatus::received},
                                                   {"cancelled", PurchaseInvoiceStatus::cancelled},
                                                   {"Open", std::nullopt},
                                                   {"partially-received", std::nullopt},
                                                   {"partiallyReceived", std::nullopt},
                                                   {"", std::nullopt}}) {
    const QString token = QString::fromLatin1(c.token);
    if (c.status) {
      EXPECT_EQ(parsePurchaseInvoiceStatus(token), *c.status) << c.token;
      // Valid tokens are also written back, so reading and writing can't drift apart.
      EXPECT_EQ(purchaseInvoiceStatusToken(*c.status), token);
    } else {
      try {
        (void)parsePurchaseInvoiceStatus(token);
        // Reached only if parsing did not throw; without it, a wrongly accepted token would pass
        // unnoticed.
        ADD_FAILURE() << c.token << " parsed";
      } catch (const DataMappingError& e) {
        EXPECT_EQ(std::string(e.what()), std::string("Unknown purchase invoice status: ") + c.token);
      }
    }
  }
  EXPECT_EQ(parseSupplierPaymentMethod(QStringLiteral("bank_transfer")), SupplierPaymentMethod::bankTransfer);
  EXPECT_EQ(parseSupplierPaymentMethod(QStringLiteral("cash")), SupplierPaymentMethod::cash);
  for (const char* token : {"bankTransfer", "Cash", "bank-transfer"}) {
    EXPECT_THROW((void)parseSupplierPaymentMethod(QString::fromLatin1(token)), DataMappingError) << token;
  }
}

TEST(PurchasingRecordsTest, invoiceCostsSumTheLinesAndAreAbsentRatherThanWrapped) {
  PurchaseInvoice invoice;
  EXPECT_EQ(invoice.orderedCostPiastres(), 0);
  EXPECT_EQ(invoice.receivedCostPiastres(), 0);
  // The three numbers are ordered quantity, received quantity and unit cost. Ordered: 3 x 1250 + 1
  // x 0 = 3750. Received: 2 x 1250 = 2500. Remaining on the first line: 3 - 2 = 1.
  invoice.lines = {{"a", "i", "p", 3, 2, 1250}, {"b", "i", "q", 1, 1, 0}};
  EXPECT_EQ(invoice.orderedCostPiastres(), 3750);
  EXPECT_EQ(invoice.receivedCostPiastres(), 2500);
  EXPECT_EQ(invoice.lines[0].remainingQty(), 1);
  // Each line fits 64 bits on its own; their sum does not.
  const int64_t big = std::numeric_limits<int64_t>::max() / 2 + 1;
  // The cost is 2^62, so two ordered lines make 2^63, one more than the largest 64-bit value, and
  // the total is absent. Only the first line has received goods, so the received total still fits.
  invoice.lines = {{"a", "i", "p", 1, 1, big}, {"b", "i", "q", 1, 0, big}};
  EXPECT_EQ(invoice.orderedCostPiastres(), std::nullopt);
  EXPECT_EQ(invoice.receivedCostPiastres(), big);
}

TEST(PurchasingRecordsTest, aReplayCopyDiffersOnlyInItsMark) {
  PurchaseReceipt receipt{"r", "i", "k", "u", DateTime::local(2025, 1, 2), 500, {{"l", "r", "il", "p", 2, 250, 500}}, false};
  const PurchaseReceipt replay = receipt.asReplay();
  EXPECT_TRUE(replay.isReplay);
  // The mark takes part in equality, and asking for a replay leaves the original unmarked.
  EXPECT_NE(replay, receipt);
  receipt.isReplay = true;
  EXPECT_EQ(replay, receipt);

  SupplierPayment payment;
  payment.id = QStringLiteral("p");
  payment.amountPiastres = 100;
  SupplierPayment expected = payment;
  expected.isReplay = true;
  EXPECT_NE(payment.asReplay(), payment);
  EXPECT_EQ(payment.asReplay(), expected);
}

TEST(PurchasingRecordsTest, aStatementOwesWhatItsLastEntrySays) {
  SupplierStatement statement;
  EXPECT_EQ(statement.balancePiastres(), 0);
  // The running balance is given ready made, 900 and then 900 - 400 = 500. The statement reports
  // the last one, or 0 when it has no entries.
  statement.entries = {{SupplierStatementEntryKind::receipt, "a", "i", DateTime::local(2025, 1, 1), 900, 900, std::nullopt},
                       {SupplierStatementEntryKind::payment, "b", std::nullopt, DateTime::local(2025, 1, 2), 400, 500,
                        QStringLiteral("cash")}};
  EXPECT_EQ(statement.balancePiastres(), 500);
}

}  // namespace
}  // namespace orvanta
