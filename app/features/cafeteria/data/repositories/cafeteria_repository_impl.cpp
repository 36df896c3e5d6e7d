/*
 * Runs the cafeteria's operations as futures and turns what they throw into failures for the
 * caller. Each public method hands a body to run, which builds a data source for that one call
 * inside the repository operation and maps errors through the method's FailureMap. The writes then
 * chain a continuation that puts the changed records on the sync queue, only when the result is
 * ok, and passes the result on unchanged. Reads have no such step.
 */
#include "features/cafeteria/data/repositories/cafeteria_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/repository_operation.h"
#include "core/error/exceptions.h"
#include "core/error/failure_map.h"
#include "core/services/sync_queue.h"
#include "core/utils/clock.h"
#include "core/utils/continuation_context.h"
#include "core/utils/logger.h"
#include "core/utils/tax_policy.h"
#include "features/cafeteria/data/datasources/cafeteria_local_data_source.h"
#include "features/inventory/domain/repositories/stock_mutation_port.h"

#include <QObject>

namespace orvanta {

namespace {

// Given only to the fallback of both failure maps, not to the kinds they keep or give a standard
// code.
const FailureLog kOperationFailedLog = FailureLog::error(QStringLiteral("Cafeteria operation failed"));

// The failures of an operation: the kinds it claims come first (as `claimed` words them); a
// database refusal keeps its message and code, a refused right is always PERMISSION_DENIED, and
// anything else is the operation's DatabaseFailure of its prefix and the error's text form.
FailureMap orderFailures(const FailureMap& claimed, const char* prefix, const char* code) {
  return claimed.keeping({Thrown::database})
      .withStandardCode({Thrown::permission})
      .otherwise(FailureKind::Database, FailureText::afterTextForm(QString::fromUtf8(prefix)),
                 FailureCode::fixed(QString::fromLatin1(code)), kOperationFailedLog);
}

// The voids answer anything they do not claim with one fixed message.
const FailureMap kVoidFailures =
    FailureMap()
        .keeping({Thrown::database, Thrown::validation, Thrown::conflict})
        .withStandardCode({Thrown::permission})
        .otherwise(FailureKind::Unexpected, FailureText::fixed(QStringLiteral("فشل إلغاء البند. حاول مرة أخرى")),
                   FailureCode::standard(), kOperationFailedLog);

// High goes to new orders, to completeOrder and to walk-in sales; normal goes to the order row of
// a status change, to links and to voids.
constexpr int kNormal = static_cast<int>(SyncPriority::normal);
constexpr int kHigh = static_cast<int>(SyncPriority::high);

// The change is committed; a record the queue missed is picked up by a later full sync.
void queueRecord(const std::shared_ptr<SyncQueue>& syncQueue, int priority, const QString& recordId,
                 const char* collection) {
  // The queue is optional: without one the write still succeeds and nothing is queued.
  if (!syncQueue) return;
  // An exception must not leave this function, because the continuations call it before returning
  // the result of a write that already took effect. It is logged as a warning instead.
  try {
    (void)syncQueue->queueRecord(static_cast<SyncPriority>(priority), recordId, QString::fromLatin1(collection));
  } catch (const std::exception& e) {
    Logger::warning(QStringLiteral("Failed to queue cafeteria sync record %1").arg(recordId), QString::fromUtf8(e.what()));
  }
}

}  // namespace

// The QObject made here is the context handed to the continuation of each write. A QObject belongs
// to the thread that creates it, so the thread constructing the repository matters.
CafeteriaRepositoryImpl::CafeteriaRepositoryImpl(std::shared_ptr<AppDatabase> database,
                                                 std::shared_ptr<StockMutationPort> stock,
                                                 std::shared_ptr<const TaxPolicy> taxPolicy,
                                                 std::shared_ptr<SyncQueue> syncQueue,
                                                 std::shared_ptr<const Clock> clock)
    : database_(std::move(database)),
      stock_(std::move(stock)),
      taxPolicy_(std::move(taxPolicy)),
      syncQueue_(std::move(syncQueue)),
      clock_(std::move(clock)),
      context_(std::make_unique<QObject>()) {}

// Defined here, where QObject is a complete type, as unique_ptr needs in order to delete context_.
CafeteriaRepositoryImpl::~CafeteriaRepositoryImpl() = default;

template <class T, class Body>
Future<T> CafeteriaRepositoryImpl::run(Body body, const FailureMap& failures) const {
  // The lambda copies the shared pointers instead of capturing this, so the stock port, tax policy
  // and clock stay alive until the operation is done, even if the repository goes first.
  return runRepositoryOperation<T>(
      *database_, failures,
      [stock = stock_, tax = taxPolicy_, clock = clock_, body = std::move(body)](AppDatabase& d) mutable {
        // The data source lives only for this call, so a body must return values and never a
        // reference or pointer into it.
        const CafeteriaLocalDataSource source(d, stock, tax, clock);
        return body(source);
      });
}

Future<std::vector<CafeteriaOrder>> CafeteriaRepositoryImpl::getActiveOrders() {
  return run<std::vector<CafeteriaOrder>>([](const CafeteriaLocalDataSource& s) { return s.getActiveOrders(); },
                                          orderFailures({}, "فشل الحصول على الطلبات النشطة: ", "GET_ACTIVE_ORDERS_FAILED"));
}

Future<std::vector<CafeteriaOrder>> CafeteriaRepositoryImpl::getOrderHistory(const DateTime& startDate,
                                                                            const DateTime& endDate) {
  return run<std::vector<CafeteriaOrder>>(
      [startDate, endDate](const CafeteriaLocalDataSource& s) { return s.getOrderHistory(startDate, endDate); },
      orderFailures({}, "فشل الحصول على سجل الطلبات: ", "GET_ORDER_HISTORY_FAILED"));
}

Future<CafeteriaOrder> CafeteriaRepositoryImpl::createOrder(const std::optional<QString>& customerName,
                                                            const QString& employeeId,
                                                            const std::vector<OrderItem>& items,
                                                            const std::optional<QString>& requestId,
                                                            const std::optional<QString>& sessionId, int64_t total) {
  // The data source's own line checks are validations; the engine's refusals come wrapped.
  auto write = run<CafeteriaOrder>(
      [=](const CafeteriaLocalDataSource& s) {
        // The capture by value copies the objects behind the reference parameters. The body can
        // therefore run after the caller's own arguments are gone, which a capture by reference
        // would not allow.
        return s.createOrder(customerName, employeeId, items, requestId, sessionId, total);
      },
      orderFailures(FailureMap().keeping({Thrown::validation}), "فشل إنشاء طلب الكافتيريا: ", "CREATE_ORDER_FAILED"));
  // The id comes from the returned order, since the caller does not know it beforehand. The queue
  // pointer is copied so that the continuation does not depend on this.
  return write.then(continuationContext(context_.get()), [queue = syncQueue_](Result<CafeteriaOrder> r) {
    if (r.isOk()) queueRecord(queue, kHigh, r.value().id, "cafeteria_orders");
    return r;
  });
}

Future<CafeteriaOrder> CafeteriaRepositoryImpl::updateOrderStatus(const QString& orderId, OrderStatus status,
                                                                  const QString& employeeId) {
  auto write = run<CafeteriaOrder>(
      [=](const CafeteriaLocalDataSource& s) { return s.updateOrderStatus(orderId, status, employeeId); },
      orderFailures(FailureMap().keeping({Thrown::validation, Thrown::conflict}), "فشل تحديث حالة الطلب: ",
                    "UPDATE_ORDER_STATUS_FAILED"));
  return write.then(continuationContext(context_.get()), [queue = syncQueue_, status](Result<CafeteriaOrder> r) {
    if (r.isOk()) {
      queueRecord(queue, kNormal, r.value().id, "cafeteria_orders");
      // The sale is queued under the order's id, not an id of its own. Completing a walk-in order
      // thus queues two records, the order at normal and the sale at high priority; any other
      // status, or an order on a tab, queues the order alone.
      if (status == OrderStatus::completed && r.value().isWalkIn()) queueRecord(queue, kHigh, r.value().id, "sales");
    }
    return r;
  });
}

Future<CafeteriaOrder> CafeteriaRepositoryImpl::completeOrder(const QString& orderId, const QString& employeeId,
                                                              PaymentMethodKind paymentMethod,
                                                              const std::optional<QString>& customerId,
                                                              const std::optional<CreditOverride>& creditOverride,
                                                              std::optional<int64_t> taxRateBps) {
  // A missing order is answered with its standard code. A conflict, which updateOrderStatus keeps,
  // is not claimed here and ends as COMPLETE_ORDER_FAILED.
  auto write = run<CafeteriaOrder>(
      [=](const CafeteriaLocalDataSource& s) {
        return s.completeOrder(orderId, employeeId, paymentMethod, customerId, creditOverride, taxRateBps);
      },
      orderFailures(FailureMap().keeping({Thrown::validation}).withStandardCode({Thrown::notFound}), "فشل إتمام الطلب: ",
                    "COMPLETE_ORDER_FAILED"));
  return write.then(continuationContext(context_.get()), [queue = syncQueue_](Result<CafeteriaOrder> r) {
    if (r.isOk()) {
      queueRecord(queue, kHigh, r.value().id, "cafeteria_orders");
      // No status test is needed as in updateOrderStatus, because completing is all this method
      // asks for. An order on a tab queues no sale here.
      if (r.value().isWalkIn()) queueRecord(queue, kHigh, r.value().id, "sales");
    }
    return r;
  });
}

Future<CafeteriaOrder> CafeteriaRepositoryImpl::linkOrderToSession(const QString& employeeId, const QString& orderId,
                                                                   const QString& sessionId) {
  // The empty map claims nothing, so validations and conflicts also come back as
  // LINK_ORDER_TO_SESSION_FAILED, with the prefix before the error's text.
  auto write = run<CafeteriaOrder>(
      [=](const CafeteriaLocalDataSource& s) { return s.linkOrderToSession(employeeId, orderId, sessionId); },
      orderFailures({}, "فشل ربط الطلب بالجلسة: ", "LINK_ORDER_TO_SESSION_FAILED"));
  return write.then(continuationContext(context_.get()), [queue = syncQueue_](Result<CafeteriaOrder> r) {
    if (r.isOk()) queueRecord(queue, kNormal, r.value().id, "cafeteria_orders");
    return r;
  });
}

Future<void> CafeteriaRepositoryImpl::voidTabOrder(const QString& employeeId, const QString& orderId,
                                                   const QString& reason) {
  auto write = run<void>(
      [=](const CafeteriaLocalDataSource& s) { s.voidSessionOrder(employeeId, orderId, reason); }, kVoidFailures);
  // A void result carries no order, so the id is captured from the arguments.
  return write.then(continuationContext(context_.get()), [queue = syncQueue_, orderId](Result<void> r) {
    if (r.isOk()) queueRecord(queue, kNormal, orderId, "cafeteria_orders");
    return r;
  });
}

Future<std::optional<CafeteriaOrder>> CafeteriaRepositoryImpl::voidTabOrderItem(const QString& employeeId,
                                                                                const QString& itemId,
                                                                                const QString& orderId,
                                                                                const QString& reason) {
  auto write = run<std::optional<CafeteriaOrder>>(
      [=](const CafeteriaLocalDataSource& s) { return s.voidSessionOrderItem(employeeId, itemId, orderId, reason); },
      kVoidFailures);
  return write.then(continuationContext(context_.get()), [queue = syncQueue_, orderId](Result<std::optional<CafeteriaOrder>> r) {
    if (r.isOk()) {
      queueRecord(queue, kNormal, orderId, "cafeteria_orders");
      // The voided order is always queued on success, and an order that comes back is queued as a
      // second record. If voiding a line of A returns B, both A and B are queued; if nothing comes
      // back, only A is.
      if (r.value()) queueRecord(queue, kNormal, r.value()->id, "cafeteria_orders");
    }
    return r;
  });
}

}  // namespace orvanta
