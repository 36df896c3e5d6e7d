#pragma once

#include "features/sales_history/domain/repositories/sales_history_repository.h"

#include <memory>

namespace orvanta {

class AppDatabase;

// The history over the local file. A permission, not-found or validation exception keeps its
// message; anything else is "تعذر تحميل سجل المبيعات".
class SalesHistoryRepositoryImpl final : public SalesHistoryRepository {
 public:
  explicit SalesHistoryRepositoryImpl(std::shared_ptr<AppDatabase> database) : database_(std::move(database)) {}

  Future<MoneyEventPage> load(const QString& actorId, const MoneyEventFilters& filters, const DateRange& range) override;
  Future<MoneyEventDetail> getDetail(const QString& actorId, const QString& id) override;

 private:
  std::shared_ptr<AppDatabase> database_;
};

}  // namespace orvanta
