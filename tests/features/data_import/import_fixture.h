/*
 * Wires a DataImportRepositoryImpl to real stores over the test database, so that a preview and
 * its commit run through the same handlers and tables. The stores and the repository are built as
 * default member values, before SetUp runs, and SetUp then fills the database with the users,
 * categories, activities and plans that tests refer to by id. A test usually passes CSV bytes to a
 * preview helper, hands the resulting ImportPreview to the commit helper, then checks the tables,
 * the audit rows or the short text form of the rows. The repository calls are asynchronous, and
 * the helpers wait for them, so test bodies read as plain sequential code.
 */
#pragma once

#include "core/database/daos/categories_dao.h"
#include "core/database/tables/audit_logs_table.h"
#include "core/database/tables/categories_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/user_permission_grants_table.h"
#include "core/media/managed_media_store.h"
#include "core/utils/audit_logger.h"
#include "features/audit/data/repositories/audit_repository_impl.h"
#include "features/customers/data/datasources/customers_local_data_source.h"
#include "features/data_import/data/data_import_repository_impl.h"
#include "features/data_import/data/handlers/customer_import_handler.h"
#include "features/data_import/data/handlers/product_import_handler.h"
#include "features/data_import/data/handlers/resource_import_handler.h"
#include "features/inventory/data/datasources/inventory_value_pool_store.h"
#include "features/inventory/data/datasources/mwa_stock_writer.h"
#include "features/inventory/data/repositories/inventory_repository_impl.h"
#include "features/resources/data/datasources/pricing_plan_local_data_source.h"
#include "features/resources/data/datasources/resource_local_data_source.h"
#include "features/resources/data/repositories/resource_audit_writer.h"
#include "features/resources/data/repositories/resource_repository_impl.h"
#include "core/security/permission.h"

#include "support/await_future.h"
#include "support/dao_fixture.h"
#include "support/fake_clock.h"
#include "support/seeded_users.h"

#include <sstream>

namespace orvanta::testing {

// The import over the real inventory repository (and its stock engine), customers data source
// and resource repository on a fresh file: an administrator, an employee holding every right the
// import asks for, the built-in category "عام" and one of "مشروبات", the built-in activity
// "بلياردو" with the plans "ساعة" and "مسائي", and an activity "بلايستيشن" with a plan "ساعة" of
// its own.
class DataImportTest : public DaoTest {
 protected:
  void SetUp() override {
    admin = ::orvanta::testing::seedUser(*db, {.username = "owner", .role = "admin"});
    employee = ::orvanta::testing::seedUser(*db, {.username = "clerk", .role = "employee"});
    // The id is made here rather than inside the insert below, so that tests can compare stored
    // rows against it.
    drinks = newId();
    // This activity is already in the database, so its id is looked up by name. The row must exist
    // before SetUp, because the result is dereferenced straight away.
    billiards = sync([](AppDatabase& d) {
      return d.selectOne("SELECT id FROM activities WHERE name = 'بلياردو'")->at(0).toText();
    });
    playstation = seedActivity(QStringLiteral("بلايستيشن"));
    // Two plans share the name "ساعة", at 3000 under billiards and 5000 under playstation. A plan
    // name alone is therefore ambiguous, and the rate or id shows which activity's plan was
    // matched.
    billiardsHour = seedNamedPlan(QStringLiteral("ساعة"), 3000, billiards);
    billiardsEvening = seedNamedPlan(QStringLiteral("مسائي"), 4000, billiards);
    playstationHour = seedNamedPlan(QStringLiteral("ساعة"), 5000, playstation);
    sync([&](AppDatabase& d) {
      auto category = CategoriesCompanion::insert(drinks, QStringLiteral("مشروبات"), DateTime::now(), DateTime::now());
      category.isActive = true;
      d.categories().insert(category);
      // Only the employee gets grant rows; the administrator, who is the default actor of commit,
      // gets none here. The employee must already be seeded, since each grant carries that id.
      for (Permission right : {Permission::createProduct, Permission::editCustomers, Permission::manageResources}) {
        d.userPermissionGrants().insert(UserPermissionGrantsCompanion::insert(employee, permissionName(right), true));
      }
    });
  }

  // seedPlan takes no name, so the plan is inserted first and renamed by its id afterwards.
  QString seedNamedPlan(const QString& name, int64_t rate, const QString& activityId) {
    const QString id = seedPlan(rate, activityId);
    sql("UPDATE pricing_plans SET name = ? WHERE id = ?", {name, id});
    return id;
  }

  // Inserts through the customers table itself and not through CustomersLocalDataSource, so
  // nothing that source does on a write applies to this row.
  void seedCustomer(const QString& name, const QString& phone) {
    sync([&](AppDatabase& d) {
      auto row = CustomersCompanion::insert(newId(), name, DateTime::now(), DateTime::now());
      row.phone = phone;
      d.customers().insert(row);
    });
  }

