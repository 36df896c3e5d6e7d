#include "core/database/transaction_kinds.h"

#include <QRegularExpression>
#include <QUuid>

namespace orvanta {
namespace {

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

QString onAccountRefundIdempotencyKey(const QString& key) { return key + QStringLiteral(":refund"); }

QString debtCollectionIdempotencyKey(const QString& requestId) { return QStringLiteral("debt-collection:") + requestId; }

QString tournamentEntryFeeIdempotencyKey(const QString& registrationRequestId) {
  return QStringLiteral("tournament-entry:") + registrationRequestId;
}

QString tournamentRefundIdempotencyKey(const QString& entryFeeTransactionId) {
  return QStringLiteral("tournament-refund:") + entryFeeTransactionId;
}

QString tenderPartIdempotencyKey(const QString& key, int64_t ordinal) {
  return key + QStringLiteral(":t") + QString::number(ordinal);
}

bool isSettlementCorrectionKey(const std::optional<QString>& key) {
  return key && (key->startsWith(QLatin1String("settlement-reversal:")) ||
                 key->startsWith(QLatin1String("settlement-credit-note:")));
}

bool isOnAccountRefundKey(const std::optional<QString>& key) {
  return isSettlementCorrectionKey(key) && key->endsWith(QLatin1String(":refund"));
}

std::optional<QString> tenderPartBaseKey(const std::optional<QString>& key) {
  if (!key) return std::nullopt;
  const QRegularExpressionMatch match = tenderPartPattern().match(*key);
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1);
}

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
  static const QRegularExpression separators(QStringLiteral("[|\\r\\n]+"));
  QString out = text;
  out.replace(separators, QStringLiteral(" "));
  return out.trimmed();
}

}  // namespace orvanta
