/*
 * Does money arithmetic on whole piastres in int64_t and refuses any result that does not fit
 * instead of letting it wrap. Arithmetic overflow is thrown as a ValidationException through
 * throwOverflow, while text that parse cannot read comes back as a Failure in its Result. Where an
 * intermediate value can pass 64 bits, it is held in __int128 and range-checked before narrowing.
 */
#include "core/utils/money.h"

#include "core/error/exceptions.h"
#include "core/utils/digits.h"

#include <QHashFunctions>
#include <QVariantMap>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace orvanta {
namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

[[noreturn]] void throwOverflow(const QString& description) {
  throw ValidationException(
      QStringLiteral("تجاوز حساب القيمة المالية حدود الأعداد الصحيحة (64-bit): ") + description,
      QString::fromLatin1(kMoneyArithmeticOverflow));
}

// Writes a 128-bit value in decimal for failure texts. The magnitude is formed in unsigned
// arithmetic because the lowest value has no positive counterpart.
QString decimal(__int128 v) {
  if (v == 0) return QStringLiteral("0");
  const bool negative = v < 0;
  unsigned __int128 mag = negative ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(v)
                                   : static_cast<unsigned __int128>(v);
  QString digits;
  while (mag > 0) {
    digits.prepend(QChar(u'0' + static_cast<char16_t>(mag % 10)));
    mag /= 10;
  }
  return negative ? QLatin1Char('-') + digits : digits;
}

// Carries the text as the caller gave it, before trimming and digit folding.
Failure formatFailure(QStringView source) {
  return Failure(FailureKind::Validation, QStringLiteral("Invalid money amount"),
                 QString::fromLatin1(kMoneyFormatInvalid),
                 QVariantMap{{QStringLiteral("source"), source.toString()}});
}

// QChar::isDigit would also accept digits of other scripts, for which subtracting u'0' gives a
// wrong value.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

int64_t checkedSignedInt64(__int128 exact, const QString& description) {
  if (exact < kMin || exact > kMax) throwOverflow(description);
  return static_cast<int64_t>(exact);
}

int64_t checkedAddSignedInt64(int64_t a, int64_t b, const QString& description) {
  int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) throwOverflow(description);
  return out;
}

int64_t checkedSubtractSignedInt64(int64_t a, int64_t b, const QString& description) {
  int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out)) throwOverflow(description);
  return out;
}

int64_t checkedMultiplySignedInt64(int64_t a, int64_t b, const QString& description) {
  int64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) throwOverflow(description);
  return out;
}

// The lowest int64_t is refused because its absolute value, 2^63, is one past the maximum.
int64_t checkedAbsSignedInt64(int64_t value, const QString& description) {
  if (value == kMin) throwOverflow(description);
  return value < 0 ? -value : value;
}

int64_t checkedCostMultiply(int64_t quantity, int64_t unitCost) {
  // Checked before multiplying, since two negative inputs would give a plausible positive cost.
  // Zero is allowed.
  if (quantity < 0 || unitCost < 0) {
    throw ValidationException(QStringLiteral("الكمية وتكلفة الوحدة يجب أن تكونا غير سالبتين"),
                              QStringLiteral("NEGATIVE_COST_INPUT"));
  }
  int64_t out = 0;
  if (__builtin_mul_overflow(quantity, unitCost, &out)) {
    throwOverflow(QString::number(quantity) + QStringLiteral(" * ") + QString::number(unitCost));
  }
  return out;
}

// Rounds halves away from zero, whatever the signs: 5 / 2 gives 3 and -5 / 2 gives -3. A zero
// divisor throws std::invalid_argument, not the overflow exception.
Money divideMoneyHalfUp(Money value, int64_t divisor) {
  if (divisor == 0) throw std::invalid_argument("Invalid argument (divisor): must not be zero: 0");
  // In 128 bits the lowest amount divided by -1 is an ordinary 2^63, which the final check
  // refuses; in 64 bits the division itself would overflow.
  const __int128 n = value.piastres();
  const __int128 d = divisor;
  __int128 q = n / d;
  const __int128 r = n % d;
  const __int128 twiceR = r < 0 ? -2 * r : 2 * r;
  const __int128 absD = d < 0 ? -d : d;
  // Division truncates toward zero, so the correction moves one step away from it. The sign comes
  // from the operands because the quotient may be 0: -1 / 2 has q = 0 and must become -1.
  if (twiceR >= absD) q += ((n < 0) != (d < 0)) ? -1 : 1;
  return Money::fromPiastres(checkedSignedInt64(
      q, QString::number(value.piastres()) + QStringLiteral(" / ") + QString::number(divisor)));
}

Money Money::fromPounds(__int128 pounds) {
  return Money(checkedSignedInt64(pounds * 100, decimal(pounds) + QStringLiteral(" EGP * 100")));
}

