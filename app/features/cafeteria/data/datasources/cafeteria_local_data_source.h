#pragma once

#include "core/database/instant_range.h"
#include "core/database/tables/cafeteria_order_items_table.h"
#include "core/database/tables/cafeteria_orders_table.h"
#include "features/cafeteria/domain/entities/cafeteria_params.h"
#include "features/inventory/domain/repositories/stock_mutation_port.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;
class Clock;
class StockMutationPort;
class TaxPolicy;

// The cafeteria's reads and writes on the database worker. Every change is one transaction
// (joined into the caller's when one is open): the order rows, their stock through the stock
// engine, a walk-in order's sale and the audit row are written together or not at all. The
// acting user is read afresh inside each change: an existing active account for creating,
// moving and linking orders, createSale for a change that writes a walk-in sale, voidTabItem for
// the tab voids. Amounts are piastres. Throws the exceptions of the core conventions.
class CafeteriaLocalDataSource {
 public:
  CafeteriaLocalDataSource(AppDatabase& db, std::shared_ptr<StockMutationPort> stock,
                           std::shared_ptr<const TaxPolicy> taxPolicy, std::shared_ptr<const Clock> clock);

  [[nodiscard]] std::vector<CafeteriaOrder> getActiveOrders() const;
  [[nodiscard]] std::vector<CafeteriaOrder> getOrderHistory(const DateTime& startDate, const DateTime& endDate) const;

  CafeteriaOrder createOrder(const std::optional<QString>& customerName, const QString& employeeId,
                             const std::vector<OrderItem>& items, const std::optional<QString>& requestId,
                             const std::optional<QString>& sessionId, int64_t total) const;
  CafeteriaOrder updateOrderStatus(const QString& orderId, OrderStatus status, const QString& employeeId,
                                   PaymentMethodKind paymentMethod = PaymentMethodKind::cash,
                                   const std::optional<QString>& customerId = std::nullopt,
                                   const std::optional<CreditOverride>& creditOverride = std::nullopt,
                                   std::optional<int64_t> taxRateBps = std::nullopt) const;
  CafeteriaOrder completeOrder(const QString& orderId, const QString& employeeId, PaymentMethodKind paymentMethod,
                               const std::optional<QString>& customerId,
                               const std::optional<CreditOverride>& creditOverride,
                               std::optional<int64_t> taxRateBps) const;
  CafeteriaOrder linkOrderToSession(const QString& employeeId, const QString& orderId, const QString& sessionId) const;
  void voidSessionOrder(const QString& employeeId, const QString& orderId, const QString& reason) const;
  std::optional<CafeteriaOrder> voidSessionOrderItem(const QString& employeeId, const QString& itemId,
                                                     const QString& orderId, const QString& reason) const;

  [[nodiscard]] bool isOrderFinanciallySettled(const CafeteriaOrderModel& order) const;

  // "cafeteria-order:" + the trimmed request id as a version 5 UUID in the URL namespace; a random
  // version 4 UUID when there is no request id or it is blank.
  [[nodiscard]] static QString orderIdFor(const std::optional<QString>& requestId);

 private:
  [[nodiscard]] DateTime nowLocal() const;
  [[nodiscard]] CafeteriaOrder getOrderByIdInternal(const QString& orderId) const;
  void requireActiveUser(const QString& userId) const;
  void validateOrderItems(const std::vector<OrderItem>& items) const;
  void ensureSessionIsOpen(const QString& sessionId) const;
  void ensureWalkInSale(const std::optional<CreditOverride>& creditOverride, const std::optional<QString>& customerId,
                        const QString& employeeId, const DateTime& now, const CafeteriaOrderModel& order,
                        PaymentMethodKind paymentMethod, std::optional<int64_t> taxRateBps) const;
  QHash<QString, StockRestoreDisposition> voidTabOrder(const QString& actor, const DateTime& now,
                                                       const CafeteriaOrderModel& order, const QString& reason,
                                                       const std::optional<CafeteriaOrderItemModel>& voidedItem,
                                                       const std::optional<QString>& replacementOrderId) const;
  void reissueRemainingLines(const QString& actor, const DateTime& now, const CafeteriaOrderModel& voided,
                             const std::vector<CafeteriaOrderItemModel>& remaining, const QString& replacementId,
                             const QHash<QString, StockRestoreDisposition>& dispositions,
                             int64_t voidedLineTotal) const;
  QHash<QString, StockRestoreDisposition> returnStock(const CafeteriaOrderModel& order, const QString& actor) const;

  AppDatabase& db_;
  std::shared_ptr<StockMutationPort> stock_;
  std::shared_ptr<const TaxPolicy> taxPolicy_;
  std::shared_ptr<const Clock> clock_;
};

}  // namespace orvanta
