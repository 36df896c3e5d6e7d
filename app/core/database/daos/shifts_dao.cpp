/*
 * Opens, finds and closes cash-drawer shifts. Both current-shift reads share one condition, so the
 * full row and the bare id come from the same rule. Closing is a partial write that leaves the
 * other columns as they were.
 */
#include "core/database/daos/shifts_dao.h"

#include "core/database/app_database.h"
#include "core/database/instant_range.h"
#include "core/utils/money.h"

namespace orvanta {

ShiftsDao& AppDatabase::shiftsDao() { return dao<ShiftsDao>(); }

ShiftsDao::ShiftsDao(AppDatabase& db) : db_(db) {}

void ShiftsDao::insertShift(const ShiftsCompanion& row) const { db_.shifts().insert(row); }

namespace {

// Even if two shifts were ever left open, the newest one is the current shift.
const std::string kCurrentOpenShift = "WHERE closed_at IS NULL AND is_deleted = 0 ORDER BY " + newestFirst("opened_at") +
                                      " LIMIT 1";

}  // namespace

std::optional<ShiftModel> ShiftsDao::getCurrentOpenShift() const { return db_.shifts().lookup(kCurrentOpenShift); }

std::optional<QString> ShiftsDao::getCurrentOpenShiftId() const {
  // Built once, on the first call; the id is the only column selected, hence at(0) below.
  static const std::string sql = "SELECT id FROM shifts " + kCurrentOpenShift;
  const std::optional<SqlRow> row = db_.selectOne(sql);
  if (!row) return std::nullopt;
  return row->at(0).toText();
}

std::optional<ShiftModel> ShiftsDao::getShiftById(const QString& id) const {
  return db_.shifts().lookup("WHERE id = ? AND is_deleted = 0", {id});
}

int ShiftsDao::closeShift(const QString& shiftId, int64_t actualBalance, int64_t expectedBalance,
                          const std::optional<QString>& notes, std::optional<DateTime> closedAt) const {
  // One instant serves closed_at and updated_at, so the two are equal after a close.
  const DateTime now = closedAt.value_or(DateTime::now());
  ShiftsCompanion update;
  update.closedAt = std::optional<DateTime>(now);
  update.actualBalance = std::optional<int64_t>(actualBalance);
  update.closingBalance = std::optional<int64_t>(expectedBalance);
  // Counted minus expected: 950 counted against 1000 expected stores -50, so a shortage is
  // negative and a surplus positive.
  update.difference = std::optional<int64_t>(
      checkedSubtractSignedInt64(actualBalance, expectedBalance, QStringLiteral("counted - expected cash")));
  update.notes = notes;
  update.updatedAt = now;
  // Matches by id alone, so closing a closed shift again would overwrite its balances and time.
  return db_.shifts().write(update, "WHERE id = ?", {shiftId});
}

}  // namespace orvanta
