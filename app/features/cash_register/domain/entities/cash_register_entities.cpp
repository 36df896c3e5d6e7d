/*
 * Writes the cash register's entities as one-line text through PrintTo, the hook GoogleTest looks
 * up to show a value. The optional fields share one helper, so an absent value reads the same in
 * each entity. The text is for reading, not for comparing: some fields that operator== compares
 * are left out.
 */
#include "features/cash_register/domain/entities/expense.h"
#include "features/cash_register/domain/entities/shift.h"
#include "features/cash_register/domain/entities/shift_summary.h"

namespace orvanta {

namespace {

// Writes its own leading comma, so callers add none: an empty closing balance gives ",
// closing=none", one of 5000 gives ", closing=5000". Text is quoted, which keeps an empty note or
// the word none apart from an absent one.
template <class T>
void printOptional(std::ostream* os, const char* name, const std::optional<T>& value) {
  *os << ", " << name << "=";
  if (!value) {
    *os << "none";
  } else if constexpr (std::is_same_v<T, DateTime>) {
    *os << value->toIso8601().toStdString();
  } else if constexpr (std::is_same_v<T, QString>) {
    *os << '"' << value->toStdString() << '"';
  } else {
    *os << *value;
  }
}

}  // namespace

// createdAt and syncedAt are not printed, so two shifts that differ only there are unequal yet
// look alike.
void PrintTo(const Shift& s, std::ostream* os) {
  *os << "Shift{" << s.id.toStdString() << ", employee=" << s.employeeId.toStdString()
      << ", opening=" << s.openingBalance;
  printOptional(os, "closing", s.closingBalance);
  printOptional(os, "actual", s.actualBalance);
  printOptional(os, "difference", s.difference);
  printOptional(os, "notes", s.notes);
  *os << ", openedAt=" << s.openedAt.toIso8601().toStdString();
  printOptional(os, "closedAt", s.closedAt);
  *os << ", updatedAt=" << s.updatedAt.toIso8601().toStdString() << (s.isDeleted ? ", deleted" : "") << "}";
}

void PrintTo(const Expense& e, std::ostream* os) {
  *os << "Expense{" << e.id.toStdString() << ", " << e.category.toStdString() << ", " << e.amount << ", \""
      << e.description.toStdString() << "\", employee=" << e.employeeId.toStdString()
      << ", shift=" << e.shiftId.toStdString() << ", at=" << e.createdAt.toIso8601().toStdString() << "}";
}

void PrintTo(const ShiftSummary& s, std::ostream* os) {
  *os << "ShiftSummary{" << s.shiftId.toStdString() << ", opening=" << s.openingBalance << ", in=" << s.cashIn
      << ", returns=" << s.cashReturns << ", expenses=" << s.cashExpenses << ", expected=" << s.expectedBalance;
  printOptional(os, "actual", s.actualBalance);
  printOptional(os, "difference", s.difference);
  *os << ", counts=" << s.salesCount << "/" << s.returnsCount << "/" << s.expensesCount << ", tenders={";
  // The map iterates in key order, so equal totals print alike whatever order they were added in.
  for (const auto& [method, amount] : s.tenderTotals) *os << method.toStdString() << ":" << amount << " ";
  *os << "}, movements=[";
  // Movements keep their stored order, which equality also depends on.
  for (const DrawerMovement& m : s.movements) {
    PrintTo(m, os);
    *os << " ";
  }
  *os << "]}";
}

}  // namespace orvanta
