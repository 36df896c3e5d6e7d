#include "features/sessions/data/repositories/session_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/repository_operation.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/error/exceptions.h"
#include "core/error/storage_error.h"
#include "core/utils/audit_logger.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"
#include "core/utils/tax_policy.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"
#include "features/sessions/data/datasources/session_local_data_source.h"
#include "features/sessions/domain/services/session_receipt_builder.h"

#include <QtConcurrent/QtConcurrent>

namespace orvanta {

namespace {

QString textOf(const std::exception& e) {
  if (const auto* app = dynamic_cast<const AppException*>(&e)) return app->message();
  return QString::fromUtf8(e.what());
}

// The rows shared by every command: a permission refusal, a validation error, else an
// unexpected failure under `prefix`.
Failure commonFailure(const std::exception_ptr& error, const QString& prefix, const char* log) {
  try {
    std::rethrow_exception(error);
  } catch (const PermissionException& e) {
    return PermissionFailure(e.message());
  } catch (const ValidationException& e) {
    return ValidationFailure(e.message(), e.code());
  } catch (const std::exception& e) {
    Logger::error(QString::fromLatin1(log), textOf(e));
    return UnexpectedFailure(prefix + textOf(e));
  } catch (...) {
    Logger::error(QString::fromLatin1(log));
    return UnexpectedFailure(prefix + QStringLiteral("unknown error"));
  }
}

Failure startFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const SqliteException& e) {
    Logger::error(QStringLiteral("Database error starting session"), QString::fromStdString(e.engineMessage()));
    const std::string& m = e.engineMessage();
    if (e.extendedCode() == 2067 &&
        (m.find("idx_sessions_reservation") != std::string::npos || m.find("sessions.reservation_id") != std::string::npos)) {
      return ConflictFailure(QStringLiteral("تم بدء جلسة لهذا الحجز بالفعل"));
    }
    if (e.refusedValue()) return DatabaseFailure(kRefusedValueMessage);
    return DatabaseFailure(QStringLiteral("فشل إنشاء الجلسة"));
  } catch (const StorageError& e) {
    // A value the table refused before SQLite saw it: its text names the fields in English.
    Logger::error(QStringLiteral("Storage refused starting session"), QString::fromUtf8(e.what()));
    return DatabaseFailure(e.refusedValue() ? kRefusedValueMessage : QStringLiteral("فشل إنشاء الجلسة"));
  } catch (const DatabaseException& e) {
    Logger::error(QStringLiteral("Database error starting session"), e.message());
    if (e.code() == QLatin1String("AUDIT_LOG_FAILED")) {
      return DatabaseFailure(QStringLiteral("فشل تسجيل بدء الجلسة؛ لم يتم بدء الجلسة"), e.code());
    }
    if (e.code() == QLatin1String("RESOURCE_NOT_FOUND") || e.code() == QLatin1String("PRICING_PLAN_NOT_FOUND")) {
      return NotFoundFailure(e.message());
    }
    if (e.code() == QLatin1String("RESOURCE_NOT_AVAILABLE")) return ConflictFailure(e.message());
    return DatabaseFailure(e.message(), e.code());
  } catch (const ConflictException& e) {
    Logger::warning(QStringLiteral("Conflict starting session"), e.message());
    return ConflictFailure(e.message());
  } catch (const ValidationException& e) {
    Logger::warning(QStringLiteral("Validation error starting session"), e.message());
    return ValidationFailure(e.message());
  } catch (...) {
    return commonFailure(std::current_exception(), QStringLiteral("فشل بدء الجلسة: "), "Unexpected error starting session");
  }
}

Failure runningStateFailure(const std::exception_ptr& error, bool pausing) {
  const char* dbLog = pausing ? "Database error pausing session" : "Database error resuming session";
  try {
    std::rethrow_exception(error);
  } catch (const DatabaseException& e) {
    Logger::error(QString::fromLatin1(dbLog), e.message());
    if (e.code() == QLatin1String("SESSION_NOT_FOUND")) return NotFoundFailure(e.message());
    if (e.code() == QLatin1String("SESSION_NOT_ACTIVE") || e.code() == QLatin1String("SESSION_NOT_PAUSED")) {
      return ConflictFailure(e.message());
    }
    return DatabaseFailure(e.message());
  } catch (const ConflictException& e) {
    return ConflictFailure(e.message(), e.code());
  } catch (...) {
    return commonFailure(std::current_exception(),
                         pausing ? QStringLiteral("فشل إيقاف الجلسة: ") : QStringLiteral("فشل استئناف الجلسة: "),
                         pausing ? "Unexpected error pausing session" : "Unexpected error resuming session");
  }
}

