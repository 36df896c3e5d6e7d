/*
 * Turns correction kinds, correction statuses and whole corrections into text. The name functions
 * map an enumerator to a bare word, the toString overloads put the enum's type name in front of
 * that word, and the PrintTo overloads stream the result as UTF-8 under the signature GoogleTest
 * looks for when it prints a value.
 */
#include "core/database/ledgers/settlement_correction.h"

namespace orvanta {

QString settlementCorrectionKindName(SettlementCorrectionKind kind) {
  switch (kind) {
    case SettlementCorrectionKind::reversal:
      return QStringLiteral("reversal");
    case SettlementCorrectionKind::creditNote:
      return QStringLiteral("creditNote");
  }
  // Reached only by a value outside the enumerators, such as a cast integer, which then reads as a
  // credit note.
  return QStringLiteral("creditNote");
}

QString toString(SettlementCorrectionKind kind) {
  return QStringLiteral("SettlementCorrectionKind.") + settlementCorrectionKindName(kind);
}

// Changing a word here would make new audit rows differ from those already written.
QString settlementCorrectionStatusName(SettlementCorrectionStatus status) {
  switch (status) {
    case SettlementCorrectionStatus::none:
      return QStringLiteral("none");
    case SettlementCorrectionStatus::partial:
      return QStringLiteral("partial");
    case SettlementCorrectionStatus::full:
      return QStringLiteral("full");
  }
  return QStringLiteral("none");
}

QString toString(SettlementCorrectionStatus status) {
  return QStringLiteral("SettlementCorrectionStatus.") + settlementCorrectionStatusName(status);
}

void PrintTo(SettlementCorrectionKind kind, std::ostream* os) { *os << toString(kind).toStdString(); }

void PrintTo(SettlementCorrectionStatus status, std::ostream* os) { *os << toString(status).toStdString(); }

void PrintTo(const SettlementCorrectionLine& line, std::ostream* os) {
  *os << "{" << line.name.toStdString() << " x" << line.quantity << " @" << line.unitPrice
      << (line.restocked ? " restocked" : "") << "}";
}

// Prints only the number of lines and leaves out actorName, so two corrections that differ just
// there look alike in the output although operator== tells them apart.
void PrintTo(const SettlementCorrection& c, std::ostream* os) {
  *os << "SettlementCorrection{" << c.id.toStdString() << ", " << toString(c.kind).toStdString() << ", settlement "
      << c.settlementId.toStdString() << ", session " << c.sessionId.toStdString() << ", " << c.amount << " (tax "
      << c.tax << "), " << c.paymentMethod.toStdString() << ", \"" << c.reason.toStdString() << "\", by "
      << c.employeeId.toStdString() << " at " << c.createdAt.toDisplayText().toStdString() << ", "
      << c.lines.size() << " lines}";
}

}  // namespace orvanta
