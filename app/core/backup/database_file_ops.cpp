#include "core/backup/database_file_ops.h"

#include "core/backup/sha256.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/database/sqlite/untrusted_schema.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace orvanta {

// Uses lstat, so a symbolic link counts as present even when its target is gone. A failing lstat
// reads as absent, whatever the cause.
bool existsNoFollow(const QString& path) {
  struct stat info {};
  return ::lstat(path.toLocal8Bit().constData(), &info) == 0;
}

// Removes a link itself, not its target. ENOENT counts as success, so a file that vanished in the
// meantime is no error.
void removeFileIfPresent(const QString& path) {
  if (::unlink(path.toLocal8Bit().constData()) != 0 && errno != ENOENT) {
    throw BackupFileError(std::string("could not delete (") + std::strerror(errno) + ")", path);
  }
}

// Resolves "." and ".." in the text of the path only; symbolic links stay as they are. With /data
// as the working directory, "tmp/../shop.db" becomes "/data/shop.db".
QString normalisedAbsolute(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

namespace {

// Read-write without creating: a missing file is SQLite's own "cannot open" error.
std::unique_ptr<SqliteConnection> openReadWrite(const QString& file) {
  // Throws the same exception type as a failing statement, so callers need only one kind of
  // handler for SQLite trouble.
  if (!existsNoFollow(file)) throw SqliteException(SQLITE_CANTOPEN, "unable to open database file");
  auto connection = std::make_unique<SqliteConnection>(file, false);
  // Has to come before the first statement, because the callers read and run SQL against whatever
  // schema the file carries.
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

// The -shm file is only an index over the -wal file, so without a -wal it holds nothing worth
// keeping. When a -wal exists both stay, and assertNoSidecars reports them.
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

// Lists come out in name order, so those of two files with the same tables line up pair by pair.
// Each count reads through the table or one of its indexes, so the cost grows with the data.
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

// Makes line breaks and indentation in stored SQL irrelevant: "CREATE INDEX a\n   ON t(x)" becomes
// "CREATE INDEX a ON t(x)".
QString collapseWhiteSpace(QString text) {
  static const QRegularExpression runs(QStringLiteral("\\s+"));
  return text.replace(runs, QStringLiteral(" ")).trimmed();
}

// Shapes come in declaration order. The type is upper-cased so that "integer" and "INTEGER" agree,
// pk is the column's position in the primary key counted from 1 (0 outside it), and the default is
// kept as SQL text, with nullopt for none.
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

// Same pattern as quote, but answers instead of throwing, for names where a mismatch shouldn't end
// the fingerprint.
bool isPlainIdentifier(const QString& name) {
  static const QRegularExpression rule(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  return rule.match(name).hasMatch();
}

// The columns of a key as "a, b desc, c collate nocase".
QString keyColumns(SqliteConnection& connection, const QString& index) {
  QStringList parts;
  for (const SqlRow& row : connection.select(("PRAGMA index_xinfo(" + quote(index) + ")").toStdString())) {
    // index_xinfo also lists the columns SQLite appends to find the table row; they have key = 0
    // and aren't part of the declared key.
    if (row[QStringLiteral("key")].toInt() == 0) continue;
    const SqlValue& column = row[QStringLiteral("name")];
    QString part = column.isNull() ? QStringLiteral("<expression>") : column.toText().toLower();
    if (row[QStringLiteral("desc")].toInt() != 0) part += QStringLiteral(" desc");
    const QString collation = row[QStringLiteral("coll")].toText();
    if (collation.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) != 0) part += QStringLiteral(" collate ") + collation.toLower();
    parts << part;
  }
  return parts.join(QStringLiteral(", "));
}

// A reference without columns names the parent's primary key.
QStringList primaryKeyOf(SqliteConnection& connection, const QString& table) {
  // The parent comes from the text of a foreign key and need not exist. An odd name gives an empty
  // list here, where quote would throw; a missing table gives one too, since table_info returns no
  // rows.
  if (!isPlainIdentifier(table)) return {};
  std::vector<std::pair<int64_t, QString>> key;
  for (const SqlRow& row : connection.select(("PRAGMA table_info(" + quote(table) + ")").toStdString())) {
    if (const int64_t position = row[QStringLiteral("pk")].toInt(); position > 0) {
      key.emplace_back(position, row[QStringLiteral("name")].toText().toLower());
    }
  }
  // table_info follows column order, not key order. For columns a, b with PRIMARY KEY (b, a) the
  // pairs arrive as (2, a), (1, b), and sorting yields b, a.
  std::sort(key.begin(), key.end());
  QStringList names;
  for (const auto& [position, name] : key) names << name;
  return names;
}

TableRules tableRules(SqliteConnection& connection, const QString& table, const QString& sql) {
  TableRules rules;
  for (const SqlRow& row : connection.select(("PRAGMA index_list(" + quote(table) + ")").toStdString())) {
    const QString origin = row[QStringLiteral("origin")].toText();
    if (origin == QLatin1String("c")) continue;  // CREATE INDEX: compared by its text
    // Gives for example "u(branch, code)" for a UNIQUE constraint or "pk(id)" for a primary key.
    // The automatic index's name is left out because its number depends on the order of the
    // constraints.
    rules.uniqueKeys.push_back(origin + QLatin1Char('(') + keyColumns(connection, row[QStringLiteral("name")].toText()) +
                               QLatin1Char(')'));
  }
  struct Reference {
    QString parent, onUpdate, onDelete, match;
    QStringList from, to;
  };
  std::vector<std::pair<int64_t, Reference>> references;  // by id, columns in seq order
  for (const SqlRow& row : connection.select(("PRAGMA foreign_key_list(" + quote(table) + ")").toStdString())) {
    const int64_t id = row[QStringLiteral("id")].toInt();
    auto found = std::find_if(references.begin(), references.end(), [id](const auto& r) { return r.first == id; });
    if (found == references.end()) {
      references.push_back({id, Reference{row[QStringLiteral("table")].toText(), row[QStringLiteral("on_update")].toText().toLower(),
                                          row[QStringLiteral("on_delete")].toText().toLower(),
                                          row[QStringLiteral("match")].toText().toLower(), {}, {}}});
      // push_back may move the vector's storage, so the old iterator can't be used any more.
      found = std::prev(references.end());
    }
    found->second.from << row[QStringLiteral("from")].toText().toLower();
    const SqlValue& to = row[QStringLiteral("to")];
    // A null target is stored as an empty string, which the next loop recognises as "no columns
    // named".
    found->second.to << (to.isNull() ? QString() : to.toText().toLower());
  }
  for (auto& [id, reference] : references) {
    // Makes "REFERENCES orders" and "REFERENCES orders(id)" read the same when id is the primary
    // key of orders.
    if (std::all_of(reference.to.begin(), reference.to.end(), [](const QString& c) { return c.isEmpty(); })) {
      reference.to = primaryKeyOf(connection, reference.parent);
    }
    // Gives for example "(order_id) references orders(id) on update no action on delete cascade
    // match none". Passing all texts in one arg call keeps a "%1" inside a name from being
    // replaced again.
    rules.foreignKeys.push_back(QStringLiteral("(%1) references %2(%3) on update %4 on delete %5 match %6")
                             .arg(reference.from.join(QStringLiteral(", ")), reference.parent.toLower(),
                                  reference.to.join(QStringLiteral(", ")), reference.onUpdate, reference.onDelete, reference.match));
  }
  rules.checks = checkClauses(sql);
  // Sorting makes the lists comparable with == in sameAs, whatever order the constraints were
  // declared in.
  std::sort(rules.uniqueKeys.begin(), rules.uniqueKeys.end());
  std::sort(rules.foreignKeys.begin(), rules.foreignKeys.end());
  std::sort(rules.checks.begin(), rules.checks.end());
  return rules;
}

// Reads the whole schema through one connection. Tables are broken down into columns and rules,
// while indexes, triggers and views are kept as their SQL text.
SchemaFingerprint fingerprint(SqliteConnection& connection) {
  SchemaFingerprint print;
  const auto rows = connection.select(
      "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name");
  for (const SqlRow& row : rows) {
    const QString type = row[QStringLiteral("type")].toText();
    const QString name = row[QStringLiteral("name")].toText();
    if (type == QLatin1String("table")) {
      // The CREATE TABLE text itself isn't kept, since it can differ between equal tables, for
      // instance when a column was added later by ALTER TABLE.
      print.tables.emplace_back(name, columns(connection, name));
      print.rules.emplace_back(name, tableRules(connection, name, row[QStringLiteral("sql")].toText()));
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

// Compares by name, so column order doesn't matter: (id, name) equals (name, id). With equal
// sizes, one unmatched column on the left is enough to refuse.
bool sameColumns(const std::vector<ColumnShape>& left, const std::vector<ColumnShape>& right) {
  if (left.size() != right.size()) return false;
  QHash<QString, const ColumnShape*> byName;
  for (const ColumnShape& column : right) {
    // A repeated name would overwrite its entry in the map and hide one of the two columns.
    if (byName.contains(column.name)) return false;
    byName.insert(column.name, &column);
  }
  for (const ColumnShape& column : left) {
    const ColumnShape* other = byName.value(column.name, nullptr);
    if (other == nullptr || !column.matches(*other)) return false;
  }
  return true;
}

// Drops differences in quoting and spacing: CREATE INDEX "i" ON "t" (x) becomes CREATE INDEX i ON
// t(x). White space is collapsed first, so that a line break before a parenthesis is a single
// space by the time " (" is replaced. Despite the name, sameTexts uses it for triggers and views
// too.
QString indexComparable(QString text) {
  text.remove(QLatin1Char('"'));
  text = collapseWhiteSpace(text);
  text.replace(QStringLiteral(" ("), QStringLiteral("("));
  return text.trimmed();
}

// Linear search for the first pair with exactly this name, case included; returns end() when there
// is none.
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
  // Every doubtful case from here on answers true, because true makes dropDeadJournal leave the
  // file alone.
  if (!S_ISREG(info.st_mode)) return true;  // not SQLite's: it stays and blocks
  // O_NOFOLLOW covers a link put in place after the lstat: the open then fails and the journal
  // stays.
  const int fd = ::open(journal.toLocal8Bit().constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return true;
  unsigned char head[8] = {};
  ssize_t got = 0;
  do {
    got = ::pread(fd, head, sizeof head, 0);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got < 0) return true;
  // A journal shorter than eight bytes can't hold the magic, so it counts as having no header.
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
    // Another connection holds a lock, so the journal may be in use. It stays, and the
    // assertNoSidecars call in leaveWal throws if it is still there.
    return;
  }
  // Checked again under the lock, as another connection may have synced its header since the first
  // look. The removal comes before ROLLBACK, because once the lock is released another writer
  // could create a new journal under the same name.
  if (!hasJournalHeader(journal)) removeFileIfPresent(journal);
  connection->execute("ROLLBACK");
}

// With always = false a file that isn't in WAL mode keeps its mode and is only tidied; with true
// the switch to DELETE is made and verified in either case. Both paths throw if a sidecar
// survives.
void leaveWal(const QString& file, bool always) {
  {
    // The inner block closes this connection before the sidecars are examined, so its own -wal and
    // -shm files aren't mistaken for leftovers.
    auto connection = openReadWrite(file);
    const QString mode = journalMode(*connection);
    if (mode == QLatin1String("wal")) {
      // Copies the log into the main file and cuts the log to zero length. The result row isn't
      // read; a checkpoint held up by another connection shows in the mode check after the switch.
      connection->select("PRAGMA wal_checkpoint(TRUNCATE)");
    } else if (!always) {
      // Closed by hand because this path returns inside the block, and dropDeadJournal opens a
      // connection of its own.
      connection.reset();
      dropDeadJournal(file);
      dropStaleWalIndex(file);
      assertNoSidecars(file);
      return;
    }
    const auto rows = connection->select("PRAGMA journal_mode = DELETE");
    // SQLite answers with the mode now in force and may keep the old one without an error, so the
    // reply has to be compared.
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
// Equal sizes plus a match for each of mine make the sets equal, because names within a schema are
// unique.
bool sameTexts(const std::vector<std::pair<QString, QString>>& mine, const std::vector<std::pair<QString, QString>>& theirs) {
  if (mine.size() != theirs.size()) return false;
  return std::all_of(mine.begin(), mine.end(), [&](const auto& item) {
    const auto found = findByName(theirs, item.first);
    return found != theirs.end() && indexComparable(item.second) == indexComparable(found->second);
  });
}
}  // namespace

// The sizes are compared first because the loops only walk this side; without that, an extra table
// in other would go unnoticed.
bool SchemaFingerprint::sameAs(const SchemaFingerprint& other) const {
  if (tables.size() != other.tables.size() || rules.size() != other.rules.size()) return false;
  for (const auto& [name, shapes] : tables) {
    const auto found = findByName(other.tables, name);
    if (found == other.tables.end() || !sameColumns(shapes, found->second)) return false;
  }
  // A table that lost a unique key, a foreign key or a CHECK keeps its columns; the rules show it.
  for (const auto& [name, kept] : rules) {
    const auto found = findByName(other.rules, name);
    if (found == other.rules.end() || !(kept == found->second)) return false;
  }
  // A trigger or view the current schema lacks would run the archive's own code on live data.
  return sameTexts(indexes, other.indexes) && sameTexts(triggers, other.triggers) && sameTexts(views, other.views);
}

// Readable listing in the fingerprint's own order. Index, trigger and view texts are printed
// without indexComparable, so two fingerprints that sameAs accepts can still print differently.
QString SchemaFingerprint::describe() const {
  QString text;
  for (const auto& [name, shapes] : tables) {
    text += QStringLiteral("table ") + name + QLatin1Char('\n');
    for (const ColumnShape& column : shapes) {
      // The default goes in last, so a "%1" inside it is printed as it stands.
      text += QStringLiteral("  %1 %2 notNull=%3 pk=%4 default=%5\n")
                  .arg(column.name, column.type)
                  .arg(column.notNull)
                  .arg(column.pk)
                  .arg(column.defaultValue.value_or(QStringLiteral("null")));
    }
    if (const auto found = findByName(rules, name); found != rules.end()) {
      for (const QString& key : found->second.uniqueKeys) text += QStringLiteral("  unique ") + key + QLatin1Char('\n');
      for (const QString& key : found->second.foreignKeys) text += QStringLiteral("  foreign key ") + key + QLatin1Char('\n');
      for (const QString& check : found->second.checks) text += QStringLiteral("  check ") + check + QLatin1Char('\n');
    }
  }
  for (const auto& [name, sql] : indexes) text += QStringLiteral("index ") + name + QLatin1Char(' ') + sql + QLatin1Char('\n');
  for (const auto& [name, sql] : triggers) text += QStringLiteral("trigger ") + name + QLatin1Char(' ') + sql + QLatin1Char('\n');
  for (const auto& [name, sql] : views) text += QStringLiteral("view ") + name + QLatin1Char(' ') + sql + QLatin1Char('\n');
  return text;
}

namespace {

// Quoted and bare words are separate kinds so that a column named "check" isn't taken for the
// keyword. Words and numbers are stored in lower case; strings keep their case and quotes.
struct SqlToken {
  enum class Kind { word, quotedWord, string, number, other } kind;
  QString text;
};

// Characters from 0x80 up count as letters, as they do in SQLite's own identifiers.
bool isWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c.unicode() >= 0x80; }
bool isWordPart(QChar c) { return isWordStart(c) || c.isDigit() || c == QLatin1Char('$'); }

// The tokens of an SQL text as SQLite reads them, comments and white space left out. A quote
// left open runs to the end of the text.
std::vector<SqlToken> sqlTokens(const QString& sql) {
  std::vector<SqlToken> tokens;
  const qsizetype n = sql.size();
  qsizetype i = 0;
  // Expects i on the opening quote and leaves it just past the closing one. A doubled quote stands
  // for one character, so "a""b" gives a"b.
  const auto quoted = [&](QChar close) {
    QString text;
    for (++i; i < n; ++i) {
      if (sql[i] == close) {
        // Square brackets have no doubled form: the first ] closes the name.
        if (close != QLatin1Char(']') && i + 1 < n && sql[i + 1] == close) {
          text += close;
          ++i;
          continue;
        }
        ++i;
        break;
      }
      text += sql[i];
    }
    return text;
  };
  while (i < n) {
    const QChar c = sql[i];
    if (c.isSpace()) {
      ++i;
    } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
      while (i < n && sql[i] != QLatin1Char('\n')) ++i;
    } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
      const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
      i = end < 0 ? n : end + 2;
    } else if (c == QLatin1Char('\'')) {
      const qsizetype start = i;
      (void)quoted(QLatin1Char('\''));
      // Stores the raw text, quotes included, so that the string 'open' and the column open stay
      // different in a joined clause.
      tokens.push_back({SqlToken::Kind::string, sql.mid(start, i - start)});
    } else if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
      tokens.push_back({SqlToken::Kind::quotedWord, quoted(c).toLower()});
    } else if (c == QLatin1Char('[')) {
      tokens.push_back({SqlToken::Kind::quotedWord, quoted(QLatin1Char(']')).toLower()});
    } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && sql[i + 1].isDigit())) {
      // Takes letters and dots along, so 1.5, 1e5 and 0x1f are one token each. 1e+5 splits into
      // three, which does no harm to the comparison as both sides split alike.
      const qsizetype start = i;
      while (i < n && (isWordPart(sql[i]) || sql[i] == QLatin1Char('.'))) ++i;
      tokens.push_back({SqlToken::Kind::number, sql.mid(start, i - start).toLower()});
    } else if (isWordStart(c)) {
      const qsizetype start = i;
      while (i < n && isWordPart(sql[i])) ++i;
      tokens.push_back({SqlToken::Kind::word, sql.mid(start, i - start).toLower()});
    } else {
      // Operators are taken one character at a time, so >= becomes the two tokens > and =.
      tokens.push_back({SqlToken::Kind::other, QString(c)});
      ++i;
    }
  }
  return tokens;
}

}  // namespace

