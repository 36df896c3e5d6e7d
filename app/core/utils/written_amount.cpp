#include "core/utils/written_amount.h"

#include "core/utils/digits.h"

#include <QList>

namespace orvanta {

namespace {

bool isPlainDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool allPlainDigits(QStringView text) {
  if (text.isEmpty()) return false;
  for (QChar c : text) {
    if (!isPlainDigit(c)) return false;
  }
  return true;
}

// digits "," one or two digits: the comma is the decimal point ("12,5").
bool commaIsDecimalPoint(QStringView text) {
  const qsizetype comma = text.indexOf(QLatin1Char(','));
  if (comma <= 0 || text.lastIndexOf(QLatin1Char(',')) != comma) return false;
  const QStringView fraction = text.mid(comma + 1);
  return allPlainDigits(text.left(comma)) && (fraction.size() == 1 || fraction.size() == 2) && allPlainDigits(fraction);
}

// One to three digits, then one or more groups of "," and exactly three digits ("12,345,678").
bool commasGroupThousands(QStringView text) {
  const QList<QStringView> groups = text.split(QLatin1Char(','));
  if (groups.size() < 2) return false;
  if (groups.front().size() < 1 || groups.front().size() > 3 || !allPlainDigits(groups.front())) return false;
  for (qsizetype i = 1; i < groups.size(); ++i) {
    if (groups[i].size() != 3 || !allPlainDigits(groups[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<Money> readWrittenAmount(QStringView text) {
  QString amount = normalizeDigits(text, DigitNormalization{.separators = true, .groupingAsComma = true});
  if (amount.isEmpty() || !isPlainDigit(amount.front())) return std::nullopt;
  if (amount.contains(QLatin1Char(','))) {
    if (amount.contains(QLatin1Char('.'))) {
      // Commas group thousands before the point; any other mix ("1.250,75", the European form)
      // reads two ways.
      const qsizetype point = amount.indexOf(QLatin1Char('.'));
      if (amount.lastIndexOf(QLatin1Char('.')) != point || !commasGroupThousands(QStringView(amount).left(point))) {
        return std::nullopt;
      }
      amount.remove(QLatin1Char(','));
    } else if (commaIsDecimalPoint(amount)) {
      amount.replace(QLatin1Char(','), QLatin1Char('.'));
    } else if (commasGroupThousands(amount)) {
      amount.remove(QLatin1Char(','));
    } else {
      return std::nullopt;
    }
  }
  const Result<Money> parsed = Money::parse(amount);
  if (parsed.isFailure()) return std::nullopt;
  return parsed.value();
}

}  // namespace orvanta
