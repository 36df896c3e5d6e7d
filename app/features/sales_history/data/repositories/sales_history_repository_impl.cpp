#include "features/sales_history/data/repositories/sales_history_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/ledgers/money_event_projection.h"
#include "core/error/exceptions.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/logger.h"
#include "core/security/permission.h"

namespace orvanta {

namespace {

template <class T, class Work>
Future<T> guardedHistoryRead(AppDatabase& database, const QString& actorId, Work work) {
  return database.run([actorId, work = std::move(work)](AppDatabase& db) -> Result<T> {
    try {
      requireActorPermissionNow(db, actorId, Permission::viewSalesHistory);
      return Result<T>(work(db));
    } catch (const std::logic_error&) {
      throw;
    } catch (const PermissionException& e) {
      return Result<T>(PermissionFailure(e.message()));
    } catch (const NotFoundException& e) {
      return Result<T>(NotFoundFailure(e.message()));
    } catch (const ValidationException& e) {
      return Result<T>(ValidationFailure(e.message()));
    } catch (const std::exception& e) {
      Logger::error(QStringLiteral("Failed to load sales history"), QString::fromUtf8(e.what()));
      return Result<T>(DatabaseFailure(QStringLiteral("تعذر تحميل سجل المبيعات")));
    }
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
