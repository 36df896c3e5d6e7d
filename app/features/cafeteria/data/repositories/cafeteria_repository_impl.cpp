#include "features/cafeteria/data/repositories/cafeteria_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/repository_operation.h"
#include "core/error/exceptions.h"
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

// Which exception kinds an operation reports as their own failure kind; every other exception
// becomes the operation's fallback failure. A database refusal always keeps its message and code
// and a refused right is always PERMISSION_DENIED.
struct FailureMapping {
  bool validation = false;
  bool conflict = false;
  bool notFound = false;
  QString prefix;     // of the fallback's message, before the exception's text form
  QString code;       // of the fallback
  bool unexpected = false;  // the fallback is the fixed UnexpectedFailure of the voids
};

QString textForm(const std::exception& e) {
  if (const auto* app = dynamic_cast<const AppException*>(&e)) return app->toString();
  return QString::fromUtf8(e.what());
}

Failure mapFailure(const std::exception_ptr& error, const FailureMapping& m) {
  try {
    std::rethrow_exception(error);
  } catch (const DatabaseException& e) {
    return DatabaseFailure(e.message(), e.code());
  } catch (const PermissionException& e) {
    return PermissionFailure(e.message());
  } catch (const ValidationException& e) {
    if (m.validation) return ValidationFailure(e.message(), e.code());
    return m.unexpected ? UnexpectedFailure(m.prefix) : DatabaseFailure(m.prefix + textForm(e), m.code);
  } catch (const ConflictException& e) {
    if (m.conflict) return ConflictFailure(e.message(), e.code());
    return m.unexpected ? UnexpectedFailure(m.prefix) : DatabaseFailure(m.prefix + textForm(e), m.code);
  } catch (const NotFoundException& e) {
    if (m.notFound) return NotFoundFailure(e.message());
    return m.unexpected ? UnexpectedFailure(m.prefix) : DatabaseFailure(m.prefix + textForm(e), m.code);
  } catch (const std::exception& e) {
    Logger::error(QStringLiteral("Cafeteria operation failed"), textForm(e));
    return m.unexpected ? UnexpectedFailure(m.prefix) : DatabaseFailure(m.prefix + textForm(e), m.code);
  } catch (...) {
    return m.unexpected ? UnexpectedFailure(m.prefix) : DatabaseFailure(m.prefix + QStringLiteral("unknown error"), m.code);
  }
}

FailureMapping readMapping(const char* prefix, const char* code) {
  return {false, false, false, QString::fromUtf8(prefix), QString::fromLatin1(code), false};
}

const FailureMapping& voidMapping() {
  static const FailureMapping m{true, true, false, QStringLiteral("فشل إلغاء البند. حاول مرة أخرى"), QString(), true};
  return m;
}

constexpr int kNormal = static_cast<int>(SyncPriority::normal);
constexpr int kHigh = static_cast<int>(SyncPriority::high);

// The change is committed; a record the queue missed is picked up by a later full sync.
void queueRecord(const std::shared_ptr<SyncQueue>& syncQueue, int priority, const QString& recordId,
                 const char* collection) {
  if (!syncQueue) return;
  try {
    (void)syncQueue->queueRecord(static_cast<SyncPriority>(priority), recordId, QString::fromLatin1(collection));
  } catch (const std::exception& e) {
    Logger::warning(QStringLiteral("Failed to queue cafeteria sync record %1").arg(recordId), QString::fromUtf8(e.what()));
  }
}

}  // namespace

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

CafeteriaRepositoryImpl::~CafeteriaRepositoryImpl() = default;

template <class T, class Body, class Map>
Future<T> CafeteriaRepositoryImpl::run(Body body, Map mapping) const {
  return runRepositoryOperation<T>(
      *database_, [mapping = std::move(mapping)](const std::exception_ptr& error) { return mapFailure(error, mapping); },
      [stock = stock_, tax = taxPolicy_, clock = clock_, body = std::move(body)](AppDatabase& d) mutable {
        const CafeteriaLocalDataSource source(d, stock, tax, clock);
        return body(source);
      });
}

Future<std::vector<CafeteriaOrder>> CafeteriaRepositoryImpl::getActiveOrders() {
  return run<std::vector<CafeteriaOrder>>([](const CafeteriaLocalDataSource& s) { return s.getActiveOrders(); },
                                          readMapping("فشل الحصول على الطلبات النشطة: ", "GET_ACTIVE_ORDERS_FAILED"));
}

