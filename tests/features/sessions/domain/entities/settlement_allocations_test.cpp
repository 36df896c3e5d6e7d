/*
 * Exercises the settlement snapshot that is kept as JSON behind a marker inside a transaction's
 * notes text. Most tests start from workedSnapshot, which returns a fresh value they can alter,
 * write it with settlementNotes or toJsonText, and read it back through readNotes or fromNotes.
 * readNotes tells present, absent and unreadable apart, while fromNotes reduces the result to an
 * optional. The last part passes the same snapshot, with a correction and its row ids, to a hook
 * that records what it receives.
 */
#include "core/database/ledgers/settlement_allocations.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvanta {
namespace {

// The worked settlement: 2250 of time at 10 % membership, one cafeteria order of 600 + 400,
// 449 piastres of points, amount due 3000.
SettlementAllocations workedSnapshot() {
  SettlementAllocations a;
  a.lines = {
      {"item-1", "prod-1", QStringLiteral("قهوة \"تركي\""), 2, 300, 522, 73, false, QStringLiteral("order-1")},
      {"item-2", "prod-2", QStringLiteral("شاي"), 1, 400, 348, 49, false, QStringLiteral("order-1")},
  };
  // With the line shares these make up the amount due: 522 + 73 + 348 + 49 + 1761 + 247 = 3000.
  // The member discount below is 10 % of the 2250 of time.
  a.timeNet = 1761;
  a.timeTax = 247;
  a.loyaltyDiscount = 449;
  a.memberDiscount = 225;
  a.memberDiscountPercent = 10;
  a.membershipId = QStringLiteral("m-1");
  a.loyaltyRedeemEntryId = QStringLiteral("le-1");
  a.packageUsageEntryIds = {QStringLiteral("pe-1")};
  return a;
}

// The whole text is compared, so a change in key order, spacing or escaping fails here even if it
// would still parse. The unset loyaltyEarnEntryId is written as null rather than dropped, and
// quotes in a name are escaped while Arabic letters stay as they are.
TEST(SettlementAllocations, writesTheNotesByteExactInTheStoredKeyOrder) {
  const QString expected = QStringLiteral(
      "تسوية جلسة|settlement_allocations_v1="
      R"({"lines":[{"ref":"item-1","product_id":"prod-1","name":"قهوة \"تركي\"","quantity":2,"unit_price":300,)"
      R"("net":522,"tax":73,"restockable":false,"cafeteria_order_id":"order-1"},)"
      R"({"ref":"item-2","product_id":"prod-2","name":"شاي","quantity":1,"unit_price":400,)"
      R"("net":348,"tax":49,"restockable":false,"cafeteria_order_id":"order-1"}],)"
      R"("time_net":1761,"time_tax":247,"loyalty_discount":449,"member_discount":225,)"
      R"("member_discount_percent":10,"membership_id":"m-1","loyalty_earn_entry_id":null,)"
      R"("loyalty_redeem_entry_id":"le-1","package_usage_entry_ids":["pe-1"]})");
  EXPECT_EQ(workedSnapshot().settlementNotes(), expected);
  // Tax covers the lines and the time: 73 + 49 + 247 = 369.
  EXPECT_EQ(workedSnapshot().tax(), 369);
}

TEST(SettlementAllocations, readsBackWhatItWrote) {
  const SettlementAllocations written = workedSnapshot();
  const SettlementSnapshotRead read = SettlementAllocations::readNotes(written.settlementNotes(), "t-1");
  EXPECT_EQ(read.state, SettlementSnapshotState::present);
  EXPECT_EQ(read.allocations, written);
  EXPECT_EQ(SettlementAllocations::fromNotes(written.settlementNotes()), written);
  // For display the text is cut at the marker, so the JSON does not reach the reader of the notes.
  EXPECT_EQ(SettlementAllocations::displayNotes(written.settlementNotes()), QStringLiteral("تسوية جلسة"));

  // With no lines and no ids, the empty lists and null members must come back equal to the
  // defaults.
  SettlementAllocations empty;
  empty.timeNet = 3000;
  EXPECT_EQ(SettlementAllocations::fromNotes(empty.settlementNotes()), empty);
}

