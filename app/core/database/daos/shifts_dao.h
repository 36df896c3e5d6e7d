#pragma once

#include "core/database/tables/shifts_table.h"

#include <QString>

#include <optional>

namespace orvanta {

class AppDatabase;

// Cash-drawer shifts (`shifts`). Runs on the database worker inside the caller's transaction;
// reads leave soft-deleted shifts out.
class ShiftsDao {
 public:
  explicit ShiftsDao(AppDatabase& db);

  void insertShift(const ShiftsCompanion& row) const;
  // The open shift (no closed_at) opened last, or none.
  [[nodiscard]] std::optional<ShiftModel> getCurrentOpenShift() const;
  // The same shift's id alone: the sort over the open shifts then carries only their ids.
  [[nodiscard]] std::optional<QString> getCurrentOpenShiftId() const;
  [[nodiscard]] std::optional<ShiftModel> getShiftById(const QString& id) const;
  // Closes the shift at `closedAt` (now when none): counted and expected balances, their
  // difference, and the notes (none clears them). The caller checks that the shift exists and is
  // open. The rows changed.
  int closeShift(const QString& shiftId, int64_t actualBalance, int64_t expectedBalance,
                 const std::optional<QString>& notes, std::optional<DateTime> closedAt = std::nullopt) const;

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
