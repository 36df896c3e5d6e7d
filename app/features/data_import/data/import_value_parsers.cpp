#include "features/data_import/data/import_value_parsers.h"

#include "core/utils/digits.h"
#include "core/utils/money.h"
#include "features/inventory/data/repositories/inventory_repository_impl.h"

namespace orvanta {

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool allAsciiDigits(QStringView text) {
  if (text.isEmpty()) return false;
  for (QChar c : text) {
    if (!isAsciiDigit(c)) return false;
  }
  return true;
}

QString withoutWhiteSpace(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (!c.isSpace()) out += c;
  }
  return out;
}

// digits "," one or two digits: the comma is the decimal point ("12,5").
bool isDecimalComma(QStringView text) {
  const qsizetype comma = text.indexOf(QLatin1Char(','));
  if (comma <= 0 || text.lastIndexOf(QLatin1Char(',')) != comma) return false;
  const QStringView fraction = text.mid(comma + 1);
  return allAsciiDigits(text.left(comma)) && (fraction.size() == 1 || fraction.size() == 2) && allAsciiDigits(fraction);
}

// One to three digits, then one or more groups of "," and exactly three digits ("12,345,678").
bool isGroupedThousands(QStringView text) {
  const QList<QStringView> groups = text.split(QLatin1Char(','));
  if (groups.size() < 2) return false;
  if (groups.front().size() < 1 || groups.front().size() > 3 || !allAsciiDigits(groups.front())) return false;
  for (qsizetype i = 1; i < groups.size(); ++i) {
    if (groups[i].size() != 3 || !allAsciiDigits(groups[i])) return false;
  }
  return true;
}

}  // namespace

QString normalizeImportName(const QString& text) { return text.simplified().toLower(); }

std::optional<QString> normalizeImportBarcode(const QString& text) { return normalizeInventoryBarcode(text); }

QString normalizeImportDigits(const QString& text) {
  return normalizeDigits(text, DigitNormalization{.separators = true, .groupingAsComma = true});
}

std::optional<QString> normalizeEgyptianMobile(const QString& text) {
  QString number;
  const QString folded = normalizeImportDigits(text);
  number.reserve(folded.size());
  for (QChar c : folded) {
    if (c.isSpace() || c == QLatin1Char('-') || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('.')) {
      continue;
    }
    number += c;
  }
  if (number.startsWith(QLatin1Char('+'))) number.remove(0, 1);
  if (!allAsciiDigits(number)) return std::nullopt;
  if (number.startsWith(QLatin1String("0020"))) {
    number = QLatin1Char('0') + number.mid(4);
  } else if (number.size() == 12 && number.startsWith(QLatin1String("20"))) {
    number = QLatin1Char('0') + number.right(10);
  } else if (number.size() == 10 && number.startsWith(QLatin1Char('1'))) {
    number.prepend(QLatin1Char('0'));
  }
  if (number.size() != 11 || !number.startsWith(QLatin1String("01"))) return std::nullopt;
  const QChar network = number[2];
  if (network != QLatin1Char('0') && network != QLatin1Char('1') && network != QLatin1Char('2') &&
      network != QLatin1Char('5')) {
    return std::nullopt;
  }
  return number;
}

std::optional<int64_t> parseImportPiastres(const QString& text) {
  QString amount = withoutWhiteSpace(normalizeImportDigits(text));
  if (amount.isEmpty() || amount.front() == QLatin1Char('-') || amount.front() == QLatin1Char('+')) return std::nullopt;
  if (amount.contains(QLatin1Char(','))) {
    if (amount.contains(QLatin1Char('.'))) {
      // Commas group thousands before the point (1,250.75); any other mix ("1.250,75", the
      // European form) cannot be read one way only and is refused, never read as another number.
      const qsizetype point = amount.indexOf(QLatin1Char('.'));
      if (amount.lastIndexOf(QLatin1Char('.')) != point || !isGroupedThousands(QStringView(amount).left(point))) {
        return std::nullopt;
      }
      amount.remove(QLatin1Char(','));
    } else if (isDecimalComma(amount)) {
      amount.replace(QLatin1Char(','), QLatin1Char('.'));
    } else if (isGroupedThousands(amount)) {
      amount.remove(QLatin1Char(','));
    } else {
      return std::nullopt;
    }
  }
  const Result<Money> parsed = Money::parse(amount);
  if (parsed.isFailure()) return std::nullopt;
  const int64_t piastres = parsed.value().piastres();
  if (piastres < 0 || piastres > kMaxImportPiastres) return std::nullopt;
  return piastres;
}

ImportPiastresCell parseImportPiastresCell(const QString& text) {
  if (text.trimmed().isEmpty()) return ImportPiastresCell{std::nullopt, true};
  return ImportPiastresCell{parseImportPiastres(text), false};
}

std::optional<int64_t> parseImportCount(const QString& text) {
  const QString count = normalizeImportDigits(text).trimmed();
  if (count.size() > 9 || !allAsciiDigits(count)) return std::nullopt;
  return count.toLongLong();
}

}  // namespace orvanta
