/*
 * Passes the screen's two requests, a page of events and one event's detail, on to a shared
 * repository and hands back its futures unchanged.
 */
#pragma once

#include "features/sales_history/domain/repositories/sales_history_repository.h"

#include <memory>

namespace orvanta {

class LoadSalesHistory {
 public:
  explicit LoadSalesHistory(std::shared_ptr<SalesHistoryRepository> repository) : repository_(std::move(repository)) {}
  // The range comes before the filters here so that the filters can be left out; load takes them
  // the other way round.
  [[nodiscard]] Future<MoneyEventPage> call(const QString& actorId, const DateRange& range,
                                            const MoneyEventFilters& filters = {}) const {
    return repository_->load(actorId, filters, range);
  }

 private:
  std::shared_ptr<SalesHistoryRepository> repository_;
};

class GetSalesHistoryDetail {
 public:
  explicit GetSalesHistoryDetail(std::shared_ptr<SalesHistoryRepository> repository) : repository_(std::move(repository)) {}
  [[nodiscard]] Future<MoneyEventDetail> call(const QString& actorId, const QString& id) const {
    return repository_->getDetail(actorId, id);
  }

 private:
  std::shared_ptr<SalesHistoryRepository> repository_;
};

}  // namespace orvanta
