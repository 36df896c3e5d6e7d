/*
 * Builds SQL text that compares and sorts a date-time column by julianday; the column name is
 * spliced into the text, while start and end are bound in that order.
 */
#include "core/database/instant_range.h"

namespace orvanta {

SqlCondition instantBetween(std::string_view column, const DateTime& start, const DateTime& end) {
  std::string sql = "julianday(";
  sql += column;
  sql += ") BETWEEN julianday(?) AND julianday(?)";
  return {std::move(sql), {SqlValue(start), SqlValue(end)}};
}

std::string newestFirst(std::string_view column) {
  std::string sql = "julianday(";
  sql += column;
  sql += ") DESC";
  return sql;
}

std::string oldestFirst(std::string_view column) {
  std::string sql = "julianday(";
  sql += column;
  sql += ") ASC";
  return sql;
}

}  // namespace orvanta
