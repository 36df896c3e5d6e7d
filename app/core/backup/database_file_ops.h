#pragma once

#include "core/backup/backup_archive.h"
#include "core/backup/backup_problem.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace orvanta {

// A file-system fault of the backup code, with the path it concerns (may be empty).
class BackupFileError : public std::runtime_error {
 public:
  BackupFileError(const std::string& message, QString path)
      : std::runtime_error(path.isEmpty() ? message : message + ": " + path.toStdString()), path_(std::move(path)) {}
  [[nodiscard]] const QString& path() const { return path_; }

 private:
  QString path_;
};

// Something (a file, a folder or a link, even a dangling one) is at `path`; links are not followed.
[[nodiscard]] bool existsNoFollow(const QString& path);
// Unlinks the file at `path`; one that is already gone is no error. BackupFileError "could not
// delete (<reason>)" otherwise.
void removeFileIfPresent(const QString& path);
// `path` made absolute (against the working folder) and cleaned of "." and ".." parts.
[[nodiscard]] QString normalisedAbsolute(const QString& path);

// A text that breaks a rule of form, such as a table name that is no plain SQL identifier.
class BackupFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ColumnShape {
  QString name;
  QString type;  // declared type, upper-cased
  int64_t notNull = 0;
  int64_t pk = 0;
  std::optional<QString> defaultValue;

  [[nodiscard]] bool matches(const ColumnShape& other) const { return *this == other; }
  friend bool operator==(const ColumnShape&, const ColumnShape&) = default;
};

// What a table enforces beyond its columns, each rule as one comparable text, sorted: its unique
// keys (UNIQUE and non-rowid PRIMARY KEY constraints, which SQLite keeps as automatic indexes
// without SQL of their own), its foreign keys with their actions, and its CHECK clauses.
// Identifiers are compared without letter case or quotes; a key's columns keep their order.
struct TableRules {
  std::vector<QString> uniqueKeys;
  std::vector<QString> foreignKeys;
  std::vector<QString> checks;

  friend bool operator==(const TableRules&, const TableRules&) = default;
};

// The CHECK clauses of a CREATE TABLE text, each as its tokens joined by one blank: identifiers
// and keywords lower-cased and unquoted, string literals as written, numbers lower-cased, every
// other character a token of its own; comments and white space drop out.
[[nodiscard]] std::vector<QString> checkClauses(const QString& createTableSql);

// The comparable shape of a schema: tables with their columns and rules, and the normalised
// CREATE texts of indexes, triggers and views (a foreign trigger or view makes a schema differ).
struct SchemaFingerprint {
  std::vector<std::pair<QString, std::vector<ColumnShape>>> tables;  // by name
  std::vector<std::pair<QString, TableRules>> rules;                // by table name, one per table
  std::vector<std::pair<QString, QString>> indexes;                 // by name
  std::vector<std::pair<QString, QString>> triggers;                // by name
  std::vector<std::pair<QString, QString>> views;                   // by name

  // Column order and the letter case of declared types do not count; quoting, white space and a
  // blank before "(" in CREATE texts do not count either.
  [[nodiscard]] bool sameAs(const SchemaFingerprint& other) const;
  [[nodiscard]] QString describe() const;
};

// Operations over SQLite files that no connection of the system holds. Each opens its own
// connection on the calling thread and closes it before returning, on every path. They block;
// call them off the user-interface thread. SQLite errors pass up as SqliteException.

// BackupFileError "snapshot target already exists" when `target` exists; otherwise VACUUM INTO.
void vacuumIntoFile(const QString& source, const QString& target);
// Leaves WAL mode (checkpoint, then DELETE journal) only when the file is in WAL mode; then
// drops a -journal that SQLite would not roll back (no journal header) when no connection holds
// the file, drops a stale -shm, and fails when any sidecar remains (a hot journal among them).
void quiesceLiveDatabase(const QString& file);
// Always sets the DELETE journal mode (after a checkpoint in WAL mode); then as above.
void requireDeleteJournal(const QString& file);
// BackupFileError "sidecar still present" naming the first of -journal, -wal, -shm that exists.
void assertNoSidecars(const QString& file);
// INTEGRITY_FAILED unless "PRAGMA integrity_check" answers exactly one "ok"; an SQLite error
// while the check runs is INTEGRITY_FAILED too.
[[nodiscard]] std::optional<BackupProblem> integrityProblem(const QString& file);
// Violating rows per table, in order of first appearance.
[[nodiscard]] std::vector<std::pair<QString, int64_t>> foreignKeyViolations(const QString& file);
[[nodiscard]] int64_t readUserVersion(const QString& file);
// Rows per table, in table-name order. BackupFormatError for a table name that is not a plain
// identifier.
[[nodiscard]] RowCounts readRowCounts(const QString& file);
[[nodiscard]] RowCounts readRestoreRowCounts(const QString& file);
[[nodiscard]] SchemaFingerprint readSchemaFingerprint(const QString& file);
// The file's SHA-256, read as a stream.
[[nodiscard]] QString sha256OfFile(const QString& file);
// Writes "payload.db" in `folder` (replacing an earlier one), flushed; answers its path.
QString writePayloadFile(const QString& folder, const QByteArray& bytes);

// Writes `bytes` to a file opened with O_WRONLY | O_CREAT | `flags` (mode 0600), fsyncs it and
// closes it. Throws std::system_error.
void writeFileFlushed(const QString& path, const QByteArray& bytes, int flags);

// Deletes a database file and its -journal, -wal and -shm sidecars where present.
void deleteDatabaseFile(const QString& file);

}  // namespace orvanta
