#pragma once

#include "core/error/exceptions.h"
#include "core/error/failures.h"
#include "core/utils/arabic_format.h"
#include "core/utils/money.h"

#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace orvanta {

// The largest magnitude a person may enter as one amount: 1,000,000,000.00 pounds. Every total
// of the system adds amounts with checked 64-bit arithmetic; below this bound more than 92
// million of them still add up without overflow, so no shift, day or report built from typed
// amounts leaves the range. Fields refuse the keystroke past it; use cases refuse the value.
inline constexpr int64_t kMoneyEntryLimit = 100'000'000'000;
inline constexpr const char* kMoneyEntryTooLarge = "MONEY_ENTRY_TOO_LARGE";

[[nodiscard]] constexpr bool withinMoneyEntryLimit(int64_t piastres) {
  return piastres <= kMoneyEntryLimit && piastres >= -kMoneyEntryLimit;
}

// "المبلغ أكبر من الحد المسموح (١٬٠٠٠٬٠٠٠٬٠٠٠٫٠٠ ج.م)"
[[nodiscard]] inline QString moneyEntryLimitMessage() {
  return QStringLiteral("المبلغ أكبر من الحد المسموح (") + formatPiastresWithCurrency(kMoneyEntryLimit) +
         QLatin1Char(')');
}

// The refusal of an amount past the limit: ValidationFailure "MONEY_ENTRY_TOO_LARGE".
[[nodiscard]] inline Failure moneyEntryLimitFailure() {
  return ValidationFailure(moneyEntryLimitMessage(), QString::fromLatin1(kMoneyEntryTooLarge));
}

// The refusal of the first of `amounts` past the limit, or none; an absent amount passes. Use
// cases that take typed amounts answer it before anything is read or written.
[[nodiscard]] inline std::optional<Failure> entryLimitRefusal(std::initializer_list<std::optional<int64_t>> amounts) {
  for (const std::optional<int64_t>& amount : amounts) {
    if (amount && !withinMoneyEntryLimit(*amount)) return moneyEntryLimitFailure();
  }
  return std::nullopt;
}

// The same refusal thrown as a ValidationException, for a write path below the use cases.
inline void requireWithinMoneyEntryLimit(std::initializer_list<std::optional<int64_t>> amounts) {
  if (entryLimitRefusal(amounts)) throw ValidationException(moneyEntryLimitMessage(), QString::fromLatin1(kMoneyEntryTooLarge));
}

// Money::parse of typed text, refused past the limit.
[[nodiscard]] inline Result<Money> parseMoneyEntry(QStringView text) {
  Result<Money> parsed = Money::parse(text);
  if (parsed.isOk() && !withinMoneyEntryLimit(parsed.value().piastres())) return moneyEntryLimitFailure();
  return parsed;
}

// The Arabic text a person reads for a failure: its message, except for a sum that money
// arithmetic could not carry (its code, or an operation's failure that wraps it and names the
// computation in the program's words), which reads as one Arabic sentence; and without the
// "AppException: … (code: …)" wrapping a repository may put around a message.
[[nodiscard]] inline QString userFacingMessage(const Failure& failure) {
  const QLatin1String overflow(kMoneyArithmeticOverflow);
  if (failure.code() == overflow || failure.message().contains(overflow)) {
    return QStringLiteral("تعذر حساب الإجماليات: المبالغ أكبر مما يمكن جمعه");
  }
  QString text = failure.message();
  text.remove(QStringLiteral("AppException: "));
  static const QRegularExpression codeSuffix(QStringLiteral(" \\(code: [A-Z0-9_]+\\)$"));
  text.remove(codeSuffix);
  return text;
}

}  // namespace orvanta