// Absent is not a failure: null, empty or plain notes never claimed to hold a snapshot, so nothing
// may be logged, unlike for a marker followed by bad JSON.
TEST(SettlementAllocations, notesWithoutTheMarkerHoldNoSnapshot) {
  for (const std::optional<QString>& notes :
       {std::optional<QString>{}, std::optional<QString>{QStringLiteral("تسوية جلسة")},
        std::optional<QString>{QString()}}) {
    // A fresh capture in each pass keeps the records of one case out of the next check.
    testing::LogCapture log;
    const SettlementSnapshotRead read = SettlementAllocations::readNotes(notes, "t-1");
    EXPECT_EQ(read.state, SettlementSnapshotState::absent);
    EXPECT_EQ(read.allocations, std::nullopt);
    EXPECT_TRUE(log.records().empty());
  }
}

// Here member_discount is null while the percent, the optional ids and the line's order id are
// missing; both forms read as the same defaults.
TEST(SettlementAllocations, leavesOutOptionalMembersAsZeroOrNone) {
  const QString notes = QStringLiteral(
      "x|settlement_allocations_v1="
      R"({"lines":[{"ref":"r","product_id":"p","name":"n","quantity":1,"unit_price":5,"net":4,"tax":1,)"
      R"("restockable":true}],"time_net":0,"time_tax":0,"loyalty_discount":0,"member_discount":null,)"
      R"("package_usage_entry_ids":[]})");
  const std::optional<SettlementAllocations> read = SettlementAllocations::fromNotes(notes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->memberDiscount, 0);
  EXPECT_EQ(read->memberDiscountPercent, 0);
  EXPECT_EQ(read->membershipId, std::nullopt);
  EXPECT_EQ(read->loyaltyEarnEntryId, std::nullopt);
  ASSERT_EQ(read->lines.size(), 1u);
  EXPECT_EQ(read->lines[0].cafeteriaOrderId, std::nullopt);
}

// Of a member written twice the last counts, in the snapshot and in a line, and members the
// snapshot does not name are passed over however deeply they nest, even under a known name.
TEST(SettlementAllocations, readsTheLastOfARepeatedMemberAndPassesOverUnknownOnes) {
  // Superseded values such as the object for lines, "two" for quantity and [2] for the usage ids
  // have the wrong type, so a type check may reject only the last value of a member, not an
  // earlier one.
  const QString notes = QStringLiteral(
      "x|settlement_allocations_v1="
      R"({"extra":{"lines":7,"time_net":"no","deep":[[{"ref":1}]]},"time_net":5,"lines":{"x":1},)"
      R"("lines":[{"ref":"a","ref":"r","product_id":"p","name":"n","quantity":"two","quantity":2,)"
      R"("unit_price":5,"net":4,"tax":1,"restockable":true,"notes":{"ref":9,"lines":[]},"more":[1,{}]}],)"
      R"("time_net":6,"time_tax":0,"loyalty_discount":0,"membership_id":null,"membership_id":"m",)"
      R"("package_usage_entry_ids":[2],"package_usage_entry_ids":["u"]})");
  const std::optional<SettlementAllocations> read = SettlementAllocations::fromNotes(notes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->timeNet, 6);
  EXPECT_EQ(read->membershipId, QStringLiteral("m"));
  EXPECT_EQ(read->packageUsageEntryIds, std::vector<QString>{QStringLiteral("u")});
  ASSERT_EQ(read->lines.size(), 1u);
  EXPECT_EQ(read->lines[0].ref, QStringLiteral("r"));
  EXPECT_EQ(read->lines[0].quantity, 2);

  // A container where a scalar is due, and a line that is no object, stay unreadable.
  for (const char* json : {R"({"lines":[],"time_net":{},"time_tax":0,"loyalty_discount":0,"package_usage_entry_ids":[]})",
                           R"({"lines":[[]],"time_net":0,"time_tax":0,"loyalty_discount":0,"package_usage_entry_ids":[]})",
                           R"({"lines":[],"time_net":0,"time_tax":0,"loyalty_discount":0,"package_usage_entry_ids":[[]]})",
                           R"({"lines":[],"time_net":0,"time_tax":0,"loyalty_discount":0,"package_usage_entry_ids":[],)"
                           R"("lines":7})"}) {
    SCOPED_TRACE(json);
    testing::LogCapture log;
    // The last case turns the repeat rule around: a valid [] for lines is followed by 7, and the
    // later value makes the snapshot unreadable.
    EXPECT_EQ(SettlementAllocations::fromNotes(QStringLiteral("x|settlement_allocations_v1=") + QString::fromUtf8(json)),
              std::nullopt);
  }
}

