/*
 * Reduces phone numbers to ASCII digits in two places that have to agree: normalizeCustomerPhone
 * works on a QString, and the SQL function folds the stored bytes and then looks for a run of
 * digits in them. A digit set added to one must be added to the other, or a search and a lookup
 * would disagree about the same number.
 */
#include "core/database/customer_phone.h"

#include "core/utils/digits.h"

#include <sqlite3.h>

#include <cstring>
#include <string>
#include <string_view>

namespace orvanta {

namespace {

// The digits of a UTF-8 phone as normalizeCustomerPhone keeps them: ASCII digits, and the
// Arabic-Indic (U+0660..U+0669, bytes D9 A0..A9) and extended Arabic-Indic (U+06F0..U+06F9,
// bytes DB B0..B9) digits folded to ASCII; every other character dropped.
void normalizedPhoneContains(sqlite3_context* context, int, sqlite3_value** argv) {
  const auto* phone = sqlite3_value_text(argv[0]);
  const auto* digits = sqlite3_value_text(argv[1]);
  if (phone == nullptr || digits == nullptr) {
    sqlite3_result_int(context, 0);
    return;
  }
  // Asked after sqlite3_value_text, so the count belongs to the UTF-8 form that was just fetched.
  const int length = sqlite3_value_bytes(argv[0]);
  const size_t wanted = std::strlen(reinterpret_cast<const char*>(digits));
  char folded[64];
  std::string longer;
  char* out = folded;
  // Folding never writes more bytes than it reads, so a buffer as long as the input is enough;
  // phones of up to 64 bytes need no allocation.
  if (static_cast<size_t>(length) > sizeof folded) {
    longer.resize(static_cast<size_t>(length));
    out = longer.data();
  }
  size_t kept = 0;
  for (int i = 0; i < length; ++i) {
    const unsigned char b = phone[i];
    if (b >= '0' && b <= '9') {
      out[kept++] = static_cast<char>(b);
    } else if ((b == 0xD9 || b == 0xDB) && i + 1 < length) {
      const unsigned char next = phone[i + 1];
      const unsigned char zero = b == 0xD9 ? 0xA0 : 0xB0;
      if (next >= zero && next <= zero + 9) {
        // Bytes D9 A3 give '0' + (0xA3 - 0xA0) = '3', and the extra step skips the second byte.
        out[kept++] = static_cast<char>('0' + (next - zero));
        ++i;
      }
    }
  }
  // A phone without digits never matches, not even an empty search text, which find would report
  // at position 0.
  const bool found = kept > 0 && wanted <= kept && std::string_view(out, kept).find(reinterpret_cast<const char*>(digits)) != std::string_view::npos;
  sqlite3_result_int(context, found ? 1 : 0);
}

}  // namespace

bool registerNormalizedPhoneContains(sqlite3* db) {
  // Registered with exactly two arguments, so the callback can read argv[0] and argv[1] without
  // checking the count.
  return sqlite3_create_function_v2(db, kNormalizedPhoneContainsSql, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                    nullptr, normalizedPhoneContains, nullptr, nullptr, nullptr) == SQLITE_OK;
}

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