// std::round takes halves away from zero: 0.125 pounds is 12.5 and becomes 13 piastres. NaN and
// infinities are refused along with values out of range.
Money Money::fromEgp(double pounds) {
  const double scaled = std::round(pounds * 100.0);
  // 2^63 is exactly representable; every double below it converts without undefined behaviour.
  if (!std::isfinite(scaled) || scaled < -9223372036854775808.0 || scaled >= 9223372036854775808.0) {
    throwOverflow(QString::number(pounds, 'g', 17) + QStringLiteral(" EGP * 100"));
  }
  return Money(static_cast<int64_t>(scaled));
}

// Accepts an optional sign, at least one pound digit and, after a point, at least one more digit;
// "5." and ".5" are refused. Rounding works on the magnitude before the sign is applied, so
// "-0.005" becomes -1 piastre.
Result<Money> Money::parse(QStringView text) {
  const QString folded = normalizeDigits(text.trimmed());
  const qsizetype n = folded.size();
  qsizetype i = 0;
  bool negative = false;
  if (i < n && (folded[i] == QLatin1Char('+') || folded[i] == QLatin1Char('-'))) {
    negative = folded[i] == QLatin1Char('-');
    ++i;
  }
  // Pound digits; the running value stops growing once it is past the range, which is refused.
  constexpr __int128 kPoundsCap = static_cast<__int128>(kMax) / 100 + 2;
  __int128 pounds = 0;
  const qsizetype poundsStart = i;
  for (; i < n && isAsciiDigit(folded[i]); ++i) {
    // Once past the cap, the value is already too large for int64_t in piastres, so later digits
    // are only stepped over. This keeps the 128-bit value from overflowing on input of any length.
    if (pounds <= kPoundsCap) pounds = pounds * 10 + (folded[i].unicode() - u'0');
  }
  if (i == poundsStart) return formatFailure(text);
  int fraction[3] = {0, 0, 0};
  if (i < n && folded[i] == QLatin1Char('.')) {
    ++i;
    const qsizetype fractionStart = i;
    for (; i < n && isAsciiDigit(folded[i]); ++i) {
      // The third digit decides the rounding and later ones are ignored, though they must still be
      // digits.
      if (i - fractionStart < 3) fraction[i - fractionStart] = folded[i].unicode() - u'0';
    }
    if (i == fractionStart) return formatFailure(text);
  }
  if (i != n) return formatFailure(text);
  // Missing digits count as zero, so "1.5" gives 50. The sum may reach 100, which carries into the
  // pounds: "1.999" is 100 + 99 + 1 = 200 piastres.
  const __int128 piastres = fraction[0] * 10 + fraction[1] + (fraction[2] >= 5 ? 1 : 0);
  const __int128 magnitude = pounds * 100 + piastres;
  const __int128 value = negative ? -magnitude : magnitude;
  if (value < kMin || value > kMax) return formatFailure(text);
  return Money(static_cast<int64_t>(value));
}

Money Money::abs() const {
  if (piastres_ == kMin) throwOverflow(QStringLiteral("|") + QString::number(piastres_) + QLatin1Char('|'));
  return Money(piastres_ < 0 ? -piastres_ : piastres_);
}

QString Money::format() const {
  // Negating as unsigned gives the right magnitude even for the lowest amount.
  const uint64_t magnitude = piastres_ < 0 ? 0 - static_cast<uint64_t>(piastres_) : static_cast<uint64_t>(piastres_);
  QString out;
  // The sign is written apart from the pounds because they may be zero: -5 piastres is "-0.05".
  if (piastres_ < 0) out += QLatin1Char('-');
  out += QString::number(magnitude / 100);
  out += QLatin1Char('.');
  // Pads to two digits, so 5 piastres reads "05".
  out += QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
  return out;
}

// The operators build their failure text only when they fail: they run on every keystroke.
Money Money::add(Money a, Money b) {
  int64_t out = 0;
  if (__builtin_add_overflow(a.piastres_, b.piastres_, &out)) {
    throwOverflow(QString::number(a.piastres_) + QStringLiteral(" + ") + QString::number(b.piastres_));
  }
  return Money(out);
}

Money Money::subtract(Money a, Money b) {
  int64_t out = 0;
  if (__builtin_sub_overflow(a.piastres_, b.piastres_, &out)) {
    throwOverflow(QString::number(a.piastres_) + QStringLiteral(" - ") + QString::number(b.piastres_));
  }
  return Money(out);
}

Money Money::multiply(Money a, int64_t factor) {
  int64_t out = 0;
  if (__builtin_mul_overflow(a.piastres_, factor, &out)) {
    throwOverflow(QString::number(a.piastres_) + QStringLiteral(" * ") + QString::number(factor));
  }
  return Money(out);
}

// The leading :: reaches Qt's overload for integers; an unqualified call would find this
// namespace's qHash first and hide it.
size_t qHash(Money value, size_t seed) { return ::qHash(static_cast<qint64>(value.piastres()), seed); }

void PrintTo(Money value, std::ostream* os) {
  *os << "Money(" << value.piastres() << " piastres, " << value.format().toStdString() << ")";
}

}  // namespace orvanta
