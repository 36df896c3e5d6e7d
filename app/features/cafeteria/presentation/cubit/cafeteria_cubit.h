#pragma once

#include "core/services/running_sessions_source.h"
#include "core/state/cubit.h"
#include "core/utils/shared_list.h"
#include "features/cafeteria/domain/usecases/cafeteria_usecases.h"

#include <QFuture>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvanta {

class Clock;

enum class CafeteriaView { active, history };

enum class CafeteriaHistoryPeriod { today, last7Days, last30Days };
// "اليوم", "آخر ٧ أيام", "آخر ٣٠ يوم"
[[nodiscard]] QString historyPeriodLabel(CafeteriaHistoryPeriod period);
// 1, 7, 30
[[nodiscard]] int historyPeriodDays(CafeteriaHistoryPeriod period);

struct CafeteriaState {
  bool isLoading = false;
  std::optional<QString> error;
  std::optional<QString> errorCode;  // of the last failed completion
  std::vector<CafeteriaOrder> orders;  // active, oldest first
  std::vector<RunningSession> activeSessions;
  std::vector<ResourceName> resources;
  std::optional<OrderStatus> selectedStatus;
  CafeteriaView view = CafeteriaView::active;
  CafeteriaHistoryPeriod historyPeriod = CafeteriaHistoryPeriod::today;
  SharedList<CafeteriaOrder> historyOrders;  // newest first
  bool isHistoryLoading = false;
  std::optional<QString> historyError;

  [[nodiscard]] std::vector<CafeteriaOrder> filteredOrders() const;
  [[nodiscard]] int activeOrdersCount() const;
  [[nodiscard]] int pendingOrdersCount() const { return countOf(OrderStatus::pending); }
  [[nodiscard]] int preparingOrdersCount() const { return countOf(OrderStatus::preparing); }
  [[nodiscard]] int readyOrdersCount() const { return countOf(OrderStatus::ready); }
  // Piastres: the totals of the pending, preparing and ready orders.
  // None when the sum leaves 64 bits (several orders near the largest amount).
  [[nodiscard]] std::optional<int64_t> activeOrdersTotal() const;

  friend bool operator==(const CafeteriaState&, const CafeteriaState&) = default;

 private:
  [[nodiscard]] int countOf(OrderStatus status) const;
};

// The cafeteria screen's state: the active orders with their filter, the running sessions and
// the resources that name them, and the history of a chosen period. Lives as long as the screen.
// Failed actions leave their message in `error` (and a completion its code in `errorCode`) until
// clearError or the next error; a successful action reloads the active orders.
class CafeteriaCubit : public Cubit<CafeteriaState> {
 public:
  struct UseCases {
    std::shared_ptr<CompleteOrder> completeOrder;
    std::shared_ptr<GetActiveOrders> getActiveOrders;
    std::shared_ptr<RunningSessionsSource> runningSessions;
    std::shared_ptr<GetOrderHistory> getOrderHistory;
    std::shared_ptr<LinkOrderToSession> linkOrderToSession;
    std::shared_ptr<UpdateOrderStatus> updateOrderStatus;
  };

  CafeteriaCubit(UseCases useCases, std::shared_ptr<const Clock> clock);

  QFuture<void> loadActiveOrders();
  QFuture<void> loadSessionOptions();
  QFuture<void> refresh();
  void filterByStatus(std::optional<OrderStatus> status);
  void selectView(CafeteriaView view);
  QFuture<void> loadHistory();
  void selectHistoryPeriod(CafeteriaHistoryPeriod period);
  QFuture<bool> updateStatus(const QString& orderId, OrderStatus status, const QString& employeeId);
  QFuture<bool> linkToSession(const QString& orderId, const QString& sessionId, const QString& employeeId);
  QFuture<bool> completeOrderById(const QString& orderId, const QString& employeeId, PaymentMethodKind paymentMethod,
                                  const std::optional<QString>& customerId,
                                  const std::optional<CreditOverride>& creditOverride,
                                  std::optional<int64_t> taxRateBps);
  void clearError();

  // The history range of `period` on the day of `now`: from 00:00 of the first day to
  // 23:59:59.999 today, local time.
  [[nodiscard]] static std::pair<DateTime, DateTime> historyRange(CafeteriaHistoryPeriod period, const DateTime& now);

 private:
  template <class T>
  QFuture<bool> actionResult(QFuture<Result<T>> future, QString failurePrefix, bool keepsCode);
  void emitError(const QString& message, std::optional<QString> code = std::nullopt);

  UseCases useCases_;
  std::shared_ptr<const Clock> clock_;
};

}  // namespace orvanta
