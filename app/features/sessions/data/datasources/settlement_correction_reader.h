#pragma once

#include "core/database/tables/shifts_table.h"
#include "features/sessions/data/datasources/settlement_correction_planner.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// The settlement corrections' queries. Worker only; engine errors pass up. The states of many
// sessions are read together, in a few queries for all of them, IN lists in slices of
// dao::kIdsPerSlice ids.
class SettlementCorrectionReader {
 public:
  explicit SettlementCorrectionReader(AppDatabase& db);

  // What the states' transaction rows hold: every column (a correction is written from them), or
  // only those a summary shows (the rest at their defaults).
  enum class Rows { whole, forSummary };

  // The states of `sessionIds` in their order; a session without a completed settlement, or
  // whose snapshot cannot be read, carries the failure a read of it alone throws.
  [[nodiscard]] std::vector<StateRead> readStates(const std::vector<QString>& sessionIds, Rows rows = Rows::whole) const;
  // One session's state; throws what readStates records.
  [[nodiscard]] SettlementState readState(const QString& sessionId) const;
  // The summaries of states read together: the actors' names and the mixed settlements' tender
  // parts read once for all; the debt read once per on-account customer. Every read holds a state.
  [[nodiscard]] std::vector<SettlementCorrectionSummary> summaries(const std::vector<StateRead>& reads) const;

  [[nodiscard]] std::optional<TransactionModel> transactionByIdempotencyKey(const QString& key) const;
  [[nodiscard]] std::optional<ShiftModel> currentOpenShift() const;
  [[nodiscard]] std::optional<QString> username(const QString& userId) const;

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
