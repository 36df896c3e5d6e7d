/*
 * Runs report generation and export, and publishes progress, results and errors as states. A
 * generation goes through start, which numbers the request, shows loading and calls the use case,
 * then through generate, which stores the answer with its period. An export wraps the selected
 * kind's stored result in an envelope, fills it on a worker thread and hands it to the PDF or
 * Excel use case. Both share one request counter, so once a newer generation or export begins, the
 * older one's answer leaves the state alone.
 */
#include "features/reports/presentation/cubit/reports_cubit.h"

#include "core/utils/clock.h"
#include "core/utils/continuation_context.h"
#include "core/utils/ordered_json.h"
#include "features/reports/domain/usecases/generate_accounting_report.h"
#include "features/reports/domain/usecases/report_usecases.h"

#include <QPointer>
#include <QtConcurrentRun>

#include <functional>
#include <utility>
#include <variant>

namespace orvanta {

QString reportTypeFilterLabel(ReportTypeFilter filter) {
  switch (filter) {
    case ReportTypeFilter::sessions:
      return QStringLiteral("الجلسات");
    case ReportTypeFilter::sales:
      return QStringLiteral("المبيعات");
    case ReportTypeFilter::profitLoss:
      return QStringLiteral("الأرباح");
    case ReportTypeFilter::cashRegister:
      return QStringLiteral("الصندوق");
    case ReportTypeFilter::inventory:
      return QStringLiteral("المخزون");
    case ReportTypeFilter::employeePerformance:
      return QStringLiteral("الموظفين");
    case ReportTypeFilter::accounting:
      return QStringLiteral("المحاسبة");
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new filter lacks its label.
  return {};
}

// The name comes from the matching ReportType, so this text follows that type's name and not the
// filter's own spelling.
QString reportTypeFilterText(ReportTypeFilter filter) {
  return QStringLiteral("ReportTypeFilter.") + reportTypeName(reportTypeOf(filter));
}

// The filter's position is the index into kReportTypes, so both must keep the same order: a filter
// added or moved in the enum needs the same change in that table.
ReportType reportTypeOf(ReportTypeFilter filter) { return kReportTypes[static_cast<size_t>(filter)]; }

namespace {

// "فشل توليد تقرير ...: " of each kind, by ReportTypeFilter index.
QString generationFailurePrefix(ReportTypeFilter kind) {
  switch (kind) {
    case ReportTypeFilter::sessions:
      return QStringLiteral("فشل توليد تقرير الجلسات: ");
    case ReportTypeFilter::sales:
      return QStringLiteral("فشل توليد تقرير المبيعات: ");
    case ReportTypeFilter::profitLoss:
      return QStringLiteral("فشل توليد تقرير الأرباح والخسائر: ");
    case ReportTypeFilter::cashRegister:
      return QStringLiteral("فشل توليد تقرير الصندوق: ");
    case ReportTypeFilter::inventory:
      return QStringLiteral("فشل توليد تقرير المخزون: ");
    case ReportTypeFilter::employeePerformance:
      return QStringLiteral("فشل توليد تقرير أداء الموظفين: ");
    case ReportTypeFilter::accounting:
      return QStringLiteral("فشل توليد تقرير المحاسبة: ");
  }
  return {};
}

// What a use-case future answered: its result, or the text of the exception it failed with.
// Programming errors (std::logic_error) pass on.
template <class T>
std::variant<Result<T>, QString> outcomeOf(QFuture<Result<T>>& done) {
  // result() rethrows the exception the future holds, which is how a failed call gets here.
  try {
    return done.result();
  } catch (const std::logic_error&) {
    // This handler must stay ahead of the catch-all, which would otherwise turn a programming
    // error into a message on the screen.
    throw;
  } catch (...) {
    return errorText(std::current_exception());
  }
}

// The repository's unexpected failures already open with the kind's own prefix; it is not said twice.
QString prefixed(const QString& prefix, const QString& message) {
  // With prefix "A: ", the message "disk full" becomes "A: disk full", while "A: disk full" is
  // returned as it is.
  return message.startsWith(prefix) ? message : prefix + message;
}

// Runs the call at once, on the calling thread. An exception thrown before there is a future is
// put into a failed one, so it reaches outcomeOf by the same way as an exception thrown later in
// the work.
template <class T, class Call>
QFuture<Result<T>> callSafely(Call call) {
  try {
    return call();
  } catch (const std::logic_error&) {
    throw;
  } catch (...) {
    return QtFuture::makeExceptionalFuture<Result<T>>(std::current_exception());
  }
}

}  // namespace

ReportsCubit::ReportsCubit(ReportsUseCases useCases, std::optional<AppEdition> edition,
                           std::shared_ptr<const Clock> clock)
    : Cubit(ReportsState{}), useCases_(std::move(useCases)), clock_(std::move(clock)) {
  ReportsState initial;
  // An edition that is not given compares unequal to retail, so it starts on the sessions report
  // like the other editions.
  initial.selectedReportType = edition == AppEdition::retail ? ReportTypeFilter::sales : ReportTypeFilter::sessions;
  emitState(initial);
}

// Without a clock the system time is used; either way the result is in local time.
DateTime ReportsCubit::now() const {
  return (clock_ ? DateTime::fromQDateTime(clock_->now()) : DateTime::now()).toLocal();
}

// Only the selection changes: a running request keeps its number, so its report is still stored
// under its own kind when it arrives.
void ReportsCubit::setReportType(ReportTypeFilter type) {
  ReportsState next = state();
  next.selectedReportType = type;
  emitState(std::move(next));
}

void ReportsCubit::clearError() {
  ReportsState next = state();
  next.error.reset();
  emitState(std::move(next));
}

// Works on a copy of the current state, so the reports already made stay available while the new
// request runs.
void ReportsCubit::publishLoading() {
  ReportsState next = state();
  next.isLoading = true;
  emitState(std::move(next));
}

namespace {

// A future's result is handed out as a copy, and a long report takes a while to copy: it is
// copied once into the stored result where the future finishes (the database worker), and what
// reaches the user-interface thread is that shared result.
template <class T>
QFuture<Result<ReportResult<T>>> sharedResultOf(QFuture<Result<T>> future) {
  // Launch::Sync runs this step on the thread that finishes the future, or right here if it has
  // already finished. Taking the future rather than its value lets the step run after an exception
  // too; result() then rethrows it into the returned future.
  return future.then(QtFuture::Launch::Sync, [](QFuture<Result<T>> done) -> Result<ReportResult<T>> {
    Result<T> result = done.result();
    // A failure carries no report, so it is passed on before value() is touched.
    if (result.isFailure()) return result.failure();
    return ReportResult<T>(std::make_shared<const T>(std::move(result).value()));
  });
}

}  // namespace

// Waits for the report and publishes what came of it, through this object's continuation context.
// The returned future gives true only if the report was stored; a failure, an exception or a
// superseded request gives false.
template <class T, class Store>
QFuture<bool> ReportsCubit::generate(ReportTypeFilter kind, QFuture<Result<T>> future, const DateTime& startDate,
                                     const DateTime& endDate, Store store) {
  // Taken after start has raised the counter, so this is the number of the present request.
  const uint64_t request = request_;
  using Shared = ReportResult<T>;
  return sharedResultOf(std::move(future))
      .then(continuationContext(this), [this, alive = QPointer<QObject>(this), request, kind, startDate, endDate,
                                        store](QFuture<Result<Shared>> done) mutable {
        auto outcome = outcomeOf(done);
        // The alive test comes first because the other two read members of this object. If request
        // 4 starts while 3 is running, the answer to 3 stops here and does not end the loading
        // that now belongs to 4.
        if (!alive || isClosed() || request != request_) return false;
        // The state is read now and not when the request began, so a selection changed meanwhile
        // is kept.
        ReportsState next = state();
        next.isLoading = false;
        if (auto* text = std::get_if<QString>(&outcome)) {
          next.error = QStringLiteral("حدث خطأ: ") + *text;
          emitState(std::move(next));
          return false;
        }
        Result<Shared>& result = std::get<Result<Shared>>(outcome);
        if (result.isFailure()) {
          next.error = prefixed(generationFailurePrefix(kind), result.failure().message());
          emitState(std::move(next));
          return false;
        }
        // The report and its period go out in one emitted state, so a listener never sees the new
        // report beside the period of an earlier one.
        store(next, std::move(result).value());
        next.startDate = startDate;
        next.endDate = endDate;
        // Each kind keeps its own period, at the filter's position, since the kinds may have been
        // generated for different dates.
        next.resultPeriods[static_cast<size_t>(kind)] = DateRange{startDate, endDate};
        emitState(std::move(next));
        return true;
      });
}

// The common path of all seven kinds. The result type is deduced from what the use case returns,
// and that type, helped by the kind, decides which field of the state receives the report.
template <class Call>
QFuture<bool> ReportsCubit::start(ReportTypeFilter kind, const DateTime& startDate, const DateTime& endDate,
                                  Call call) {
  // Raised before anything else, so that answers still on their way are already out of date when
  // the loading state goes out.
  ++request_;
  publishLoading();
  using Future = std::invoke_result_t<Call>;
  using T = std::decay_t<decltype(std::declval<Future>().result().value())>;
  // The call is made here, before start returns, which is why the callers' lambdas may capture
  // their arguments by reference. The storing lambda runs later and so holds the kind by value.
  return generate<T>(kind, callSafely<T>(call), startDate, endDate, [kind](ReportsState& s, ReportResult<T> stored) {
    (void)kind;  // read only by the report kinds that share one data type
    // The choice must be made at compile time: a result of one type could not be assigned to the
    // fields of the others. The three kinds that come as a Report share a type and are told apart
    // by the kind at run time.
    if constexpr (std::is_same_v<T, SessionsReportData>) {
      s.sessionsReport = std::move(stored);
    } else if constexpr (std::is_same_v<T, SalesReportData>) {
      s.salesReport = std::move(stored);
    } else if constexpr (std::is_same_v<T, ProfitLossReportData>) {
      s.profitLossReport = std::move(stored);
    } else if constexpr (std::is_same_v<T, ManagerialAccountingReport>) {
      s.accountingReport = std::move(stored);
    } else if (kind == ReportTypeFilter::cashRegister) {
      s.cashRegisterReport = std::move(stored);
    } else if (kind == ReportTypeFilter::inventory) {
      s.inventoryReport = std::move(stored);
    } else {
      // Takes whatever Report kind is left, here employee performance; another kind of that type
      // needs its own branch above, or its result would land in this field.
      s.employeePerformanceReport = std::move(stored);
    }
  });
}

QFuture<bool> ReportsCubit::generateSessionsReportData(const DateTime& startDate, const DateTime& endDate,
                                                       const QString& userId) {
  return start(ReportTypeFilter::sessions, startDate, endDate, [&] {
    return useCases_.generateSessionsReport->call({startDate, endDate, userId});
  });
}

QFuture<bool> ReportsCubit::generateSalesReportData(const DateTime& startDate, const DateTime& endDate,
                                                    const QString& userId) {
  return start(ReportTypeFilter::sales, startDate, endDate, [&] {
    return useCases_.generateSalesReport->call({startDate, endDate, userId});
  });
}

QFuture<bool> ReportsCubit::generateProfitLossReportData(const DateTime& startDate, const DateTime& endDate,
                                                         const QString& userId) {
  return start(ReportTypeFilter::profitLoss, startDate, endDate, [&] {
    return useCases_.generateProfitLossReport->call({startDate, endDate, userId});
  });
}

QFuture<bool> ReportsCubit::generateCashRegisterReportData(const DateTime& startDate, const DateTime& endDate,
                                                           const QString& userId) {
  return start(ReportTypeFilter::cashRegister, startDate, endDate, [&] {
    return useCases_.generateCashRegisterReport->call({startDate, endDate, userId});
  });
}

QFuture<bool> ReportsCubit::generateInventoryReportData(const DateTime& startDate, const DateTime& endDate,
                                                        const QString& userId) {
  return start(ReportTypeFilter::inventory, startDate, endDate, [&] {
    return useCases_.generateInventoryReport->call({startDate, endDate, userId});
  });
}

QFuture<bool> ReportsCubit::generateEmployeePerformanceReportData(const DateTime& startDate, const DateTime& endDate,
                                                                  const QString& userId) {
  return start(ReportTypeFilter::employeePerformance, startDate, endDate, [&] {
    return useCases_.generateEmployeePerformanceReport->call({startDate, endDate, userId});
  });
}

QFuture<bool> ReportsCubit::generateAccountingReportData(const DateTime& startDate, const DateTime& endDate,
                                                         const QString& userId) {
  return start(ReportTypeFilter::accounting, startDate, endDate, [&] {
    // The user id fills requestedBy, which the use case does not pass to the repository.
    return useCases_.generateAccountingReport->call({startDate, endDate, userId});
  });
}

// The selection is read once, at the call; changing it afterwards does not alter which report is
// being made.
QFuture<bool> ReportsCubit::generateSelected(const DateTime& startDate, const DateTime& endDate,
                                             const QString& userId) {
  switch (state().selectedReportType) {
    case ReportTypeFilter::sessions:
      return generateSessionsReportData(startDate, endDate, userId);
    case ReportTypeFilter::sales:
      return generateSalesReportData(startDate, endDate, userId);
    case ReportTypeFilter::profitLoss:
      return generateProfitLossReportData(startDate, endDate, userId);
    case ReportTypeFilter::cashRegister:
      return generateCashRegisterReportData(startDate, endDate, userId);
    case ReportTypeFilter::inventory:
      return generateInventoryReportData(startDate, endDate, userId);
    case ReportTypeFilter::employeePerformance:
      return generateEmployeePerformanceReportData(startDate, endDate, userId);
    case ReportTypeFilter::accounting:
      return generateAccountingReportData(startDate, endDate, userId);
  }
  // For a value outside the enumerators nothing is started and no loading state is published.
  return QtFuture::makeReadyFuture(false);
}

namespace {

// The data map of the selected kind's result, made when called; none when that kind has none. It
// holds the result itself (a stored result never changes), so it may run on another thread.
std::function<OrderedJson()> activeDataOf(const ReportsState& s) {
  auto mapOf = [](const auto& result) -> std::function<OrderedJson()> {
    // An empty function is the sign for "no result", which pendingActiveReport tests before it
    // builds anything.
    if (!result) return {};
    // The copied handle shares the stored report and keeps it alive, even if a newer one replaces
    // it in the state before the map is made.
    return [result] { return result->toJson(); };
  };
  // An envelope already carries its map, so this one is copied out instead of being built by
  // toJson.
  auto envelopeMapOf = [](const ReportResult<Report>& result) -> std::function<OrderedJson()> {
    if (!result) return {};
    return [result] { return result->data; };
  };
  switch (s.selectedReportType) {
    case ReportTypeFilter::sessions:
      return mapOf(s.sessionsReport);
    case ReportTypeFilter::sales:
      return mapOf(s.salesReport);
    case ReportTypeFilter::profitLoss:
      return mapOf(s.profitLossReport);
    case ReportTypeFilter::cashRegister:
      return envelopeMapOf(s.cashRegisterReport);
    case ReportTypeFilter::inventory:
      return envelopeMapOf(s.inventoryReport);
    case ReportTypeFilter::employeePerformance:
      return envelopeMapOf(s.employeePerformanceReport);
    case ReportTypeFilter::accounting:
      return mapOf(s.accountingReport);
  }
  return {};
}

}  // namespace

// Gathers what an export needs without making the data map: the envelope is filled except for its
// data, and the function that makes the data goes beside it. None is returned when the selected
// kind has no period or no result.
std::optional<ReportsCubit::PendingReport> ReportsCubit::pendingActiveReport(const QString& generatedBy) const {
  const ReportsState& s = state();
  const std::optional<DateRange> period = s.selectedPeriod();
  if (!period) return std::nullopt;
  std::function<OrderedJson()> data = activeDataOf(s);
  if (!data) return std::nullopt;
  PendingReport pending;
  Report& report = pending.envelope;
  // The id is the present time in milliseconds since the epoch, written as decimal digits.
  report.id = QString::number(now().millisecondsSinceEpoch());
  report.type = reportTypeOf(s.selectedReportType);
  // The dates are those the result was generated for, as the state gives them, not dates passed in
  // by the export's caller.
  report.startDate = period->start;
  report.endDate = period->end;
  report.generatedBy = generatedBy;
  report.generatedAt = now();
  pending.data = std::move(data);
  return pending;
}

QFuture<std::optional<QString>> ReportsCubit::exportToPdf(const QString& generatedBy) {
  return exportActive(generatedBy, true);
}

QFuture<std::optional<QString>> ReportsCubit::exportToExcel(const QString& generatedBy) {
  return exportActive(generatedBy, false);
}

// Exports the selected report in three steps: a worker makes the data map, the use case is called
// from this object's context, and the last step updates the state. The future holds the file's
// path, or nothing if there was no data or the export failed.
QFuture<std::optional<QString>> ReportsCubit::exportActive(const QString& generatedBy, bool pdf) {
  // Uses the same counter as the generations, so a generation still running when an export starts
  // no longer stores its report.
  const uint64_t request = ++request_;
  publishLoading();
  // Done before the worker starts, because it reads the state; the worker gets only what was
  // gathered here.
  std::optional<PendingReport> pending = pendingActiveReport(generatedBy);
  if (!pending) {
    ReportsState next = state();
    next.isLoading = false;
    next.error = QStringLiteral("لا توجد بيانات للتقرير الحالي لتصديرها");
    emitState(std::move(next));
    // The loading state was already published, so it is ended above before this early return.
    return QtFuture::makeReadyFuture(std::optional<QString>());
  }
  const QString format = pdf ? QStringLiteral("PDF") : QStringLiteral("Excel");
  // The data map of a long report takes a while to make: it is made on a worker, and the export
  // starts from here once it is there.
  QFuture<std::shared_ptr<const Report>> made =
      QtConcurrent::run([pending = std::move(*pending)]() mutable -> std::shared_ptr<const Report> {
        // Runs on the worker thread. If it throws, the export step is skipped and the exception
        // travels along the chain to outcomeOf in the last step.
        pending.envelope.data = pending.data();
        // The envelope is moved, not copied, and becomes constant from here on, as the repository
        // shares it with the thread that writes the file.
        return std::make_shared<const Report>(std::move(pending.envelope));
      });
  // The next step holds the use cases through its own shared pointers and so needs nothing from
  // this object.
  std::shared_ptr<ExportReportToPDF> toPdf = useCases_.exportReportToPDF;
  std::shared_ptr<ExportReportToExcel> toExcel = useCases_.exportReportToExcel;
  QFuture<Result<QString>> future =
      made.then(continuationContext(this), [toPdf, toExcel, pdf](std::shared_ptr<const Report> report) {
            // The use case returns a future itself, so the step yields a future within a future;
            // unwrap makes it one that finishes when the export does.
            return callSafely<QString>([&] { return pdf ? toPdf->call({report}) : toExcel->call({report}); });
          }).unwrap();
  return future.then(continuationContext(this),
                     [this, alive = QPointer<QObject>(this), request,
                      format](QFuture<Result<QString>> done) -> std::optional<QString> {
                       auto outcome = outcomeOf(done);
                       const Result<QString>* result = std::get_if<Result<QString>>(&outcome);
                       // Only a successful result has a path; an exception and a returned failure
                       // both leave it empty.
                       const std::optional<QString> path =
                           result && result->isOk() ? std::optional<QString>(result->value()) : std::nullopt;
                       // A superseded export still returns its path, since the file has been
                       // written; only the state is left to the newer request.
                       if (!alive || isClosed() || request != request_) return path;
                       ReportsState next = state();
                       next.isLoading = false;
                       // No result means that outcomeOf caught an exception, so the other
                       // alternative, its text, is there to be read.
                       if (!result) {
                         next.error = QStringLiteral("حدث خطأ أثناء التصدير إلى ") + format + QStringLiteral(": ") +
                                      std::get<QString>(outcome);
                       } else if (result->isFailure()) {
                         // A failure message that already opens with this text is shown without a
                         // second copy of it.
                         next.error = prefixed(QStringLiteral("فشل تصدير التقرير إلى ") + format + QStringLiteral(": "),
                                               result->failure().message());
                       }
                       emitState(std::move(next));
                       return path;
                     });
}

}  // namespace orvanta
