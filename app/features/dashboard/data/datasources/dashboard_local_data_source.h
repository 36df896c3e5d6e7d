#pragma once

#include "features/dashboard/domain/repositories/cafeteria_order_day_count.h"

#include <memory>

namespace orvanta {

class AppDatabase;

// The dashboard's one query of its own: one aggregate over `cafeteria_orders` on the worker.
// Times are compared as instants, so rows stored under another UTC offset land on the right day.
class DashboardLocalDataSource final : public CafeteriaOrderDayCount {
 public:
  explicit DashboardLocalDataSource(std::shared_ptr<AppDatabase> database) : database_(std::move(database)) {}

  [[nodiscard]] QFuture<int> countCreatedOn(const DateTime& day) override;
  // The count itself, on the worker.
  [[nodiscard]] static int countCreatedOn(AppDatabase& db, const DateTime& day);

 private:
  std::shared_ptr<AppDatabase> database_;
};

}  // namespace orvanta
