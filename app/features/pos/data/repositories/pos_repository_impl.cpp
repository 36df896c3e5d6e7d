/*
 * Checks sale and return requests, runs them on the database worker over a data source built for
 * that one request, and turns exceptions into failures. Requests refused by the checks are
 * answered at once and never reach the worker. After a successful write the result passes through
 * a continuation that records it for sync and queues its receipt, and then goes to the caller
 * unchanged. Quotes and reads take the same worker path with no follow-up.
 */
#include "features/pos/data/repositories/pos_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/repository_operation.h"
#include "core/error/exceptions.h"
#include "core/error/failure_map.h"
#include "core/error/future_result.h"
#include "core/services/sync_queue.h"
#include "core/utils/logger.h"
#include "core/utils/text_validation.h"
#include "features/inventory/domain/repositories/stock_mutation_port.h"
#include "features/pos/data/datasources/pos_local_data_source.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"
#include "features/receipts/domain/services/tender_receipt_details.h"


namespace orvanta {

namespace {

// Takes the app's own text form for an AppException and what(), read as UTF-8, for the rest. It
// serves the log lines here; failures get their text from the failure maps.
QString posErrorText(const std::exception& e) {
  if (const auto* app = dynamic_cast<const AppException*>(&e)) return app->toString();
  return QString::fromUtf8(e.what());
}

// The failures of an operation: a database exception keeps its message and code, and anything
// else is a DatabaseFailure of the operation's prefix, the error's text form and its code.
FailureMap posFailures(const QString& prefix, const QString& code) {
  return FailureMap().keeping({Thrown::database}).otherwise(FailureKind::Database, FailureText::afterTextForm(prefix),
                                                                FailureCode::fixed(code));
}

// The sale claims its permission, validation and not-found refusals as their own kinds first.
FailureMap saleFailures(const QString& prefix, const QString& code) {
  return FailureMap()
      .keeping({Thrown::database, Thrown::validation})
      .withStandardCode({Thrown::permission, Thrown::notFound})
      .otherwise(FailureKind::Database, FailureText::afterTextForm(prefix), FailureCode::fixed(code));
}

// Runs `body` on the worker over a data source, failing by `failures`. Programming errors are
// not mapped.
template <class T, class Body>
Future<T> runPosMapped(const POSRepositoryImpl::Dependencies& deps, Body body, FailureMap failures) {
  // The lambda holds its own shared pointers to the stock port and the clock, so both stay alive
  // until the worker runs it, even if the repository is gone by then. The database and the stock
  // port are dereferenced, so neither may be null.
  return runRepositoryOperation<T>(
      *deps.database, std::move(failures),
      [body = std::move(body), stock = deps.stock, clock = deps.clock](AppDatabase& db) {
        return body(POSLocalDataSource(db, *stock, clock));
      });
}

// Queues the receipt of a committed sale or return and sets it printing; nothing here waits, so
// the operation answers at once and the screen that made it asks the dispatcher how the print
// ended. Never throws: the sale stays. `once`: a replayed request queues nothing more.
void queueSaleReceipt(const POSRepositoryImpl::Dependencies& deps, const Sale& sale, const QString& sourceType,
                      const QString& title, const std::optional<std::vector<TenderPart>>& tenderParts, bool once) {
  if (!deps.printJobs) return;
  try {
    ReceiptDocument doc;
    doc.id = sale.id;
    doc.title = title;
    doc.createdAt = sale.createdAt;
    for (const SaleItem& item : sale.items) {
      // The slip shows amounts without a sign, whatever sign the record carries: a total of -1500
      // piastres prints as 1500. The header amounts below are treated the same way.
      doc.items.push_back({item.productName, std::abs(item.quantity), std::abs(item.unitPrice), std::abs(item.total)});
    }
    doc.subtotal = std::abs(sale.subtotal);
    doc.discount = std::abs(sale.discount);
    doc.tax = std::abs(sale.tax);
    doc.total = std::abs(sale.total);
    doc.notes = sale.notes;
    doc.details = tenderReceiptDetails(tenderParts, paymentMethodToken(sale.paymentMethod));
    // The cashier's name is looked up first because it is printed on the slip, and the job is
    // queued in the continuation. That continuation returns a future itself, so unwrap() flattens
    // the two into one. If the lookup fails, the continuation is skipped and the error ends up in
    // `queued`.
    QFuture<std::optional<PrintJobModel>> queued =
        deps.printJobs->cashierName(sale.employeeId)
            .then(QtFuture::Launch::Sync,
                  [jobs = deps.printJobs, doc, sourceType, once](
                      const std::optional<QString>& cashier) mutable -> QFuture<std::optional<PrintJobModel>> {
                    // The document was captured by copy, since this may run after the enclosing
                    // function has returned; the lambda is mutable so that the name can be set on
                    // that copy.
                    doc.cashierName = cashier;
                    if (once) return jobs->queueReceiptOnce(doc, doc.id, sourceType);
                    // queueReceipt yields a plain job, so it is wrapped in an optional to give
                    // both branches the same future type.
                    return jobs->queueReceipt(doc, doc.id, sourceType)
                        .then(QtFuture::Launch::Sync,
                              [](const PrintJobModel& job) { return std::optional<PrintJobModel>(job); });
                  })
            .unwrap();
    if (deps.dispatcher) {
      // The dispatcher gets the future itself, possibly still pending, so nothing blocks here for
      // the job to be stored.
      deps.dispatcher->printQueued(queued, sourceType, sale.id);
    } else {
      (void)queued.onFailed([sourceType, id = sale.id] {
        // With no dispatcher to receive the error, it is only logged. The handler must return the
        // future's own type, hence the empty optional.
        Logger::warning(QStringLiteral("Failed to queue %1 receipt %2: %3")
                            .arg(sourceType, id, errorText(std::current_exception())));
        return std::optional<PrintJobModel>();
      });
    }
  } catch (const std::exception& e) {
    // Reached only by what is thrown while the document is built or the chain is started; later
    // errors travel inside the future.
    Logger::warning(QStringLiteral("Failed to queue %1 receipt %2: %3").arg(sourceType, sale.id, posErrorText(e)));
  }
}

// Called only after the write has succeeded, so an exception from the queue is logged and
// swallowed; letting it out would report a stored sale as failed. Without a queue nothing is
// recorded.
void recordForSync(const POSRepositoryImpl::Dependencies& deps, const QString& id) {
  if (!deps.syncQueue) return;
  try {
    (void)deps.syncQueue->queueRecord(SyncPriority::critical, id, QStringLiteral("sales"));
  } catch (const std::exception& e) {
    Logger::warning(QStringLiteral("Failed to record sale %1 for sync: %2").arg(id, posErrorText(e)));
  }
}

template <class T>
Future<T> refuse(const char* message, const char* code) {
  // The messages are Arabic literals and need UTF-8 decoding, while the codes are plain ASCII.
  return readyResult(Result<T>(ValidationFailure(QString::fromUtf8(message), QString::fromLatin1(code))));
}

}  // namespace

POSRepositoryImpl::POSRepositoryImpl(Dependencies dependencies) : deps_(std::move(dependencies)) {}

Future<Sale> POSRepositoryImpl::processSale(const ProcessSaleParams& params) {
  // The checks run in order and the first that fails decides the answer: an empty cart with a
  // negative total is refused as EMPTY_CART, not NEGATIVE_VALUES.
  if (params.items.empty()) return refuse<Sale>("لا يمكن إتمام البيع بدون منتجات في السلة", "EMPTY_CART");
  if (params.subtotal < 0 || params.total < 0 || params.tax < 0) {
    return refuse<Sale>("القيم المالية للبيع لا يمكن أن تكون سالبة", "NEGATIVE_VALUES");
  }
  if (params.employeeId.trimmed().isEmpty()) return refuse<Sale>("يجب تحديد معرف الموظف لإتمام البيع", "EMPTY_EMPLOYEE_ID");
  // Notes are optional; when absent the expression yields no problem and the check passes.
  if (auto problem = params.notes ? controlCharactersProblem(*params.notes, QStringLiteral("الملاحظات"), TextLines::multi)
                                  : std::nullopt) {
    return readyResult(Result<Sale>(ValidationFailure(*problem)));
  }
  // The parameters are captured by copy because the caller's reference may be gone before the
  // worker runs the body.
  Future<Sale> written = runPosMapped<Sale>(
      deps_, [params](const POSLocalDataSource& source) { return source.processSale(params); },
      saleFailures(QStringLiteral("فشل معالجة عملية البيع: "), QStringLiteral("PROCESS_SALE_FAILED")));
  // Sync: the follow-up work only posts requests and never waits, so it runs where the write ended.
  return written.then(QtFuture::Launch::Sync, [deps = deps_, tenders = params.tenderParts](Result<Sale> r) {
    // A failed write leaves here, so nothing is recorded or printed for a sale that was not
    // stored.
    if (r.isFailure()) return r;
    const Sale& sale = r.value();
    recordForSync(deps, sale.id);
    // A charge to a session prints no receipt here. The tender parts come from the request,
    // because the Sale record has no field for them.
    if (!sale.sessionId) queueSaleReceipt(deps, sale, QStringLiteral("sale"), QStringLiteral("إيصال بيع"), tenders, true);
    return r;
  });
}

Future<ProcessedReturn> POSRepositoryImpl::processReturn(const ProcessReturnParams& params, bool allowEmployeeReturns) {
  if (params.originalSaleId.trimmed().isEmpty()) {
    return refuse<ProcessedReturn>("يجب تحديد معرف الفاتورة الأصلية لإتمام الإرجاع", "EMPTY_SALE_ID");
  }
  if (params.items.empty()) return refuse<ProcessedReturn>("لا يمكن إتمام الإرجاع بدون منتجات محددة", "EMPTY_RETURN_ITEMS");
  if (params.reason.trimmed().isEmpty()) return refuse<ProcessedReturn>("يجب تحديد سبب الإرجاع", "EMPTY_RETURN_REASON");
  // Tested after the blank check, so a missing reason gets its own message and code first.
  if (auto problem = controlCharactersProblem(params.reason, QStringLiteral("سبب الإرجاع"), TextLines::multi)) {
    return readyResult(Result<ProcessedReturn>(ValidationFailure(*problem)));
  }
  if (params.employeeId.trimmed().isEmpty()) {
    return refuse<ProcessedReturn>("يجب تحديد معرف الموظف لإتمام الإرجاع", "EMPTY_EMPLOYEE_ID");
  }
  // Returns use posFailures, so a permission or validation exception from the data source arrives
  // as a DatabaseFailure with the code PROCESS_RETURN_FAILED, where a sale would keep its kind.
  Future<ProcessedReturn> written = runPosMapped<ProcessedReturn>(
      deps_,
      [params, allowEmployeeReturns](const POSLocalDataSource& source) {
        return source.processReturn(params, allowEmployeeReturns);
      },
      posFailures(QStringLiteral("فشل معالجة عملية الإرجاع: "), QStringLiteral("PROCESS_RETURN_FAILED")));
  return written.then(QtFuture::Launch::Sync, [deps = deps_](Result<ProcessedReturn> r) {
    if (r.isFailure()) return r;
    const ProcessedReturn& done = r.value();
    // The id is that of the return's own record, not of the original sale.
    recordForSync(deps, done.sale.id);
    // Every answered return prints its slip, a replayed request included.
    const std::optional<std::vector<TenderPart>> refunded =
        done.refundParts.empty() ? std::nullopt : std::optional(done.refundParts);
    // Only a return of a mixed sale has refund parts; otherwise none are passed and the slip's
    // details rest on the payment method.
    queueSaleReceipt(deps, done.sale, QStringLiteral("return"), QStringLiteral("Return Receipt"), refunded, false);
    return r;
  });
}

Future<ReturnQuote> POSRepositoryImpl::quoteReturn(const std::vector<SaleItem>& items, const QString& originalSaleId) {
  return runPosMapped<ReturnQuote>(
      deps_, [items, originalSaleId](const POSLocalDataSource& source) { return source.quoteReturn(items, originalSaleId); },
      posFailures(QStringLiteral("فشل حساب مبلغ الإرجاع: "), QStringLiteral("RETURN_QUOTE_FAILED")));
}

Future<Sale> POSRepositoryImpl::getSaleById(const QString& id) {
  return runPosMapped<Sale>(
      deps_,
      [id](const POSLocalDataSource& source) {
        std::optional<Sale> sale = source.getSaleById(id);
        // A missing sale is thrown as a DatabaseException because posFailures keeps those as they
        // are: the caller sees SALE_NOT_FOUND, not GET_SALE_FAILED.
        if (!sale) throw DatabaseException(QStringLiteral("الفاتورة غير موجودة"), QStringLiteral("SALE_NOT_FOUND"));
        return *sale;
      },
      posFailures(QStringLiteral("فشل الحصول على الفاتورة: "), QStringLiteral("GET_SALE_FAILED")));
}

Future<std::vector<Sale>> POSRepositoryImpl::getSalesHistory(const DateTime& startDate, const DateTime& endDate) {
  return runPosMapped<std::vector<Sale>>(
      deps_, [startDate, endDate](const POSLocalDataSource& source) { return source.getSalesHistory(startDate, endDate); },
      posFailures(QStringLiteral("فشل الحصول على سجل المبيعات: "), QStringLiteral("GET_SALES_HISTORY_FAILED")));
}

}  // namespace orvanta
