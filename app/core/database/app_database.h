#pragma once

#include "core/database/sqlite/sql_value.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/database/table_handle.h"

#include <QFuture>
#include <QPromise>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <typeindex>
#include <unordered_map>

namespace orvanta {

class AuditLogsDao;
class DatabaseWorker;
class IotDevicesDao;
class PrintJobsDao;
class ReportSchedulesDao;
class SettingsDao;
class SqliteConnection;
class ShiftsDao;
class TransactionItemsDao;
class TransactionTendersDao;
class TransactionsDao;
class UserPermissionGrantsDao;
class UsersDao;

struct Activities;
struct AuditLogs;
struct CafeteriaOrderItems;
struct CafeteriaOrders;
struct Categories;
struct CustomerMemberships;
struct CustomerMerges;
struct CustomerPackages;
struct Customers;
struct InventoryMovements;
struct InventoryValueEvents;
struct IotDevices;
struct LoyaltyEntries;
struct PackageDefinitions;
struct PackageEntries;
struct PricingPlans;
struct PrintJobs;
struct Products;
struct PurchaseInvoiceLines;
struct PurchaseInvoices;
struct PurchaseReceiptLines;
struct PurchaseReceipts;
struct ReportDeliveryOutbox;
struct ReportSchedules;
struct Reservations;
struct ResourcePricingOptions;
struct Resources;
struct Sessions;
struct Settings;
struct Shifts;
struct SupplierPayments;
struct Suppliers;
struct TournamentMatches;
struct TournamentParticipants;
struct Tournaments;
struct TransactionItems;
struct TransactionTenders;
struct Transactions;
struct UserPermissionGrants;
struct Users;

class ActivitiesDao;
class CafeteriaOrderItemsDao;
class CafeteriaOrdersDao;
class CategoriesDao;
class CustomerPackagesDao;
class CustomersDao;
class InventoryMovementsDao;
class LoyaltyEntriesDao;
class PackageDefinitionsDao;
class PackageEntriesDao;
class PricingPlansDao;
class ProductsDao;
class ReservationsDao;
class ResourcePricingOptionsDao;
class ResourcesDao;
class SessionsDao;
class TournamentsDao;

// The one object through which the system reaches its SQLite file.
//
// Threads: one worker thread owns the only connection. `run(work)` posts `work(AppDatabase&)`
// to it and returns a QFuture; everything else on this class (tables, transactions, statements,
// DAOs' bodies) is synchronous and may be used only inside such work, on the worker.
//
// Opening: nothing happens until the first `run`. Then the open plan's preparation runs on the
// calling thread (for the live file: the pre-migration copy), the worker opens the file and runs
// the schema hooks (create at user version 0, upgrade from 1..29, refusal above 30 with a
// SchemaDowngradeException, then the before-open hook). A file that cannot be written is refused
// with DatabaseException kDatabaseReadOnly. A failed open fails that request and every later one
// with the same error.
// The code and text of the refusal of a database file that cannot be written.
inline constexpr const char* kDatabaseReadOnly = "DATABASE_READ_ONLY";
inline const QString kDatabaseReadOnlyMessage = QStringLiteral(
    "لا يمكن الكتابة في ملف قاعدة البيانات (الملف للقراءة فقط)، فلن يُحفظ أي عمل. اسمح بالكتابة في الملف ثم أعد "
    "تشغيل Orvanta.");

class AppDatabase : public std::enable_shared_from_this<AppDatabase> {
 public:
  static constexpr int kSchemaVersion = 30;

  // `prepare` runs once, on the thread of the first use, and returns the file path to open.
  explicit AppDatabase(std::function<QString()> prepare);
  ~AppDatabase();
  AppDatabase(const AppDatabase&) = delete;
  AppDatabase& operator=(const AppDatabase&) = delete;

  // The live file, with its pre-migration copy made at once.
  static std::shared_ptr<AppDatabase> openFile(const QString& path);
  // A file opened without a pre-migration copy (scratch copies for restore validation).
  static std::shared_ptr<AppDatabase> overFile(const QString& path);
  // The standard "velmora.db" in the data folder, resolved and copied on first use.
  static std::shared_ptr<AppDatabase> standard(std::function<QString()> resolveDataFolder);

