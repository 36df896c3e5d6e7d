#pragma once

#include "core/security/user.h"
#include "core/state/cubit.h"
#include "features/dashboard/presentation/cubit/dashboard_state.h"

#include <QFuture>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class Clock;
class CountCafeteriaOrdersOnDay;
class GenerateProfitLossReport;
class GetActiveSessions;
class GetAllResources;
class GetLowStockProducts;

// The state holder of the home dashboard, one per shown screen.
//
// A load reads today's profit first (only for a user who may see money figures, and dropped
// again when that right is gone by the time the report answers), then the sessions, the
// resources, today's cafeteria count and the low-stock list together. A failed source leaves
// its figure at 0; an exception out of a source ends the load with `error`. Loads are numbered:
// the states of a load that a newer one overtook are never published, so an older answer never
// replaces a newer one.
class DashboardCubit : public Cubit<DashboardState> {
 public:
  struct Sources {
    std::shared_ptr<GetActiveSessions> getActiveSessions;
    std::shared_ptr<GetAllResources> getAllResources;
    std::shared_ptr<CountCafeteriaOrdersOnDay> countCafeteriaOrdersOnDay;
    std::shared_ptr<GetLowStockProducts> getLowStockProducts;
    std::shared_ptr<GenerateProfitLossReport> generateProfitLossReport;
    // The signed-in user, read afresh on every call.
    std::function<std::optional<User>()> currentUser;
    // Local "now"; the system clock when null.
    std::shared_ptr<const Clock> clock;
  };

  explicit DashboardCubit(Sources sources);

  // Finishes when this load has ended, whether or not its states were published.
  QFuture<void> loadDashboardData();
  QFuture<void> refresh() { return loadDashboardData(); }

  // The dashboard's day: today's local date at 00:00.
  [[nodiscard]] DateTime today() const;

 private:
  struct DayProfit {
    int64_t revenue = 0;
    int64_t unknownCostLineCount = 0;
    int64_t integrityIssueCount = 0;
  };
  struct Load;

  [[nodiscard]] QFuture<DayProfit> profitForDay(const DateTime& day);
  void readFigures(const std::shared_ptr<Load>& load);
  void finish(const std::shared_ptr<Load>& load);
  [[nodiscard]] bool isCurrent(uint64_t number) const { return number == loadNumber_; }

  Sources sources_;
  uint64_t loadNumber_ = 0;  // of the newest load started
};

}  // namespace orvanta
