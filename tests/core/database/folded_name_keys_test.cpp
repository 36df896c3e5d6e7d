#include "core/backup/database_file_ops.h"
#include "core/database/folded_name_keys.h"
#include "core/database/schema.h"
#include "core/database/tables/activities_table.h"
#include "core/database/tables/resources_table.h"
#include "core/database/tables/suppliers_table.h"
#include "core/database/tables/tournament_participants_table.h"
#include "core/database/tables/tournaments_table.h"
#include "core/utils/name_fold.h"

#include "support/table_fixture.h"

#include <functional>

namespace orvanta {
namespace {

using testing::executeOnFile;
using testing::onWorker;
using testing::sqliteErrorOf;
using testing::testId;
using testing::TempDataFolder;

constexpr const char* kTournament = "00000000-0000-4000-8000-000000000999";

// One table whose names differ without regard to letter case: how a row of it is written through
// the table layer, in or out of the scope of its unique index.
struct Scope {
  const char* table;
  std::function<void(AppDatabase&, const QString& id, const QString& name, bool inScope)> insert;
};

std::vector<Scope> scopes() {
  const DateTime now = DateTime::now();
  return {
      {"suppliers",
       [now](AppDatabase& d, const QString& id, const QString& name, bool inScope) {
         SuppliersCompanion row = SuppliersCompanion::insert(id, name, now, now);
         row.isDeleted = !inScope;
         d.suppliers().insert(row);
       }},
      {"activities",
       [now](AppDatabase& d, const QString& id, const QString& name, bool inScope) {
         ActivitiesCompanion row = ActivitiesCompanion::insert(id, name, now, now);
         row.isArchived = !inScope;
         d.activities().insert(row);
       }},
      {"resources",
       [now](AppDatabase& d, const QString& id, const QString& name, bool inScope) {
         ResourcesCompanion row = ResourcesCompanion::insert(id, name, QStringLiteral("custom"),
                                                             QStringLiteral("available"), 0, now, now);
         row.isDeleted = !inScope;
         d.resources().insert(row);
       }},
      {"tournament_participants",
       [now](AppDatabase& d, const QString& id, const QString& name, bool inScope) {
         if (!d.selectOne("SELECT 1 FROM tournaments WHERE id = ?", {QString::fromLatin1(kTournament)})) {
           d.tournaments().insert(TournamentsCompanion::insert(QString::fromLatin1(kTournament), QStringLiteral("كأس"),
                                                               QStringLiteral("FIFA"), 8, now, now));
         }
         TournamentParticipantsCompanion row =
             TournamentParticipantsCompanion::insert(id, QString::fromLatin1(kTournament), name, now, now);
         if (!inScope) row.status = QStringLiteral("withdrawn");
         d.tournamentParticipants().insert(row);
       }},
  };
}

std::optional<QString> foldedOf(AppDatabase& d, const char* table, const QString& id) {
  const auto row = d.selectOne(std::string("SELECT name_folded FROM ") + table + " WHERE id = ?", {id});
  if (!row || row->at(0).isNull()) return std::nullopt;
  return row->at(0).toText();
}

// Creates the file (a database opens on its first use) and closes it again.
void createFile(const TempDataFolder& folder) {
  auto db = folder.openDatabase();
  EXPECT_EQ(onWorker(*db, [](AppDatabase& d) { return d.userVersion(); }), 30);
  db->close();
}

class FoldedNameKeys : public testing::TableFixture {};

// The index holds what the writers' checks compare, so a write that skips the check is refused
// by SQLite itself; rows out of scope (deleted, archived, withdrawn) take no part.
TEST_F(FoldedNameKeys, EachIndexRefusesANameThatFoldsLikeOneInUse) {
  int n = 0;
  for (const Scope& scope : scopes()) {
    SCOPED_TRACE(scope.table);
    sync([&](AppDatabase& d) {
      const QString first = testId(++n);
      scope.insert(d, first, QStringLiteral("ÉCOLE Ωmega"), true);
      EXPECT_EQ(foldedOf(d, scope.table, first), QStringLiteral("école ωmega"));
      const auto clash = sqliteErrorOf([&] { scope.insert(d, testId(++n), QStringLiteral(" école ΩMEGA "), true); });
      ASSERT_TRUE(clash.has_value());
      EXPECT_TRUE(clash->isUniqueViolation()) << clash->engineMessage();
      EXPECT_EQ(sqliteErrorOf([&] { scope.insert(d, testId(++n), QStringLiteral("école ωmega"), false); }), std::nullopt);
      EXPECT_EQ(sqliteErrorOf([&] { scope.insert(d, testId(++n), QStringLiteral("ecole omega"), true); }), std::nullopt);
      EXPECT_EQ(rowsHoldingFoldedName(d, foldedNameScope(scope.table), QStringLiteral("ÉCOLE ΩMEGA"),
                                      QString::fromLatin1(kTournament)),
                QStringList{first});
    });
  }
}

TEST(FoldedName, FoldsCaseInFullInEveryScript) {
  const std::pair<QString, QString> alike[] = {
      {QStringLiteral("Σίσυφος"), QStringLiteral("ΣΊΣΥΦΟΣ")},  // final sigma, accented capital
      {QStringLiteral("Straße"), QStringLiteral("STRASSE")},
      {QStringLiteral("ﬁlm"), QStringLiteral("FILM")},
      {QStringLiteral(" ÉCOLE "), QStringLiteral("école")},
      {QStringLiteral("مورد النيل"), QStringLiteral("مورد النيل")},
  };
  for (const auto& [a, b] : alike) EXPECT_EQ(foldedName(a), foldedName(b)) << a.toStdString() << " / " << b.toStdString();
  EXPECT_EQ(foldedName(QStringLiteral("STRAẞE")), QStringLiteral("strasse"));
  EXPECT_NE(foldedName(QStringLiteral("ecole")), foldedName(QStringLiteral("école")));
}

// A file whose folded names were written by the earlier lower-casing: the next open folds them
// in full, of the pair that now folds alike the row that already held its full folding keeps it
// (the index holds it), and the checks see both.
TEST(FoldedNameKeysOnOpen, NamesLowerCasedBeforeAreFoldedInFullOnOpen) {
  TempDataFolder folder;
  createFile(folder);
  executeOnFile(folder.databasePath(),
                "INSERT INTO suppliers (id, name, name_folded, created_at, updated_at) VALUES "
                "('g1', 'Σίσυφος', 'σίσυφος', '2024-01-01T10:00:00.000', '2024-01-01T10:00:00.000'), "
                "('g2', 'ΣΊΣΥΦΟΣ', 'σίσυφοσ', '2024-01-02T10:00:00.000', '2024-01-02T10:00:00.000'), "
                "('d1', 'Straße', 'straße', '2024-01-03T10:00:00.000', '2024-01-03T10:00:00.000');");
  auto db = folder.openDatabase();
  onWorker(*db, [](AppDatabase& d) {
    EXPECT_EQ(foldedOf(d, "suppliers", QStringLiteral("g1")), std::nullopt);
    EXPECT_EQ(foldedOf(d, "suppliers", QStringLiteral("g2")), QStringLiteral("σίσυφοσ"));
    EXPECT_EQ(foldedOf(d, "suppliers", QStringLiteral("d1")), QStringLiteral("strasse"));
    EXPECT_EQ(rowsHoldingFoldedName(d, foldedNameScope("suppliers"), QStringLiteral("σίσυφος")),
              (QStringList{QStringLiteral("g1"), QStringLiteral("g2")}));
    EXPECT_EQ(rowsHoldingFoldedName(d, foldedNameScope("suppliers"), QStringLiteral("STRASSE")), QStringList{QStringLiteral("d1")});
    const auto clash = sqliteErrorOf([&] {
      d.suppliers().insert(SuppliersCompanion::insert(testId(9), QStringLiteral("strasse"), DateTime::now(), DateTime::now()));
    });
    ASSERT_TRUE(clash.has_value());
    EXPECT_TRUE(clash->isUniqueViolation());
  });
  db->close();
}

TEST_F(FoldedNameKeys, ARenameThroughTheTableLayerFoldsTheNewName) {
  sync([](AppDatabase& d) {
    const QString id = testId(1);
    d.suppliers().insert(SuppliersCompanion::insert(id, QStringLiteral("Nile"), DateTime::now(), DateTime::now()));
    SuppliersCompanion rename;
    rename.name = QStringLiteral("ÄGYPTEN");
    rename.nameFolded = QStringLiteral("stale");  // whatever the companion holds, the name decides
    d.suppliers().write(rename, "WHERE id = ?", {id});
    EXPECT_EQ(foldedOf(d, "suppliers", id), QStringLiteral("ägypten"));
  });
}

// A file written before names were folded in full: no name_folded columns and their indexes, and
// active rows that differ only in non-ASCII capitals. It still opens; the row written first keeps
// the name, the later one is still seen by the checks, and the schema is a fresh file's.
TEST(FoldedNameKeysOnOpen, AnEarlierFileOpensWithItsCollisionsKeptAndTheSchemaOfAFreshOne) {
  TempDataFolder folder;
  createFile(folder);
  std::string downgrade;
  for (const FoldedNameScope& scope : foldedNameScopes()) {
    const std::string index = QString::fromLatin1(scope.createIndex).section(QLatin1Char(' '), 6, 6).toStdString();
    downgrade += "DROP INDEX " + index + "; ALTER TABLE " + scope.table + " DROP COLUMN name_folded; ";
  }
  executeOnFile(folder.databasePath(),
                downgrade +
                    "INSERT INTO suppliers (id, name, created_at, updated_at) VALUES "
                    "('s1', 'ÉCOLE', '2024-01-01T10:00:00.000', '2024-01-01T10:00:00.000'), "
                    "('s2', 'école', '2024-01-02T10:00:00.000', '2024-01-02T10:00:00.000'), "
                    "('s3', 'Nile', '2024-01-03T10:00:00.000', '2024-01-03T10:00:00.000');");

  auto db = folder.openDatabase();
  onWorker(*db, [](AppDatabase& d) {
    EXPECT_EQ(foldedOf(d, "suppliers", QStringLiteral("s1")), QStringLiteral("école"));
    EXPECT_EQ(foldedOf(d, "suppliers", QStringLiteral("s2")), std::nullopt);
    EXPECT_EQ(foldedOf(d, "suppliers", QStringLiteral("s3")), QStringLiteral("nile"));
    EXPECT_EQ(rowsHoldingFoldedName(d, foldedNameScope("suppliers"), QStringLiteral("ECOLE")), QStringList());
    EXPECT_EQ(rowsHoldingFoldedName(d, foldedNameScope("suppliers"), QStringLiteral("École")),
              (QStringList{QStringLiteral("s1"), QStringLiteral("s2")}));
    EXPECT_EQ(d.selectOne("SELECT COUNT(*) FROM activities WHERE name_folded IS NULL")->at(0).toInt(), 0);
  });
  db->close();

  // Another program renames a supplier and adds one without the folded column: the next open
  // folds both.
  executeOnFile(folder.databasePath(),
                "UPDATE suppliers SET name = 'NILE DELTA' WHERE id = 's3'; "
                "INSERT INTO suppliers (id, name, created_at, updated_at) "
                "VALUES ('s4', 'Ωmega', '2024-01-04T10:00:00.000', '2024-01-04T10:00:00.000');");
  db = folder.openDatabase();
  onWorker(*db, [](AppDatabase& d) {
    EXPECT_EQ(foldedOf(d, "suppliers", QStringLiteral("s3")), QStringLiteral("nile delta"));
    EXPECT_EQ(foldedOf(d, "suppliers", QStringLiteral("s4")), QStringLiteral("ωmega"));
  });
  db->close();

  TempDataFolder fresh;
  createFile(fresh);
  const SchemaFingerprint reopened = readSchemaFingerprint(folder.databasePath());
  const SchemaFingerprint reference = readSchemaFingerprint(fresh.databasePath());
  EXPECT_TRUE(reopened.sameAs(reference)) << reopened.describe().toStdString() << "\nEXPECTED\n"
                                          << reference.describe().toStdString();
}

}  // namespace
}  // namespace orvanta
