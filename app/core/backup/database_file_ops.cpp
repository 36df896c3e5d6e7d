#include "core/backup/database_file_ops.h"

#include "core/backup/sha256.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/database/sqlite/untrusted_schema.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace orvanta {

bool existsNoFollow(const QString& path) {
  struct stat info {};
  return ::lstat(path.toLocal8Bit().constData(), &info) == 0;
}

void removeFileIfPresent(const QString& path) {
  if (::unlink(path.toLocal8Bit().constData()) != 0 && errno != ENOENT) {
    throw BackupFileError(std::string("could not delete (") + std::strerror(errno) + ")", path);
  }
}

QString normalisedAbsolute(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

namespace {

// Read-write without creating: a missing file is SQLite's own "cannot open" error.
std::unique_ptr<SqliteConnection> openReadWrite(const QString& file) {
  if (!existsNoFollow(file)) throw SqliteException(SQLITE_CANTOPEN, "unable to open database file");
  auto connection = std::make_unique<SqliteConnection>(file, false);
  hardenAgainstSchemaCode(connection->handle());
  return connection;
}

std::unique_ptr<SqliteConnection> openReadOnly(const QString& file) {
  auto connection = std::make_unique<SqliteConnection>(file, true);
  hardenAgainstSchemaCode(connection->handle());
  return connection;
}

QString journalMode(SqliteConnection& connection) {
  const auto rows = connection.select("PRAGMA journal_mode");
  return rows.empty() ? QString() : rows.front().at(0).toText().toLower();
}

void dropStaleWalIndex(const QString& file) {
  if (!existsNoFollow(file + QStringLiteral("-wal")) && existsNoFollow(file + QStringLiteral("-shm"))) {
    if (::unlink((file + QStringLiteral("-shm")).toLocal8Bit().constData()) != 0 && errno != ENOENT) {
      throw BackupFileError("could not delete stale wal index", file + QStringLiteral("-shm"));
    }
  }
}

QString quote(const QString& identifier) {
  static const QRegularExpression rule(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  if (!rule.match(identifier).hasMatch()) throw BackupFormatError("Unexpected SQL identifier: " + identifier.toStdString());
  return QLatin1Char('"') + identifier + QLatin1Char('"');
}

RowCounts rowCounts(SqliteConnection& connection) {
  RowCounts counts;
  const auto tables = connection.select(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
  for (const SqlRow& row : tables) {
    const QString name = row.at(0).toText();
    const auto result = connection.select(("SELECT COUNT(*) AS c FROM " + quote(name)).toStdString());
    counts.emplace_back(name, result.front()[QStringLiteral("c")].toInt());
  }
  return counts;
}

QString collapseWhiteSpace(QString text) {
  static const QRegularExpression runs(QStringLiteral("\\s+"));
  return text.replace(runs, QStringLiteral(" ")).trimmed();
}

std::vector<ColumnShape> columns(SqliteConnection& connection, const QString& table) {
  std::vector<ColumnShape> shapes;
  for (const SqlRow& row : connection.select(("PRAGMA table_info(" + quote(table) + ")").toStdString())) {
    const SqlValue& fallback = row[QStringLiteral("dflt_value")];
    shapes.push_back(ColumnShape{row[QStringLiteral("name")].toText(), row[QStringLiteral("type")].toText().toUpper(),
                               row[QStringLiteral("notnull")].toInt(), row[QStringLiteral("pk")].toInt(),
                               fallback.isNull() ? std::nullopt : std::optional<QString>(fallback.toText())});
  }
  return shapes;
}

SchemaFingerprint fingerprint(SqliteConnection& connection) {
  SchemaFingerprint print;
  const auto rows = connection.select(
      "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name");
  for (const SqlRow& row : rows) {
    const QString type = row[QStringLiteral("type")].toText();
    const QString name = row[QStringLiteral("name")].toText();
    if (type == QLatin1String("table")) {
      print.tables.emplace_back(name, columns(connection, name));
    } else if (row[QStringLiteral("sql")].isNull()) {
      continue;  // automatic indexes of constraints
    } else if (type == QLatin1String("index")) {
      print.indexes.emplace_back(name, collapseWhiteSpace(row[QStringLiteral("sql")].toText()));
    } else if (type == QLatin1String("trigger")) {
      print.triggers.emplace_back(name, collapseWhiteSpace(row[QStringLiteral("sql")].toText()));
    } else if (type == QLatin1String("view")) {
      print.views.emplace_back(name, collapseWhiteSpace(row[QStringLiteral("sql")].toText()));
    }
  }
  return print;
}

bool sameColumns(const std::vector<ColumnShape>& left, const std::vector<ColumnShape>& right) {
  if (left.size() != right.size()) return false;
  QHash<QString, const ColumnShape*> byName;
  for (const ColumnShape& column : right) {
    if (byName.contains(column.name)) return false;
    byName.insert(column.name, &column);
  }
  for (const ColumnShape& column : left) {
    const ColumnShape* other = byName.value(column.name, nullptr);
    if (other == nullptr || !column.matches(*other)) return false;
  }
  return true;
}

QString indexComparable(QString text) {
  text.remove(QLatin1Char('"'));
  text = collapseWhiteSpace(text);
  text.replace(QStringLiteral(" ("), QStringLiteral("("));
  return text.trimmed();
}

template <class Pairs>
auto findByName(const Pairs& pairs, const QString& name) {
  return std::find_if(pairs.begin(), pairs.end(), [&](const auto& item) { return item.first == name; });
}

// SQLite writes a rollback journal's magic only once the journal is synced, before the first page
// of the database changes; until then (and after a commit in PERSIST mode) the header is zero and
// SQLite never plays the journal back. A kill in that window leaves such a journal behind.
bool hasJournalHeader(const QString& journal) {
  static constexpr unsigned char kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
  struct stat info {};
  if (::lstat(journal.toLocal8Bit().constData(), &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) return true;  // not SQLite's: it stays and blocks
  const int fd = ::open(journal.toLocal8Bit().constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return true;
  unsigned char head[8] = {};
  ssize_t got = 0;
  do {
    got = ::pread(fd, head, sizeof head, 0);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got < 0) return true;
  return got == static_cast<ssize_t>(sizeof head) && std::memcmp(head, kMagic, sizeof head) == 0;
}

// Removes a journal SQLite would not roll back, while an exclusive lock shows that no connection
// is writing through it; a hot journal, or one that another connection may be using, stays.
void dropDeadJournal(const QString& file) {
  const QString journal = file + QStringLiteral("-journal");
  if (!existsNoFollow(journal) || hasJournalHeader(journal)) return;
  auto connection = openReadWrite(file);
  try {
    connection->execute("BEGIN EXCLUSIVE");
  } catch (const SqliteException&) {
    return;
  }
  if (!hasJournalHeader(journal)) removeFileIfPresent(journal);
  connection->execute("ROLLBACK");
}

void leaveWal(const QString& file, bool always) {
  {
    auto connection = openReadWrite(file);
    const QString mode = journalMode(*connection);
    if (mode == QLatin1String("wal")) {
      connection->select("PRAGMA wal_checkpoint(TRUNCATE)");
    } else if (!always) {
      connection.reset();
      dropDeadJournal(file);
      dropStaleWalIndex(file);
      assertNoSidecars(file);
      return;
    }
    const auto rows = connection->select("PRAGMA journal_mode = DELETE");
    const QString after = rows.empty() ? QString() : rows.front().at(0).toText().toLower();
    if (after != QLatin1String("delete")) {
      throw std::runtime_error(always ? "journal_mode stayed " + after.toStdString() : "could not leave WAL mode");
    }
  }
  dropDeadJournal(file);
  dropStaleWalIndex(file);
  assertNoSidecars(file);
}

}  // namespace

namespace {
bool sameTexts(const std::vector<std::pair<QString, QString>>& mine, const std::vector<std::pair<QString, QString>>& theirs) {
  if (mine.size() != theirs.size()) return false;
  return std::all_of(mine.begin(), mine.end(), [&](const auto& item) {
    const auto found = findByName(theirs, item.first);
    return found != theirs.end() && indexComparable(item.second) == indexComparable(found->second);
  });
}
}  // namespace

bool SchemaFingerprint::sameAs(const SchemaFingerprint& other) const {
  if (tables.size() != other.tables.size()) return false;
  for (const auto& [name, shapes] : tables) {
    const auto found = findByName(other.tables, name);
    if (found == other.tables.end() || !sameColumns(shapes, found->second)) return false;
  }
  // A trigger or view the current schema lacks would run the archive's own code on live data.
  return sameTexts(indexes, other.indexes) && sameTexts(triggers, other.triggers) && sameTexts(views, other.views);
}

QString SchemaFingerprint::describe() const {
  QString text;
  for (const auto& [name, shapes] : tables) {
    text += QStringLiteral("table ") + name + QLatin1Char('\n');
    for (const ColumnShape& column : shapes) {
      text += QStringLiteral("  %1 %2 notNull=%3 pk=%4 default=%5\n")
                  .arg(column.name, column.type)
                  .arg(column.notNull)
                  .arg(column.pk)
                  .arg(column.defaultValue.value_or(QStringLiteral("null")));
    }
  }
  for (const auto& [name, sql] : indexes) text += QStringLiteral("index ") + name + QLatin1Char(' ') + sql + QLatin1Char('\n');
  for (const auto& [name, sql] : triggers) text += QStringLiteral("trigger ") + name + QLatin1Char(' ') + sql + QLatin1Char('\n');
  for (const auto& [name, sql] : views) text += QStringLiteral("view ") + name + QLatin1Char(' ') + sql + QLatin1Char('\n');
  return text;
}

void vacuumIntoFile(const QString& source, const QString& target) {
  if (existsNoFollow(target)) throw BackupFileError("snapshot target already exists", QString());
  auto connection = openReadWrite(source);
  connection->execute("VACUUM INTO ?", {target});
}

void quiesceLiveDatabase(const QString& file) { leaveWal(file, false); }

void requireDeleteJournal(const QString& file) { leaveWal(file, true); }

void assertNoSidecars(const QString& file) {
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    const QString sidecar = file + QLatin1String(suffix);
    if (existsNoFollow(sidecar)) throw BackupFileError("sidecar still present", sidecar);
  }
}

std::optional<BackupProblem> integrityProblem(const QString& file) {
  auto connection = openReadOnly(file);
  try {
    const auto rows = connection->select("PRAGMA integrity_check");
    if (rows.size() == 1 && rows.front().at(0).toText() == QLatin1String("ok")) return std::nullopt;
  } catch (const SqliteException&) {
  }
  return BackupProblem::integrityFailed;
}

std::vector<std::pair<QString, int64_t>> foreignKeyViolations(const QString& file) {
  auto connection = openReadOnly(file);
  std::vector<std::pair<QString, int64_t>> violations;
  for (const SqlRow& row : connection->select("PRAGMA foreign_key_check")) {
    const QString table = row[QStringLiteral("table")].toText();
    const auto found = findByName(violations, table);
    if (found == violations.end()) {
      violations.emplace_back(table, 1);
    } else {
      const auto index = static_cast<size_t>(found - violations.begin());
      ++violations[index].second;
    }
  }
  return violations;
}

int64_t readUserVersion(const QString& file) {
  auto connection = openReadOnly(file);
  return connection->select("PRAGMA user_version").front().at(0).toInt();
}

RowCounts readRowCounts(const QString& file) {
  auto connection = openReadOnly(file);
  return rowCounts(*connection);
}

RowCounts readRestoreRowCounts(const QString& file) { return readRowCounts(file); }

SchemaFingerprint readSchemaFingerprint(const QString& file) {
  auto connection = openReadOnly(file);
  return fingerprint(*connection);
}

QString sha256OfFile(const QString& file) { return Sha256::hexOfFile(file); }

void writeFileFlushed(const QString& path, const QByteArray& bytes, int flags) {
  const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0600);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "open " + path.toStdString());
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) {
      const int error = errno;
      ::close(fd);
      throw std::system_error(error, std::generic_category(), "write " + path.toStdString());
    }
    done += wrote;
  }
  const bool flushed = ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!flushed) throw std::system_error(error, std::generic_category(), "fsync " + path.toStdString());
}

QString writePayloadFile(const QString& folder, const QByteArray& bytes) {
  const QString path = QDir(folder).filePath(QStringLiteral("payload.db"));
  writeFileFlushed(path, bytes, O_TRUNC | O_NOFOLLOW);
  return path;
}

void deleteDatabaseFile(const QString& file) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    const QString path = file + QLatin1String(suffix);
    if (::unlink(path.toLocal8Bit().constData()) != 0 && errno != ENOENT) {
      throw BackupFileError("could not delete", path);
    }
  }
}

}  // namespace orvanta
