#pragma once

#include "core/database/ledgers/money_event.h"

#include <QHash>
#include <QString>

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

  // On the database worker: every user and customer once, then the sessions, transactions and
  // item rows of `events`, each set in one statement.
  [[nodiscard]] static SalesHistoryDisplayData read(AppDatabase& db, const std::vector<MoneyEvent>& events);

  // "غير مسجل" for none, "موظف غير متاح" for an id not in the map.
  [[nodiscard]] QString employee(const std::optional<QString>& id) const;
  // "زائر" for none, "عميل غير متاح" for an id not in the map.
  [[nodiscard]] QString customer(const std::optional<QString>& id) const;

  friend bool operator==(const SalesHistoryDisplayData&, const SalesHistoryDisplayData&) = default;
};

}  // namespace orvanta
