#include "core/database/customer_phone.h"

#include "core/utils/digits.h"

namespace orvanta {

std::optional<QString> normalizeCustomerPhone(const std::optional<QString>& phone) {
  if (!phone) return std::nullopt;
  const QString folded = normalizeDigits(*phone, {.separators = false});
  QString digits;
  digits.reserve(folded.size());
  for (QChar c : folded) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  }
  if (digits.isEmpty()) return std::nullopt;
  return digits;
}

}  // namespace orvanta
