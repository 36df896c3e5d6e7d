#include "features/sales_history/data/repositories/sales_history_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/ledgers/money_event_projection.h"
#include "core/database/repository_operation.h"
#include "core/error/exceptions.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/logger.h"
#include "core/security/permission.h"

namespace orvanta {

namespace {

Failure historyFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const PermissionException& e) {
    return PermissionFailure(e.message());
  } catch (const NotFoundException& e) {
    return NotFoundFailure(e.message());
  } catch (const ValidationException& e) {
    return ValidationFailure(e.message());
  } catch (const std::exception& e) {
    Logger::error(QStringLiteral("Failed to load sales history"), QString::fromUtf8(e.what()));
    return DatabaseFailure(QStringLiteral("تعذر تحميل سجل المبيعات"));
  }
}

template <class T, class Work>
Future<T> guardedHistoryRead(AppDatabase& database, const QString& actorId, Work work) {
  return runRepositoryOperation<T>(database, historyFailure, [actorId, work = std::move(work)](AppDatabase& db) {
    requireActorPermissionNow(db, actorId, Permission::viewSalesHistory);
    return work(db);
  });
}

}  // namespace

Future<MoneyEventPage> SalesHistoryRepositoryImpl::load(const QString& actorId, const MoneyEventFilters& filters,
                                                        const DateRange& range) {
  return guardedHistoryRead<MoneyEventPage>(*database_, actorId, [filters, range](AppDatabase& db) {
    return MoneyEventProjection(db).load(range.start, range.end, filters);
  });
}

Future<MoneyEventDetail> SalesHistoryRepositoryImpl::getDetail(const QString& actorId, const QString& id) {
  return guardedHistoryRead<MoneyEventDetail>(*database_, actorId, [id](AppDatabase& db) {
    std::optional<MoneyEventDetail> detail = MoneyEventProjection(db).getDetail(id);
    if (!detail) throw NotFoundException(QStringLiteral("لم يتم العثور على العملية"));
    return *detail;
  });
}

}  // namespace orvanta
