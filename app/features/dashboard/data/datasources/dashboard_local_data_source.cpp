/*
 * Counts one local day's cafeteria orders. The member overload hands the work to the database's
 * runner; the static one builds the day's bounds, queries, and turns engine errors into
 * DatabaseException.
 */
#include "features/dashboard/data/datasources/dashboard_local_data_source.h"

#include "core/database/app_database.h"
#include "core/database/instant_range.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/error/exceptions.h"

namespace orvanta {

QFuture<int> DashboardLocalDataSource::countCreatedOn(const DateTime& day) {
  // The day is captured by value because the work may run after the caller's reference has ended.
  return database_->run([day](AppDatabase& db) { return countCreatedOn(db, day); });
}

int DashboardLocalDataSource::countCreatedOn(AppDatabase& db, const DateTime& day) {
  const DateTime::Fields date = day.toLocal().fields();
  const DateTime start = DateTime::local(date.year, date.month, date.day);
  const DateTime end = DateTime::local(date.year, date.month, date.day, 23, 59, 59, 999);
  SqlCondition window = instantBetween("created_at", start, end);
  SqlArgs args = window.args;
  // Appended last, since the window's placeholders come before the status one in the SQL.
  args.push_back(SqlValue(QStringLiteral("cancelled")));
  try {
    // IS NOT, unlike <>, also counts rows whose status is NULL.
    const std::optional<SqlRow> row = db.selectOne(
        "SELECT COUNT(id) FROM cafeteria_orders WHERE " + window.sql + " AND is_deleted = 0 AND status IS NOT ?",
        args);
    if (!row || row->at(0).isNull()) return 0;
    return static_cast<int>(row->at(0).toInt());
  } catch (const SqliteException& e) {
    throw DatabaseException(QStringLiteral("تعذر حساب طلبات الكافتيريا: ") + QString::fromStdString(e.engineMessage()));
  }
}

}  // namespace orvanta
