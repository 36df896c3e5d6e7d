/*
 * Opens one SQLite file on a dedicated worker thread and keeps the connection there until it
 * closes. The first request goes through startIfNeeded, which resolves the path on the calling
 * thread, starts the worker and posts openOnWorker ahead of the request's own task. The opening
 * leaves either a connection with its schema created or upgraded, or an error that throwIfUnusable
 * rethrows to later tasks. startMutex_ orders starting against closing, while interruptMutex_ lets
 * another thread interrupt a statement without racing the destruction of the connection.
 */
#include "core/database/app_database.h"

#include "core/database/database_gate.h"
#include "core/database/database_worker.h"
#include "core/database/migrations/migration_ladder.h"
#include "core/database/schema.h"
#include "core/database/sqlite/untrusted_schema.h"
#include "core/error/exceptions.h"
#include "core/utils/logger.h"

#include <QCoreApplication>
#include <QDir>

#include <vector>

namespace orvanta {

namespace table_ops {
SqliteConnection& connectionOf(AppDatabase& db) { return db.connection(); }
}  // namespace table_ops

namespace {

// Every started database, for the shut-down at exit.
std::mutex& liveMutex() {
  // Allocated and never freed, as is the list below, so that both still exist for code running
  // during static destruction.
  static auto* m = new std::mutex;
  return *m;
}
std::vector<std::weak_ptr<AppDatabase>>& liveDatabases() {
  static auto* all = new std::vector<std::weak_ptr<AppDatabase>>;
  return *all;
}

void registerLive(std::weak_ptr<AppDatabase> db) {
  static std::once_flag postRoutine;
  // Without an application object the once flag stays unset, so a later start can still add the
  // routine.
  if (QCoreApplication::instance() != nullptr) {
    std::call_once(postRoutine, [] { qAddPostRoutine([] { AppDatabase::shutDownAll(); }); });
  }
  std::lock_guard lock(liveMutex());
  auto& all = liveDatabases();
  std::erase_if(all, [](const std::weak_ptr<AppDatabase>& w) { return w.expired(); });
  all.push_back(std::move(db));
}

}  // namespace

AppDatabase::AppDatabase(std::function<QString()> prepare) : prepare_(std::move(prepare)) {}

AppDatabase::~AppDatabase() { close(); }

void AppDatabase::shutDownAll() {
  std::vector<std::weak_ptr<AppDatabase>> all;
  {
    std::lock_guard lock(liveMutex());
    // The list is taken out under the lock and walked without it, so that liveMutex is not held
    // while shutDown joins a worker.
    all.swap(liveDatabases());
  }
  for (const auto& weak : all) {
    if (auto db = weak.lock()) db->shutDown();
  }
}

void AppDatabase::shutDown() {
  {
    std::lock_guard lock(interruptMutex_);
    // Interrupting comes before close, which waits for queued work and would otherwise sit through
    // a long statement. The pointer is null until the file is open and again once the connection
    // is reset.
    if (interruptible_ != nullptr) interruptible_->interrupt();
  }
  close();
}

std::shared_ptr<AppDatabase> AppDatabase::openFile(const QString& path) {
  createPreMigrationBackupIfNeeded(path);
  return std::make_shared<AppDatabase>([path] { return path; });
}

std::shared_ptr<AppDatabase> AppDatabase::overFile(const QString& path) {
  // Marked before the object exists, so that openOnWorker finds the mark and hardens the
  // connection before it reads the stored version.
  markUntrustedDatabaseFile(path);
  return std::make_shared<AppDatabase>([path] { return path; });
}

std::shared_ptr<AppDatabase> AppDatabase::standard(std::function<QString()> resolveDataFolder) {
  return std::make_shared<AppDatabase>([resolve = std::move(resolveDataFolder)] {
    const QString path = QDir(resolve()).filePath(QStringLiteral("velmora.db"));
    Logger::info(QStringLiteral("Database path: ") + path);
    createPreMigrationBackupIfNeeded(path);
    return path;
  });
}

void AppDatabase::startIfNeeded() {
  std::lock_guard lock(startMutex_);
  if (closed_) throw std::runtime_error("The database is closed");
  if (started_) {
    if (startError_) std::rethrow_exception(startError_);
    return;
  }
  // Set before prepare_ runs, so a failed preparation is not tried again: later calls rethrow
  // startError_.
  started_ = true;
  try {
    path_ = prepare_();
  } catch (...) {
    startError_ = std::current_exception();
    throw;
  }
  worker_ = std::make_unique<DatabaseWorker>();
  workerPtr_.store(worker_.get());
  // An object that no shared_ptr owns has an expired weak pointer and stays out of the shut-down
  // list; its destructor still closes it.
  if (auto self = weak_from_this(); !self.expired()) registerLive(std::move(self));
  // Posted while startMutex_ is held, so it enters the queue before the task of any run.
  worker_->post([this] { openOnWorker(); });
}

bool AppDatabase::post(std::function<void()> task) { return worker_->post(std::move(task)); }

bool AppDatabase::isWorkerThread() const {
  // Read through the atomic pointer, because any thread may ask this while another is still
  // assigning worker_.
  const DatabaseWorker* worker = workerPtr_.load();
  return worker != nullptr && worker->isCurrentThread();
}

SqliteConnection& AppDatabase::connection() {
  if (!isWorkerThread()) throw std::logic_error("The database connection is used outside its worker");
  if (!connection_) throw std::logic_error("The database connection is closed");
  return *connection_;
}

void AppDatabase::throwIfUnusable() const {
  // Checked first: a failed opening also leaves no connection, and its real cause would be
  // reported as a mere closed database.
  if (openError_) std::rethrow_exception(openError_);
  if (!connection_) throw std::runtime_error("The database is closed");
}

void AppDatabase::close() {
  {
    std::lock_guard lock(startMutex_);
    if (closed_) return;
    // Makes closing happen once: the destructor after a shutDown finds the flag set and returns.
    // The lock ends before the worker is joined.
    closed_ = true;
  }
  if (worker_) {
    if (worker_->isCurrentThread()) {
      resetConnection();  // the last owner let go on the worker: nothing may be queued after this
    } else {
      // The connection belongs to the worker, so the reset is queued there, behind the work
      // already posted.
      worker_->post([this] { resetConnection(); });
    }
    worker_->stop();
  }
}

void AppDatabase::execute(std::string_view sql, const SqlArgs& args) {
  connection().execute(std::string(sql), args);
}

std::vector<SqlRow> AppDatabase::select(std::string_view sql, const SqlArgs& args) {
  return connection().select(std::string(sql), args);
}

std::optional<SqlRow> AppDatabase::selectOne(std::string_view sql, const SqlArgs& args) {
  auto rows = select(sql, args);
  if (rows.size() > 1) throw DataMappingError("Expected at most one row, got " + std::to_string(rows.size()));
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

int AppDatabase::changes() const {
  if (!connection_) return 0;
  return connection_->changes();
}

int AppDatabase::userVersion() {
  const auto rows = select("PRAGMA user_version");
  return rows.empty() ? 0 : static_cast<int>(rows.front().at(0).toInt());
}

void AppDatabase::openOnWorker() {
  // No exception leaves this function: a failure is kept in openError_ and the connection dropped,
  // so that tasks queued behind it fail with the same error.
  try {
    connection_ = std::make_unique<SqliteConnection>(path_);
    if (isUntrustedDatabaseFile(path_)) hardenAgainstSchemaCode(connection_->handle());
    {
      std::lock_guard lock(interruptMutex_);
      // Published before the schema work, so that shutDown can interrupt a long upgrade too.
      interruptible_ = connection_.get();
    }
    if (connection_->isReadOnly()) {
      // Opened silently for reading only, every later write would fail: refuse it now.
      Logger::error(QStringLiteral("Refusing to open database: the file cannot be written: ") + path_);
      throw DatabaseException(kDatabaseReadOnlyMessage, QString::fromLatin1(kDatabaseReadOnly));
    }
    // 0 means no schema yet. With a supported version of 30, -1 is refused here, 12 is upgraded,
    // 30 goes straight to beforeOpen, and 31 is refused inside onUpgrade.
    const int stored = userVersion();
    if (stored < 0) {
      Logger::error(QStringLiteral("Refusing to open database: stored schema version %1 is invalid").arg(stored));
      throw DatabaseException(QStringLiteral("ملف قاعدة البيانات تالف ولا يمكن فتحه"),
                              QStringLiteral("DATABASE_CORRUPT"));
    }
    if (stored == 0) {
      onCreate();
    } else if (stored != kSchemaVersion) {
      onUpgrade(stored, kSchemaVersion);
    }
    beforeOpen();
    // A creation has already stored the version, so this writes only when the number still differs
    // after the steps above.
    if (userVersion() != kSchemaVersion) execute("PRAGMA user_version = " + std::to_string(kSchemaVersion));
  } catch (...) {
    openError_ = std::current_exception();
    resetConnection();
  }
}

void AppDatabase::resetConnection() {
  {
    std::lock_guard lock(interruptMutex_);
    // Cleared under the lock before the connection is destroyed, so shutDown on another thread
    // sees a live connection or null.
    interruptible_ = nullptr;
  }
  connection_.reset();
}

void AppDatabase::onCreate() {
  Logger::info(QStringLiteral("Creating database schema"));
  // One transaction: a crash half-way leaves an empty file that the next start creates again.
  // What every open adds (the indexes, the folded names, the default category) is written in it
  // too, so that a new file is synced once rather than once for each of those statements.
  transaction([this] {
    createFreshSchema(*this);
    prepareOnOpen(*this);
    // Written in the same transaction, so the file cannot carry the version number without its
    // tables.
    execute("PRAGMA user_version = " + std::to_string(kSchemaVersion));
  });
  Logger::info(QStringLiteral("Database schema created and seeded successfully"));
}

void AppDatabase::onUpgrade(int from, int to) {
  if (to < from) {
    Logger::error(QStringLiteral("Refusing to open database: stored schema v%1 is newer than supported v%2")
                      .arg(from)
                      .arg(to));
    throw SchemaDowngradeException(from, to);
  }
  Logger::info(QStringLiteral("Upgrading database from version %1 to %2").arg(from).arg(to));
  execute("PRAGMA foreign_keys = OFF");
  const auto fk = selectOne("PRAGMA foreign_keys");
  if (!fk || fk->at(0).toInt() != 0) throw std::runtime_error("Foreign keys must be disabled before migration");
  try {
    transaction([&] { runMigrationLadder(*this, from, to); });
  } catch (...) {
    execute("PRAGMA foreign_keys = ON");
    throw;
  }
  execute("PRAGMA foreign_keys = ON");
  Logger::info(QStringLiteral("Database upgrade completed"));
}

void AppDatabase::beforeOpen() {
  Logger::info(QStringLiteral("Opening database"));
  // SQLite keeps this setting per connection, not in the file, so every open must turn it on. A
  // new file has already run prepareOnOpen in onCreate and runs it again here, so that step must
  // bear repeating.
  execute("PRAGMA foreign_keys = ON");
  prepareOnOpen(*this);
}

}  // namespace orvanta
