/*
 * Builds old database files out of fixture text and compares a migrated file with a fresh one.
 * Fixture lines starting with "@" are expanded to SQL, from the declared schema or from the file
 * behind freshFilePath(), and the whole script runs in one transaction. snapshotOf() reads a
 * file's schema into maps of normalised text, and schemaDifferences() turns two such snapshots
 * into readable lines. The fresh file is made at first use and shared afterwards, so callers must
 * leave it unchanged.
 */
#include "core/database/migrations/migration_fixtures.h"

#include "core/database/app_database.h"
#include "core/database/migrations/migration_helpers.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/database/table.h"

#include "support/temp_data_folder.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <stdexcept>

namespace orvanta::testing {

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

// Rebuilds the declared table column by column, leaving out the named ones. The primary key,
// unique keys and constraints are copied whole, so a column that one of them names cannot usefully
// be left out.
QString declaredCreateText(const QString& name, const QStringList& without) {
  const TableDef& declared = declaredTable(name);
  std::vector<ColumnDef> columns;
  for (const ColumnDef& column : declared.columns()) {
    if (!without.contains(column.sqlName)) columns.push_back(column);
  }
  // Catches a misspelt or repeated column name: with "a, b" asked for and just "a" declared, one
  // column is dropped where two were named, and the fixture is rejected instead of silently
  // keeping a column.
  if (static_cast<qsizetype>(declared.columns().size() - columns.size()) != without.size()) {
    throw std::logic_error("fixture: " + utf8(name) + " does not declare every column of " + utf8(without.join(',')));
  }
  TableDef table = TableDef(name, std::move(columns)).primaryKey(declared.primaryKeyColumns());
  for (const auto& key : declared.uniqueKeys()) {
    // The result is held in next before table is assigned again, so table is not source and target
    // of the same assignment.
    TableDef next = std::move(table).uniqueKey(key);
    table = std::move(next);
  }
  for (const QString& constraint : declared.customConstraints()) {
    TableDef next = std::move(table).tableConstraint(constraint);
    table = std::move(next);
  }
  return table.createStatement();
}

QString freshObjectText(const QString& name) {
  SqliteConnection fresh(freshFilePath());
  // SQLite stores no text for the indexes it makes by itself for unique and primary keys; the NULL
  // test keeps those out.
  const auto rows = fresh.select("SELECT sql FROM sqlite_master WHERE name = ? AND sql IS NOT NULL", {name});
  if (rows.empty()) throw std::logic_error("fixture: a fresh file has no object " + utf8(name));
  return rows.front().at(0).toText();
}

QString expandDirective(const QString& line) {
  static const QRegularExpression table(QStringLiteral(R"(^@table\s+(\w+)(?:\s+without\s+(.+))?$)"));
  static const QRegularExpression likeFresh(QStringLiteral(R"(^@like-fresh\s+(\w+)$)"));
  if (const auto m = table.match(line); m.hasMatch()) {
    QStringList without;
    // Without a "without" part the second capture is empty and SkipEmptyParts makes an empty list,
    // so the full table is declared.
    for (const QString& column : m.captured(2).split(QLatin1Char(','), Qt::SkipEmptyParts)) without << column.trimmed();
    return declaredCreateText(m.captured(1), without);
  }
  // sqlite_master keeps statements without their closing semicolon, which the script needs before
  // the next one.
  if (const auto m = likeFresh.match(line); m.hasMatch()) return freshObjectText(m.captured(1)) + QLatin1Char(';');
  throw std::logic_error("fixture: unknown directive " + utf8(line));
}

// Quotes go first, then the optional clause, then white space. So CREATE TABLE IF NOT EXISTS "t" (
// "a" TEXT , "b" TEXT ) becomes CREATE TABLE t(a TEXT,b TEXT). Letter case is kept, so a
// difference in case still counts.
QString normalised(QString sql) {
  sql.remove(QLatin1Char('"'));
  sql.replace(QRegularExpression(QStringLiteral(R"(\bIF NOT EXISTS\b)")), QString());
  sql = sql.simplified();
  sql.replace(QRegularExpression(QStringLiteral(R"(\s*([(),])\s*)")), QStringLiteral("\\1"));
  return sql;
}

}  // namespace

// The migration tests climb from each version listed here, so a number needs its fixture file to
// exist.
const std::vector<int>& fixtureVersions() {
  static const std::vector<int> versions = {1, 12, 13, 15, 17, 18, 26, 28, 29};
  return versions;
}

QString fixtureText(int version) {
  // The version is padded to two digits: 1 reads v01.sql and 12 reads v12.sql.
  QFile file(QStringLiteral(ORVANTA_MIGRATION_FIXTURES_DIR "/v%1.sql").arg(version, 2, 10, QLatin1Char('0')));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("fixture: cannot read " + utf8(file.fileName()));
  return QString::fromUtf8(file.readAll());
}

