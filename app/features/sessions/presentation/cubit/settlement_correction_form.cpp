/*
 * Derives the figures of a settlement correction from the summary and the operator's entries. The
 * mode decides where the amount comes from, and the amount in turn feeds the tax, the validity
 * check, the refund spread and the drawer check. Nothing derived is stored: each call computes
 * afresh from the fields, so an edit shows in the next call. The exception is a spread edited by
 * hand, which stays as entered until it is reset.
 */
#include "features/sessions/presentation/cubit/settlement_correction_form.h"

#include "core/error/exceptions.h"
#include "core/utils/money.h"
#include "core/utils/money_entry_limit.h"

#include <algorithm>

namespace orvanta {

namespace {

// Walks the lines, not the counts, so the result keeps the summary's order, and a count whose ref
// matches no line is ignored. Zero and negative counts are dropped.
std::vector<SettlementCorrectionForm::CountedLine> counted(const std::vector<CorrectableLine>& lines,
                                                           const std::map<QString, int64_t>& counts) {
  std::vector<SettlementCorrectionForm::CountedLine> out;
  for (const CorrectableLine& line : lines) {
    const auto it = counts.find(line.ref);
    if (it != counts.end() && it->second > 0) out.push_back({line, it->second});
  }
  return out;
}

}  // namespace

std::vector<SettlementCorrectionForm::CountedLine> SettlementCorrectionForm::creditedLines() const {
  return counted(summary.lines, creditedCounts);
}

std::vector<SettlementCorrectionForm::CountedLine> SettlementCorrectionForm::returnedLines() const {
  return counted(summary.lines, returnedCounts);
}

// A partial correction by amount touches no lines, so counts left over from another mode do not
// show up here.
std::vector<SettlementCorrectionForm::CountedLine> SettlementCorrectionForm::affectedLines() const {
  if (mode == Mode::reversal) return returnedLines();
  if (partialBy == PartialBy::lines) return creditedLines();
  return {};
}

std::vector<SettlementCorrectionForm::CountedLine> SettlementCorrectionForm::restockableRows() const {
  std::vector<CountedLine> out;
  for (const CorrectableLine& line : summary.lines) {
    // The count is what is still out of stock: 5 units with 2 already restocked give a row of at
    // most 3.
    if (line.restockable && line.quantity - line.restockedQuantity > 0) out.push_back({line, line.quantity - line.restockedQuantity});
  }
  return out;
}

std::vector<SettlementCorrectionForm::CountedLine> SettlementCorrectionForm::creditableRows() const {
  std::vector<CountedLine> out;
  for (const CorrectableLine& line : summary.lines) {
    if (line.quantity - line.creditedQuantity > 0) out.push_back({line, line.quantity - line.creditedQuantity});
  }
  return out;
}

// A reversal takes all that remains. By lines, the amount is net plus tax of the credited units;
// otherwise it is the typed text, where an entry that does not parse counts as 0 and is then
// refused by valid() while money remains.
int64_t SettlementCorrectionForm::amount() const {
  if (mode == Mode::reversal) return remaining();
  if (partialBy == PartialBy::lines) {
    int64_t sum = 0;
    for (const CountedLine& c : creditedLines()) {
      const LineValuation v = c.line.creditFor(c.count);
      sum += v.net + v.tax;
    }
    return sum;
  }
  const Result<Money> parsed = parseMoneyEntry(amountText.trimmed());
  return parsed.isOk() ? parsed.value().piastres() : 0;
}

int64_t SettlementCorrectionForm::tax() const {
  const int64_t taxLeft = summary.tax - summary.correctedTax;
  if (mode == Mode::reversal) return taxLeft;
  if (partialBy == PartialBy::lines) {
    int64_t sum = 0;
    for (const CountedLine& c : creditedLines()) sum += c.line.creditFor(c.count).tax;
    // The lines' tax is capped at the tax not yet corrected: with 30 left and lines adding up to
    // 32, the answer is 30.
    return std::min(taxLeft, sum);
  }
  return summary.taxFor(amount());
}

bool SettlementCorrectionForm::valid() const {
  // With nothing remaining, a reversal's amount is below 1 and would fail the check below. This
  // exit still lets a settlement that is not yet fully reversed be reversed.
  if (remaining() < 1 && !summary.isFullyReversed()) return true;
  const int64_t a = amount();
  return a > 0 && a <= remaining();
}

std::map<int64_t, int64_t> SettlementCorrectionForm::allocation() const {
  if (allocationEdited) return manualAllocation;
  std::vector<RefundAllocationEntry> originals;
  RefundedPerPart refunded;
  for (const SettlementTenderPart& part : summary.tenderParts) {
    originals.push_back({part.amount, part.ordinal});
    refunded[part.ordinal] = part.refunded;
  }
  std::map<int64_t, int64_t> out;
  try {
    for (const RefundAllocationEntry& e : TenderSplit::proposeRefundAllocation(originals, refunded, amount())) {
      out[e.ordinal] = e.amount;
    }
  } catch (const ValidationException&) {
    out.clear();
  }
  return out;
}

// Fills in 0 for a part the spread does not mention and leaves out ordinals that are not among the
// tender parts. The check itself happens in allocationError().
std::vector<RefundAllocationEntry> SettlementCorrectionForm::validatedAllocation() const {
  const std::map<int64_t, int64_t> spread = allocation();
  std::vector<RefundAllocationEntry> out;
  for (const SettlementTenderPart& part : summary.tenderParts) {
    const auto it = spread.find(part.ordinal);
    out.push_back({it == spread.end() ? 0 : it->second, part.ordinal});
  }
  return out;
}

// The split rules report a broken spread by throwing; the exception's message becomes the text to
// show. Nothing is checked for a settlement that is not mixed or while the amount is 0.
std::optional<QString> SettlementCorrectionForm::allocationError() const {
  if (!summary.isMixed() || amount() <= 0) return std::nullopt;
  std::vector<RefundAllocationEntry> originals;
  RefundedPerPart refunded;
  for (const SettlementTenderPart& part : summary.tenderParts) {
    originals.push_back({part.amount, part.ordinal});
    refunded[part.ordinal] = part.refunded;
  }
  try {
    (void)TenderSplit::validateRefundAllocation(validatedAllocation(), refunded, originals, amount());
    return std::nullopt;
  } catch (const ValidationException& e) {
    return e.message();
  }
}

bool SettlementCorrectionForm::canConfirm() const {
  if (reason.trimmed().isEmpty() || !valid()) return false;
  if (summary.isMixed() && allocationError()) return false;
  return mode != Mode::reversal || acknowledged;
}

bool SettlementCorrectionForm::drawerAffected() const {
  const int64_t a = amount();
  if (a <= 0) return false;
  const QString& method = summary.paymentMethod;
  if (method == QLatin1String("cash")) return true;
  // A refund first reduces what the customer owes, and only the excess is paid out: with a debt of
  // 300, a refund of 300 leaves the drawer alone and one of 500 affects it. A missing or negative
  // debt counts as 0.
  if (method == QLatin1String("on_account")) return a > std::max<int64_t>(0, summary.customerDebt.value_or(0));
  if (summary.isMixed()) {
    const std::map<int64_t, int64_t> spread = allocation();
    for (const SettlementTenderPart& part : summary.tenderParts) {
      const auto it = spread.find(part.ordinal);
      if (part.method == QLatin1String("cash") && it != spread.end() && it->second > 0) return true;
    }
  }
  return false;
}

std::optional<int64_t> SettlementCorrectionForm::remainingAfter() const {
  if (!valid()) return std::nullopt;
  return remaining() - amount();
}

void SettlementCorrectionForm::editAllocation(int64_t ordinal, int64_t amountOfPart) {
  // Starts from the spread now in force, so the other parts keep their proposed amounts. This must
  // come before the flag is set: once it is, allocation() returns manualAllocation, which would
  // still be empty at the first edit.
  manualAllocation = allocation();
  manualAllocation[ordinal] = amountOfPart;
  allocationEdited = true;
}

void SettlementCorrectionForm::resetAllocation() {
  allocationEdited = false;
  manualAllocation.clear();
}

}  // namespace orvanta
