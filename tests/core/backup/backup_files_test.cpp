/*
 * Exercises the file-level side of backup and restore against real SQLite files, folders and an
 * in-memory preference store. The database tests build small files from SQL and check copying,
 * journal clean-up, integrity reports and schema comparison. The media tests drive images through
 * collecting, staging, verifying and installing, where a later step relies on the files and entry
 * descriptions the earlier ones left. The remaining tests cover restore paths and the capture,
 * apply and undo of business preferences. Many cases provoke a refusal and then check that the
 * files or settings involved are unchanged.
 */
#include "core/backup/backup_media.h"
#include "core/backup/business_preferences.h"
#include "core/backup/database_file_ops.h"
#include "core/backup/restore_layout.h"
#include "core/config/preferences_store.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/backup/archive_fixture.h"
#include "core/utils/bidi_text.h"
#include "support/fake_platform_channels.h"
#include "support/temp_data_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>

namespace orvanta {
namespace {

// Builds databases for the tests below. GoogleTest constructs a new fixture for each test, so file
// names such as a.db need to be unique only within one test. db() runs the SQL on the named file
// and returns its path, which means a second call with the same name would run against the file
// the first one left.
class DatabaseFileOpsTest : public ::testing::Test {
 protected:
  QString db(const QString& name, const std::string& sql) {
    const QString path = folder_.file(name);
    testing::executeOnFile(path, sql);
    return path;
  }
  testing::TempDataFolder folder_;
};

TEST_F(DatabaseFileOpsTest, VacuumIntoRefusesAnExistingTarget) {
  // The target holds a different schema from the source, and its bytes are read before the call,
  // so a partial overwrite would show up as well as a full one.
  const QString source = db(QStringLiteral("a.db"), "CREATE TABLE t(x); INSERT INTO t VALUES (1);");
  const QString target = db(QStringLiteral("b.db"), "CREATE TABLE other(y);");
  const QByteArray before = testing::readBytes(target);
  EXPECT_THROW(vacuumIntoFile(source, target), BackupFileError);
  EXPECT_EQ(testing::readBytes(target), before);
  const QString fresh = folder_.file(QStringLiteral("c.db"));
  // The same source succeeds once the target path is unused, which shows that the refusal above
  // came from the target and not from the source.
  vacuumIntoFile(source, fresh);
  EXPECT_EQ(readRowCounts(fresh), (RowCounts{{QStringLiteral("t"), 1}}));
}

TEST_F(DatabaseFileOpsTest, JournalModesAndSidecars) {
  const QString wal = db(QStringLiteral("wal.db"), "PRAGMA journal_mode = WAL; CREATE TABLE t(x); INSERT INTO t VALUES (1);");
  quiesceLiveDatabase(wal);
  EXPECT_FALSE(QFileInfo::exists(wal + QStringLiteral("-wal")));
  SqliteConnection check(wal, true);
  EXPECT_EQ(check.select("PRAGMA journal_mode").front().at(0).toText(), QStringLiteral("delete"));

  const QString plain = db(QStringLiteral("plain.db"), "CREATE TABLE t(x);");
  // This database was not put into WAL mode, so the -shm file belongs to no log and has to go too.
  testing::writeBytes(plain + QStringLiteral("-shm"), "stale");
  quiesceLiveDatabase(plain);
  EXPECT_FALSE(QFileInfo::exists(plain + QStringLiteral("-shm")));
  requireDeleteJournal(plain);
  // Unlike quiescing, assertNoSidecars only reports. The exception must carry the path of the
  // offending sidecar, not that of the database, so that the caller can tell which file is in the
  // way.
  testing::writeBytes(plain + QStringLiteral("-journal"), "left over");
  try {
    assertNoSidecars(plain);
    ADD_FAILURE();
  } catch (const BackupFileError& e) {
    EXPECT_EQ(e.path(), plain + QStringLiteral("-journal"));
  }
}

// A journal SQLite would not play back goes, when no connection holds the file; one a live
// writer may be using stays and refuses.
TEST_F(DatabaseFileOpsTest, AJournalWithoutItsHeaderIsDroppedOnlyWhileNoConnectionHoldsTheFile) {
  const QString file = db(QStringLiteral("live.db"), "CREATE TABLE t(x); INSERT INTO t VALUES (1);");
  const QString journal = file + QStringLiteral("-journal");
  // SQLite plays a rollback journal back only if it starts with a valid header. The three contents
  // lack one in different ways: an empty file, 512 zero bytes, and eight zero bytes followed by
  // page data. The explicit length of 12 (8 + 4) is needed because the literal contains zero
  // bytes, at the first of which a plain C string would end.
  for (const QByteArray& content : {QByteArray(), QByteArray(512, '\0'), QByteArray("\0\0\0\0\0\0\0\0page", 12)}) {
    SCOPED_TRACE(content.size());
    testing::writeBytes(journal, content);
    quiesceLiveDatabase(file);
    EXPECT_FALSE(QFileInfo::exists(journal));
    // The one original row is still readable, so dropping the journal did not cost any data.
    EXPECT_EQ(readRowCounts(file), (RowCounts{{QStringLiteral("t"), 1}}));
  }

  // A second connection in the middle of a write: its journal has no header yet.
  SqliteConnection writer(file);
  writer.execute("BEGIN IMMEDIATE");
  writer.execute("INSERT INTO t VALUES (2)");
  // Confirms the premise of this part: the open transaction has created its journal on disk.
  // Without that file the call below would have nothing to refuse.
  ASSERT_TRUE(QFileInfo::exists(journal));
  try {
    quiesceLiveDatabase(file);
    ADD_FAILURE() << "the writer's journal was not noticed";
  } catch (const BackupFileError& e) {
    EXPECT_EQ(e.path(), journal);
  }
  // The open transaction still needs this journal for a rollback, so the refusal must leave it in
  // place. The commit afterwards succeeds and gives 1 + 1 = 2 rows.
  EXPECT_TRUE(QFileInfo::exists(journal));
  writer.execute("COMMIT");
  EXPECT_EQ(readRowCounts(file), (RowCounts{{QStringLiteral("t"), 2}}));
}

TEST_F(DatabaseFileOpsTest, IntegrityForeignKeysAndVersion) {
  const QString sound = db(QStringLiteral("sound.db"), "PRAGMA user_version = 27; CREATE TABLE t(x);");
  EXPECT_FALSE(integrityProblem(sound));
  EXPECT_EQ(readUserVersion(sound), 27);
  // A file that exists but is no database is reported as a problem value, while a path with no
  // file throws SqliteException. Callers have to handle both outcomes.
  const QString junk = folder_.file(QStringLiteral("junk.db"));
  testing::writeBytes(junk, QByteArray(4096, 'j'));
  EXPECT_EQ(integrityProblem(junk), BackupProblem::integrityFailed);
  EXPECT_THROW((void)integrityProblem(folder_.file(QStringLiteral("missing.db"))), SqliteException);

  // Table p stays empty, so every inserted row is an orphan: one in b and three in a. The inserts
  // work only because foreign keys are not enforced on the connection that runs this script.
  const QString orphans = db(QStringLiteral("fk.db"),
                             "CREATE TABLE p(id INTEGER PRIMARY KEY);"
                             "CREATE TABLE a(p INTEGER REFERENCES p(id)); CREATE TABLE b(p INTEGER REFERENCES p(id));"
                             "INSERT INTO b VALUES (9); INSERT INTO a VALUES (7), (8), (9);");
  // The result has one pair per table with its number of violating rows, not one entry per row. b
  // comes before a here, and the message below keeps that order.
  EXPECT_EQ(foreignKeyViolations(orphans), (std::vector<std::pair<QString, int64_t>>{{QStringLiteral("b"), 1}, {QStringLiteral("a"), 3}}));
  // Each "name (count)" item is wrapped as a left-to-right isolate, because the surrounding Arabic
  // text could otherwise reorder the Latin name, the digits and the brackets on display.
  EXPECT_EQ(BackupProblem::foreignKeys(foreignKeyViolations(orphans)).message(),
            QStringLiteral("النسخة تحتوي علاقات غير سليمة: ") + leftToRightIsolate(QStringLiteral("b (1)")) +
                QStringLiteral("، ") + leftToRightIsolate(QStringLiteral("a (3)")));
}

TEST_F(DatabaseFileOpsTest, OddTableNamesAreRefused) {
  // The name is legal in SQLite when quoted, yet both readers reject it with BackupFormatError
  // instead of returning a result without that table.
  const QString odd = db(QStringLiteral("odd.db"), "CREATE TABLE \"with blank\"(x);");
  EXPECT_THROW((void)readRowCounts(odd), BackupFormatError);
  EXPECT_THROW((void)readSchemaFingerprint(odd), BackupFormatError);
}

TEST_F(DatabaseFileOpsTest, FingerprintsIgnoreQuotingOrderAndCase) {
  // Each call needs a file name of its own, since running CREATE TABLE t twice on one file would
  // fail.
  const auto print = [&](const char* name, const std::string& sql) { return readSchemaFingerprint(db(QString::fromLatin1(name), sql)); };
  const SchemaFingerprint base = print("f1.db", "CREATE TABLE t(a integer NOT NULL, b TEXT DEFAULT 'x'); CREATE INDEX i ON t (a);");
  // Column order, the case of type names, quotes around names and extra blanks all differ from the
  // base, and none of them may count.
  EXPECT_TRUE(base.sameAs(print("f2.db", "CREATE TABLE t(b text DEFAULT 'x', a INTEGER NOT NULL);"
                                         "CREATE INDEX \"i\"   ON \"t\"(a);")));
  // The next three each change one thing that does count: the default value 'y', an additional
  // column c, and the missing index.
  EXPECT_FALSE(base.sameAs(print("f3.db", "CREATE TABLE t(a INTEGER NOT NULL, b TEXT DEFAULT 'y'); CREATE INDEX i ON t(a);")));
  EXPECT_FALSE(base.sameAs(print("f4.db", "CREATE TABLE t(a INTEGER NOT NULL, b TEXT DEFAULT 'x', c); CREATE INDEX i ON t(a);")));
  EXPECT_FALSE(base.sameAs(print("f5.db", "CREATE TABLE t(a INTEGER NOT NULL, b TEXT DEFAULT 'x');")));
  // A trigger or view the other schema lacks, or one with other code, makes them differ.
  const std::string trigger = "CREATE TRIGGER g AFTER INSERT ON t BEGIN DELETE FROM t; END;";
  const SchemaFingerprint guarded = print("f7.db", "CREATE TABLE t(a integer NOT NULL, b TEXT DEFAULT 'x'); CREATE INDEX i ON t (a);" + trigger);
  // Compared in both directions, because a check that only walks the objects of its own side would
  // miss a trigger that exists solely on the other.
  EXPECT_FALSE(base.sameAs(guarded));
  EXPECT_FALSE(guarded.sameAs(base));
  // Blanks inside the trigger body and quotes around its name are ignored, whereas the next case,
  // with UPDATE in place of DELETE, must differ.
  EXPECT_TRUE(guarded.sameAs(print("f8.db", "CREATE TABLE t(a integer NOT NULL, b TEXT DEFAULT 'x'); CREATE INDEX i ON t(a);"
                                            "CREATE   TRIGGER \"g\" AFTER INSERT ON t BEGIN   DELETE FROM t; END;")));
  EXPECT_FALSE(guarded.sameAs(print("f9.db", "CREATE TABLE t(a integer NOT NULL, b TEXT DEFAULT 'x'); CREATE INDEX i ON t(a);"
                                             "CREATE TRIGGER g AFTER INSERT ON t BEGIN UPDATE t SET a = 0; END;")));
  EXPECT_FALSE(base.sameAs(print("f10.db", "CREATE TABLE t(a integer NOT NULL, b TEXT DEFAULT 'x'); CREATE INDEX i ON t(a);"
                                           "CREATE VIEW v AS SELECT 1;")));
  // Pins the exact text form: the type in upper case and an absent default written as null.
  EXPECT_EQ(print("f6.db", "CREATE TABLE t(a integer);").describe(),
            QStringLiteral("table t\n  a INTEGER notNull=0 pk=0 default=null\n"));
}

// Tables that keep their columns but lose or change a unique key, a foreign key or a CHECK
// differ; the same rules written with other quoting, case, spacing, comments or an implicit
// parent key do not.
TEST_F(DatabaseFileOpsTest, FingerprintsCompareUniqueKeysForeignKeysAndChecks) {
  // Column code is UNIQUE so that a foreign key may point at it as well as at id, which one of the
  // cases below needs.
  const std::string parent = "CREATE TABLE p(id TEXT PRIMARY KEY, code TEXT UNIQUE);";
  // Numbers the files rules-1.db, rules-2.db and so on, giving each schema a fresh file.
  int files = 0;
  const auto print = [&](const std::string& table) {
    return readSchemaFingerprint(db(QStringLiteral("rules-%1.db").arg(++files), parent + table));
  };
  // The base carries one of each rule: a unique key on a column and one over two columns, a
  // foreign key with an action, and a CHECK on a column and one on the table. Each differing case
  // below changes a single one of them.
  const SchemaFingerprint base = print(
      "CREATE TABLE t(a INTEGER NOT NULL UNIQUE, b TEXT CHECK (b IN ('x', 'y')), p TEXT REFERENCES p(id) ON DELETE CASCADE,"
      " UNIQUE (b, a), CHECK (a > 0));");
  struct Case {
    const char* name;
    std::string table;
    bool same;
  };
  // The first case is the only one that must match. Its foreign key names no parent column, which
  // in SQLite means the primary key, here id, and its second CHECK has a constraint name that must
  // not count. Among the others, UNIQUE (a, b) differs from UNIQUE (b, a), and 'X' differs from
  // 'x' because text inside a literal keeps its case while names do not.
  const std::vector<Case> cases = {
      {"quoting, case, spacing and comments",
       "CREATE TABLE \"t\"(\"a\" integer not null unique, b text check(\"B\" in ('x','y')) /* kinds */,"
       " p text references \"P\" on delete cascade, unique(\"b\",a), constraint positive check(a>0));", true},
      {"unique key lost", "CREATE TABLE t(a INTEGER NOT NULL, b TEXT CHECK (b IN ('x', 'y')), p TEXT REFERENCES p(id) ON DELETE CASCADE,"
                          " UNIQUE (b, a), CHECK (a > 0));", false},
      {"unique key over its columns in another order",
       "CREATE TABLE t(a INTEGER NOT NULL UNIQUE, b TEXT CHECK (b IN ('x', 'y')), p TEXT REFERENCES p(id) ON DELETE CASCADE,"
       " UNIQUE (a, b), CHECK (a > 0));", false},
      {"check lost", "CREATE TABLE t(a INTEGER NOT NULL UNIQUE, b TEXT, p TEXT REFERENCES p(id) ON DELETE CASCADE,"
                     " UNIQUE (b, a), CHECK (a > 0));", false},
      {"check widened", "CREATE TABLE t(a INTEGER NOT NULL UNIQUE, b TEXT CHECK (b IN ('x', 'y', 'z')), p TEXT REFERENCES p(id) ON DELETE CASCADE,"
                        " UNIQUE (b, a), CHECK (a > 0));", false},
      {"check literal in another case", "CREATE TABLE t(a INTEGER NOT NULL UNIQUE, b TEXT CHECK (b IN ('X', 'y')), p TEXT REFERENCES p(id) ON DELETE CASCADE,"
                                        " UNIQUE (b, a), CHECK (a > 0));", false},
      {"foreign key lost", "CREATE TABLE t(a INTEGER NOT NULL UNIQUE, b TEXT CHECK (b IN ('x', 'y')), p TEXT,"
                           " UNIQUE (b, a), CHECK (a > 0));", false},
      {"foreign key to another column", "CREATE TABLE t(a INTEGER NOT NULL UNIQUE, b TEXT CHECK (b IN ('x', 'y')), p TEXT REFERENCES p(code) ON DELETE CASCADE,"
                                        " UNIQUE (b, a), CHECK (a > 0));", false},
      {"foreign key action changed", "CREATE TABLE t(a INTEGER NOT NULL UNIQUE, b TEXT CHECK (b IN ('x', 'y')), p TEXT REFERENCES p(id) ON DELETE SET NULL,"
                                     " UNIQUE (b, a), CHECK (a > 0));", false},
  };
  for (const Case& c : cases) EXPECT_EQ(base.sameAs(print(c.table)), c.same) << c.name;

  // CHECK in a literal, a quoted name or a comment is no clause.
  EXPECT_EQ(checkClauses(QStringLiteral("CREATE TABLE t(a TEXT DEFAULT 'check (1)', \"check\" INTEGER -- check (2)\n, "
                                        "b CHECK(b >= 0.5E1))")),
            std::vector<QString>{QStringLiteral("( b > = 0.5e1 )")});
  // The SQL states only ON DELETE CASCADE. The update action and the match type are written out
  // with their defaults, so leaving them unsaid and spelling them out give the same line.
  EXPECT_TRUE(base.describe().contains(QStringLiteral("  foreign key (p) references p(id) on update no action on delete cascade match none\n")))
      << base.describe().toStdString();
}

// Lays out image files below a temporary data folder. put() creates the folder if needed and, when
// no name is passed, takes the one testing::imageName derives from the bytes; passing a name makes
// it possible to store a file whose name and content disagree. It returns the bare file name
// without the folder. folder_ has to be declared before layout_, because members are initialized
// in that order and layout_ reads its path.
class BackupMediaTest : public ::testing::Test {
 protected:
  QString put(const QString& folder, const QByteArray& bytes, QString name = {}) {
    QDir().mkpath(folder);
    if (name.isEmpty()) name = QString::fromStdString(testing::imageName(bytes));
    testing::writeBytes(QDir(folder).filePath(name), bytes);
    return name;
  }
  testing::TempDataFolder folder_;
  RestoreLayout layout_{folder_.path()};
};

TEST_F(BackupMediaTest, CollectsOnlySoundImagesWithinTheLimits) {
  const QString products = layout_.productImagesDirectory();
  const QString good = put(products, QByteArray("good"));
  // This file and the next three must be left out: one of 6 MiB, which is over the size limit, an
  // empty one, one whose name lacks the 64-character form, and one with a well-formed name that
  // was not derived from its bytes.
  put(products, QByteArray(6 * 1024 * 1024, 'b'));
  put(products, QByteArray(), QString(64, QLatin1Char('0')) + QStringLiteral(".png"));
  put(products, QByteArray("bytes"), QStringLiteral("holiday.png"));
  put(products, QByteArray("bytes"), QString(64, QLatin1Char('a')) + QStringLiteral(".png"));
  const QString resource = put(layout_.resourceImagesDirectory(), QByteArray("table"));
  const BackupMedia media = collectBackupMedia(layout_);
  ASSERT_EQ(media.size(), 2u);
  EXPECT_EQ(media[0].first, good);
  // Resource images carry their folder in the entry name while product images go by the bare file
  // name. Code that looks up entries has to keep to this difference, and backupMediaEntryName
  // below maps stored paths to the same two forms.
  EXPECT_EQ(media[1].first, QStringLiteral("resource_images/") + resource);

  EXPECT_EQ(backupMediaEntryName(QStringLiteral("media/resource_images/") + resource), QStringLiteral("resource_images/") + resource);
  EXPECT_EQ(backupMediaEntryName(QStringLiteral("media/product_images/") + good), good);
}

// Product images are scanned first and fill 126 MiB; in the resource folder a 3 MiB image that
// would pass the 128 MiB budget is left out and a 1 MiB one after it is still taken.
TEST_F(BackupMediaTest, TheByteBudgetSkipsAnImageThatDoesNotFitAndTakesALaterSmallerOne) {
  constexpr int64_t kMiB = 1024 * 1024;
  // The fill letter changes with each image, A to Y, because equal bytes would give equal names
  // and the files would replace one another.
  for (int i = 0; i < 25; ++i) put(layout_.productImagesDirectory(), QByteArray(5 * kMiB, static_cast<char>('A' + i)));
  put(layout_.productImagesDirectory(), QByteArray(kMiB, 'z'));
  const QByteArray large(3 * kMiB, 'l');
  const QString largeName = QString::fromStdString(testing::imageName(large));
  // The order of the two names matters. Were the small image scanned first, the total would go 126
  // + 1 = 127 MiB and the large one would still be skipped at 130, so the test would pass even if
  // scanning stopped at the first image that does not fit.
  QByteArray small(kMiB, 's');
  while (QString::fromStdString(testing::imageName(small)) < largeName) ++small[0];  // sorts after the large one
  put(layout_.resourceImagesDirectory(), large);
  const QString smallName = put(layout_.resourceImagesDirectory(), small);

  const BackupMedia media = collectBackupMedia(layout_);
  // 25 images of 5 MiB, the one of 1 MiB and the small resource image make 27. Their sum is 125 +
  // 1 + 1 = 127 MiB, since the large one would have brought 126 to 129.
  ASSERT_EQ(media.size(), 27u);
  EXPECT_EQ(media.back().first, QStringLiteral("resource_images/") + smallName);
  int64_t total = 0;
  for (const auto& [name, bytes] : media) total += bytes.size();
  EXPECT_EQ(total, 127 * kMiB);
}

TEST_F(BackupMediaTest, TakesAtMost256ImagesAndKeepsScanningPastOneThatDoesNotFit) {
  // The contents "0" to "299" are distinct and at most three bytes long, so the byte budget plays
  // no part and only the limit on the number of images can apply.
  for (int i = 0; i < 300; ++i) put(layout_.productImagesDirectory(), QByteArray::number(i));
  EXPECT_EQ(collectBackupMedia(layout_).size(), 256u);
}

TEST_F(BackupMediaTest, AMediaFolderThatIsALinkYieldsNothing) {
  const QString elsewhere = folder_.file(QStringLiteral("elsewhere"));
  // Puts a valid image where it would be found through the link. The two checks after linking show
  // that the link works and leads to a folder with entries, so an empty result must come from
  // refusing the link and not from a dangling one.
  put(QDir(elsewhere).filePath(QStringLiteral("product_images")), QByteArray("good"));
  ASSERT_TRUE(QFile::link(elsewhere, layout_.mediaDirectory()));
  ASSERT_TRUE(QFileInfo(layout_.mediaDirectory()).isSymLink());
  ASSERT_FALSE(QDir(layout_.mediaDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
  EXPECT_TRUE(collectBackupMedia(layout_).empty());
}

TEST_F(BackupMediaTest, MissingReferencesComeFromTheDatabase) {
  const QString file = folder_.file(QStringLiteral("m.db"));
  const QString present = QString(64, QLatin1Char('a')) + QStringLiteral(".png");
  // Of the four rows only the .jpg is missing: the first image is passed in as present, the web
  // address is no media path, and NULL refers to nothing. The resources table has no image column
  // here, and the call must cope with that.
  testing::executeOnFile(file, "CREATE TABLE products(image_url TEXT); CREATE TABLE resources(name TEXT);"
                               "INSERT INTO products VALUES ('media/product_images/" + present.toStdString() + "'), "
                               "('media/product_images/" + std::string(64, 'c') + ".jpg'), ('http://x/y.png'), (NULL);");
  // Present images are passed as bare entry names, but the result gives the path as it is stored
  // in the database.
  EXPECT_EQ(missingBackupMedia(file, {present}),
            QStringList{QStringLiteral("media/product_images/") + QString(64, QLatin1Char('c')) + QStringLiteral(".jpg")});
}

TEST_F(BackupMediaTest, StagesVerifiesAndInstallsWithoutOverwriting) {
  const QByteArray image("image bytes");
  const QByteArray resource("resource bytes");
  const BackupMedia media = {{QString::fromStdString(testing::imageName(image)), image},
                             {QString::fromStdString(testing::imageName(resource, "resource_images/")), resource}};
  std::vector<BackupMediaEntry> entries;
  // The entries describe the original bytes. Verifying and installing compare the files on disk
  // with them, so they have to be made from the media and not read back from the staging folder.
  for (const auto& [name, bytes] : media) entries.push_back(describeBackupMedia(name, bytes));
  const QString id = QStringLiteral("0b6c3a52-8d1e-4f5a-9c7b-2e4d6f8a0b1c");
  stageBackupMedia(layout_, id, media);
  verifyStagedMedia(layout_, id, entries);
  // An image that is already live with the same bytes is no conflict. Installing leaves its staged
  // copy where it was, as the last check of this part shows.
  put(layout_.productImagesDirectory(), image);  // already installed
  installBackupMedia(layout_, id, entries);
  EXPECT_TRUE(QFileInfo::exists(QDir(layout_.resourceImagesDirectory()).filePath(QString::fromStdString(testing::imageName(resource)))));
  EXPECT_TRUE(QFileInfo::exists(QDir(layout_.stagedMediaDirectory(id)).filePath(media[0].first)));

  // Staging under another id uses a folder of its own. The staged file is then altered after
  // staging, which verifying must notice from the content, as its name is unchanged.
  const QString other = QStringLiteral("1b6c3a52-8d1e-4f5a-9c7b-2e4d6f8a0b1c");
  stageBackupMedia(layout_, other, {media[0]});
  testing::writeBytes(QDir(layout_.stagedMediaDirectory(other)).filePath(media[0].first), "changed bytes");
  try {
    verifyStagedMedia(layout_, other, {entries[0]});
    ADD_FAILURE();
  } catch (const BackupProblem& problem) {
    EXPECT_EQ(problem.code(), QStringLiteral("STAGED_TAMPERED"));
  }
}

// A live image of the same name but other bytes fails the check, and then nothing is moved,
// also not the images listed before it.
TEST_F(BackupMediaTest, InstallingMovesNothingWhenAnInstalledImageDiffers) {
  const QByteArray first("first image"), second("second image");
  const BackupMedia media = {{QString::fromStdString(testing::imageName(first)), first},
                             {QString::fromStdString(testing::imageName(second)), second}};
  std::vector<BackupMediaEntry> entries;
  for (const auto& [name, bytes] : media) entries.push_back(describeBackupMedia(name, bytes));
  const QString id = QStringLiteral("3b6c3a52-8d1e-4f5a-9c7b-2e4d6f8a0b1c");
  stageBackupMedia(layout_, id, media);
  // Occupies the name of the second image with foreign bytes. The first has no conflict, so an
  // install that checked and moved one file at a time would already have moved it before failing.
  put(layout_.productImagesDirectory(), QByteArray("other bytes"), media[1].first);
  try {
    installBackupMedia(layout_, id, entries);
    ADD_FAILURE();
  } catch (const BackupProblem& problem) {
    EXPECT_EQ(problem.code(), QStringLiteral("STAGED_TAMPERED"));
  }
  EXPECT_FALSE(QFileInfo::exists(QDir(layout_.productImagesDirectory()).filePath(media[0].first)));
  EXPECT_TRUE(QFileInfo::exists(QDir(layout_.stagedMediaDirectory(id)).filePath(media[0].first)));
  // The conflicting live file keeps its own bytes and is not replaced by the staged ones.
  EXPECT_EQ(testing::readBytes(QDir(layout_.productImagesDirectory()).filePath(media[1].first)), QByteArray("other bytes"));
}

TEST_F(BackupMediaTest, StagingNeverWritesThroughALink) {
  const QString id = QStringLiteral("2b6c3a52-8d1e-4f5a-9c7b-2e4d6f8a0b1c");
  const QString outside = folder_.file(QStringLiteral("outside"));
  QDir().mkpath(outside);
  // The parent folder has to exist before the link can be created in it. The link then sits
  // exactly where staging would put its folder for this id.
  QDir().mkpath(layout_.restoreDirectory());
  QFile::link(outside, layout_.stagedMediaDirectory(id));
  const QByteArray image("image bytes");
  try {
    stageBackupMedia(layout_, id, {{QString::fromStdString(testing::imageName(image)), image}});
    ADD_FAILURE();
  } catch (const BackupProblem& problem) {
    EXPECT_EQ(problem.code(), QStringLiteral("MEDIA_INVALID"));
  }
  // The error alone would not be enough: nothing may have been written to the folder behind the
  // link before the refusal.
  EXPECT_TRUE(QDir(outside).isEmpty());
}

TEST(RestoreLayoutTest, PendingRestoreAndPaths) {
  testing::TempDataFolder folder;
  const RestoreLayout layout(folder.path());
  EXPECT_FALSE(layout.isPendingRestore());
  // Makes a directory with the name of a ready marker. Only a regular file counts as a pending
  // restore, as the next two steps show.
  QDir().mkpath(QDir(layout.restoreDirectory()).filePath(QStringLiteral("sub.ready.json")));
  EXPECT_FALSE(layout.isPendingRestore());
  testing::writeBytes(QDir(layout.restoreDirectory()).filePath(QStringLiteral("other.ready.json")), "{}");
  EXPECT_TRUE(layout.isPendingRestore());
  // The path is normalized before it is compared, so "/./" does no harm. The "-old" path two lines
  // down begins with the same characters but is a sibling folder, which a plain prefix comparison
  // would wrongly accept.
  EXPECT_TRUE(layout.isInsideRestore(layout.restoreDirectory() + QStringLiteral("/./staged-x.db")));
  EXPECT_FALSE(layout.isInsideRestore(layout.databaseFile()));
  EXPECT_FALSE(layout.isInsideRestore(layout.restoreDirectory() + QStringLiteral("-old/x")));
  EXPECT_EQ(layout.mediaDirectoryFor(QStringLiteral("resource_images/a.png")), layout.resourceImagesDirectory());
  EXPECT_EQ(layout.mediaDirectoryFor(QStringLiteral("product_images/a.png")), layout.productImagesDirectory());

  const QString a = folder.file(QStringLiteral("a")), b = folder.file(QStringLiteral("b"));
  testing::writeBytes(a, "a");
  testing::writeBytes(b, "b");
  // Renaming onto an existing file must fail and leave both files as they were; a is still there
  // for the successful rename below.
  EXPECT_THROW(renameToNewPath(a, b), BackupFileError);
  EXPECT_EQ(testing::readBytes(b), QByteArray("b"));
  renameToNewPath(a, folder.file(QStringLiteral("c")));
  EXPECT_EQ(testing::readBytes(folder.file(QStringLiteral("c"))), QByteArray("a"));
}

TEST(BusinessPreferencesTest, CaptureSnapshotApplyAndRestore) {
  auto channel = std::make_shared<testing::InMemoryPreferencesChannel>();
  PreferencesStore store(channel);
  EXPECT_TRUE(captureBusinessPreferences(store).empty());
  // Capture lists only the keys that are set, while a snapshot has an entry for each of the 17
  // known keys, with no value for an absent one. That lets a restore tell "was not set" apart from
  // "not recorded".
  const BusinessPreferenceSnapshot empty = snapshotBusinessPreferences(store);
  ASSERT_EQ(empty.size(), 17u);
  EXPECT_TRUE(std::all_of(empty.begin(), empty.end(), [](const auto& e) { return !e.second; }));

  // The tax rate is a decimal key. A whole number stored under it is captured as 0.0, and applying
  // the integer 1 makes it readable as the decimal 1.0.
  store.setInt(QStringLiteral("taxRate"), 0);
  EXPECT_EQ(captureBusinessPreferences(store), (BusinessPreferenceMap{{QStringLiteral("taxRate"), 0.0}}));
  EXPECT_TRUE(applyBusinessPreferences(store, {{QStringLiteral("taxRate"), int64_t{1}}}));
  EXPECT_EQ(store.getDouble(QStringLiteral("taxRate")), 1.0);

  store.setString(QStringLiteral("cafeName"), QStringLiteral("قديم"));
  // The rate is valid but the name has the wrong type, so the whole map is refused and the rate is
  // not written either.
  EXPECT_FALSE(applyBusinessPreferences(store, {{QStringLiteral("hourlyRatePiastres"), int64_t{900}},
                                                {QStringLiteral("cafeName"), int64_t{3}}}));
  // Applying has no notion of removal, so an entry without a value is refused. Restoring a
  // snapshot, further down, treats the same entry as an instruction to delete the key.
  EXPECT_FALSE(applyBusinessPreferences(store, {{QStringLiteral("cafeName"), std::nullopt}}));
  EXPECT_FALSE(store.containsKey(QStringLiteral("hourlyRatePiastres")));
  EXPECT_EQ(store.getString(QStringLiteral("cafeName")), QStringLiteral("قديم"));
  // An unknown key is passed over without failing the call, and it is not written.
  EXPECT_TRUE(applyBusinessPreferences(store, {{QStringLiteral("outside.list"), QStringLiteral("x")}}));
  EXPECT_FALSE(store.containsKey(QStringLiteral("outside.list")));

  store.setString(QStringLiteral("owner.notifications.email"), QStringLiteral("a@b.c"));
  restoreBusinessPreferenceSnapshot(store, {{QStringLiteral("owner.notifications.email"), std::nullopt}});
  EXPECT_FALSE(store.containsKey(QStringLiteral("owner.notifications.email")));
  // Keys that a snapshot does not mention stay as they are, so an empty snapshot changes nothing.
  restoreBusinessPreferenceSnapshot(store, {});
  EXPECT_EQ(store.getString(QStringLiteral("cafeName")), QStringLiteral("قديم"));

  // Text under a whole-number key makes capture throw instead of leaving the setting out
  // unnoticed.
  store.setString(QStringLiteral("lowStockThreshold"), QStringLiteral("ten"));
  EXPECT_THROW((void)captureBusinessPreferences(store), std::runtime_error);
}

// A snapshot puts back values of their own kind (a whole number under a decimal key as a decimal)
// and passes over a value of another kind, leaving what is stored.
TEST(BusinessPreferencesTest, RestoringASnapshotWritesValuesOfTheirKindAndSkipsOthers) {
  auto channel = std::make_shared<testing::InMemoryPreferencesChannel>();
  PreferencesStore store(channel);
  store.setInt(QStringLiteral("lowStockThreshold"), 4);
  restoreBusinessPreferenceSnapshot(store, {{QStringLiteral("taxRate"), int64_t{0}},
                                            {QStringLiteral("cafeName"), QStringLiteral("صالة")},
                                            {QStringLiteral("lowStockThreshold"), QStringLiteral("ten")},
                                            {QStringLiteral("outside.list"), QStringLiteral("x")}});
  // Looks at the stored variant itself, because the kind matters here as well as the number: the
  // integer 0 has to arrive as a double.
  const auto tax = store.get(QStringLiteral("taxRate"));
  ASSERT_TRUE(tax && std::holds_alternative<double>(*tax));
  EXPECT_EQ(std::get<double>(*tax), 0.0);
  EXPECT_EQ(store.getString(QStringLiteral("cafeName")), QStringLiteral("صالة"));
  EXPECT_EQ(store.getInt(QStringLiteral("lowStockThreshold")), 4);
  EXPECT_FALSE(store.containsKey(QStringLiteral("outside.list")));
}

// The settings screen's range rules, applied to what a restore would write: one value outside
// its range refuses the whole map, and no other value of it is written.
TEST(BusinessPreferencesTest, ApplyRefusesAValueOutsideItsRangeAndWritesNothing) {
  struct Case {
    const char* key;
    BusinessPreferenceValue value;
    bool accepted;
  };
  // The values sit at and beyond the limits. The whole number 5 under taxRate shows that the range
  // also holds after conversion to a decimal. NaN compares false with every bound, so a check that
  // only asks whether the value is too small or too large would let it through. The refused
  // cafeName differs from a plain one by a control character at its end.
  const Case cases[] = {
      {"taxRate", 5.0, false},
      {"taxRate", -0.5, false},
      {"taxRate", 1e308, false},
      {"taxRate", std::numeric_limits<double>::quiet_NaN(), false},
      {"taxRate", int64_t{5}, false},
      {"taxRate", 1.0, true},
      {"taxRate", 0.0, true},
      {"hourlyRatePiastres", int64_t{-500}, false},
      {"hourlyRatePiastres", int64_t{1} << 62, false},
      {"hourlyRatePiastres", int64_t{100'000'000'000}, true},
      {"hourlyRate", -5.0, false},
      {"hourlyRate", 1e300, false},
      {"hourlyRate", 12.5, true},
      {"owner.notifications.daily.hour", int64_t{99}, false},
      {"owner.notifications.daily.hour", int64_t{-1}, false},
      {"owner.notifications.daily.hour", int64_t{23}, true},
      {"owner.notifications.daily.minute", int64_t{60}, false},
      {"owner.notifications.daily.minute", int64_t{59}, true},
      {"lowStockThreshold", int64_t{-7}, false},
      {"lowStockThreshold", int64_t{0}, true},
      {"cafeName", QStringLiteral("صالة\u0007"), false},
      {"cafeName", QStringLiteral("صالة النجوم"), true},
      {"owner.notifications.email", QStringLiteral("a@b.c"), true},
  };
  for (const Case& c : cases) {
    // Each case gets a new store, so a value accepted earlier cannot affect a later one. The rate
    // of 1000 set beforehand shows whether a refused map overwrote anything.
    auto channel = std::make_shared<testing::InMemoryPreferencesChannel>();
    PreferencesStore store(channel);
    store.setInt(QStringLiteral("hourlyRatePiastres"), 1000);
    const QString key = QString::fromLatin1(c.key);
    const QString later = QStringLiteral("reports.delivery.whatsapp.senderPhoneId");  // last in the list
    // The second key is valid in itself. Code that merely skipped the bad value and carried on
    // would still write it, which the check on refused cases below would reveal.
    const bool applied = applyBusinessPreferences(store, {{later, QStringLiteral("12345")}, {key, c.value}});
    EXPECT_EQ(applied, c.accepted) << c.key;
    // The check of a single value must agree with what applying the map decides, so that a problem
    // can be reported beforehand without a different verdict later.
    EXPECT_EQ(businessPreferenceProblem(key, c.value).has_value(), !c.accepted) << c.key;
    if (!c.accepted) {
      EXPECT_FALSE(store.containsKey(later)) << c.key;
      EXPECT_EQ(store.getInt(QStringLiteral("hourlyRatePiastres")), 1000) << c.key;
    }
  }
}

}  // namespace
}  // namespace orvanta
