#pragma once

#include "core/error/failure_map.h"
#include "features/cafeteria/domain/repositories/cafeteria_repository.h"

#include <QObject>

#include <memory>

namespace orvanta {

class AppDatabase;
class Clock;
class StockMutationPort;
class SyncQueue;
class TaxPolicy;

// The cafeteria over the local file. Holds no mutable state: each operation is one worker
// request over a CafeteriaLocalDataSource. After a committed change the order (and a walk-in
// order's sale) is noted on the sync queue; a queue failure is logged and never turns the
// committed change into a failure.
class CafeteriaRepositoryImpl final : public CafeteriaRepository {
 public:
  CafeteriaRepositoryImpl(std::shared_ptr<AppDatabase> database, std::shared_ptr<StockMutationPort> stock,
                          std::shared_ptr<const TaxPolicy> taxPolicy, std::shared_ptr<SyncQueue> syncQueue,
                          std::shared_ptr<const Clock> clock);
  ~CafeteriaRepositoryImpl() override;

  Future<std::vector<CafeteriaOrder>> getActiveOrders() override;
  Future<std::vector<CafeteriaOrder>> getOrderHistory(const DateTime& startDate, const DateTime& endDate) override;
  Future<CafeteriaOrder> createOrder(const std::optional<QString>& customerName, const QString& employeeId,
                                     const std::vector<OrderItem>& items, const std::optional<QString>& requestId,
                                     const std::optional<QString>& sessionId, int64_t total) override;
  Future<CafeteriaOrder> updateOrderStatus(const QString& orderId, OrderStatus status,
                                           const QString& employeeId) override;
  Future<CafeteriaOrder> completeOrder(const QString& orderId, const QString& employeeId,
                                       PaymentMethodKind paymentMethod, const std::optional<QString>& customerId,
                                       const std::optional<CreditOverride>& creditOverride,
                                       std::optional<int64_t> taxRateBps) override;
  Future<CafeteriaOrder> linkOrderToSession(const QString& employeeId, const QString& orderId,
                                            const QString& sessionId) override;
  Future<void> voidTabOrder(const QString& employeeId, const QString& orderId, const QString& reason) override;
  Future<std::optional<CafeteriaOrder>> voidTabOrderItem(const QString& employeeId, const QString& itemId,
                                                         const QString& orderId, const QString& reason) override;

 private:
  template <class T, class Body>
  Future<T> run(Body body, const FailureMap& failures) const;

  std::shared_ptr<AppDatabase> database_;
  std::shared_ptr<StockMutationPort> stock_;
  std::shared_ptr<const TaxPolicy> taxPolicy_;
  std::shared_ptr<SyncQueue> syncQueue_;
  std::shared_ptr<const Clock> clock_;
  // Sync records are noted on the thread that built the repository (the UI thread).
  std::unique_ptr<QObject> context_;
};

}  // namespace orvanta