void writeFixtureText(const QString& path, const QString& text) {
  SqliteConnection connection(path);
  QString script = QStringLiteral("BEGIN;\n");
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    // Tested on the untrimmed line, so a directive has to start in the first column and fit on one
    // line; an indented "@" would go to SQLite as SQL.
    if (line.startsWith(QLatin1Char('@'))) {
      script += expandDirective(line.trimmed()) + QLatin1Char('\n');
    } else {
      script += line + QLatin1Char('\n');
    }
  }
  connection.executeScript(utf8(script + QStringLiteral("COMMIT;\n")));
}

void writeFixture(const QString& path, int version) { writeFixtureText(path, fixtureText(version)); }

const QString& freshFilePath() {
  // Declared before path, whose initialiser uses it. As a static it lives to the end of the
  // program, and the folder with the file is removed then.
  static QTemporaryDir folder;
  static const QString path = [] {
    const QString file = folder.filePath(QStringLiteral("fresh.db"));
    auto db = AppDatabase::openFile(file);
    // The version is discarded; the call makes the database do some work before it is closed and
    // its path is handed out.
    onWorker(*db, [](AppDatabase& d) { (void)d.userVersion(); });
    db->close();
    return file;
  }();
  return path;
}

SchemaSnapshot snapshotOf(const QString& path) {
  SqliteConnection connection(path);
  SchemaSnapshot snapshot;
  for (const SqlRow& row : connection.select("SELECT type, name, sql FROM sqlite_master ORDER BY name")) {
    const std::string type = utf8(row.at(0).toText());
    const std::string name = utf8(row.at(1).toText());
    const std::string sql = utf8(normalised(row.at(2).toText()));
    if (type == "table") {
      snapshot.tables[name] = sql;
      // notnull is quoted because it is an SQL keyword. The table's name is bound as an argument,
      // so it needs no quoting.
      for (const SqlRow& column : connection.select("SELECT cid, name, type, \"notnull\", dflt_value, pk FROM "
                                                    "pragma_table_info(?)",
                                                    {row.at(1)})) {
        QStringList parts;
        // Written as SQL literals, a missing default (NULL) stays distinct from a default that is
        // the text 'NULL'.
        for (int i = 0; i < column.size(); ++i) parts << column.at(i).toSqlLiteral();
        snapshot.columns[name].push_back(utf8(parts.join(QStringLiteral(" | "))));
      }
    } else if (type == "index") {
      snapshot.indexes[name] = sql;
    } else if (type == "trigger") {
      snapshot.triggers[name] = sql;
    }
  }
  return snapshot;
}

namespace {

// Reports names missing from the migrated side, names with other values, and names it has in
// excess. The allowed test excuses a differing value alone; a missing or extra object is still
// reported.
template <class Value>
void compareMaps(const char* kind, const std::map<std::string, Value>& migrated,
                 const std::map<std::string, Value>& fresh, std::vector<std::string>& out,
                 const std::function<bool(const std::string&)>& allowed) {
  for (const auto& [name, value] : fresh) {
    const auto found = migrated.find(name);
    if (found == migrated.end()) {
      out.push_back(std::string(kind) + " " + name + " is missing");
    } else if (!(found->second == value) && !allowed(name)) {
      out.push_back(std::string(kind) + " " + name + " differs");
    }
  }
  for (const auto& [name, value] : migrated) {
    if (fresh.find(name) == fresh.end()) out.push_back(std::string(kind) + " " + name + " is extra");
  }
}

}  // namespace

std::vector<std::string> schemaDifferences(const SchemaSnapshot& migrated, const SchemaSnapshot& fresh) {
  std::vector<std::string> out;
  const auto none = [](const std::string&) { return false; };
  // The audit log's CREATE text may differ here because its columns are compared one by one below.
  compareMaps("table", migrated.tables, fresh.tables, out, [](const std::string& name) { return name == "audit_logs"; });
  compareMaps("index", migrated.indexes, fresh.indexes, out, none);
  compareMaps("trigger", migrated.triggers, fresh.triggers, out, none);
  for (const auto& [table, columns] : fresh.columns) {
    const auto found = migrated.columns.find(table);
    if (found == migrated.columns.end()) continue;  // reported as a missing table
    const std::vector<std::string>& other = found->second;
    // Runs to the longer of the two lists, so a surplus column on either side is reported against
    // "(none)".
    for (size_t i = 0; i < std::max(columns.size(), other.size()); ++i) {
      const std::string want = i < columns.size() ? columns[i] : "(none)";
      std::string got = i < other.size() ? other[i] : "(none)";
      if (table == "audit_logs") {
        // The version-13 definition: date-times in INTEGER columns, holding their texts.
        for (const char* column : {"'created_at'", "'synced_at'"}) {
          // The quotes are part of the literal, which makes 'INTEGER' nine characters long. The
          // type is replaced just in the entry of the two named columns, so an INTEGER in another
          // audit column still counts as a difference.
          const size_t type = got.find("'INTEGER'");
          if (got.find(column) != std::string::npos && type != std::string::npos) got.replace(type, 9, "'TEXT'");
        }
      }
      if (got != want) out.push_back("column " + table + "[" + std::to_string(i) + "]: " + got + ", fresh " + want);
    }
  }
  return out;
}

}  // namespace orvanta::testing
