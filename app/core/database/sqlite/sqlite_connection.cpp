#include "core/database/sqlite/sqlite_connection.h"

#include "core/database/customer_phone.h"

#include <sqlite3.h>

#include <cctype>
#include <string_view>
#include <utility>

namespace orvanta {

namespace {

[[noreturn]] void throwFor(sqlite3* db, int rc, const std::string& sql = {}) {
  const int extended = db != nullptr ? sqlite3_extended_errcode(db) : rc;
  const char* msg = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  throw SqliteException(extended != 0 ? extended : rc, msg != nullptr ? msg : "unknown error", sql);
}

}  // namespace

void configureSqliteOnce() {
  // By default every page cache starts with one block of about 85 KB. A statement with an IN
  // list, a DISTINCT or a sort the indexes do not give opens a temporary b-tree with a cache of
  // its own, so it takes and frees such a block each time it runs. The allocator of the database
  // thread then often hands the block back to the system, and the next statement faults it in
  // again page by page, which costs more than the statement's own work. Pages are taken one at a
  // time instead.
  static const int configured = sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
  (void)configured;
}

SqliteException::SqliteException(int extendedCode, const std::string& message, std::string sql)
    : StorageError("SqliteException(" + std::to_string(extendedCode) + "): " + message),
      extendedCode_(extendedCode),
      engineMessage_(message),
      sql_(std::move(sql)) {}

PreparedStatement::PreparedStatement(sqlite3* db, const std::string& sql, bool persistent, SqliteConnection* owner)
    : db_(db), owner_(owner), sql_(sql) {
  const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                    persistent ? SQLITE_PREPARE_PERSISTENT : 0, &stmt_, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    throwFor(db, rc, sql);
  }
}

PreparedStatement::~PreparedStatement() { sqlite3_finalize(stmt_); }

void PreparedStatement::bind(int index, const SqlValue& value) {
  inUse_ = true;
  int rc = SQLITE_OK;
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          rc = sqlite3_bind_null(stmt_, index);
        } else if constexpr (std::is_same_v<T, int64_t>) {
          rc = sqlite3_bind_int64(stmt_, index, v);
        } else if constexpr (std::is_same_v<T, double>) {
          rc = sqlite3_bind_double(stmt_, index, v);
        } else if constexpr (std::is_same_v<T, QString>) {
          const QByteArray utf8 = v.toUtf8();
          rc = sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()),
                                 SQLITE_TRANSIENT);
        } else {
          rc = sqlite3_bind_blob(stmt_, index, v.constData(), static_cast<int>(v.size()),
                                 SQLITE_TRANSIENT);
        }
      },
      value.storage());
  if (rc != SQLITE_OK) throwFor(db_, rc, sql_);
}

void PreparedStatement::bindAll(const SqlArgs& args) {
  const int expected = sqlite3_bind_parameter_count(stmt_);
  if (expected != static_cast<int>(args.size())) {
    throw SqliteException(SQLITE_RANGE,
                          "statement expects " + std::to_string(expected) + " arguments, got " +
                              std::to_string(args.size()),
                          sql_);
  }
  for (size_t i = 0; i < args.size(); ++i) bind(static_cast<int>(i) + 1, args[i]);
}

bool PreparedStatement::step() {
  inUse_ = true;
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  const int extended = sqlite3_extended_errcode(db_);
  const std::string message = sqlite3_errmsg(db_);
  sqlite3_reset(stmt_);
  auto error = std::make_exception_ptr(SqliteException(extended, message, sql_));
  if (owner_ != nullptr) owner_->noteFailure(error);
  std::rethrow_exception(error);
}

SqlValue PreparedStatement::column(int index) const {
  switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER:
      return SqlValue(static_cast<long long>(sqlite3_column_int64(stmt_, index)));
    case SQLITE_FLOAT:
      return SqlValue(sqlite3_column_double(stmt_, index));
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
      return SqlValue(QString::fromUtf8(text, sqlite3_column_bytes(stmt_, index)));
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, index));
      return SqlValue(QByteArray(data, sqlite3_column_bytes(stmt_, index)));
    }
    default:
      return SqlValue();
  }
}

int PreparedStatement::columnCount() const { return sqlite3_column_count(stmt_); }

