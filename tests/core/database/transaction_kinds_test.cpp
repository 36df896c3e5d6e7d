/*
 * Fixes the strings that tie money movements together: ids derived from a return, idempotency keys
 * built from a prefix and ids, and the tests that recognise such keys again. The builders and the
 * recognisers have to agree on prefixes and suffixes, so both sides are held to literal texts. The
 * last tests cover clean-up of customer ids and of text put into note fields.
 */
#include "core/database/transaction_kinds.h"

#include "support/name_based_uuid.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::independentUuidV5;

// The helper from the test support is checked against the published value first, then Qt's
// function. Only after that is the helper used to judge returnCompanionId().
TEST(Uuid5, MatchesAnIndependentComputationAndThePublishedVector) {
  const QString dnsNamespace = QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
  // The published example of the DNS namespace and "python.org".
  EXPECT_EQ(independentUuidV5(dnsNamespace, "python.org"), "886313e1-3b8a-5372-9b90-0c9aee199e5d");
  EXPECT_EQ(QUuid::createUuidV5(QUuid(dnsNamespace), QByteArray("python.org")).toString(QUuid::WithoutBraces),
            "886313e1-3b8a-5372-9b90-0c9aee199e5d");

  // A short id, one shaped like a UUID and one in Arabic. The last shows that the name is hashed
  // as UTF-8 bytes, since the expected side appends the raw bytes.
  for (const char* returnId : {"r-1", "5f1c8a8e-0b7a-4c1e-9d2b-0e6f3a9d4c21", "مرتجع"}) {
    const QString id = returnCompanionId(QString::fromUtf8(returnId));
    // This is the standard URL namespace, one digit away from the DNS one above. Changing the
    // namespace or the prefix would give a known return a different id.
    EXPECT_EQ(id, independentUuidV5(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"),
                                    QByteArray("pos-return-companion:") + returnId))
        << returnId;
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toLower());
    // The id depends on its input alone, so a second call for the same return must give the same
    // id.
    EXPECT_EQ(returnCompanionId(QString::fromUtf8(returnId)), id);
  }
  EXPECT_NE(returnCompanionId("r-1"), returnCompanionId("r-2"));
}

TEST(TransactionKinds, IdempotencyKeysHaveTheirFixedPrefixes) {
  EXPECT_EQ(sessionSettlementIdempotencyKey("S"), "session-settlement:S");
  EXPECT_EQ(settlementReversalIdempotencyKey("T"), "settlement-reversal:T");
  EXPECT_EQ(settlementCreditNoteIdempotencyKey("T", "R"), "settlement-credit-note:T:R");
  // This builder takes a finished key and appends to it, as the tender part builder below does
  // with ":t" and the ordinal.
  EXPECT_EQ(onAccountRefundIdempotencyKey("settlement-reversal:T"), "settlement-reversal:T:refund");
  EXPECT_EQ(debtCollectionIdempotencyKey("R"), "debt-collection:R");
  EXPECT_EQ(tournamentEntryFeeIdempotencyKey("R"), "tournament-entry:R");
  EXPECT_EQ(tournamentRefundIdempotencyKey("T"), "tournament-refund:T");
  EXPECT_EQ(tenderPartIdempotencyKey("pos-return:S:R", 2), "pos-return:S:R:t2");
}

