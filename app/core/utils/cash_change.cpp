#include "core/utils/cash_change.h"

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
  if (trimmed.isEmpty()) return {CashReceivedStatus::exact, due, due};
  const Result<Money> parsed = Money::parse(trimmed);
  if (parsed.isFailure() || parsed.value().isNegative()) return {CashReceivedStatus::invalid, due, Money::zero()};
  const Money received = parsed.value();
  if (received < due) return {CashReceivedStatus::insufficient, due, received};
  if (received == due) return {CashReceivedStatus::exact, due, received};
  return {CashReceivedStatus::change, due, received};
}

void PrintTo(const CashChange& change, std::ostream* os) {
  *os << "CashChange(" << cashReceivedStatusName(change.status) << ", due " << change.due.format().toStdString()
      << ", received " << change.received.format().toStdString() << ")";
}

}  // namespace orvanta
