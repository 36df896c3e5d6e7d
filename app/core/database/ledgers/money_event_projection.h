#pragma once

#include "core/database/ledgers/money_event.h"

namespace orvanta {

class AppDatabase;

// The read model behind the money history: a period's transactions, completed sessions, loyalty
// redemptions and package entries as one sorted list of events, each linked to the events it
// belongs with. Every load reads in one database transaction. Runs on the database worker.
class MoneyEventProjection {
 public:
  explicit MoneyEventProjection(AppDatabase& db) : db_(db) {}

  // ValidationException VALIDATION_ERROR "نهاية الفترة تسبق بدايتها" when `end` is before `start`.
  [[nodiscard]] MoneyEventPage load(const DateTime& start, const DateTime& end,
                                    const MoneyEventFilters& filters = {}) const;
  // The totals of load(start, end, filters), summed as the period's rows are read, without
  // building the events. Same failures as load.
  [[nodiscard]] MoneyEventTotals totals(const DateTime& start, const DateTime& end,
                                        const MoneyEventFilters& filters = {}) const;
  // One event with its related events, rebuilt from the instant of its source row.
  [[nodiscard]] std::optional<MoneyEventDetail> getDetail(const QString& id) const;

  // The kind of a transaction row, by its key, notes, type and payment method.
  [[nodiscard]] static QString transactionKind(const QString& type, const QString& method,
                                               const std::optional<QString>& key, const std::optional<QString>& notes);

 private:
  [[nodiscard]] MoneyEventPage loadInTransaction(const DateTime& start, const DateTime& end,
                                                 const MoneyEventFilters& filters) const;

  AppDatabase& db_;
};

}  // namespace orvanta