TEST(SettlementAllocations, readsBackEveryTextAndAmountItCanWrite) {
  SettlementAllocations written = workedSnapshot();
  // Inside a name a byte-order mark is ordinary text and must survive, even as the whole name
  // below. The line break, tab, quotes, backslash and U+0001 need JSON escapes, and the emoji is a
  // surrogate pair in UTF-16.
  written.lines[0].name = QChar(0xFEFF) + QStringLiteral("قهوة\n\t\"x\"\\") + QChar(0x1) + QString::fromUcs4(U"\U0001F600");
  written.lines[1].name = QString(QChar(0xFEFF));
  // Both ends of the signed 64-bit range must return digit for digit; a parser that went through
  // double would lose precision beyond 2^53.
  written.timeNet = std::numeric_limits<int64_t>::max();
  written.timeTax = std::numeric_limits<int64_t>::min();
  written.loyaltyDiscount = 0;
  written.memberDiscount = -1;
  const SettlementSnapshotRead read = SettlementAllocations::readNotes(written.settlementNotes(), "t-1");
  EXPECT_EQ(read.state, SettlementSnapshotState::present);
  EXPECT_EQ(read.allocations, written);
}

// A malformed snapshot must not break the reader of the money row: it reads as none, is logged
// with the transaction id and is reported as unreadable.
TEST(SettlementAllocations, readsAMalformedSnapshotAsUnreadableAndLogsIt) {
  const QString good = workedSnapshot().toJsonText();
  // Each case changes one detail of a valid snapshot. If the searched text stops matching, the
  // snapshot stays valid and the case fails on its state, so these patterns must follow the
  // written format.
  auto replaced = [&](const char* from, const char* to) {
    QString text = good;
    text.replace(QString::fromUtf8(from), QString::fromUtf8(to));
    return text;
  };
  // The cases cover broken syntax, missing or mistyped members, number limits and invalid text.
  // Signed 64-bit values end at 9223372036854775807, so a final 8 is already one too many. 2.0,
  // 1e3 and -0.0 have whole values but are refused for their notation.
  const struct {
    const char* name;
    QString json;
  } cases[] = {
      {"not JSON", QStringLiteral("{\"lines\":[")},
      {"empty", QString()},
      {"an array", QStringLiteral("[]")},
      {"missing time_net", replaced("\"time_net\":1761,", "")},
      {"time_tax a string", replaced("\"time_tax\":247", "\"time_tax\":\"247\"")},
      {"loyalty discount fractional", replaced("\"loyalty_discount\":449", "\"loyalty_discount\":4.5")},
      {"lines not an array", replaced("\"lines\":[", "\"lines\":{\"a\":[").replace("}],\"time_net\"", "}]},\"time_net\"")},
      {"line quantity null", replaced("\"quantity\":2", "\"quantity\":null")},
      {"restockable a number", replaced("\"restockable\":false", "\"restockable\":0")},
      {"membership id a number", replaced("\"membership_id\":\"m-1\"", "\"membership_id\":7")},
      {"usage ids with a number", replaced("[\"pe-1\"]", "[\"pe-1\",2]")},
      {"usage ids missing", replaced(",\"package_usage_entry_ids\":[\"pe-1\"]", "")},
      {"amount beyond 64 bits", replaced("\"time_net\":1761", "\"time_net\":18446744073709551615")},
      {"amount just below 64 bits", replaced("\"time_net\":1761", "\"time_net\":-9223372036854775809")},
      {"amount just above 64 bits", replaced("\"time_net\":1761", "\"time_net\":9223372036854775808")},
      {"whole amount with a fraction", replaced("\"quantity\":2", "\"quantity\":2.0")},
      {"whole amount with an exponent", replaced("\"time_net\":1761", "\"time_net\":1e3")},
      {"negative zero as a fraction", replaced("\"time_tax\":247", "\"time_tax\":-0.0")},
      {"raw line break in a name", replaced("\"name\":\"شاي\"", "\"name\":\"شا\nي\"")},
      {"raw control character in an id", replaced("\"m-1\"", "\"m-\x01\"")},
      {"escaped lone high surrogate", replaced("\"name\":\"شاي\"", "\"name\":\"\\ud800\"")},
      {"escaped lone low surrogate", replaced("\"ref\":\"item-2\"", "\"ref\":\"\\udc00x\"")},
      {"raw lone surrogate", QString(good).replace(QStringLiteral("شاي"), QString(QChar(0xD800)))},
      {"byte-order mark before the snapshot", QChar(0xFEFF) + good},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LogCapture log;
    // The notes are joined by hand because settlementNotes starts from a snapshot object and could
    // not produce these texts.
    const QString notes = SettlementAllocations::kSettlementNotesPrefix + SettlementAllocations::kMarker + c.json;
    const SettlementSnapshotRead read = SettlementAllocations::readNotes(notes, "txn-42");
    EXPECT_EQ(read.state, SettlementSnapshotState::unreadable);
    EXPECT_EQ(read.allocations, std::nullopt);
    EXPECT_EQ(SettlementAllocations::fromNotes(notes, "txn-42"), std::nullopt);
    const QStringList warnings = log.messages(Logger::kWarning);
    // This must be an ASSERT, since first() may not be called on an empty list.
    ASSERT_FALSE(warnings.isEmpty());
    EXPECT_TRUE(warnings.first().contains("txn-42")) << warnings.first().toStdString();
    // Bad JSON does not cost the user the readable text in front of the marker.
    EXPECT_EQ(SettlementAllocations::displayNotes(notes), QStringLiteral("تسوية جلسة"));
  }
}

}  // namespace
}  // namespace orvanta

