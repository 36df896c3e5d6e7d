/*
 * Reads and changes customers' loyalty points and the programme's settings. Public operations go
 * through runLoyalty, which runs the body on the database worker and maps its exceptions to
 * failures, so bodies refuse by throwing. The body checks the actor's permission first, then the
 * customer or input, and only then reads or writes. Both writing operations run in one
 * transaction, so the change and its audit row are stored together or not at all. Balances come
 * from the entries DAO, and an adjustment adds an entry rather than overwriting a total.
 */
#include "features/customers/data/repositories/loyalty_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/repository_operation.h"
#include "core/database/customer_identity_resolver.h"
#include "core/database/daos/loyalty_entries_dao.h"
#include "core/database/daos/settings_dao.h"
#include "core/database/daos/users_dao.h"
#include "core/database/request_replay.h"
#include "core/error/exceptions.h"
#include "core/error/failure_map.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/id_generator.h"
#include "core/utils/ordered_json.h"
#include "core/utils/text_validation.h"
#include "core/utils/money.h"
#include "core/utils/money_entry_limit.h"
#include "features/customers/domain/services/customer_audit.h"
#include "features/customers/domain/services/loyalty_ledger.h"
#include "features/customers/domain/services/loyalty_settings_keys.h"

#include <map>
#include <tuple>