Failure voidFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const DatabaseException& e) {
    Logger::error(QStringLiteral("Database error voiding session"), e.message());
    if (e.code() == QLatin1String("SESSION_NOT_FOUND")) return NotFoundFailure(e.message());
    return DatabaseFailure(e.message());
  } catch (const PermissionException& e) {
    Logger::warning(QStringLiteral("Permission error voiding session"), e.message());
    return PermissionFailure(e.message());
  } catch (const ConflictException& e) {
    Logger::warning(QStringLiteral("Conflict voiding session"), e.message());
    return ConflictFailure(e.message(), e.code());
  } catch (...) {
    return commonFailure(std::current_exception(), QStringLiteral("فشل إلغاء الجلسة: "), "Unexpected error voiding session");
  }
}

Failure endFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const DatabaseException& e) {
    Logger::error(QStringLiteral("Database error ending session"), e.message());
    if (e.code() == QLatin1String("SESSION_NOT_FOUND") || e.code() == QLatin1String("RESOURCE_NOT_FOUND")) {
      return NotFoundFailure(e.message());
    }
    if (e.code() == QLatin1String("SESSION_ALREADY_ENDED") || e.code() == QLatin1String("SESSION_INVALID_STATUS")) {
      return ConflictFailure(e.message());
    }
    return DatabaseFailure(e.message(), e.code());
  } catch (const PermissionException& e) {
    Logger::warning(QStringLiteral("Permission error ending session"), e.message());
    return PermissionFailure(e.message());
  } catch (const ValidationException& e) {
    Logger::warning(QStringLiteral("Validation error ending session"), e.message());
    return ValidationFailure(e.message());
  } catch (...) {
    return commonFailure(std::current_exception(), QStringLiteral("فشل إنهاء الجلسة: "), "Unexpected error ending session");
  }
}

Failure billFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const DatabaseException& e) {
    if (e.code() == QLatin1String("RESOURCE_NOT_FOUND")) return NotFoundFailure(e.message());
    Logger::error(QStringLiteral("Database error building session bill"), e.message());
    return DatabaseFailure(e.message());
  } catch (const NotFoundException& e) {
    return NotFoundFailure(e.message());
  } catch (...) {
    return commonFailure(std::current_exception(), QStringLiteral("فشل إعداد فاتورة الجلسة: "),
                         "Unexpected error building session bill");
  }
}

// Reads: a database error as a DatabaseFailure, anything else unexpected, both under `prefix`.
auto readFailure(QString prefix) {
  return [prefix = std::move(prefix)](const std::exception_ptr& error) {
    try {
      std::rethrow_exception(error);
    } catch (const DatabaseException& e) {
      return DatabaseFailure(prefix + e.message());
    } catch (const SqliteException& e) {
      return DatabaseFailure(prefix + QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
      return UnexpectedFailure(prefix + textOf(e));
    } catch (...) {
      return UnexpectedFailure(prefix + QStringLiteral("unknown error"));
    }
  };
}

}  // namespace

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

Future<Session> SessionRepositoryImpl::startSession(const StartSessionParams& params) {
  return runRepositoryOperation<Session>(
      *database_,
      startFailure,
      [params, clock = clock_, audit = audit_](AppDatabase& d) {
        return SessionLocalDataSource(d, clock, audit).startSession(params);
      });
}

Future<Session> SessionRepositoryImpl::pauseSession(const QString& sessionId, const QString& actorId) {
  return runRepositoryOperation<Session>(
      *database_,
      [](const std::exception_ptr& e) { return runningStateFailure(e, true); },
      [sessionId, actorId, clock = clock_, audit = audit_](AppDatabase& d) {
        return SessionLocalDataSource(d, clock, audit).pauseSession(sessionId, actorId);
      });
}

Future<Session> SessionRepositoryImpl::resumeSession(const QString& sessionId, const QString& actorId) {
  return runRepositoryOperation<Session>(
      *database_,
      [](const std::exception_ptr& e) { return runningStateFailure(e, false); },
      [sessionId, actorId, clock = clock_, audit = audit_](AppDatabase& d) {
        return SessionLocalDataSource(d, clock, audit).resumeSession(sessionId, actorId);
      });
}

Future<Session> SessionRepositoryImpl::voidSession(const QString& actorId, const QString& reason, const QString& sessionId) {
  return runRepositoryOperation<Session>(
      *database_,
      voidFailure,
      [p = VoidSessionParams{sessionId, actorId, reason}, clock = clock_, audit = audit_](AppDatabase& d) {
        return SessionLocalDataSource(d, clock, audit).voidSession(p);
      });
}