const std::shared_ptr<const SqlRow::Columns>& PreparedStatement::columns() {
  if (!columns_) {
    auto cols = std::make_shared<SqlRow::Columns>();
    const int n = columnCount();
    cols->names.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const QString name = QString::fromUtf8(sqlite3_column_name(stmt_, i));
      cols->names.push_back(name);
      if (!cols->index.contains(name)) cols->index.insert(name, i);
    }
    columns_ = std::move(cols);
  }
  return columns_;
}

void PreparedStatement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  inUse_ = false;
}

SqliteConnection::SqliteConnection(const QString& path, bool readOnly) : path_(path) {
  configureSqliteOnce();
  const QByteArray file = path.toUtf8();
  const int flags = readOnly ? SQLITE_OPEN_READONLY
                             : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  const int rc = sqlite3_open_v2(file.constData(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const int extended = db_ != nullptr ? sqlite3_extended_errcode(db_) : rc;
    const std::string msg = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw SqliteException(extended, msg);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 5000);
  // The customer search's phone test, kept in SQL so a keystroke does not map the whole register.
  if (!registerNormalizedPhoneContains(db_)) {
    const std::string msg = sqlite3_errmsg(db_);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw SqliteException(SQLITE_ERROR, msg);
  }
}

SqliteConnection::~SqliteConnection() {
  cache_.clear();
  recency_.clear();
  sqlite3_close_v2(db_);
}

void SqliteConnection::clearStatementCache() {
  for (auto it = recency_.begin(); it != recency_.end();) {
    if ((*it)->inUse()) {
      ++it;
      continue;
    }
    cache_.erase((*it)->sql());
    it = recency_.erase(it);
  }
}

void SqliteConnection::noteFailure(const std::exception_ptr& error) {
  if (depth_ > 0 && !broken_ && !inTransaction()) broken_ = error;
}

void SqliteConnection::interrupt() {
  interrupted_.store(true);
  sqlite3_interrupt(db_);
}

void SqliteConnection::throwIfBroken() {
  if (rollingBack_) return;  // a level's own ROLLBACK TO / ROLLBACK always goes through
  if (interrupted_.load(std::memory_order_relaxed)) {
    throw SqliteException(SQLITE_INTERRUPT, "interrupted: the database is shutting down");
  }
  if (depth_ == 0) return;
  if (!broken_ && !inTransaction()) {
    // Ended by something that reported no error here (a raw COMMIT or ROLLBACK in a script).
    broken_ = std::make_exception_ptr(
        SqliteException(SQLITE_ERROR, "the transaction ended while a transaction level was still open"));
  }
  if (broken_) std::rethrow_exception(broken_);
}

PreparedStatement& SqliteConnection::statement(const std::string& sql) {
  throwIfBroken();
  if (const auto found = cache_.find(sql); found != cache_.end()) {
    recency_.splice(recency_.begin(), recency_, found->second);
    return **found->second;
  }
  auto stmt = std::make_unique<PreparedStatement>(db_, sql, true, this);
  // Room is made from the least recently requested end, passing over statements in use; when
  // every one is in use (nested loops that deep do not occur) the cache grows past its limit.
  for (auto victim = recency_.end(); cache_.size() >= kStatementCacheLimit && victim != recency_.begin();) {
    --victim;
    if ((*victim)->inUse()) continue;
    cache_.erase((*victim)->sql());
    victim = recency_.erase(victim);
  }
  recency_.push_front(std::move(stmt));
  cache_.emplace(sql, recency_.begin());
  return *recency_.front();
}

std::vector<SqlRow> SqliteConnection::collect(PreparedStatement& stmt) {
  std::vector<SqlRow> rows;
  try {
    while (stmt.step()) {
      const int n = stmt.columnCount();
      std::vector<SqlValue> values;
      values.reserve(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) values.push_back(stmt.column(i));
      rows.emplace_back(stmt.columns(), std::move(values));
    }
  } catch (...) {
    stmt.reset();
    throw;
  }
  stmt.reset();
  return rows;
}

namespace {

// CREATE, DROP and ALTER run once: every schema change expires each prepared statement anyway,
// so keeping them would only crowd the cache (a new file's schema is hundreds of them).
bool isSchemaStatement(const std::string& sql) {
  const auto start = sql.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return false;
  for (const std::string_view keyword : {std::string_view("CREATE"), std::string_view("DROP"), std::string_view("ALTER")}) {
    if (sql.size() - start <= keyword.size()) continue;
    bool matches = true;
    for (size_t i = 0; i < keyword.size() && matches; ++i) {
      matches = std::toupper(static_cast<unsigned char>(sql[start + i])) == keyword[i];
    }
    if (matches && std::isspace(static_cast<unsigned char>(sql[start + keyword.size()]))) return true;
  }
  return false;
}

}  // namespace

void SqliteConnection::execute(const std::string& sql, const SqlArgs& args) {
  if (args.empty() && isSchemaStatement(sql)) {
    throwIfBroken();
    PreparedStatement once(db_, sql, false, this);
    while (once.step()) {
    }
    return;
  }
  PreparedStatement& stmt = statement(sql);
  try {
    stmt.bindAll(args);
    while (stmt.step()) {
    }
  } catch (...) {
    stmt.reset();
    throw;
  }
  stmt.reset();
}

void SqliteConnection::executeScript(const std::string& sql) {
  throwIfBroken();
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    const int extended = sqlite3_extended_errcode(db_);
    const std::string msg = error != nullptr ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    auto failure = std::make_exception_ptr(SqliteException(extended, msg, sql));
    noteFailure(failure);
    std::rethrow_exception(failure);
  }
}

