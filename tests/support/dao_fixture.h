#pragma once

#include "core/database/app_database.h"
#include "core/database/daos/activities_dao.h"
#include "core/database/daos/pricing_plans_dao.h"
#include "core/database/daos/resources_dao.h"
#include "core/database/tables/users_table.h"
#include "core/error/exceptions.h"
#include "core/utils/date_time.h"
#include "core/utils/id_generator.h"

#include "support/table_fixture.h"

#include <functional>

namespace orvanta::testing {

inline QString newId() { return newUuidV4(); }

// What an operation threw, as text: "<code>: <message>" for an AppException, "<kind>" for other
// errors, "" when it returned normally.
inline QString outcomeOf(const std::function<void()>& operation) {
  try {
    operation();
    return {};
  } catch (const AppException& e) {
    return e.code() + QStringLiteral(": ") + e.message();
  } catch (const SqliteException& e) {
    return QStringLiteral("SqliteException(%1)").arg(e.extendedCode());
  } catch (const InvalidDataException&) {
    return QStringLiteral("InvalidDataException");
  }
}

inline QString validation(const char* message) {
  return QStringLiteral("VALIDATION_ERROR: ") + QString::fromUtf8(message);
}

// A fresh database file for each test, with the helpers that seed its rows.
class DaoTest : public TableFixture {
 protected:
  // Runs raw SQL on the worker (fixtures that bypass the data access objects).
  void sql(const std::string& text, const SqlArgs& args = {}) {
    sync([&](AppDatabase& d) { d.execute(text, args); });
  }

  QString seedUser() {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      const DateTime now = DateTime::now();
      d.users().insert(UsersCompanion::insert(id, QStringLiteral("user-") + id.left(8), QStringLiteral("hash"),
                                              QStringLiteral("admin"), now, now));
    });
    return id;
  }

  // An available resource at `rate` piastres an hour, with no activity or plan.
  QString seedResource(int64_t rate = 0) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      d.resourcesDao().insertResource(ResourcesCompanion::insert(id, QStringLiteral("PS ") + id.left(4),
                                                                 QStringLiteral("playstation"),
                                                                 QStringLiteral("available"), rate, DateTime::now(),
                                                                 DateTime::now()));
    });
    return id;
  }

  // An activity named exactly `name`; fresh files already hold the built-in ones.
  QString seedActivity(const QString& name, bool archived = false) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      auto row = ActivitiesCompanion::insert(id, name, DateTime::now(), DateTime::now());
      row.isArchived = archived;
      d.activitiesDao().insertActivity(row);
    });
    return id;
  }

  // A pricing plan at `rate` piastres, named "plan " and the start of its id.
  QString seedPlan(int64_t rate, const std::optional<QString>& activityId, bool active = true) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      auto row = PricingPlansCompanion::insert(id, QStringLiteral("plan ") + id.left(4), rate, DateTime::now(),
                                               DateTime::now());
      row.activityId = activityId;
      row.isActive = active;
      d.pricingPlansDao().insertPricingPlan(row);
    });
    return id;
  }
};

}  // namespace orvanta::testing