Future<std::vector<CafeteriaOrder>> CafeteriaRepositoryImpl::getOrderHistory(const DateTime& startDate,
                                                                            const DateTime& endDate) {
  return run<std::vector<CafeteriaOrder>>(
      [startDate, endDate](const CafeteriaLocalDataSource& s) { return s.getOrderHistory(startDate, endDate); },
      readMapping("فشل الحصول على سجل الطلبات: ", "GET_ORDER_HISTORY_FAILED"));
}

Future<CafeteriaOrder> CafeteriaRepositoryImpl::createOrder(const std::optional<QString>& customerName,
                                                            const QString& employeeId,
                                                            const std::vector<OrderItem>& items,
                                                            const std::optional<QString>& requestId,
                                                            const std::optional<QString>& sessionId, int64_t total) {
  FailureMapping mapping = readMapping("فشل إنشاء طلب الكافتيريا: ", "CREATE_ORDER_FAILED");
  mapping.validation = true;  // the data source's own line checks; the engine's refusals come wrapped
  auto write = run<CafeteriaOrder>(
      [=](const CafeteriaLocalDataSource& s) {
        return s.createOrder(customerName, employeeId, items, requestId, sessionId, total);
      },
      mapping);
  return write.then(continuationContext(context_.get()), [queue = syncQueue_](Result<CafeteriaOrder> r) {
    if (r.isOk()) queueRecord(queue, kHigh, r.value().id, "cafeteria_orders");
    return r;
  });
}

Future<CafeteriaOrder> CafeteriaRepositoryImpl::updateOrderStatus(const QString& orderId, OrderStatus status,
                                                                  const QString& employeeId) {
  auto write = run<CafeteriaOrder>(
      [=](const CafeteriaLocalDataSource& s) { return s.updateOrderStatus(orderId, status, employeeId); },
      FailureMapping{true, true, false, QStringLiteral("فشل تحديث حالة الطلب: "),
                     QStringLiteral("UPDATE_ORDER_STATUS_FAILED"), false});
  return write.then(continuationContext(context_.get()), [queue = syncQueue_, status](Result<CafeteriaOrder> r) {
    if (r.isOk()) {
      queueRecord(queue, kNormal, r.value().id, "cafeteria_orders");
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
  auto write = run<CafeteriaOrder>(
      [=](const CafeteriaLocalDataSource& s) {
        return s.completeOrder(orderId, employeeId, paymentMethod, customerId, creditOverride, taxRateBps);
      },
      FailureMapping{true, false, true, QStringLiteral("فشل إتمام الطلب: "), QStringLiteral("COMPLETE_ORDER_FAILED"),
                     false});
  return write.then(continuationContext(context_.get()), [queue = syncQueue_](Result<CafeteriaOrder> r) {
    if (r.isOk()) {
      queueRecord(queue, kHigh, r.value().id, "cafeteria_orders");
      if (r.value().isWalkIn()) queueRecord(queue, kHigh, r.value().id, "sales");
    }
    return r;
  });
}

Future<CafeteriaOrder> CafeteriaRepositoryImpl::linkOrderToSession(const QString& employeeId, const QString& orderId,
                                                                   const QString& sessionId) {
  auto write = run<CafeteriaOrder>(
      [=](const CafeteriaLocalDataSource& s) { return s.linkOrderToSession(employeeId, orderId, sessionId); },
      readMapping("فشل ربط الطلب بالجلسة: ", "LINK_ORDER_TO_SESSION_FAILED"));
  return write.then(continuationContext(context_.get()), [queue = syncQueue_](Result<CafeteriaOrder> r) {
    if (r.isOk()) queueRecord(queue, kNormal, r.value().id, "cafeteria_orders");
    return r;
  });
}

Future<void> CafeteriaRepositoryImpl::voidTabOrder(const QString& employeeId, const QString& orderId,
                                                   const QString& reason) {
  auto write = run<void>(
      [=](const CafeteriaLocalDataSource& s) { s.voidSessionOrder(employeeId, orderId, reason); }, voidMapping());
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
      voidMapping());
  return write.then(continuationContext(context_.get()), [queue = syncQueue_, orderId](Result<std::optional<CafeteriaOrder>> r) {
    if (r.isOk()) {
      queueRecord(queue, kNormal, orderId, "cafeteria_orders");
      if (r.value()) queueRecord(queue, kNormal, r.value()->id, "cafeteria_orders");
    }
    return r;
  });
}

}  // namespace orvanta