#include "core/database/ledgers/settlement_correction_hook.h"

namespace orvanta {
namespace {

// A hook sees the correction, the settlement's snapshot and the return rows in writing order.
class RecordingHook final : public SettlementCorrectionHook {
 public:
  // Stores a copy, so the test can compare the context after the call has returned.
  void afterCorrection(const SettlementCorrectionContext& context) override { seen.push_back(context); }
  std::vector<SettlementCorrectionContext> seen;
};

TEST(SettlementCorrectionHook, receivesTheCorrectionWithItsSnapshotAndRows) {
  SettlementCorrection correction;
  correction.id = "c-1";
  correction.kind = SettlementCorrectionKind::reversal;
  correction.amount = 3000;
  correction.lines = {{QStringLiteral("شاي"), 1, 400, true}};
  const SettlementCorrectionContext context{correction, workedSnapshot(), {"c-1", "c-2"}};
  RecordingHook hook;
  // Calling through the base type checks that the virtual call reaches the override.
  static_cast<SettlementCorrectionHook&>(hook).afterCorrection(context);
  ASSERT_EQ(hook.seen.size(), 1u);
  EXPECT_EQ(hook.seen[0], context);
  // The text form includes the enum's type name, so renaming the type or a value changes this
  // output.
  EXPECT_EQ(toString(SettlementCorrectionKind::creditNote), "SettlementCorrectionKind.creditNote");
  EXPECT_EQ(toString(SettlementCorrectionStatus::partial), "SettlementCorrectionStatus.partial");
}

}  // namespace
}  // namespace orvanta
