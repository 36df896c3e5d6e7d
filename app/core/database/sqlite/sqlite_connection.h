#pragma once

#include "core/database/sqlite/sql_value.h"
#include "core/error/storage_error.h"

#include <QString>

#include <atomic>
#include <exception>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace orvanta {

class SqliteConnection;

// The engine's settings for the whole process; each place that opens a database calls this
// first (the settings can only be made before the first connection opens).
void configureSqliteOnce();

// An error reported by the SQLite engine. Keeps the primary and extended result codes
// (2067 is a unique-constraint violation) and the engine's message.
class SqliteException : public StorageError {
 public:
  SqliteException(int extendedCode, const std::string& message, std::string sql = {});
  [[nodiscard]] bool refusedValue() const override { return isConstraintViolation(); }

  [[nodiscard]] int resultCode() const { return extendedCode_ & 0xff; }
  [[nodiscard]] int extendedCode() const { return extendedCode_; }
  [[nodiscard]] const std::string& engineMessage() const { return engineMessage_; }
  [[nodiscard]] const std::string& sql() const { return sql_; }
  [[nodiscard]] bool isUniqueViolation() const { return extendedCode_ == 2067 || extendedCode_ == 1555; }
  [[nodiscard]] bool isConstraintViolation() const { return resultCode() == 19; }

 private:
  int extendedCode_;
  std::string engineMessage_;
  std::string sql_;
};

// Whether `error` came from the engine itself (as a failure table's row condition).
inline bool isSqliteError(const std::exception& error) { return dynamic_cast<const SqliteException*>(&error) != nullptr; }

// A prepared statement bound to one connection. Reset after every use, so a cached statement
// can be reused at once.
class PreparedStatement {
 public:
  // `owner` (may be null) hears of every failed step, so it can tell when one ended its
  // transaction.
  PreparedStatement(sqlite3* db, const std::string& sql, bool persistent, SqliteConnection* owner = nullptr);
  ~PreparedStatement();
  PreparedStatement(const PreparedStatement&) = delete;
  PreparedStatement& operator=(const PreparedStatement&) = delete;

  void bind(int index, const SqlValue& value);  // 1-based
  void bindAll(const SqlArgs& args);
  // Steps once; true while a row is available.
  bool step();
  [[nodiscard]] SqlValue column(int index) const;
  [[nodiscard]] int columnCount() const;
  [[nodiscard]] const std::shared_ptr<const SqlRow::Columns>& columns();
  void reset();
  [[nodiscard]] const std::string& sql() const { return sql_; }
  // From the first bind or step until reset(): the connection's cache keeps it meanwhile.
  [[nodiscard]] bool inUse() const { return inUse_; }

 private:
  sqlite3* db_;
  SqliteConnection* owner_;
  bool inUse_ = false;
  sqlite3_stmt* stmt_ = nullptr;
  std::string sql_;
  std::shared_ptr<const SqlRow::Columns> columns_;
};

// The one connection to a database file. Not thread-safe: only the database worker uses it.
class SqliteConnection {
 public:
  explicit SqliteConnection(const QString& path, bool readOnly = false);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // Runs one statement with bound arguments; rows it yields are discarded.
  void execute(const std::string& sql, const SqlArgs& args = {});
  // Runs a script of statements without arguments.
  void executeScript(const std::string& sql);
  std::vector<SqlRow> select(const std::string& sql, const SqlArgs& args = {});

  // A cached prepared statement for `sql`; the caller binds, steps and resets it.
  //
  // Lifetime: the cache holds at most kStatementCacheLimit statements and, when a new one needs
  // room, finalizes the least recently requested one that is not in use. A statement is in use
  // from its first bind or step until its reset(), so the reference stays valid across any
  // number of other statements issued meanwhile (an eachRow callback that runs its own queries).
  // A statement requested but not yet bound is not protected: bind it before requesting others.
  PreparedStatement& statement(const std::string& sql);
  // Runs a prepared statement to its end and returns the rows it yields.
  std::vector<SqlRow> collect(PreparedStatement& statement);

  [[nodiscard]] int changes() const;
  [[nodiscard]] int64_t lastInsertRowId() const;
  [[nodiscard]] bool inTransaction() const;
  // SQLite falls back to reading only when the file cannot be opened for writing.
  [[nodiscard]] bool isReadOnly() const;
  [[nodiscard]] sqlite3* handle() const { return db_; }
  [[nodiscard]] const QString& path() const { return path_; }

  // Transaction nesting: the outermost level is BEGIN IMMEDIATE ... COMMIT, inner levels are
  // savepoints. Used by TransactionScope.
  //
  // Some errors end the whole transaction, not just their statement (a full disk, an I/O error,
  // a trigger's RAISE(ROLLBACK)), and a failed ROLLBACK TO leaves a level's writes in place. From
  // then on the open levels are broken: every statement, savepoint and commit throws the error
  // that broke them, until the outermost level has rolled back. So a caller that passes over a
  // nested failure can never commit its later statements one by one outside a transaction.
  void beginLevel();
  void commitLevel();
  // Rolls the innermost level back. At the outermost level, returns the error that broke the
  // transaction, if one did.
  std::exception_ptr rollbackLevel();
  [[nodiscard]] int transactionDepth() const { return depth_; }
  [[nodiscard]] bool isBroken() const { return broken_ != nullptr; }
  // Records `error` as the break when a statement failing inside an open level ended the
  // transaction. PreparedStatement calls it for each failed step.
  void noteFailure(const std::exception_ptr& error);

  // Finalizes every cached statement that is not in use.
  void clearStatementCache();

  static constexpr size_t kStatementCacheLimit = 512;
  [[nodiscard]] size_t cachedStatementCount() const { return cache_.size(); }

  // From any thread: the running statement fails with SQLITE_INTERRUPT, and so does every later
  // one, so a transaction in flight rolls back and nothing more is written.
  void interrupt();

 private:
  sqlite3* db_ = nullptr;
  QString path_;
  void throwIfBroken();

  // Most recently requested first; the map finds a statement's place in the list.
  std::list<std::unique_ptr<PreparedStatement>> recency_;
  std::unordered_map<std::string, std::list<std::unique_ptr<PreparedStatement>>::iterator> cache_;
  int depth_ = 0;
  std::exception_ptr broken_;
  std::atomic<bool> interrupted_{false};
  bool rollingBack_ = false;
};

// A unit of work: rolls back unless it reaches commit(), so an early return or an exception
// never leaves half a change behind.
class TransactionScope {
 public:
  explicit TransactionScope(SqliteConnection& connection);
  ~TransactionScope();
  TransactionScope(const TransactionScope&) = delete;
  TransactionScope& operator=(const TransactionScope&) = delete;

  void commit();
  // Rolls this level back now. At the outermost level of a broken transaction, throws the error
  // that broke it; otherwise returns.
  void rollback();

 private:
  SqliteConnection& connection_;
  bool done_ = false;
};

// Runs `body` in one transaction level; any exception rolls the level back and passes on, and
// the outermost level of a broken transaction reports the error that broke it instead.
template <class Body>
auto runInTransactionLevel(SqliteConnection& connection, Body&& body) -> decltype(body()) {
  TransactionScope scope(connection);
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      scope.commit();
    } else {
      auto result = body();
      scope.commit();
      return result;
    }
  } catch (...) {
    scope.rollback();
    throw;
  }
}

}  // namespace orvanta