// Returns each CHECK's parenthesised part as tokens joined by single spaces: both "CHECK(qty>=0)"
// and "check ( Qty >= 0 )" give "( qty > = 0 )". Constraint names are left out, and a text without
// CHECKs gives an empty list.
std::vector<QString> checkClauses(const QString& createTableSql) {
  const std::vector<SqlToken> tokens = sqlTokens(createTableSql);
  std::vector<QString> clauses;
  // Written as i + 1 < size because size() - 1 would wrap around for an empty list.
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].kind != SqlToken::Kind::word || tokens[i].text != QLatin1String("check") ||
        tokens[i + 1].kind != SqlToken::Kind::other || tokens[i + 1].text != QLatin1String("(")) {
      continue;
    }
    QStringList clause;
    int depth = 0;
    size_t j = i + 1;
    for (; j < tokens.size(); ++j) {
      const SqlToken& token = tokens[j];
      // Only bare parentheses count; one inside a string such as ')' belongs to a string token and
      // leaves the depth alone.
      if (token.kind == SqlToken::Kind::other && token.text == QLatin1String("(")) ++depth;
      if (token.kind == SqlToken::Kind::other && token.text == QLatin1String(")")) --depth;
      clause << token.text;
      if (depth == 0) break;
    }
    clauses.push_back(clause.join(QLatin1Char(' ')));
    // Continues after the closing parenthesis. If the text ended before the parentheses balanced,
    // j equals the size and the loop stops.
    i = j;
  }
  return clauses;
}

