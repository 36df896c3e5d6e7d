#include "features/sessions/domain/entities/settlement_allocations.h"

namespace orvanta {

const QString SettlementAllocations::kMarker = QStringLiteral("|settlement_allocations_v1=");

std::optional<QString> SettlementAllocations::displayNotes(const std::optional<QString>& notes) {
  if (!notes) return std::nullopt;
  const qsizetype at = notes->indexOf(kMarker);
  if (at < 0) return notes;
  return notes->left(at);
}

}  // namespace orvanta