  // Returns the Result unopened, for tests that expect a failure. A null mapping is passed on as
  // it is, which leaves the choice of columns to the repository.
  Result<ImportPreview> preview(const QByteArray& csv, ImportEntity entity = ImportEntity::products,
                                std::optional<std::map<QString, int>> mapping = std::nullopt) {
    return await(repository->preview(csv, mapping, entity));
  }

  // The preview of a file that must read.
  ImportPreview previewed(const QByteArray& csv, ImportEntity entity = ImportEntity::products) {
    Result<ImportPreview> r = preview(csv, entity);
    // ADD_FAILURE is used because the fatal ASSERT macros need a function returning void. It puts
    // the failure's text in the test log.
    if (r.isFailure()) ADD_FAILURE() << r.failure().toString().toStdString();
    return std::move(r).value();
  }

  // A default argument cannot name a member, so an absent actor stands for admin. Calls that leave
  // requestId out all share "request-1"; a test that means two separate requests must pass its own
  // id.
  Result<ImportResult> commit(const ImportPreview& p, const QString& requestId = QStringLiteral("request-1"),
                              std::optional<QString> actor = std::nullopt, const QSet<QString>& confirmed = {}) {
    return await(repository->commit(actor.value_or(admin), confirmed, p, requestId));
  }

  // Table and condition are joined into the SQL text, since a table name cannot be bound; values
  // belong in args, behind placeholders. The default condition "1" holds for every row. COUNT(*)
  // yields one row even for an empty table, so the result can be read directly.
  int64_t count(const std::string& table, const std::string& where = "1", const SqlArgs& args = {}) {
    return sync([&](AppDatabase& d) {
      return d.selectOne("SELECT COUNT(*) FROM " + table + " WHERE " + where, args)->at(0).toInt();
    });
  }

  // Sorting by rowid keeps a definite order even when several entries carry the same time.
  std::vector<AuditLogModel> importAuditRows() {
    return sync([](AppDatabase& d) { return d.auditLogs().list("WHERE action = 'dataImported' ORDER BY rowid"); });
  }

  // These ids stay empty until SetUp has run, so the initializers below must not depend on them.
  QString admin, employee, drinks, billiards, playstation, billiardsHour, billiardsEvening, playstationHour;
  // Members are initialized in the order they are declared, and many below use earlier ones, so
  // reordering them would pass on pointers not yet set. db and folder come from the base class and
  // must be ready once its constructor ends. This one clock is shared by the customers, resources
  // and import objects.
  std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
  // The lambda keeps its own copy of the path, so it does not refer back to the fixture.
  std::shared_ptr<ManagedMediaStore> media = std::make_shared<ManagedMediaStore>([path = folder.path()] { return path; });
  std::shared_ptr<AuditRepositoryImpl> auditRepository = std::make_shared<AuditRepositoryImpl>(*db);
  std::shared_ptr<AuditLogger> auditLogger = std::make_shared<AuditLogger>(*auditRepository);
  std::shared_ptr<InventoryValuePoolStore> pools = std::make_shared<InventoryValuePoolStore>(*db);
  std::shared_ptr<MwaStockWriter> stock = std::make_shared<MwaStockWriter>(*db, pools);
  std::shared_ptr<InventoryRepository> inventory = std::make_shared<InventoryRepositoryImpl>(db, auditLogger, stock, media);
  std::shared_ptr<CustomersLocalDataSource> customers = std::make_shared<CustomersLocalDataSource>(clock);
  std::shared_ptr<ResourceRepository> resources = std::make_shared<ResourceRepositoryImpl>(
      std::make_shared<ResourceLocalDataSource>(*db), std::make_shared<PricingPlanLocalDataSource>(*db),
      std::make_shared<ResourceAuditWriter>(clock), db, media, clock);
  // The handlers receive the same inventory, customers and resources objects that tests can reach
  // as members.
  std::shared_ptr<DataImportRepositoryImpl> repository = std::make_shared<DataImportRepositoryImpl>(
      db,
      std::vector<std::shared_ptr<const ImportEntityHandler>>{std::make_shared<ProductImportHandler>(inventory),
                                                               std::make_shared<CustomerImportHandler>(customers),
                                                               std::make_shared<ResourceImportHandler>(resources)},
      clock);
};

// What each row of a preview or result became, as "number status problems", one line a row.
inline QStringList verdicts(const std::vector<ImportRow>& rows) {
  // A row 4 with status S and problems a and b becomes "4 S a / b"; without problems it is just "4
  // S", with no trailing space.
  QStringList out;
  for (const ImportRow& row : rows) {
    std::ostringstream status;
    // PrintTo is GoogleTest's printing hook and writes to a standard stream, hence the detour
    // through ostringstream.
    PrintTo(row.status, &status);
    out << QString::number(row.number) + QLatin1Char(' ') + QString::fromStdString(status.str()) +
               (row.problems.isEmpty() ? QString() : QLatin1Char(' ') + row.problems.join(QStringLiteral(" / ")));
  }
  return out;
}

}  // namespace orvanta::testing