namespace orvanta {

namespace {

// The loyalty failures of what an operation threw.
const FailureMap kLoyaltyFailures =
    FailureMap()
        .withStandardCode({Thrown::permission, Thrown::notFound})
        .keeping({Thrown::validation, Thrown::database})
        .otherwise(FailureKind::Unexpected, FailureText::afterTextForm(QStringLiteral("فشل تنفيذ عملية الولاء: ")));

// What an adjustment asked for, as its replay compares it.
using Adjustment = std::tuple<QString, int64_t, std::optional<QString>, std::optional<QString>>;

// The stored side of the replay comparison. The field order must match the Adjustment built in
// adjust, or a true retry would be taken for a different request.
Adjustment adjustmentOf(const LoyaltyEntryModel& entry) {
  return {entry.customerId, entry.points, entry.reason, entry.employeeId};
}

// The refusal handed to replayOf for a request key already used with another customer, points,
// reason or employee.
const Failure kAdjustCollision =
    DatabaseFailure(QStringLiteral("معرف الطلب مستخدم لعملية أخرى"), QStringLiteral("LOYALTY_REQUEST_CONFLICT"));

// Runs one operation on the worker and maps what it throws onto the loyalty failures.
template <class T, class Body>
Future<T> runLoyalty(AppDatabase& db, Body body) {
  return runRepositoryOperation<T>(db, kLoyaltyFailures, std::move(body));
}

// The surviving customer of the id must exist and not be archived; a merged id passes.
void requireLoyaltyCustomer(AppDatabase& db, const QString& customerId) {
  // Resolving first means a merged id is judged by its survivor: if A was merged into B, it is B's
  // deleted flag that counts.
  const auto survivor = CustomerIdentityResolver(db).canonicalOf(customerId);
  if (!survivor || survivor->isDeleted) throw NotFoundException(QStringLiteral("العميل غير موجود"));
}

// Builds both sides of the settings audit, so the old and new values carry the same keys and can
// be compared one by one.
OrderedJson settingsJson(const LoyaltySettings& s) {
  OrderedJson value = OrderedJson::object();
  value["loyalty_enabled"] = s.enabled;
  value["loyalty_points_per_unit"] = s.pointsPerUnit;
  value["loyalty_unit_piastres"] = s.unitPiastres;
  value["loyalty_point_value_piastres"] = s.pointValuePiastres;
  return value;
}

// Fixes the entity type to "loyalty" and trims the actor id, so audit rows carry the same id
// whatever spaces the caller passed.
void auditLoyalty(AppDatabase& db, const QString& actorId, const QString& action, const QString& entityId,
                  const OrderedJson& oldValue, const OrderedJson& newValue, const DateTime& at) {
  writeCustomerAudit(db, actorId.trimmed(), action, QStringLiteral("loyalty"), entityId, oldValue, newValue, at);
}

LoyaltyHistoryEntry historyEntry(const LoyaltyEntryModel& e) {
  std::optional<QString> reason = e.reason;
  // A reverse entry may hold collection allocations in its reason column. When the ledger can read
  // them there, the text is data and not a reason written for people, so the history leaves it
  // out. The employee name stays empty here and is filled in by getHistory.
  if (e.kind == QLatin1String("reverse") && !LoyaltyLedger::collectionAllocations(e.reason).empty()) reason.reset();
  return {e.kind, e.points, e.createdAt, e.transactionId, e.sessionId, e.sourceEntryId, e.employeeId, std::nullopt, reason};
}

}  // namespace

LoyaltyRepositoryImpl::LoyaltyRepositoryImpl(std::shared_ptr<AppDatabase> db, std::shared_ptr<const Clock> clock)
    : db_(std::move(db)), clock_(std::move(clock)) {}

Future<LoyaltyBalance> LoyaltyRepositoryImpl::getBalance(const QString& actorId, const QString& customerId) {
  return runLoyalty<LoyaltyBalance>(*db_, [actorId, customerId](AppDatabase& d) {
    requireActorPermissionNow(d, actorId, Permission::viewCustomers);
    requireLoyaltyCustomer(d, customerId);
    return LoyaltyBalance{d.loyaltyEntriesDao().balance(customerId)};
  });
}

Future<std::vector<LoyaltyHistoryEntry>> LoyaltyRepositoryImpl::getHistory(const QString& actorId,
                                                                           const QString& customerId) {
  return runLoyalty<std::vector<LoyaltyHistoryEntry>>(*db_, [actorId, customerId](AppDatabase& d) {
    requireActorPermissionNow(d, actorId, Permission::viewCustomerFinancials);
    requireLoyaltyCustomer(d, customerId);
    std::vector<LoyaltyHistoryEntry> entries;
    std::map<QString, std::optional<QString>> names;  // one read per employee
    for (const LoyaltyEntryModel& e : d.loyaltyEntriesDao().getForCustomer(customerId)) {
      LoyaltyHistoryEntry entry = historyEntry(e);
      if (entry.employeeId && !entry.employeeId->isEmpty()) {
        // try_emplace stores an empty name for a new id, and only then is the user read. An
        // employee who isn't found keeps that empty name and is not looked up again, so ten
        // entries by one person cost one read.
        auto [it, fresh] = names.try_emplace(*entry.employeeId);
        if (fresh) {
          if (const auto user = d.usersDao().getUserById(*entry.employeeId)) it->second = user->username;
        }
        entry.employeeName = it->second;
      }
      entries.push_back(std::move(entry));
    }
    return entries;
  });
}

Future<LoyaltySettings> LoyaltyRepositoryImpl::getSettings(const QString& actorId) {
  return runLoyalty<LoyaltySettings>(*db_, [actorId](AppDatabase& d) {
    requireActorPermissionNow(d, actorId, Permission::viewCustomers);
    return LoyaltyLedger(d).settings();
  });
}

Future<LoyaltySettings> LoyaltyRepositoryImpl::setSettings(const QString& actorId, const LoyaltySettings& settings) {
  // The clock is captured as its own shared pointer, so the body running on the worker keeps it
  // alive without reaching through this object.
  return runLoyalty<LoyaltySettings>(*db_, [actorId, settings, clock = clock_](AppDatabase& d) {
    return d.transaction([&] {
      requireActorPermissionNow(d, actorId, Permission::manageLoyaltySettings);
      if (!settings.ratesValid()) {
        throw ValidationException(QStringLiteral("معدلات الولاء يجب أن تكون أعداداً صحيحة موجبة"),
                                  QStringLiteral("LOYALTY_RATE_INVALID"));
      }
      // Only the two piastre amounts are held to the money limit. Points per unit is a count and
      // needs only the rate check above.
      requireWithinMoneyEntryLimit({settings.unitPiastres, settings.pointValuePiastres});
      // Must be read before the upserts below; afterwards the audit row's old value would equal
      // the new one.
      const LoyaltySettings before = LoyaltyLedger(d).settings();
      const SettingsDao& dao = d.settingsDao();
      const QString boolType = QStringLiteral("bool");
      const QString intType = QStringLiteral("int");
      // Settings are stored as text with a type name beside them, so the flag is written as the
      // words true or false and the rates as decimal digits.
      dao.upsertSetting(loyalty_keys::enabled, settings.enabled ? QStringLiteral("true") : QStringLiteral("false"),
                        boolType);
      dao.upsertSetting(loyalty_keys::pointsPerUnit, QString::number(settings.pointsPerUnit), intType);
      dao.upsertSetting(loyalty_keys::unitPiastres, QString::number(settings.unitPiastres), intType);
      dao.upsertSetting(loyalty_keys::pointValuePiastres, QString::number(settings.pointValuePiastres), intType);
      auditLoyalty(d, actorId, QStringLiteral("loyalty_settings_changed"), QStringLiteral("loyalty_settings"),
                   settingsJson(before), settingsJson(settings), localNowOf(clock));
      return settings;
    });
  });
}

Future<LoyaltyBalance> LoyaltyRepositoryImpl::adjust(const AdjustLoyaltyParams& p) {
  return runLoyalty<LoyaltyBalance>(*db_, [p, clock = clock_](AppDatabase& d) {
    return d.transaction([&] {
      requireActorPermissionNow(d, p.actorId, Permission::adjustLoyalty);
      // The trimmed reason is the one compared, stored and audited, so a retry that differs only
      // in outer spaces still counts as the same request.
      const QString reason = p.reason.trimmed();
      if (reason.isEmpty()) {
        throw ValidationException(QStringLiteral("سبب تعديل النقاط مطلوب"), QStringLiteral("LOYALTY_REASON_REQUIRED"));
      }
      refuseControlCharacters(reason, QStringLiteral("سبب تعديل النقاط"), TextLines::multi);
      const QString request = p.requestId.trimmed();
      // Zero points would add an entry that changes nothing. Negative points are accepted and take
      // points away.
      if (p.points == 0 || request.isEmpty()) {
        throw ValidationException(QStringLiteral("حدد نقاط التعديل ومعرف الطلب"), QStringLiteral("LOYALTY_ADJUST_INVALID"));
      }
      const QString actor = p.actorId.trimmed();
      LoyaltyEntriesDao& entries = d.loyaltyEntriesDao();
      // The prefix keeps adjustment requests apart from other entries' keys in the same table.
      const QString key = QStringLiteral("loyalty-adjust:") + request;
      // A repeated request is answered before the merge and enabled checks, so a retry still
      // succeeds if the programme was switched off meanwhile. It returns today's balance, not the
      // one after the first call: 100 plus 50, then a later 30 taken off, gives 120 on retry.
      if (replayOf(entries.getByIdempotencyKey(key), adjustmentOf,
                   Adjustment{p.customerId, p.points, reason, actor}, kAdjustCollision)) {
        return LoyaltyBalance{entries.balance(p.customerId)};
      }
      // This check is needed besides the next one, which accepts a merged id through its survivor.
      // New points must be entered on the surviving customer directly.
      CustomerIdentityResolver(d).requireUnmerged(p.customerId);
      requireLoyaltyCustomer(d, p.customerId);
      if (!LoyaltyLedger(d).settings().enabled) {
        throw DatabaseException(QStringLiteral("برنامج الولاء غير مفعّل"), QStringLiteral("LOYALTY_DISABLED"));
      }
      const int64_t before = entries.balance(p.customerId);
      // An entry that takes the family's sum past 64 bits would leave its balance unreadable.
      const int64_t after = checkedAddSignedInt64(before, p.points, QStringLiteral("loyalty balance"));
      // One moment is used for both the entry and its audit row, so the two can be matched by
      // time.
      const DateTime at = localNowOf(clock);
      const QString id = newUuidV4();
      auto entry = LoyaltyEntriesCompanion::insert(id, p.customerId, QStringLiteral("adjust"), p.points, key, at);
      // The reason and employee are set apart from the insert arguments. Both must be stored,
      // because adjustmentOf reads them back to recognise a retry.
      entry.reason = std::optional<QString>(reason);
      entry.employeeId = std::optional<QString>(actor);
      entries.insertEntry(entry);
      OrderedJson oldValue = OrderedJson::object();
      oldValue["balance"] = before;
      OrderedJson newValue = OrderedJson::object();
      newValue["customer_id"] = toStd(p.customerId);
      newValue["points"] = p.points;
      newValue["balance"] = after;
      newValue["reason"] = toStd(reason);
      auditLoyalty(d, actor, QStringLiteral("loyalty_adjust"), id, oldValue, newValue, at);
      // The computed sum is returned without another read; the transaction holds just this one new
      // entry on top of the earlier balance.
      return LoyaltyBalance{after};
    });
  });
}

}  // namespace orvanta
