/*
 * Classifies the cash typed in for a payment against the amount due. CashChange::of trims the
 * text, parses it with the shared money entry parser and returns a status together with both
 * amounts, from which changeDue is derived later.
 */
#include "core/utils/cash_change.h"

#include "core/utils/money_entry_limit.h"

namespace orvanta {

const char* cashReceivedStatusName(CashReceivedStatus status) {
  switch (status) {
    case CashReceivedStatus::exact: return "exact";
    case CashReceivedStatus::change: return "change";
    case CashReceivedStatus::insufficient: return "insufficient";
    case CashReceivedStatus::invalid: return "invalid";
  }
  return "?";
}

CashChange CashChange::of(Money due, const QString& receivedText) {
  const QString trimmed = receivedText.trimmed();
  // Received is set to the due amount, so changeDue gives zero for a blank entry.
  if (trimmed.isEmpty()) return {CashReceivedStatus::exact, due, due};
  // Past the entry limit counts as unreadable: the received amount is stored with the tender.
  const Result<Money> parsed = parseMoneyEntry(trimmed);
  // Must come before the comparisons: a negative amount would otherwise pass as `insufficient`.
  if (parsed.isFailure() || parsed.value().isNegative()) return {CashReceivedStatus::invalid, due, Money::zero()};
  const Money received = parsed.value();
  if (received < due) return {CashReceivedStatus::insufficient, due, received};
  if (received == due) return {CashReceivedStatus::exact, due, received};
  // With 75 due, 100 received ends here and changeDue gives 25; 50 received stops at
  // `insufficient`.
  return {CashReceivedStatus::change, due, received};
}

// GoogleTest finds this function by name and uses it to print values in failed checks.
void PrintTo(const CashChange& change, std::ostream* os) {
  *os << "CashChange(" << cashReceivedStatusName(change.status) << ", due " << change.due.format().toStdString()
      << ", received " << change.received.format().toStdString() << ")";
}

}  // namespace orvanta