  template <class Work>
  auto run(Work&& work) -> QFuture<std::invoke_result_t<Work, AppDatabase&>>;

  // Waits for queued work, then closes the connection. Later runs fail.
  void close();
  // Interrupts the statement running now and every later one (a transaction in flight rolls
  // back), then closes as close() does, joining the worker.
  void shutDown();
  // Shuts every database of the process down. Runs as a post routine of the QCoreApplication
  // (before static objects are destroyed), so no worker outlives what its work reads.
  static void shutDownAll();

  // ---- On the worker only ----
  // Throws std::logic_error when called on any other thread.
  [[nodiscard]] SqliteConnection& connection();
  [[nodiscard]] bool isWorkerThread() const;
  [[nodiscard]] const QString& path() const { return path_; }

  // Runs `body` in BEGIN IMMEDIATE ... COMMIT, or in a savepoint inside an open transaction;
  // any exception rolls the level back and passes on. When an error ended the whole transaction
  // inside a nested level, every later statement and commit throws it, and the outermost level
  // reports it (see SqliteConnection).
  template <class Body>
  auto transaction(Body&& body) -> decltype(body());

  void execute(std::string_view sql, const SqlArgs& args = {});
  std::vector<SqlRow> select(std::string_view sql, const SqlArgs& args = {});
  // At most one row; two or more are an error.
  std::optional<SqlRow> selectOne(std::string_view sql, const SqlArgs& args = {});
  [[nodiscard]] int changes() const;
  [[nodiscard]] int userVersion();

  template <class Table>
  TableHandle<Table> table() {
    return TableHandle<Table>(*this);
  }

  // Table getters, each defined beside its table class, in the order of the schema list.
  TableHandle<Activities> activities();
  TableHandle<PricingPlans> pricingPlans();
  TableHandle<Resources> resources();
  TableHandle<Customers> customers();
  TableHandle<Users> users();
  TableHandle<Reservations> reservations();
  TableHandle<CustomerMemberships> customerMemberships();
  TableHandle<Sessions> sessions();
  TableHandle<Products> products();
  TableHandle<Categories> categories();
  TableHandle<Shifts> shifts();
  TableHandle<Transactions> transactions();
  TableHandle<TransactionItems> transactionItems();
  TableHandle<TransactionTenders> transactionTenders();
  TableHandle<AuditLogs> auditLogs();
  TableHandle<InventoryMovements> inventoryMovements();
  TableHandle<InventoryValueEvents> inventoryValueEvents();
  TableHandle<CafeteriaOrders> cafeteriaOrders();
  TableHandle<CafeteriaOrderItems> cafeteriaOrderItems();
  TableHandle<CustomerMerges> customerMerges();
  TableHandle<Settings> settings();
  TableHandle<IotDevices> iotDevices();
  TableHandle<PrintJobs> printJobs();
  TableHandle<ReportSchedules> reportSchedules();
  TableHandle<ReportDeliveryOutbox> reportDeliveryOutbox();
  TableHandle<Tournaments> tournaments();
  TableHandle<TournamentParticipants> tournamentParticipants();
  TableHandle<TournamentMatches> tournamentMatches();
  TableHandle<ResourcePricingOptions> resourcePricingOptions();
  TableHandle<LoyaltyEntries> loyaltyEntries();
  TableHandle<PackageDefinitions> packageDefinitions();
  TableHandle<CustomerPackages> customerPackages();
  TableHandle<PackageEntries> packageEntries();
  TableHandle<UserPermissionGrants> userPermissionGrants();
  TableHandle<Suppliers> suppliers();
  TableHandle<PurchaseInvoices> purchaseInvoices();
  TableHandle<PurchaseInvoiceLines> purchaseInvoiceLines();
  TableHandle<PurchaseReceipts> purchaseReceipts();
  TableHandle<PurchaseReceiptLines> purchaseReceiptLines();
  TableHandle<SupplierPayments> supplierPayments();

