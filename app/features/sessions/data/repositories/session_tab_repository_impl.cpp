/*
 * Voids one charge on a session's tab, then hands it to the synchronisation queue. The void runs
 * as a worker request against the database; its result reaches a continuation that queues the
 * transaction id and passes the same result on. Both steps work on values and shared pointers
 * copied into the lambdas, not on the repository itself.
 */
#include "features/sessions/data/repositories/session_tab_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/repository_operation.h"
#include "core/error/exceptions.h"
#include "features/sessions/data/repositories/command_failure.h"
#include "core/services/sync_queue.h"
#include "core/utils/continuation_context.h"
#include "core/utils/logger.h"
#include "features/inventory/domain/repositories/stock_mutation_port.h"
#include "features/sessions/data/datasources/session_tab_local_data_source.h"

#include <QObject>
#include <QPointer>

namespace orvanta {

namespace {

const FailureMap kTabVoidFailures = commandFailures(QStringLiteral("فشل إلغاء البند. حاول مرة أخرى"),
                                                   QStringLiteral("Unexpected error voiding session charge"));

}  // namespace

SessionTabRepositoryImpl::SessionTabRepositoryImpl(std::shared_ptr<AppDatabase> database,
                                                   std::shared_ptr<const AuditLogger> audit,
                                                   std::shared_ptr<StockMutationPort> stock,
                                                   std::shared_ptr<SyncQueue> syncQueue, std::shared_ptr<const Clock> clock)
    : database_(std::move(database)),
      audit_(std::move(audit)),
      stock_(std::move(stock)),
      syncQueue_(std::move(syncQueue)),
      clock_(std::move(clock)),
      context_(std::make_unique<QObject>()) {}

// Defined here, where QObject is a complete type: the header only forward-declares it, and the
// unique_ptr member needs the full type to delete it.
SessionTabRepositoryImpl::~SessionTabRepositoryImpl() = default;

Future<void> SessionTabRepositoryImpl::voidSessionCharge(const QString& employeeId, const QString& transactionId,
                                                         const QString& reason) {
  Future<void> voided = runRepositoryOperation<void>(
      *database_, kTabVoidFailures,
      [employeeId, transactionId, reason, clock = clock_, audit = audit_, stock = stock_](AppDatabase& d) {
        SessionTabLocalDataSource(d, clock, audit, stock).voidSessionCharge(employeeId, transactionId, reason);
      });
  QObject* owner = context_.get();
  return voided.then(continuationContext(owner), [alive = QPointer<QObject>(owner), sync = syncQueue_,
                                                  transactionId](Result<void> r) {
    // Queues only after a successful void, so a failed one is not synchronised. The QPointer turns
    // null once the repository's context object is deleted, and a null queue just skips the step.
    if (r.isOk() && alive && sync) {
      try {
        (void)sync->queueRecord(SyncPriority::high, transactionId, QStringLiteral("sales"));
      } catch (...) {
        // The void is already stored at this point, so an error from the queue is swallowed and
        // the caller still gets the successful result.
        Logger::error(QStringLiteral("Failed to queue voided session charge"), errorText(std::current_exception()));
      }
    }
    return r;
  });
}

}  // namespace orvanta
