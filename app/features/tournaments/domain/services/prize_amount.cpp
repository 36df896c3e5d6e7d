/*
 * Finds the first number in a prize text and turns it into piastres, keeping "no number" (zero, no
 * problem) apart from "unreadable number" (zero with a problem).
 */
#include "features/tournaments/domain/services/prize_amount.h"

#include "core/utils/digits.h"
#include "core/utils/written_amount.h"

#include <QRegularExpression>

namespace orvanta {

QString prizeAmountInvalidMessage() { return QStringLiteral("مبلغ الجائزة غير صالح"); }

PrizeAmount readPrizeAmount(const std::optional<QString>& prize) {
  static const QRegularExpression number(QStringLiteral("[0-9]+(?:[.,][0-9]+)*"));
  // Normalizing comes first because the pattern knows only the digits 0-9, "." and ",". A missing
  // prize becomes an empty text and so matches nothing. In "500 + 200." only 500 is captured.
  const QString text = normalizeDigits(prize.value_or(QString()), {.separators = true, .groupingAsComma = true});
  const QRegularExpressionMatch match = number.match(text);
  if (!match.hasMatch()) return {};
  const std::optional<Money> amount = readWrittenAmount(match.capturedView(0));
  if (!amount) return PrizeAmount{0, prizeAmountInvalidMessage()};
  return PrizeAmount{amount->piastres(), std::nullopt};
}

}  // namespace orvanta
