/*
 * Turns the text of single cells into names, mobile numbers, amounts and counts, or into no value
 * when the text does not fit. Digits and separators are folded to ASCII before a mobile number or
 * a count is tested, so the tests need to know only ASCII characters. The functions keep no state
 * and can be called in any order.
 */
#include "features/data_import/data/import_value_parsers.h"

#include "core/utils/digits.h"
#include "core/utils/written_amount.h"
#include "features/inventory/data/repositories/inventory_repository_impl.h"

namespace orvanta {

namespace {

// Narrower than QChar::isDigit, which also accepts the decimal digits of other scripts.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Empty text fails, which is also how a blank count cell is turned away.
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
  // Each prefix form is reduced to a leading zero and ten digits. "+20 10-1234-5678" has become
  // "201012345678" here; its last ten digits with a zero in front give "01012345678". The lengths
  // 12 and 10 keep other numbers that begin with 20 or 1 from being rewritten.
  if (number.startsWith(QLatin1String("0020"))) {
    number = QLatin1Char('0') + number.mid(4);
  } else if (number.size() == 12 && number.startsWith(QLatin1String("20"))) {
    number = QLatin1Char('0') + number.right(10);
  } else if (number.size() == 10 && number.startsWith(QLatin1Char('1'))) {
    number.prepend(QLatin1Char('0'));
  }
  // The length is tested first, so the third digit exists when it is read below.
  if (number.size() != 11 || !number.startsWith(QLatin1String("01"))) return std::nullopt;
  const QChar network = number[2];
  if (network != QLatin1Char('0') && network != QLatin1Char('1') && network != QLatin1Char('2') &&
      network != QLatin1Char('5')) {
    return std::nullopt;
  }
  return number;
}

std::optional<int64_t> parseImportPiastres(const QString& text) {
  // Inner blanks go too, so "1 250" reads like "1250".
  const std::optional<Money> amount = readWrittenAmount(withoutWhiteSpace(text));
  if (!amount || amount->piastres() > kMaxImportPiastres) return std::nullopt;
  return amount->piastres();
}

ImportPiastresCell parseImportPiastresCell(const QString& text) {
  if (text.trimmed().isEmpty()) return ImportPiastresCell{std::nullopt, true};
  return ImportPiastresCell{parseImportPiastres(text), false};
}

std::optional<int64_t> parseImportCount(const QString& text) {
  const QString count = normalizeImportDigits(text).trimmed();
  // Nine digits are at most 999,999,999, so the conversion cannot overflow. Only outer blanks were
  // trimmed: "1 000" and "1,000" are both refused.
  if (count.size() > 9 || !allAsciiDigits(count)) return std::nullopt;
  return count.toLongLong();
}

}  // namespace orvanta
