#pragma once

#include "core/database/app_database.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/database/table.h"
#include "core/database/tables/users_table.h"
#include "core/utils/date_time.h"

#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <tuple>

namespace orvanta::testing {

// A fresh database file per test, with helpers for the table-level tests.
class TableFixture : public ::testing::Test {
 protected:
  template <class Work>
  auto sync(Work&& work) {
    return onWorker(*db, std::forward<Work>(work));
  }

  TempDataFolder folder;
  std::shared_ptr<AppDatabase> db = folder.openDatabase();
};

// A 36-character identifier, distinct for each n.
inline QString testId(int n) { return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); }

// An administrator's users row to insert, with a placeholder hash, created now.
inline UsersCompanion newUser(const QString& id, const QString& username) {
  const DateTime now = DateTime::now();
  return UsersCompanion::insert(id, username, QStringLiteral("hash"), QStringLiteral("admin"), now, now);
}

// The SQLite error that `work` ends in, or none when it succeeds.
template <class Work>
std::optional<SqliteException> sqliteErrorOf(Work&& work) {
  try {
    work();
  } catch (const SqliteException& e) {
    return e;
  }
  return std::nullopt;
}

// Extended result codes of the constraint kinds the tables rely on.
inline constexpr int kCheckViolation = 275;
inline constexpr int kUniqueViolation = 2067;

// A refused foreign key. A key naming no row reports 787; an ON DELETE RESTRICT reports 1811
// (the engine enforces it like a trigger); the message is the same.
inline bool isForeignKeyRefusal(const SqliteException& e) {
  return e.isConstraintViolation() && e.engineMessage().find("FOREIGN KEY constraint failed") != std::string::npos;
}

// (table, column, parent table, parent column, ON DELETE action) of one declared foreign key.
using ForeignKey = std::tuple<std::string, std::string, std::string, std::string, std::string>;

inline std::set<ForeignKey> foreignKeysOf(AppDatabase& d, const std::string& table) {
  std::set<ForeignKey> keys;
  for (const SqlRow& row : d.select("SELECT \"table\", \"from\", \"to\", on_delete FROM pragma_foreign_key_list(?)",
                                    {QString::fromStdString(table)})) {
    keys.emplace(table, row.at(1).toText().toStdString(), row.at(0).toText().toStdString(),
                 row.at(2).toText().toStdString(), row.at(3).toText().toStdString());
  }
  return keys;
}

// Runs `body` and undoes its writes, so several cases can share one seeded file.
template <class Body>
void rolledBack(AppDatabase& d, Body&& body) {
  struct Undo {};
  try {
    d.transaction([&] {
      body();
      throw Undo{};
    });
  } catch (const Undo&) {
  }
}

// A table's exact CREATE text.
struct CreateTextCase {
  const TableDef& table;
  const char* sql;
};

inline void expectCreateTexts(std::initializer_list<CreateTextCase> cases) {
  for (const CreateTextCase& c : cases) EXPECT_EQ(c.table.createStatement(), c.sql) << c.table.name().toStdString();
}

// A row inserted by `insert` with only what it must carry, and what `columns` then read.
struct DefaultsCase {
  const char* table;
  std::function<void(AppDatabase&)> insert;
  const char* columns;
  SqlArgs expected;
};

inline void expectDefaults(AppDatabase& d, const std::vector<DefaultsCase>& cases) {
  for (const DefaultsCase& c : cases) {
    c.insert(d);
    const auto row =
        d.selectOne(std::string("SELECT ") + c.columns + " FROM " + c.table + " ORDER BY rowid DESC LIMIT 1");
    ASSERT_TRUE(row.has_value()) << c.table;
    ASSERT_EQ(row->size(), static_cast<int>(c.expected.size())) << c.table;
    for (int i = 0; i < row->size(); ++i) {
      EXPECT_EQ(row->at(i), c.expected[static_cast<size_t>(i)]) << c.table << "." << row->name(i).toStdString();
    }
  }
}

// A validation report with no failure (field nullptr) or exactly one.
struct ReportCase {
  const char* name;
  ValidationReport report;
  const char* field;
  const char* failure;
};

inline void expectReports(const std::vector<ReportCase>& cases) {
  for (const ReportCase& c : cases) {
    if (c.field == nullptr) {
      EXPECT_TRUE(c.report.empty()) << c.name;
    } else {
      ASSERT_EQ(c.report.size(), 1U) << c.name;
      EXPECT_EQ(c.report[0], std::make_pair(QString::fromLatin1(c.field), QString::fromLatin1(c.failure))) << c.name;
    }
  }
}

}  // namespace orvanta::testing