TEST(TransactionKinds, RecognisesCorrectionRefundAndTenderPartKeys) {
  struct Case {
    std::optional<QString> key;
    bool correction;
    bool onAccountRefund;
    std::optional<QString> base;
    std::optional<int64_t> ordinal;
  };
  // Only the last suffix is split off, so "a:t1:t2" gives base "a:t1" and ordinal 2. Digits are
  // read as a number, so "t01" is 1, and twenty nines overflow 64 bits and give no ordinal.
  // Ordinal 0 is a real one and differs from none. The ":refund" ending counts only after a
  // settlement prefix, which debt-collection is not.
  const Case cases[] = {
      {"pos-return:S:R:t2", false, false, "pos-return:S:R", 2},
      {"debt-collection:X", false, false, std::nullopt, std::nullopt},
      {"x:t", false, false, std::nullopt, std::nullopt},
      {"x:t01", false, false, "x", 1},
      {"a:t1:t2", false, false, "a:t1", 2},
      {"x:t1a", false, false, std::nullopt, std::nullopt},
      {"x:t99999999999999999999", false, false, "x", std::nullopt},
      {"settlement-reversal:S:refund", true, true, std::nullopt, std::nullopt},
      {"settlement-credit-note:S:R:refund", true, true, std::nullopt, std::nullopt},
      {"settlement-credit-note:S:R:t0", true, false, "settlement-credit-note:S:R", 0},
      {"debt-collection:X:refund", false, false, std::nullopt, std::nullopt},
      {std::nullopt, false, false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string label = c.key ? c.key->toStdString() : "(none)";
    EXPECT_EQ(isSettlementCorrectionKey(c.key), c.correction) << label;
    EXPECT_EQ(isOnAccountRefundKey(c.key), c.onAccountRefund) << label;
    EXPECT_EQ(tenderPartOrdinal(c.key), c.ordinal) << label;
    // The base is compared only for rows with an ordinal. Two keys without a usable part suffix
    // are checked after the loop.
    if (c.ordinal) {
      EXPECT_EQ(tenderPartBaseKey(c.key), c.base) << label;
    }
  }
  EXPECT_EQ(tenderPartBaseKey(QStringLiteral("x:t")), std::nullopt);
  EXPECT_EQ(tenderPartBaseKey(QStringLiteral("debt-collection:X")), std::nullopt);
}

TEST(TransactionKinds, CustomerIdsAndNoteFields) {
  // A blank id means no customer, the same as a missing one, and spaces around a real id are cut.
  EXPECT_EQ(normalizedCustomerId(QStringLiteral("   ")), std::nullopt);
  EXPECT_EQ(normalizedCustomerId(QStringLiteral(" c1 ")), QStringLiteral("c1"));
  EXPECT_EQ(normalizedCustomerId(std::nullopt), std::nullopt);

  // The run of CR, LF and "|" becomes one space; the spaces around it are text and stay.
  EXPECT_EQ(sanitizeNoteField(QStringLiteral("late \r\n| pay")), QStringLiteral("late   pay"));
  EXPECT_EQ(sanitizeNoteField(QStringLiteral("late\r\n|pay")), QStringLiteral("late pay"));
  // The separators at both ends become spaces and are trimmed away, while the double one in the
  // middle leaves a single space.
  EXPECT_EQ(sanitizeNoteField(QStringLiteral("|a||b|\n")), QStringLiteral("a b"));
  EXPECT_EQ(sanitizeNoteField(QStringLiteral("  x  ")), QStringLiteral("x"));
}

// A lone surrogate used to make the whole rule a no-op, "|" included.
TEST(TransactionKinds, NoteFieldsWithInvalidUtf16AreMadeSafeToo) {
  // The two halves of one valid surrogate pair: high then low is a character, and either one alone
  // or in reverse order is invalid UTF-16.
  const QChar high(char16_t(0xD83D));
  const QChar low(char16_t(0xDE00));
  const QChar replacement(QChar::ReplacementCharacter);
  struct Case {
    const char* name;
    QString input;
    QString expected;
  };
  // Each half without its partner becomes one replacement character, so the reversed pair gives
  // two. The separators are still replaced or trimmed around them, and the valid pair passes
  // unchanged.
  const Case cases[] = {
      {"a lone high surrogate", QStringLiteral("a|b") + high, QStringLiteral("a b") + replacement},
      {"a lone low surrogate first", QString(low) + QStringLiteral("|x\n"), QString(replacement) + QStringLiteral(" x")},
      {"a reversed pair", QStringLiteral("|") + low + high + QStringLiteral("|"), QString(replacement) + replacement},
      {"a valid pair is kept", QStringLiteral("ok|") + high + low, QStringLiteral("ok ") + high + low},
      {"a high surrogate before a separator", QString(high) + QStringLiteral("|y"), QString(replacement) + QStringLiteral(" y")},
  };
  for (const Case& c : cases) {
    const QString out = sanitizeNoteField(c.input);
    EXPECT_EQ(out, c.expected) << c.name;
    EXPECT_FALSE(out.contains(QLatin1Char('|')) || out.contains(QLatin1Char('\n')) || out.contains(QLatin1Char('\r')))
        << c.name;
    // The output must be valid UTF-16 whatever the input was, besides being free of separators.
    EXPECT_TRUE(out.isValidUtf16()) << c.name;
  }
}

}  // namespace
}  // namespace orvanta
