#pragma once

// Older database files for the migration tests. Each fixtures/vNN.sql holds the schema and rows
// of a file at that version. Tables and objects that an older file already had in their current
// shape are named by directive instead of being written out a second time:
//
//   @table <name>                      the table as the schema declares it today
//   @table <name> without <col>, ...   the same, lacking the columns a later step adds
//   @like-fresh <name>                 an index or trigger exactly as a fresh file stores it
//
// Everything else in a fixture is plain SQL, run as it stands.

#include <QString>

#include <map>
#include <string>
#include <vector>

namespace orvanta::testing {

// The fixture versions kept under fixtures/.
const std::vector<int>& fixtureVersions();

QString fixtureText(int version);
// Writes a file from fixture text (directives expanded) at `path`.
void writeFixtureText(const QString& path, const QString& text);
void writeFixture(const QString& path, int version);

// A file made by the create hook, once per test program.
const QString& freshFilePath();

// What two files are compared by: every table with its columns in order (PRAGMA table_info) and
// its CREATE text, every index and trigger with its text. Texts are compared with white space,
// identifier quotes and "IF NOT EXISTS" taken out, since the ladder lays some objects with texts
// that differ from the declared ones only in that.
struct SchemaSnapshot {
  std::map<std::string, std::string> tables;
  std::map<std::string, std::vector<std::string>> columns;
  std::map<std::string, std::string> indexes;
  std::map<std::string, std::string> triggers;

  friend bool operator==(const SchemaSnapshot&, const SchemaSnapshot&) = default;
};

SchemaSnapshot snapshotOf(const QString& path);

// Readable lines naming every difference between a migrated file and a fresh one; empty when
// they agree. The one difference every migrated file has is allowed: the audit log keeps the
// definition the version-13 step gave it (created_at and synced_at declared INTEGER).
std::vector<std::string> schemaDifferences(const SchemaSnapshot& migrated, const SchemaSnapshot& fresh);

}  // namespace orvanta::testing