// VACUUM INTO writes a consistent, compacted copy that includes changes still in the source's log.
// SQLite itself would accept an existing empty target, so the check up front refuses any existing
// file or link.
void vacuumIntoFile(const QString& source, const QString& target) {
  if (existsNoFollow(target)) throw BackupFileError("snapshot target already exists", QString());
  auto connection = openReadWrite(source);
  connection->execute("VACUUM INTO ?", {target});
}

void quiesceLiveDatabase(const QString& file) { leaveWal(file, false); }

void requireDeleteJournal(const QString& file) { leaveWal(file, true); }

// A -wal or -journal can hold content that the main file needs, so with one present the main file
// alone isn't the whole database. Throws on the first one found.
void assertNoSidecars(const QString& file) {
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    const QString sidecar = file + QLatin1String(suffix);
    if (existsNoFollow(sidecar)) throw BackupFileError("sidecar still present", sidecar);
  }
}

// A sound file yields the single row "ok", a damaged one a list of messages. An error while
// checking counts as damage too, but a failure to open is thrown, because the connection is made
// outside the try.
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
      // findByName hands back a const iterator, so the entry is changed through its index.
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

// Returns only after fsync has succeeded; on an error a partly written file stays behind. The
// caller's flags decide what happens to an existing file: without O_TRUNC, bytes beyond the new
// length would remain. Mode 0600 applies only when the file is created.
void writeFileFlushed(const QString& path, const QByteArray& bytes, int flags) {
  const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0600);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "open " + path.toStdString());
  qsizetype done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked, so the loop goes on from done until everything is
    // out.
    const ssize_t wrote = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) {
      // Saved first, because close may overwrite errno.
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

// The name is fixed, so a second call in the same folder replaces the first payload. O_NOFOLLOW
// makes the open fail if payload.db is a symbolic link.
QString writePayloadFile(const QString& folder, const QByteArray& bytes) {
  const QString path = QDir(folder).filePath(QStringLiteral("payload.db"));
  writeFileFlushed(path, bytes, O_TRUNC | O_NOFOLLOW);
  return path;
}

// Missing files are skipped, so the call can be repeated after a failure. The empty suffix stands
// for the database itself, which goes first; an error throws at once and leaves the remaining
// files in place.
void deleteDatabaseFile(const QString& file) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    const QString path = file + QLatin1String(suffix);
    if (::unlink(path.toLocal8Bit().constData()) != 0 && errno != ENOENT) {
      throw BackupFileError("could not delete", path);
    }
  }
}

}  // namespace orvanta
