#pragma once

#include "core/database/daos/audit_logs_dao.h"
#include "core/database/ledgers/transaction_rows_writer.h"
#include "core/database/tables/cafeteria_order_items_table.h"
#include "core/database/tables/cafeteria_orders_table.h"
#include "core/database/tables/products_table.h"
#include "core/error/failures.h"
#include "core/utils/invoice_calculator.h"
#include "core/utils/ordered_json.h"
#include "features/cafeteria/domain/entities/cafeteria_params.h"
#include "features/inventory/data/datasources/stock_line_mutations.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <tuple>
#include <vector>

namespace orvanta {

// The cafeteria's computations over rows read before: the checks of a change, the rows an order,
// its status change, its walk-in sale or a tab void writes, their stock batches and audit rows.
// No database; the failures are the AppExceptions the data source throws. Amounts in piastres.
class CafeteriaPlanner {
 public:
  CafeteriaPlanner() = delete;

  static const QString kEntityType;  // "cafeteria_order", the audit rows' entity type

  [[noreturn]] static void throwOrderNotFound();
  [[noreturn]] static void throwPermissionDenied();
  [[nodiscard]] static std::optional<QString> trimmedIdOrNone(const std::optional<QString>& text);
  [[nodiscard]] static QString orderIdFor(const std::optional<QString>& requestId);
  [[nodiscard]] static CafeteriaOrder toEntity(const CafeteriaOrderModel& row, std::vector<OrderItem> items);
  [[nodiscard]] static std::vector<OrderItem> itemsOf(const std::vector<CafeteriaOrderItemModel>& rows);

  // One stock batch of an order: outbound issues ("subtraction"), inbound returns ("return").
  [[nodiscard]] static StockLineMutationBatch stockBatch(std::vector<StockLineMutation> lines, const QString& orderId,
                                                         StockDirection direction, const QString& actor,
                                                         const QString& reason);
  // The stock an order's lines give back, at the cost they left with.
  [[nodiscard]] static std::vector<StockLineMutation> returnedLines(const std::vector<CafeteriaOrderItemModel>& items);

  // ---- Creation ----
  // What an order request asked for, as a retried request is compared with the order it stored
  // (replayOf): the total, employee, tab, customer name and the lines in any order.
  using OrderRequest =
      std::tuple<int64_t, QString, std::optional<QString>, std::optional<QString>, QStringList>;
  [[nodiscard]] static OrderRequest orderRequestOf(const CafeteriaOrderModel& stored,
                                                   const std::vector<CafeteriaOrderItemModel>& storedItems);
  [[nodiscard]] static OrderRequest orderRequestOf(const std::optional<QString>& customerName, const QString& employeeId,
                                                   const std::vector<OrderItem>& items,
                                                   const std::optional<QString>& sessionId, int64_t total);
  // A request id that already names another order.
  static const Failure kRequestIdCollision;
  static void requireEnoughStock(const OrderItem& item, const std::optional<ProductModel>& product);
  // The order's line rows, a microsecond apart so they read back in the order taken, with the
  // cost the stock engine charged; and the items as stored.
  struct OrderLines {
    std::vector<CafeteriaOrderItemsCompanion> rows;
    std::vector<OrderItem> items;
  };
  [[nodiscard]] static OrderLines orderLines(const std::vector<OrderItem>& items, const std::vector<QString>& lineIds,
                                             const QString& orderId, const StockLineMutationOutcome& outcome,
                                             const DateTime& now);
  [[nodiscard]] static AuditRow creationAudit(const QString& orderId, const std::optional<QString>& sessionId,
                                              const std::optional<QString>& customerName, int64_t total,
                                              size_t itemsCount, const QString& employeeId, const DateTime& now);

  // ---- Status changes ----
  // A settled order may only move forward in the kitchen; never be cancelled on a settled tab.
  static void rejectSettledKitchenChange(OrderStatus current, const CafeteriaOrderModel& order, OrderStatus requested);
  [[nodiscard]] static CafeteriaOrdersCompanion statusChange(const CafeteriaOrderModel& row, OrderStatus status,
                                                             const DateTime& now);
  [[nodiscard]] static AuditRow statusAudit(const CafeteriaOrderModel& row, OrderStatus status,
                                            const QString& employeeId, const DateTime& now);

  // ---- Walk-in sale ----
  static void requireWalkInTender(PaymentMethodKind paymentMethod);
  // The rate the operator confirmed against the stored one.
  static void requireConfirmedRate(std::optional<int64_t> taxRateBps, int64_t storedRate);
  // The sale's quote at `rateBps`; its net must be the stored order total.
  [[nodiscard]] static InvoiceQuote pricedWalkInSale(const std::vector<CafeteriaOrderItemModel>& lines,
                                                     int64_t orderTotal, int64_t rateBps);
  [[nodiscard]] static TransactionRow walkInSaleRow(const CafeteriaOrderModel& order, const QString& saleId,
                                                    const InvoiceQuote& quote, PaymentMethodKind paymentMethod,
                                                    const QString& employeeId, const std::optional<QString>& shiftId,
                                                    const std::optional<QString>& customerId,
                                                    const std::optional<DateTime>& dueAt, const DateTime& now);
  // One line per order line, each with a new id, at the cost the order line left with.
  [[nodiscard]] static std::vector<TransactionItemRow> walkInSaleItems(const std::vector<CafeteriaOrderItemModel>& lines,
                                                                       const QString& saleId, const InvoiceQuote& quote,
                                                                       const DateTime& now);

  // ---- Links ----
  // The order's own reasons not to join a tab: settled, cancelled or completed.
  static void requireJoinable(const CafeteriaOrderModel& order, bool settled);
  [[nodiscard]] static QString endedTabMessage();
  [[nodiscard]] static AuditRow linkAudit(const CafeteriaOrderModel& row, const QString& sessionId,
                                          const QString& employeeId, const DateTime& now);

  // ---- Tab voids ----
  static void requireTabOrder(const std::optional<CafeteriaOrderModel>& row);
  [[nodiscard]] static AuditRow tabVoidAudit(const CafeteriaOrderModel& order, const QString& reason,
                                             const std::optional<CafeteriaOrderItemModel>& voidedItem,
                                             const std::optional<QString>& replacementOrderId, bool restocked,
                                             const QString& actorId, const DateTime& now);
  // The replacement of a voided order without one line: its row, the stock its lines issue again
  // (lines the void restored, unless the order was completed), and its line rows, a microsecond
  // apart, at the cost issued again or else the cost the line had.
  [[nodiscard]] static CafeteriaOrdersCompanion replacementRow(const CafeteriaOrderModel& voided,
                                                               const QString& replacementId, int64_t voidedLineTotal,
                                                               const DateTime& now);
  [[nodiscard]] static std::vector<StockLineMutation> reissuedLines(
      const CafeteriaOrderModel& voided, const std::vector<CafeteriaOrderItemModel>& remaining,
      const std::vector<QString>& lineIds, const QHash<QString, StockRestoreDisposition>& dispositions);
  [[nodiscard]] static std::vector<CafeteriaOrderItemsCompanion> replacementLines(
      const std::vector<CafeteriaOrderItemModel>& remaining, const std::vector<QString>& lineIds,
      const QString& replacementId, const StockLineMutationOutcome& outcome, const DateTime& now);
};

}  // namespace orvanta
