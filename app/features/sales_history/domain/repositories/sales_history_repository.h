#pragma once

#include "core/database/ledgers/money_event.h"
#include "core/error/result.h"
#include "core/utils/date_preset.h"

namespace orvanta {

// Every money event of a period, read through the money-event projection, for a user holding
// viewSalesHistory (checked on each call, read afresh).
class SalesHistoryRepository {
 public:
  virtual ~SalesHistoryRepository() = default;
  virtual Future<MoneyEventPage> load(const QString& actorId, const MoneyEventFilters& filters, const DateRange& range) = 0;
  virtual Future<MoneyEventDetail> getDetail(const QString& actorId, const QString& id) = 0;
};

}  // namespace orvanta
