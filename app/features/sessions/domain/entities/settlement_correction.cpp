/*
 * Values units of a settled bill line, and derives a settlement's correction status and the tax
 * share of a money amount from the totals already corrected. Nothing is stored here; each answer
 * is computed from the fields as they were read.
 */
#include "features/sessions/domain/entities/settlement_correction.h"

#include "core/utils/invoice_calculator.h"

#include <algorithm>

namespace orvanta {

namespace {

// Credits and returns differ only in the count passed as `already`, so each advances along the
// line's net and tax independently of the other.
LineValuation valueOf(const CorrectableLine& line, int64_t already, int64_t units) {
  return {InvoiceCalculator::refundShare(line.net, already, line.quantity, units),
          InvoiceCalculator::refundShare(line.tax, already, line.quantity, units)};
}

}  // namespace

LineValuation CorrectableLine::creditFor(int64_t units) const { return valueOf(*this, creditedQuantity, units); }

LineValuation CorrectableLine::returnFor(int64_t units) const { return valueOf(*this, restockedQuantity, units); }

bool SettlementCorrectionSummary::hasReversal() const {
  return std::any_of(corrections.begin(), corrections.end(),
                     [](const SettlementCorrection& c) { return c.kind == SettlementCorrectionKind::reversal; });
}

// The test for at least 1 keeps a settlement that took no money from counting as reversed merely
// because nothing remains.
bool SettlementCorrectionSummary::isFullyReversed() const { return hasReversal() || (amount >= 1 && remaining() <= 0); }

// In effect: no reversal yet and an amount below 1 with nothing remaining.
bool SettlementCorrectionSummary::isReversalOnly() const { return remaining() <= 0 && !isFullyReversed(); }

SettlementCorrectionStatus SettlementCorrectionSummary::status() const {
  if (corrections.empty()) return SettlementCorrectionStatus::none;
  return isFullyReversed() ? SettlementCorrectionStatus::full : SettlementCorrectionStatus::partial;
}

int64_t SettlementCorrectionSummary::taxFor(int64_t moneyAmount) const {
  const int64_t taxLeft = tax - correctedTax;
  // Must come first: the correction that uses up the money takes all tax left, including what
  // earlier rounding shifted.
  if (moneyAmount >= remaining()) return taxLeft;
  if (amount <= 0 || moneyAmount <= 0) return 0;
  // Adding `amount` before dividing by twice `amount` rounds half up. For 250 of 1000 with tax
  // 123: (61500 + 1000) / 2000 = 31. The 128-bit type keeps the product from overflowing.
  const __int128 share = (static_cast<__int128>(2) * moneyAmount * tax + amount) / (static_cast<__int128>(2) * amount);
  return std::min<int64_t>(taxLeft, static_cast<int64_t>(share));
}

SettlementCorrectionStatus SettlementCorrectionSummary::statusAfter(int64_t moneyAmount) const {
  return remaining() - moneyAmount > 0 ? SettlementCorrectionStatus::partial : SettlementCorrectionStatus::full;
}

void PrintTo(const LineValuation& v, std::ostream* os) { *os << "{net " << v.net << ", tax " << v.tax << "}"; }

void PrintTo(const CorrectableLine& l, std::ostream* os) {
  *os << "CorrectableLine{" << l.ref.toStdString() << " " << l.name.toStdString() << " x" << l.quantity
      << " credited " << l.creditedQuantity << " restocked " << l.restockedQuantity << " @" << l.unitPrice << " net "
      << l.net << " tax " << l.tax << (l.restockable ? " restockable" : "") << "}";
}

}  // namespace orvanta