  // Data access objects, each getter defined beside its class.
  ActivitiesDao& activitiesDao();
  CafeteriaOrderItemsDao& cafeteriaOrderItemsDao();
  CafeteriaOrdersDao& cafeteriaOrdersDao();
  CategoriesDao& categoriesDao();
  CustomerPackagesDao& customerPackagesDao();
  CustomersDao& customersDao();
  InventoryMovementsDao& inventoryMovementsDao();
  LoyaltyEntriesDao& loyaltyEntriesDao();
  PackageDefinitionsDao& packageDefinitionsDao();
  PackageEntriesDao& packageEntriesDao();
  PricingPlansDao& pricingPlansDao();
  ProductsDao& productsDao();
  ReservationsDao& reservationsDao();
  ResourcePricingOptionsDao& resourcePricingOptionsDao();
  ResourcesDao& resourcesDao();
  SessionsDao& sessionsDao();
  TournamentsDao& tournamentsDao();

  // Data access objects of the money tables, each defined beside its class.
  TransactionsDao& transactionsDao();
  TransactionTendersDao& transactionTendersDao();
  TransactionItemsDao& transactionItemsDao();
  ShiftsDao& shiftsDao();

  // Data access object getters, each defined beside its class.
  UsersDao& usersDao();
  UserPermissionGrantsDao& userPermissionGrantsDao();
  AuditLogsDao& auditLogsDao();
  SettingsDao& settingsDao();
  PrintJobsDao& printJobsDao();
  ReportSchedulesDao& reportSchedulesDao();
  IotDevicesDao& iotDevicesDao();

  // Data access objects: one instance each, made on first use and kept for the object's life.
  template <class Dao>
  Dao& dao() {
    std::lock_guard lock(daoMutex_);
    auto& slot = daos_[std::type_index(typeid(Dao))];
    if (!slot) slot = std::shared_ptr<void>(new Dao(*this), [](void* p) { delete static_cast<Dao*>(p); });
    return *static_cast<Dao*>(slot.get());
  }

 private:
  void startIfNeeded();
  bool post(std::function<void()> task);
  void openOnWorker();
  void throwIfUnusable() const;
  void resetConnection();

  // Schema hooks.
  void onCreate();
  void onUpgrade(int from, int to);
  void beforeOpen();

  std::function<QString()> prepare_;
  QString path_;
  std::mutex startMutex_;
  bool started_ = false;
  bool closed_ = false;
  std::exception_ptr startError_;   // written under startMutex_
  std::exception_ptr openError_;    // worker only
  std::unique_ptr<SqliteConnection> connection_;  // worker only
  std::mutex interruptMutex_;                     // guards the handle below against close
  SqliteConnection* interruptible_ = nullptr;
  std::unique_ptr<DatabaseWorker> worker_;
  std::atomic<DatabaseWorker*> workerPtr_{nullptr};
  std::mutex daoMutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> daos_;
};

template <class Work>
auto AppDatabase::run(Work&& work) -> QFuture<std::invoke_result_t<Work, AppDatabase&>> {
  using R = std::invoke_result_t<Work, AppDatabase&>;
  auto promise = std::make_shared<QPromise<R>>();
  QFuture<R> future = promise->future();
  promise->start();
  auto task = [this, promise, work = std::forward<Work>(work)]() mutable {
    try {
      throwIfUnusable();
      if constexpr (std::is_void_v<R>) {
        work(*this);
      } else {
        promise->addResult(work(*this));
      }
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  };
  if (isWorkerThread()) {
    task();
    return future;
  }
  try {
    startIfNeeded();
    if (!post(std::move(task))) throw std::runtime_error("The database is closed");
  } catch (...) {
    promise->setException(std::current_exception());
    promise->finish();
  }
  return future;
}

template <class Body>
auto AppDatabase::transaction(Body&& body) -> decltype(body()) {
  return runInTransactionLevel(connection(), std::forward<Body>(body));
}

}  // namespace orvanta
