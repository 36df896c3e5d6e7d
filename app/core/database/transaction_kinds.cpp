/*
 * Builds the text keys that identify money commands and reads them back, and cleans free text for
 * notes. Keys are joined from their parts without any lookup, so the same ids give the same key.
 * The readers rely on the exact prefixes and suffixes the builders write, so both sides must
 * change together.
 */
#include "core/database/transaction_kinds.h"

#include <QRegularExpression>
#include <QUuid>

namespace orvanta {
namespace {

// The first group is greedy, so just the last suffix is split off: "a:t1:t2" gives the base "a:t1"
// and the digits "2". The dot option lets a base contain line breaks.
const QRegularExpression& tenderPartPattern() {
  static const QRegularExpression pattern(QStringLiteral("^(.*):t([0-9]+)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
  return pattern;
}

// RFC 4122 URL namespace.
const QUuid kUrlNamespace(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));

}  // namespace

QString sessionSettlementIdempotencyKey(const QString& sessionId) {
  return QStringLiteral("session-settlement:") + sessionId;
}

QString settlementReversalIdempotencyKey(const QString& settlementId) {
  return QStringLiteral("settlement-reversal:") + settlementId;
}

QString settlementCreditNoteIdempotencyKey(const QString& settlementId, const QString& requestId) {
  return QStringLiteral("settlement-credit-note:") + settlementId + QLatin1Char(':') + requestId;
}

// Appended at the end, so the prefix of the original key still tells what kind of key it is.
QString onAccountRefundIdempotencyKey(const QString& key) { return key + QStringLiteral(":refund"); }

QString debtCollectionIdempotencyKey(const QString& requestId) { return QStringLiteral("debt-collection:") + requestId; }

QString tournamentEntryFeeIdempotencyKey(const QString& registrationRequestId) {
  return QStringLiteral("tournament-entry:") + registrationRequestId;
}

QString tournamentRefundIdempotencyKey(const QString& entryFeeTransactionId) {
  return QStringLiteral("tournament-refund:") + entryFeeTransactionId;
}

// The ordinal must not be negative: a minus sign does not match tenderPartPattern, and the key
// could not be read back.
QString tenderPartIdempotencyKey(const QString& key, int64_t ordinal) {
  return key + QStringLiteral(":t") + QString::number(ordinal);
}

bool isSettlementCorrectionKey(const std::optional<QString>& key) {
  return key && (key->startsWith(QLatin1String("settlement-reversal:")) ||
                 key->startsWith(QLatin1String("settlement-credit-note:")));
}

// Both ends count: "settlement-reversal:S1:refund" passes, but with ":t0" added it no longer ends
// in ":refund", so such a key needs tenderPartBaseKey first.
bool isOnAccountRefundKey(const std::optional<QString>& key) {
  return isSettlementCorrectionKey(key) && key->endsWith(QLatin1String(":refund"));
}

std::optional<QString> tenderPartBaseKey(const std::optional<QString>& key) {
  if (!key) return std::nullopt;
  const QRegularExpressionMatch match = tenderPartPattern().match(*key);
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1);
}

// Can be empty where tenderPartBaseKey is not: "k:t9223372036854775808" has the base "k", but its
// number is one past the largest int64_t.
std::optional<int64_t> tenderPartOrdinal(const std::optional<QString>& key) {
  if (!key) return std::nullopt;
  const QRegularExpressionMatch match = tenderPartPattern().match(*key);
  if (!match.hasMatch()) return std::nullopt;
  bool ok = false;
  const qlonglong ordinal = match.captured(2).toLongLong(&ok);
  if (!ok) return std::nullopt;  // more digits than 64 bits hold: not a key this system wrote
  return static_cast<int64_t>(ordinal);
}

QString returnCompanionId(const QString& returnId) {
  return QUuid::createUuidV5(kUrlNamespace, (QStringLiteral("pos-return-companion:") + returnId).toUtf8())
      .toString(QUuid::WithoutBraces);
}

std::optional<QString> normalizedCustomerId(const std::optional<QString>& id) {
  if (!id) return std::nullopt;
  QString trimmed = id->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

QString sanitizeNoteField(const QString& text) {
  // A plain scan, not a regular expression: one refuses text with a lone surrogate and then
  // replaces nothing. Invalid UTF-16 becomes U+FFFD first, so the rule holds for every input.
  QString out;
  out.reserve(text.size());
  bool inSeparators = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('|') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      // One space per run: "a|\r\nb" gives "a b".
      if (!inSeparators) out += QLatin1Char(' ');
      inSeparators = true;
      continue;
    }
    inSeparators = false;
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      out += c;
      // Steps over the low half too; the next pass would otherwise take it for a lone surrogate
      // and replace it.
      out += text.at(++i);
    } else if (c.isSurrogate()) {
      out += QChar(QChar::ReplacementCharacter);
    } else {
      out += c;
    }
  }
  // Trimming last also removes the space that a separator at either end left behind.
  return out.trimmed();
}

}  // namespace orvanta
