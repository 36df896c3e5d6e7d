#pragma once

#include "core/database/ledgers/money_event.h"

#include <QHash>
#include <QString>

#include <utility>
#include <vector>

namespace orvanta {

class AppDatabase;

// What the history shows beside its money events: names of employees, customers and sessions,
// the item lines of sales and the membership discount of settlements. Read after a page
// arrives, so a failure here never hides the events.
struct SalesHistoryDisplayData {
  QHash<QString, QString> employees;                  // user id -> user name
  QHash<QString, QString> customers;                  // customer id -> name
  QHash<QString, QString> sessions;                   // session id -> label
  QHash<QString, std::vector<QString>> items;         // transaction id -> item lines
  QHash<QString, QString> memberDiscounts;            // settlement id -> discount line

  // On the database worker: the users, customers, sessions, transactions and item rows that
  // `events` name, each set in one statement; nothing of rows the events do not name.
  [[nodiscard]] static SalesHistoryDisplayData read(AppDatabase& db, const std::vector<MoneyEvent>& events);

  // The employee filter's list: every user account (a handful), by name.
  [[nodiscard]] static std::vector<std::pair<QString, QString>> employeeChoices(AppDatabase& db);
  // The customer filter's list as it is typed: up to `limit` customers whose name contains `query`
  // as typed ("%" and "_" included), by name; the first ones for a blank query.
  [[nodiscard]] static std::vector<std::pair<QString, QString>> customerChoices(AppDatabase& db, const QString& query,
                                                                               int limit = kCustomerChoices);
  static constexpr int kCustomerChoices = 50;

  // "غير مسجل" for none, "موظف غير متاح" for an id not in the map.
  [[nodiscard]] QString employee(const std::optional<QString>& id) const;
  // "زائر" for none, "عميل غير متاح" for an id not in the map.
  [[nodiscard]] QString customer(const std::optional<QString>& id) const;

  friend bool operator==(const SalesHistoryDisplayData&, const SalesHistoryDisplayData&) = default;
};

}  // namespace orvanta
