#pragma once

#include "core/database/tender_split.h"
#include "features/sessions/domain/entities/settlement_correction.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace orvanta {

// What the correction dialog holds while it is open, and every figure it derives from it. No
// widgets: the dialog edits these fields and renders the derived values. Amounts in piastres.
struct SettlementCorrectionForm {
  enum class Mode { reversal, partial };
  enum class PartialBy { amount, lines };

  struct CountedLine {
    CorrectableLine line;
    int64_t count = 0;
  };

  SettlementCorrectionSummary summary;
  QString requestId;  // every credit note sent from one dialog carries it
  QString reason;
  QString amountText;
  Mode mode = Mode::reversal;
  PartialBy partialBy = PartialBy::amount;
  std::map<QString, int64_t> creditedCounts;   // by line ref
  std::map<QString, int64_t> returnedCounts;   // by line ref
  bool acknowledged = false;
  std::map<int64_t, int64_t> manualAllocation;  // by tender ordinal
  bool allocationEdited = false;

  [[nodiscard]] int64_t remaining() const { return summary.remaining(); }
  [[nodiscard]] std::vector<CountedLine> creditedLines() const;
  [[nodiscard]] std::vector<CountedLine> returnedLines() const;
  [[nodiscard]] std::vector<CountedLine> affectedLines() const;
  // Lines the reversal may return to stock, and lines a credit note may still credit, with the
  // most units each row may count.
  [[nodiscard]] std::vector<CountedLine> restockableRows() const;
  [[nodiscard]] std::vector<CountedLine> creditableRows() const;

  [[nodiscard]] int64_t amount() const;
  [[nodiscard]] int64_t tax() const;
  [[nodiscard]] bool valid() const;
  // The refund spread over the tender parts: the operator's once edited, else the proposal (empty
  // when no spread fits).
  [[nodiscard]] std::map<int64_t, int64_t> allocation() const;
  // One entry per tender part, in the summary's order.
  [[nodiscard]] std::vector<RefundAllocationEntry> validatedAllocation() const;
  [[nodiscard]] std::optional<QString> allocationError() const;
  [[nodiscard]] bool canConfirm() const;
  // Whether money leaves the current shift's drawer: a cash settlement, a cash part in the spread
  // of a mixed one, or more than the on-account customer still owes.
  [[nodiscard]] bool drawerAffected() const;
  // "المتبقي بعد التصحيح" as a number; none when the values are not valid.
  [[nodiscard]] std::optional<int64_t> remainingAfter() const;

  // Changes one tender part's amount by hand: the spread is the operator's from now on.
  void editAllocation(int64_t ordinal, int64_t amount);
  void resetAllocation();
};

}  // namespace orvanta
