/*
 * Runs the session commands and reads on the database and turns what they throw into failures the
 * caller can show. Nearly every method passes runRepositoryOperation a failure map and a lambda
 * that builds a SessionLocalDataSource on the database it is given. The commands' maps are built
 * once as constants, while the list reads build theirs per call around a prefix. Ending a session
 * does more: it refuses bad input before touching the database, and once the session has ended it
 * chains the queueing of a receipt. The time snapshot uses no map and answers false on an error.
 */
#include "features/sessions/data/repositories/session_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/repository_operation.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/error/exceptions.h"
#include "core/error/failure_map.h"
#include "core/error/storage_error.h"
#include "core/utils/audit_logger.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"
#include "core/utils/tax_policy.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"
#include "features/sessions/data/datasources/session_local_data_source.h"
#include "features/sessions/domain/services/session_receipt_builder.h"


namespace orvanta {

namespace {

// The pointer form of dynamic_cast gives null for a foreign exception instead of throwing, so
// anything that is not an AppException falls through to what(), read as UTF-8.
QString textOf(const std::exception& e) {
  if (const auto* app = dynamic_cast<const AppException*>(&e)) return app->message();
  return QString::fromUtf8(e.what());
}

// The rows shared by every command, after its own: a permission refusal, a validation error,
// else an unexpected failure under `prefix`, logged as `log`.
FailureMap sessionCommandFailures(const FailureMap& own, const char* prefix, const char* log) {
  // Appending to `own` keeps a command's specific rows ahead of these. Voiding and ending rely on
  // it: their own permission row, which logs a warning, comes before the shared one, which names
  // no log.
  return own.withStandardCode({Thrown::permission})
      .keeping({Thrown::validation})
      .otherwise(FailureKind::Unexpected, FailureText::after(QString::fromUtf8(prefix)), FailureCode::standard(),
                 FailureLog::error(QString::fromLatin1(log)));
}

// A database exception of one of `codes` read as a failure of `kind` with its message.
FailureRow databaseCode(QStringList codes, FailureKind kind, const FailureLog& log = {}) {
  // `when` and `message` stay at their defaults, so the row is chosen by the exception's code
  // alone.
  return {.thrown = Thrown::database, .codes = std::move(codes), .kind = kind, .code = FailureCode::standard(), .log = log};
}


// Recognises a second session for the same reservation by the unique index it breaks. 2067 is
// SQLite's extended code for a failed UNIQUE constraint, which other indexes can raise too, so the
// engine's message must also name this index or its column. Renaming either in the schema means
// changing the strings here, or the conflict would be reported as a general database failure.
bool isReservationAlreadyStarted(const std::exception& error) {
  const auto* engine = dynamic_cast<const SqliteException*>(&error);
  if (engine == nullptr || engine->extendedCode() != 2067) return false;
  const std::string& m = engine->engineMessage();
  return m.find("idx_sessions_reservation") != std::string::npos || m.find("sessions.reservation_id") != std::string::npos;
}

// `when` is a plain function pointer, so only a free function or a lambda without captures fits.
// The start map passes nullptr for its fallback rows, which then depend on `thrown` alone.
FailureRow storageRow(bool (*when)(const std::exception&), Thrown thrown, FailureKind kind, const QString& message,
                      const FailureLog& log) {
  return {.thrown = thrown, .when = when, .kind = kind, .message = FailureText::fixed(message), .code = FailureCode::standard(),
          .log = log};
}

// The order of the rows carries the meaning, from narrow to broad. A duplicate reservation is
// itself a SQLite error, so its row has to precede the isSqliteError rows; those in turn precede
// the nullptr rows, which take the storage errors that did not come from the engine. The coded
// database rows likewise stand before the one that keeps any other database exception as it is.
const FailureMap kStartFailures = [] {
  const FailureLog engineLog = FailureLog::error(QStringLiteral("Database error starting session"));
  // A value the table refused before SQLite saw it: its text names the fields in English.
  const FailureLog storageLog = FailureLog::error(QStringLiteral("Storage refused starting session"));
  // Used by two rows, so the user reads the same text whether the engine or the storage layer
  // failed; only the log entry tells them apart.
  const QString notCreated = QStringLiteral("فشل إنشاء الجلسة");
  const FailureMap own =
      FailureMap()
          .row(storageRow(isReservationAlreadyStarted, Thrown::storage, FailureKind::Conflict,
                          QStringLiteral("تم بدء جلسة لهذا الحجز بالفعل"), engineLog))
          .row(storageRow(isSqliteError, Thrown::refusedValue, FailureKind::Database, kRefusedValueMessage, engineLog))
          .row(storageRow(isSqliteError, Thrown::storage, FailureKind::Database, notCreated, engineLog))
          .row(storageRow(nullptr, Thrown::refusedValue, FailureKind::Database, kRefusedValueMessage, storageLog))
          .row(storageRow(nullptr, Thrown::storage, FailureKind::Database, notCreated, storageLog))
          .row({.thrown = Thrown::database,
                .codes = {QStringLiteral("AUDIT_LOG_FAILED")},
                .kind = FailureKind::Database,
                .message = FailureText::fixed(QStringLiteral("فشل تسجيل بدء الجلسة؛ لم يتم بدء الجلسة")),
                .log = engineLog})
          .row(databaseCode({QStringLiteral("RESOURCE_NOT_FOUND"), QStringLiteral("PRICING_PLAN_NOT_FOUND")},
                            FailureKind::NotFound, engineLog))
          .row(databaseCode({QStringLiteral("RESOURCE_NOT_AVAILABLE")}, FailureKind::Conflict, engineLog))
          .keeping({Thrown::database}, engineLog)
          .withStandardCode({Thrown::conflict}, FailureLog::warning(QStringLiteral("Conflict starting session")))
          .withStandardCode({Thrown::validation}, FailureLog::warning(QStringLiteral("Validation error starting session")));
  // The prefix ends in a colon and a space because the exception's own text is placed after it.
  return sessionCommandFailures(own, "فشل بدء الجلسة: ", "Unexpected error starting session");
}();

// Pausing and resuming share their rows and differ only in log texts and prefix. Both therefore
// list SESSION_NOT_ACTIVE and SESSION_NOT_PAUSED, whichever of the two the command raises.
FailureMap runningStateFailures(bool pausing) {
  const FailureLog log = FailureLog::error(pausing ? QStringLiteral("Database error pausing session")
                                                   : QStringLiteral("Database error resuming session"));
  // The coded rows come before the general database row; behind it, a missing session would read
  // as a database failure instead of NotFound.
  const FailureMap own =
      FailureMap()
          .row(databaseCode({QStringLiteral("SESSION_NOT_FOUND")}, FailureKind::NotFound, log))
          .row(databaseCode({QStringLiteral("SESSION_NOT_ACTIVE"), QStringLiteral("SESSION_NOT_PAUSED")},
                            FailureKind::Conflict, log))
          .withStandardCode({Thrown::database}, log)
          .keeping({Thrown::conflict});
  return pausing ? sessionCommandFailures(own, "فشل إيقاف الجلسة: ", "Unexpected error pausing session")
                 : sessionCommandFailures(own, "فشل استئناف الجلسة: ", "Unexpected error resuming session");
}

const FailureMap kPauseFailures = runningStateFailures(true);
const FailureMap kResumeFailures = runningStateFailures(false);

// Permission and conflict refusals are logged as warnings, since they are expected answers to a
// user's request, while database trouble is logged as an error.
const FailureMap kVoidFailures = [] {
  const FailureLog log = FailureLog::error(QStringLiteral("Database error voiding session"));
  const FailureMap own =
      FailureMap()
          .row(databaseCode({QStringLiteral("SESSION_NOT_FOUND")}, FailureKind::NotFound, log))
          .withStandardCode({Thrown::database}, log)
          .withStandardCode({Thrown::permission}, FailureLog::warning(QStringLiteral("Permission error voiding session")))
          .keeping({Thrown::conflict}, FailureLog::warning(QStringLiteral("Conflict voiding session")));
  return sessionCommandFailures(own, "فشل إلغاء الجلسة: ", "Unexpected error voiding session");
}();

// A database exception with none of the listed codes keeps its own code here, whereas voiding
// replaces it with the standard one. Callers can thus still tell such causes apart after a failed
// end.
const FailureMap kEndFailures = [] {
  const FailureLog log = FailureLog::error(QStringLiteral("Database error ending session"));
  const FailureMap own =
      FailureMap()
          .row(databaseCode({QStringLiteral("SESSION_NOT_FOUND"), QStringLiteral("RESOURCE_NOT_FOUND")},
                            FailureKind::NotFound, log))
          .row(databaseCode({QStringLiteral("SESSION_ALREADY_ENDED"), QStringLiteral("SESSION_INVALID_STATUS")},
                            FailureKind::Conflict, log))
          .keeping({Thrown::database}, log)
          .withStandardCode({Thrown::permission}, FailureLog::warning(QStringLiteral("Permission error ending session")))
          .withStandardCode({Thrown::validation}, FailureLog::warning(QStringLiteral("Validation error ending session")));
  return sessionCommandFailures(own, "فشل إنهاء الجلسة: ", "Unexpected error ending session");
}();

// Two kinds of absence meet here: a missing resource arrives as a database exception with a code,
// a missing session as the NotFoundException that getSessionBill throws itself.
const FailureMap kBillFailures = sessionCommandFailures(
    FailureMap()
        .row(databaseCode({QStringLiteral("RESOURCE_NOT_FOUND")}, FailureKind::NotFound))
        .withStandardCode({Thrown::database}, FailureLog::error(QStringLiteral("Database error building session bill")))
        .withStandardCode({Thrown::notFound}),
    "فشل إعداد فاتورة الجلسة: ", "Unexpected error building session bill");

// Reads: a database error as a DatabaseFailure, anything else unexpected, both under `prefix`.
FailureMap readFailures(const QString& prefix) {
  // A storage error that is not from SQLite fails the `when` test of the second row and ends as
  // unexpected, with the same prefix. No row treats permission or validation errors specially, so
  // they end there too.
  return FailureMap()
      .row({.thrown = Thrown::database, .kind = FailureKind::Database, .message = FailureText::after(prefix),
            .code = FailureCode::standard()})
      .row({.thrown = Thrown::storage, .when = isSqliteError, .kind = FailureKind::Database,
            .message = FailureText::after(prefix), .code = FailureCode::standard()})
      .otherwise(FailureKind::Unexpected, FailureText::after(prefix));
}

// Whatever is thrown becomes a database failure with this fixed text; the exception's own message
// does not reach the user.
const FailureMap kReservationSessionFailures =
    FailureMap().otherwise(FailureKind::Database, FailureText::fixed(QStringLiteral("فشل تحميل جلسة الحجز")));

}  // namespace

// `printJobs` and `dispatcher` may be null: endSession then skips the receipt, or queues it
// without handing it on for printing. `database` and `taxPolicy` are dereferenced without a check
// and must be set.
SessionRepositoryImpl::SessionRepositoryImpl(std::shared_ptr<AppDatabase> database, std::shared_ptr<const AuditLogger> audit,
                                             std::shared_ptr<const TaxPolicy> taxPolicy,
                                             std::shared_ptr<PrintJobRepository> printJobs,
                                             std::shared_ptr<ReceiptPrintDispatcher> dispatcher,
                                             std::shared_ptr<const Clock> clock)
    : database_(std::move(database)),
      audit_(std::move(audit)),
      taxPolicy_(std::move(taxPolicy)),
      printJobs_(std::move(printJobs)),
      dispatcher_(std::move(dispatcher)),
      clock_(std::move(clock)) {}

// The lambda captures copies, shared pointers included, and not `this`. It can therefore run after
// this call has returned, when the caller's references may be gone; the other operations follow
// the same pattern.
Future<Session> SessionRepositoryImpl::startSession(const StartSessionParams& params) {
  return runRepositoryOperation<Session>(
      *database_,
      kStartFailures,
      [params, clock = clock_, audit = audit_](AppDatabase& d) {
        return SessionLocalDataSource(d, clock, audit).startSession(params);
      });
}

Future<Session> SessionRepositoryImpl::pauseSession(const QString& sessionId, const QString& actorId) {
  return runRepositoryOperation<Session>(
      *database_,
      kPauseFailures,
      [sessionId, actorId, clock = clock_, audit = audit_](AppDatabase& d) {
        return SessionLocalDataSource(d, clock, audit).pauseSession(sessionId, actorId);
      });
}

Future<Session> SessionRepositoryImpl::resumeSession(const QString& sessionId, const QString& actorId) {
  return runRepositoryOperation<Session>(
      *database_,
      kResumeFailures,
      [sessionId, actorId, clock = clock_, audit = audit_](AppDatabase& d) {
        return SessionLocalDataSource(d, clock, audit).resumeSession(sessionId, actorId);
      });
}

// The parameters come as actor, reason, session, but VoidSessionParams is filled as session,
// actor, reason. All three are QStrings, so the compiler would not notice a swap.
Future<Session> SessionRepositoryImpl::voidSession(const QString& actorId, const QString& reason, const QString& sessionId) {
  return runRepositoryOperation<Session>(
      *database_,
      kVoidFailures,
      [p = VoidSessionParams{sessionId, actorId, reason}, clock = clock_, audit = audit_](AppDatabase& d) {
        return SessionLocalDataSource(d, clock, audit).voidSession(p);
      });
}

// The checks run in the caller's thread and the first one that fails decides the answer, so a
// refused request never starts a database operation.
Future<Session> SessionRepositoryImpl::endSession(const EndSessionParams& params) {
  // Wraps a failure in an already finished future, so callers handle a refusal exactly like a
  // failure from the database. The result has to be added before finish(), as a finished promise
  // takes no more.
  auto refuse = [](Failure failure) {
    QPromise<Result<Session>> promise;
    promise.start();
    promise.addResult(Result<Session>(std::move(failure)));
    promise.finish();
    return promise.future();
  };
  // Method and parts must agree: "mixed" needs at least one part, and any other method must come
  // without parts. An empty list counts as none, so a cash payment with an empty list passes both
  // tests.
  const bool mixed = params.paymentMethod == QLatin1String("mixed");
  if (mixed && (!params.tenderParts || params.tenderParts->empty())) {
    return refuse(ValidationFailure(QStringLiteral("الدفع المختلط يحتاج تحديد أجزاء الدفع"), QStringLiteral("MIXED_TENDERS_REQUIRED")));
  }
  if (!mixed && params.tenderParts && !params.tenderParts->empty()) {
    return refuse(ValidationFailure(QStringLiteral("أجزاء الدفع تخص الدفع المختلط فقط"), QStringLiteral("TENDER_SPLIT_INVALID")));
  }
  if (params.sessionId.trimmed().isEmpty()) return refuse(ValidationFailure(QStringLiteral("معرف الجلسة مطلوب")));
  if (params.employeeId.trimmed().isEmpty()) return refuse(ValidationFailure(QStringLiteral("معرف الموظف مطلوب")));
  // A rate given in the params wins over the policy, even when it is 0. Rates are in basis points,
  // so 1500 is 15% and the upper bound of 10000 is 100%; both ends of the range are allowed. The
  // policy's rate passes through the same check.
  const int64_t rate = params.taxRateBps ? *params.taxRateBps : taxPolicy_->rateBps();
  if (rate < 0 || rate > 10000) return refuse(ValidationFailure(QStringLiteral("نسبة الضريبة غير صالحة")));

  // The rate is settled before the operation is queued and captured by value, so a policy change
  // in the meantime does not affect this bill.
  Future<EndedSession> ended = runRepositoryOperation<EndedSession>(
      *database_,
      kEndFailures,
      [params, rate, clock = clock_, audit = audit_](AppDatabase& d) {
        return SessionLocalDataSource(d, clock, audit).endSession(params, rate);
      });
  // The receipt after the commit: its requests are chained, never waited on, so the end answers
  // once the receipt is on its way and the screen asks the dispatcher how the print ended.
  // Nothing it does can fail the end.
  return ended.then(QtFuture::Launch::Sync, [printJobs = printJobs_, dispatcher = dispatcher_](Result<EndedSession> r) {
    // A failed end is passed on unchanged and produces no receipt.
    if (r.isFailure()) return Result<Session>(r.failure());
    const EndedSession& e = r.value();
    // Without an end time or a print job repository there is no receipt, yet the end still answers
    // with success.
    if (e.session.endTime && printJobs) {
      try {
        // The cashier's name is left empty here because it takes a query of its own; the
        // continuation below fills it in before the receipt is built.
        SessionReceiptInput input{e.session, e.coveredMinutes, e.memberDiscount, e.memberDiscountPercent,
                                  e.paymentMethod, e.tax, e.tenderParts, std::nullopt};
        // queueReceipt itself returns a future, so then() yields a future inside a future;
        // unwrap() flattens it, and a failure of either step surfaces in `queued`.
        QFuture<PrintJobModel> queued =
            printJobs->cashierName(e.session.employeeId)
                .then(QtFuture::Launch::Sync,
                      [printJobs, input](const std::optional<QString>& cashier) mutable {
                        // `input` is the lambda's own copy, hence the `mutable`. A cashier that
                        // was not found stays nullopt and the receipt is queued all the same.
                        input.cashierName = cashier;
                        return printJobs->queueReceipt(buildSessionReceipt(input), input.session.id,
                                                       QStringLiteral("session"));
                      })
                .unwrap();
        // With a dispatcher, the pending future is handed over along with the session's id.
        // Without one, nobody else looks at the future, so a failure handler is attached to log
        // what would otherwise be lost.
        if (dispatcher) {
          dispatcher->printQueued(queued, QStringLiteral("session"), e.session.id);
        } else {
          (void)queued.onFailed([id = e.session.id] {
            // Qt calls a handler without parameters while the exception is being handled, so
            // current_exception() still finds it. The empty model is returned only because
            // onFailed must produce the future's own type.
            Logger::warning(QStringLiteral("Failed to queue session receipt %1: %2").arg(id, errorText(std::current_exception())));
            return PrintJobModel{};
          });
        }
      } catch (const std::exception& error) {
        // Catches only what is thrown while the chain is being set up; failures inside the futures
        // travel through `queued`. Letting this one escape would turn a session that has already
        // ended into a failed call.
        Logger::warning(QStringLiteral("Failed to queue session receipt %1: %2").arg(e.session.id, textOf(error)));
      }
    }
    Logger::info(QStringLiteral("Session ended successfully: %1").arg(e.session.id));
    return Result<Session>(e.session);
  });
}

// The tax rate is read when the bill is requested, not when the operation runs.
Future<SessionBill> SessionRepositoryImpl::getSessionBill(const QString& sessionId) {
  const int64_t rate = taxPolicy_->rateBps();
  return runRepositoryOperation<SessionBill>(
      *database_,
      kBillFailures,
      [id = sessionId.trimmed(), rate, clock = clock_, audit = audit_](AppDatabase& d) -> SessionBill {
        // Checked inside the operation so that the exception passes through kBillFailures and
        // becomes an ordinary validation failure. The id was trimmed at capture, so one made of
        // blanks counts as empty.
        if (id.isEmpty()) throw ValidationException(QStringLiteral("معرف الجلسة مطلوب"));
        const SessionLocalDataSource source(d, clock, audit);
        const std::optional<Session> session = source.getSessionById(id);
        if (!session) throw NotFoundException(QStringLiteral("الجلسة غير موجودة"));
        return source.buildSessionBill(*session, rate);
      });
}

// Answers a plain bool instead of a Result: false covers both a snapshot the data source did not
// take and an exception, and only the latter leaves a log entry.
QFuture<bool> SessionRepositoryImpl::snapshotSessionTime(const QString& sessionId) {
  return database_->run([sessionId, clock = clock_, audit = audit_](AppDatabase& d) {
    try {
      return SessionLocalDataSource(d, clock, audit).trySnapshotSessionTime(sessionId);
    } catch (const std::exception& e) {
      Logger::error(QStringLiteral("Error snapshotting session time"), QString::fromUtf8(e.what()));
      return false;
    }
  });
}

Future<std::vector<Session>> SessionRepositoryImpl::getActiveSessions() {
  return runRepositoryOperation<std::vector<Session>>(
      *database_,
      readFailures(QStringLiteral("فشل قراءة الجلسات النشطة: ")),
      [clock = clock_, audit = audit_](AppDatabase& d) { return SessionLocalDataSource(d, clock, audit).getActiveSessions(); });
}

Future<std::vector<Resource>> SessionRepositoryImpl::getAllResources() {
  return runRepositoryOperation<std::vector<Resource>>(
      *database_,
      readFailures(QStringLiteral("فشل قراءة الأجهزة: ")),
      [clock = clock_, audit = audit_](AppDatabase& d) { return SessionLocalDataSource(d, clock, audit).getAllResources(); });
}

// The range is handed on as given; a reversed or empty one is not refused here.
Future<std::vector<Session>> SessionRepositoryImpl::getSessionHistory(const DateTime& startDate, const DateTime& endDate) {
  return runRepositoryOperation<std::vector<Session>>(
      *database_,
      readFailures(QStringLiteral("فشل قراءة سجل الجلسات: ")),
      [startDate, endDate, clock = clock_, audit = audit_](AppDatabase& d) {
        return SessionLocalDataSource(d, clock, audit).getSessionHistory(startDate, endDate);
      });
}

// Shares its failure text with getSessionHistory, so the user sees one message for either way of
// loading the history.
Future<std::vector<Session>> SessionRepositoryImpl::getLatestCompletedSessions(int limit,
                                                                               std::optional<QString> afterSessionId) {
  return runRepositoryOperation<std::vector<Session>>(
      *database_,
      readFailures(QStringLiteral("فشل قراءة سجل الجلسات: ")),
      [limit, afterSessionId, clock = clock_, audit = audit_](AppDatabase& d) {
        return SessionLocalDataSource(d, clock, audit).getLatestCompletedSessions(limit, afterSessionId);
      });
}

// The optional inside the result keeps an absent session, which is a success holding nullopt,
// apart from a read that failed.
Future<std::optional<Session>> SessionRepositoryImpl::getSessionByReservationId(const QString& reservationId) {
  return runRepositoryOperation<std::optional<Session>>(
      *database_,
      kReservationSessionFailures,
      [reservationId, clock = clock_, audit = audit_](AppDatabase& d) {
        return SessionLocalDataSource(d, clock, audit).getSessionByReservationId(reservationId);
      });
}

}  // namespace orvanta
