/*
 * Runs the sales history reads as guarded database operations. Both methods go through
 * guardedHistoryRead, which checks the actor's permission, then lets the given work query
 * MoneyEventProjection; exceptions are turned into failures by the one shared failure map.
 */
#include "features/sales_history/data/repositories/sales_history_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/ledgers/money_event_projection.h"
#include "core/database/repository_operation.h"
#include "core/error/exceptions.h"
#include "core/error/failure_map.h"
#include "core/security/actor_authorizer.h"
#include "core/security/permission.h"

namespace orvanta {

namespace {

const FailureMap kHistoryFailures =
    FailureMap()
        .withStandardCode({Thrown::permission, Thrown::notFound, Thrown::validation})
        .otherwise(FailureKind::Database, FailureText::fixed(QStringLiteral("تعذر تحميل سجل المبيعات")),
                   FailureCode::standard(), FailureLog::error(QStringLiteral("Failed to load sales history")));

template <class T, class Work>
Future<T> guardedHistoryRead(AppDatabase& database, const QString& actorId, Work work) {
  return runRepositoryOperation<T>(database, kHistoryFailures, [actorId, work = std::move(work)](AppDatabase& db) {
    // The check comes before the work and in the same operation, so an actor without the
    // permission causes no history query.
    requireActorPermissionNow(db, actorId, Permission::viewSalesHistory);
    return work(db);
  });
}

}  // namespace

Future<MoneyEventPage> SalesHistoryRepositoryImpl::load(const QString& actorId, const MoneyEventFilters& filters,
                                                        const DateRange& range) {
  // The filters and range are captured by value because the caller's references need not outlive
  // this call, while the work may run later.
  return guardedHistoryRead<MoneyEventPage>(*database_, actorId, [filters, range](AppDatabase& db) {
    return MoneyEventProjection(db).load(range.start, range.end, filters);
  });
}

Future<MoneyEventDetail> SalesHistoryRepositoryImpl::getDetail(const QString& actorId, const QString& id) {
  return guardedHistoryRead<MoneyEventDetail>(*database_, actorId, [id](AppDatabase& db) {
    std::optional<MoneyEventDetail> detail = MoneyEventProjection(db).getDetail(id);
    // A missing event is thrown, not returned, so that it passes through the failure map as a
    // not-found failure with this text.
    if (!detail) throw NotFoundException(QStringLiteral("لم يتم العثور على العملية"));
    return *detail;
  });
}

}  // namespace orvanta