Future<Session> SessionRepositoryImpl::endSession(const EndSessionParams& params) {
  auto refuse = [](Failure failure) {
    QPromise<Result<Session>> promise;
    promise.start();
    promise.addResult(Result<Session>(std::move(failure)));
    promise.finish();
    return promise.future();
  };
  const bool mixed = params.paymentMethod == QLatin1String("mixed");
  if (mixed && (!params.tenderParts || params.tenderParts->empty())) {
    return refuse(ValidationFailure(QStringLiteral("الدفع المختلط يحتاج تحديد أجزاء الدفع"), QStringLiteral("MIXED_TENDERS_REQUIRED")));
  }
  if (!mixed && params.tenderParts && !params.tenderParts->empty()) {
    return refuse(ValidationFailure(QStringLiteral("أجزاء الدفع تخص الدفع المختلط فقط"), QStringLiteral("TENDER_SPLIT_INVALID")));
  }
  if (params.sessionId.trimmed().isEmpty()) return refuse(ValidationFailure(QStringLiteral("معرف الجلسة مطلوب")));
  if (params.employeeId.trimmed().isEmpty()) return refuse(ValidationFailure(QStringLiteral("معرف الموظف مطلوب")));
  const int64_t rate = params.taxRateBps ? *params.taxRateBps : taxPolicy_->rateBps();
  if (rate < 0 || rate > 10000) return refuse(ValidationFailure(QStringLiteral("نسبة الضريبة غير صالحة")));

  Future<EndedSession> ended = runRepositoryOperation<EndedSession>(
      *database_,
      endFailure,
      [params, rate, clock = clock_, audit = audit_](AppDatabase& d) {
        return SessionLocalDataSource(d, clock, audit).endSession(params, rate);
      });
  // The receipt after the commit, off the worker: it reads and writes the file through its own
  // requests, and the end answers once it is queued, not printed. Nothing it does can fail the end.
  return ended.then(QtFuture::Launch::Async, [printJobs = printJobs_, dispatcher = dispatcher_](Result<EndedSession> r) {
    if (r.isFailure()) return Result<Session>(r.failure());
    const EndedSession& e = r.value();
    if (e.session.endTime && printJobs) {
      try {
        SessionReceiptInput input{e.session, e.coveredMinutes, e.memberDiscount, e.memberDiscountPercent,
                                  e.paymentMethod, e.tax, e.tenderParts, std::nullopt};
        input.cashierName = printJobs->cashierName(e.session.employeeId).result();
        const PrintJobModel job = printJobs->queueReceipt(buildSessionReceipt(input), e.session.id, QStringLiteral("session")).result();
        if (dispatcher) dispatcher->dispatchInBackground(job.id);
      } catch (const std::exception& error) {
        Logger::warning(QStringLiteral("Failed to queue session receipt %1: %2").arg(e.session.id, textOf(error)));
      }
    }
    Logger::info(QStringLiteral("Session ended successfully: %1").arg(e.session.id));
    return Result<Session>(e.session);
  });
}

Future<SessionBill> SessionRepositoryImpl::getSessionBill(const QString& sessionId) {
  const int64_t rate = taxPolicy_->rateBps();
  return runRepositoryOperation<SessionBill>(
      *database_,
      billFailure,
      [id = sessionId.trimmed(), rate, clock = clock_, audit = audit_](AppDatabase& d) -> SessionBill {
        if (id.isEmpty()) throw ValidationException(QStringLiteral("معرف الجلسة مطلوب"));
        const SessionLocalDataSource source(d, clock, audit);
        const std::optional<Session> session = source.getSessionById(id);
        if (!session) throw NotFoundException(QStringLiteral("الجلسة غير موجودة"));
        return source.buildSessionBill(*session, rate);
      });
}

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
      readFailure(QStringLiteral("فشل قراءة الجلسات النشطة: ")),
      [clock = clock_, audit = audit_](AppDatabase& d) { return SessionLocalDataSource(d, clock, audit).getActiveSessions(); });
}

Future<std::vector<Resource>> SessionRepositoryImpl::getAllResources() {
  return runRepositoryOperation<std::vector<Resource>>(
      *database_,
      readFailure(QStringLiteral("فشل قراءة الأجهزة: ")),
      [clock = clock_, audit = audit_](AppDatabase& d) { return SessionLocalDataSource(d, clock, audit).getAllResources(); });
}

Future<std::vector<Session>> SessionRepositoryImpl::getSessionHistory(const DateTime& startDate, const DateTime& endDate) {
  return runRepositoryOperation<std::vector<Session>>(
      *database_,
      readFailure(QStringLiteral("فشل قراءة سجل الجلسات: ")),
      [startDate, endDate, clock = clock_, audit = audit_](AppDatabase& d) {
        return SessionLocalDataSource(d, clock, audit).getSessionHistory(startDate, endDate);
      });
}

Future<std::vector<Session>> SessionRepositoryImpl::getLatestCompletedSessions(int limit) {
  return runRepositoryOperation<std::vector<Session>>(
      *database_,
      readFailure(QStringLiteral("فشل قراءة سجل الجلسات: ")),
      [limit, clock = clock_, audit = audit_](AppDatabase& d) {
        return SessionLocalDataSource(d, clock, audit).getLatestCompletedSessions(limit);
      });
}

Future<std::optional<Session>> SessionRepositoryImpl::getSessionByReservationId(const QString& reservationId) {
  return runRepositoryOperation<std::optional<Session>>(
      *database_,
      [](const std::exception_ptr&) { return DatabaseFailure(QStringLiteral("فشل تحميل جلسة الحجز")); },
      [reservationId, clock = clock_, audit = audit_](AppDatabase& d) {
        return SessionLocalDataSource(d, clock, audit).getSessionByReservationId(reservationId);
      });
}

}  // namespace orvanta
