#include "features/tournaments/domain/services/prize_amount.h"

#include "core/utils/digits.h"
#include "core/utils/money.h"

#include <QRegularExpression>

namespace orvanta {

int64_t prizeAmountPiastres(const std::optional<QString>& prize) {
  static const QRegularExpression number(QStringLiteral("[0-9]+(?:[.,][0-9]+)?"));
  const QString text = normalizeDigits(prize.value_or(QString()), {.separators = true, .groupingAsComma = true});
  const QRegularExpressionMatch match = number.match(text);
  if (!match.hasMatch()) return 0;
  QString amount = match.captured(0);
  const qsizetype comma = amount.lastIndexOf(QLatin1Char(','));
  if (comma < 0 || amount.contains(QLatin1Char('.')) || amount.size() - comma - 1 == 3) {
    amount.remove(QLatin1Char(','));
  } else {
    amount.replace(QLatin1Char(','), QLatin1Char('.'));
  }
  const Result<Money> parsed = Money::parse(amount);
  return parsed.isOk() ? parsed.value().piastres() : 0;
}

}  // namespace orvanta
