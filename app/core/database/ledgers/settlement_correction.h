#pragma once

#include "core/utils/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace orvanta {

// A full reversal of what is left of a settlement (at most once), or a partial credit note.
enum class SettlementCorrectionKind { reversal, creditNote };

// How much of a settlement has been corrected. The value names go into audit rows.
enum class SettlementCorrectionStatus { none, partial, full };

// "reversal" / "creditNote", and the text form "SettlementCorrectionKind.reversal".
[[nodiscard]] QString settlementCorrectionKindName(SettlementCorrectionKind kind);
[[nodiscard]] QString toString(SettlementCorrectionKind kind);
// "none" / "partial" / "full", and the text form "SettlementCorrectionStatus.none".
[[nodiscard]] QString settlementCorrectionStatusName(SettlementCorrectionStatus status);
[[nodiscard]] QString toString(SettlementCorrectionStatus status);

// One credited bill line of a correction.
struct SettlementCorrectionLine {
  QString name;
  int64_t quantity = 0;   // units credited
  int64_t unitPrice = 0;  // piastres
  bool restocked = false; // whether those units went back to stock

  friend bool operator==(const SettlementCorrectionLine&, const SettlementCorrectionLine&) = default;
};

// One correction of a session settlement, over all the "return" rows it wrote. Amounts are
// positive piastres here; the rows on disk carry them negated.
struct SettlementCorrection {
  QString id;  // the correction's first row
  SettlementCorrectionKind kind = SettlementCorrectionKind::creditNote;
  QString settlementId;  // empty when the row names none
  QString sessionId;     // empty when the row names none
  int64_t amount = 0;    // money given back, tax included
  int64_t tax = 0;       // tax included in amount
  // Just written: the settlement's method. Read back: "mixed" for a mixed settlement, otherwise
  // the first row's method.
  QString paymentMethod;
  QString reason;
  QString employeeId;
  DateTime createdAt;  // local
  std::optional<QString> actorName;  // the actor's username; none when the user is unknown
  // Filled only for a correction just written; empty when read back.
  std::vector<SettlementCorrectionLine> lines;

  friend bool operator==(const SettlementCorrection&, const SettlementCorrection&) = default;
};

void PrintTo(SettlementCorrectionKind kind, std::ostream* os);
void PrintTo(SettlementCorrectionStatus status, std::ostream* os);
void PrintTo(const SettlementCorrectionLine& line, std::ostream* os);
void PrintTo(const SettlementCorrection& correction, std::ostream* os);

}  // namespace orvanta
