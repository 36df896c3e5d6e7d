#pragma once

#include <QString>

#include <cstdint>
#include <ostream>
#include <vector>

namespace orvanta {

// What one tender part of a mixed sale paid and what earlier returns took back from it.
struct ReturnQuotePart {
  int64_t ordinal = 0;
  QString method;
  int64_t amount = 0;
  int64_t refunded = 0;
  friend bool operator==(const ReturnQuotePart&, const ReturnQuotePart&) = default;
};

// The refund of a return not yet written, and for a mixed sale its tender parts by ordinal.
struct ReturnQuote {
  int64_t refundAmount = 0;
  std::vector<ReturnQuotePart> parts;
  friend bool operator==(const ReturnQuote&, const ReturnQuote&) = default;
};

void PrintTo(const ReturnQuotePart& part, std::ostream* os);
void PrintTo(const ReturnQuote& quote, std::ostream* os);

}  // namespace orvanta