std::vector<SqlRow> SqliteConnection::select(const std::string& sql, const SqlArgs& args) {
  PreparedStatement& stmt = statement(sql);
  try {
    stmt.bindAll(args);
  } catch (...) {
    stmt.reset();
    throw;
  }
  return collect(stmt);
}

int SqliteConnection::changes() const { return sqlite3_changes(db_); }

int64_t SqliteConnection::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

bool SqliteConnection::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

bool SqliteConnection::isReadOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

void SqliteConnection::beginLevel() {
  if (depth_ == 0) {
    execute("BEGIN IMMEDIATE");
  } else {
    // A SAVEPOINT outside a transaction would open a new one: statement() refuses it when broken.
    execute("SAVEPOINT orvanta_sp_" + std::to_string(depth_));
  }
  ++depth_;
}

void SqliteConnection::commitLevel() {
  throwIfBroken();
  if (depth_ == 1) {
    execute("COMMIT");
  } else {
    execute("RELEASE orvanta_sp_" + std::to_string(depth_ - 1));
  }
  --depth_;
}

std::exception_ptr SqliteConnection::rollbackLevel() {
  rollingBack_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{rollingBack_};
  --depth_;
  if (depth_ == 0) {
    std::exception_ptr original = std::exchange(broken_, nullptr);
    // A failed statement may already have ended the transaction.
    if (inTransaction()) execute("ROLLBACK");
    return original;
  }
  if (broken_ || !inTransaction()) return nullptr;  // nothing left to roll back to; the outermost reports
  const std::string name = "orvanta_sp_" + std::to_string(depth_);
  try {
    execute("ROLLBACK TO " + name);
    execute("RELEASE " + name);
  } catch (...) {
    // The level's writes may still be there: the outer levels must not commit them.
    if (!broken_) broken_ = std::current_exception();
    throw;
  }
  return nullptr;
}

TransactionScope::TransactionScope(SqliteConnection& connection) : connection_(connection) {
  connection_.beginLevel();
}

TransactionScope::~TransactionScope() {
  if (!done_) {
    try {
      (void)connection_.rollbackLevel();
    } catch (...) {
      // Rolling back after a failure must not replace the failure itself; a failed ROLLBACK TO
      // has marked the outer levels broken.
    }
  }
}

void TransactionScope::rollback() {
  if (done_) return;
  done_ = true;
  std::exception_ptr original;
  try {
    original = connection_.rollbackLevel();
  } catch (...) {
    // As in the destructor: the failure in flight stays the one reported.
  }
  if (original) std::rethrow_exception(original);
}

void TransactionScope::commit() {
  // A commit that fails (a deferred constraint, a full disk) leaves the level open, and the
  // destructor rolls it back.
  connection_.commitLevel();
  done_ = true;
}

}  // namespace orvanta

