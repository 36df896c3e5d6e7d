/*
 * Exercises the store that keeps a pending restore's marker on disk through its write, resolve and
 * parse. A fixture builds a valid marker and a store over a temporary data folder, and the tests
 * compare the restore area's file names and the marker's exact bytes after each call. Writing must
 * refuse a malformed id or a second restore; resolving must settle whatever mix of marker and
 * ready file a cut-off run left. Parsing is tried by damaging one field of a valid marker at a
 * time.
 */
#include "core/backup/database_file_ops.h"
#include "core/backup/pending_restore_store.h"
#include "core/utils/ordered_json.h"
#include "core/backup/archive_fixture.h"
#include "support/temp_data_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

const QString kId = QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
const QString kOtherId = QStringLiteral("11111111-2222-4333-8444-555555555555");

class PendingRestoreStoreTest : public ::testing::Test {
 protected:
  // Every field is filled so that parse accepts the result; the tests then spoil one thing and can
  // blame the refusal on it. No staged database is ever created here, so the store has to work
  // from the marker alone.
  PendingRestoreMarker marker(const QString& id = kId) const {
    PendingRestoreMarker m;
    m.id = id;
    // Must follow from the same id and be normalised: parse refuses the path of another restore,
    // and one with a "/./" in it.
    m.stagedPath = normalisedAbsolute(layout_.stagedFile(id));
    m.stagedSha256 = QString(64, QLatin1Char('a'));
    m.createdAt = DateTime::local(2026, 3, 1, 8, 30);
    m.appVersion = QStringLiteral("1.0.0");
    m.schemaVersion = 30;
    m.kind = BackupKind::scheduled;
    m.preferences = {{QStringLiteral("taxRate"), 0.14}, {QStringLiteral("cafeName"), QStringLiteral("مقهى")}};
    m.requestedAt = DateTime::local(2026, 3, 15, 9, 0);
    m.rowCounts = {{QStringLiteral("products"), 3}, {QStringLiteral("users"), 1}};
    return m;
  }
  // Compared byte for byte with the marker file, so write has to store exactly this dump, with no
  // newline or reformatting.
  static QByteArray text(const PendingRestoreMarker& m) { return QByteArray::fromStdString(m.toJson().dump()); }

  // Sorted by name so that whole lists can be compared, and with hidden files so that a leftover
  // temporary one shows. A folder that does not exist gives an empty list.
  QStringList restoreFiles() const {
    return QDir(layout_.restoreDirectory()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }
  void put(const QString& file, const QByteArray& bytes) const {
    QDir().mkpath(layout_.restoreDirectory());
    testing::writeBytes(file, bytes);
  }

  testing::TempDataFolder folder_;
  // Members are built in declaration order: the layout needs the folder's path, and the store
  // needs the layout.
  RestoreLayout layout_{folder_.path()};
  PendingRestoreStore store_{layout_};
};

TEST_F(PendingRestoreStoreTest, WriteRefusesABadIdAndASecondRestoreLeavingTheEarlierFilesAsTheyWere) {
  PendingRestoreMarker bad = marker();
  // The digits of kId without the hyphens: 32 hex characters alone are not an accepted id.
  bad.id = QStringLiteral("0a1b2c3d4e5f4a6b8c7d9e0f1a2b3c4d");
  EXPECT_EQ(store_.write(bad), BackupProblem::markerInvalid);
  EXPECT_EQ(restoreFiles(), QStringList());

  // An upper-case id is accepted and kept as given; the bytes read back below are in upper case
  // too.
  const PendingRestoreMarker upper = marker(kId.toUpper());
  ASSERT_EQ(store_.write(upper), std::nullopt);
  EXPECT_EQ(restoreFiles(), QStringList{QStringLiteral("pending-restore.json")});
  EXPECT_EQ(testing::readBytes(layout_.markerFile()), text(upper));
  EXPECT_TRUE(store_.hasMarkerFile());

  EXPECT_EQ(store_.write(marker(kOtherId)), BackupProblem::alreadyPending);
  EXPECT_EQ(restoreFiles(), QStringList{QStringLiteral("pending-restore.json")});
  EXPECT_EQ(testing::readBytes(layout_.markerFile()), text(upper));

  // Another restore's ready file, not yet in place, blocks a write just as a marker does.
  QFile::remove(layout_.markerFile());
  put(layout_.readyMarker(kOtherId), text(marker(kOtherId)));
  EXPECT_EQ(store_.write(marker()), BackupProblem::alreadyPending);
  EXPECT_EQ(restoreFiles(), QStringList{QFileInfo(layout_.readyMarker(kOtherId)).fileName()});
}

TEST_F(PendingRestoreStoreTest, ResolvePromotesAReadyFileSetsUnreadableOnesAsideAndTouchesNothingOnAConflict) {
  struct Row {
    const char* name;
    std::function<void()> arrange;
    std::optional<QString> markerId;
    bool quarantined;
    bool conflict;
    QStringList files;  // the restore area's files afterwards, by name; "invalid" for a set-aside file
  };
  const QString M = QStringLiteral("pending-restore.json");
  // Expected lists follow name order, so this name goes before M, as does a set-aside file:
  // "pending-restore.invalid-" sorts before "pending-restore.json" at "i" against "j".
  const QString readyOther = QFileInfo(layout_.readyMarker(kOtherId)).fileName();
  const std::vector<Row> rows = {
      {"nothing", [] {}, std::nullopt, false, false, {}},
      {"only the ready file", [&] { put(layout_.readyMarker(kId), text(marker())); }, kId, false, false, {M}},
      {"marker and the same ready file", [&] {
         put(layout_.markerFile(), text(marker()));
         put(layout_.readyMarker(kId), text(marker()));
       }, kId, false, false, {M}},
      {"unreadable marker and a readable ready file", [&] {
         put(layout_.markerFile(), "{not json");
         put(layout_.readyMarker(kId), text(marker()));
       }, kId, true, false, {QStringLiteral("invalid"), M}},
      {"only an unreadable marker", [&] { put(layout_.markerFile(), "[]"); }, std::nullopt, true, false,
       {QStringLiteral("invalid")}},
      {"markers of two restores", [&] {
         // Neither file can be preferred, so both must stay in place and no marker is answered.
         put(layout_.markerFile(), text(marker()));
         put(layout_.readyMarker(kOtherId), text(marker(kOtherId)));
       }, std::nullopt, false, true, {readyOther, M}},
  };
  for (const Row& row : rows) {
    // Rows share one folder and one store; without this a file left by one row would change the
    // next row's result.
    QDir(layout_.restoreDirectory()).removeRecursively();
    row.arrange();
    const MarkerResolution resolution = store_.resolve();
    EXPECT_EQ(resolution.marker ? std::optional(resolution.marker->id) : std::nullopt, row.markerId) << row.name;
    EXPECT_EQ(resolution.quarantined, row.quarantined) << row.name;
    EXPECT_EQ(resolution.conflict, row.conflict) << row.name;
    QStringList files;
    for (const QString& file : restoreFiles()) {
      // Only the prefix of a set-aside file's name is checked; the rest is folded into "invalid"
      // to match the rows.
      files << (file.startsWith(QLatin1String("pending-restore.invalid-")) ? QStringLiteral("invalid") : file);
    }
    EXPECT_EQ(files, row.files) << row.name;
    if (resolution.marker) {
      // Holds for each row that yields a marker because they all use kId; a row resolving to
      // another id would need its own expected text.
      EXPECT_EQ(testing::readBytes(layout_.markerFile()), text(marker())) << row.name;
    }
  }
}

TEST_F(PendingRestoreStoreTest, AMarkerIsReadOnlyWhenEveryFieldHoldsWhatItMust) {
  struct Row {
    const char* name;
    std::function<void(OrderedJson&)> edit;
    bool readable;
  };
  const std::vector<Row> rows = {
      {"as written", [](OrderedJson&) {}, true},
      {"staged path outside the restore area", [&](OrderedJson& m) {
         // The file name is the right one for kId; only the folder is wrong.
         m["stagedPath"] = normalisedAbsolute(QDir(folder_.path()).filePath(QStringLiteral("staged-%1.db").arg(kId))).toStdString();
       }, false},
      {"staged path of another restore", [&](OrderedJson& m) {
         m["stagedPath"] = normalisedAbsolute(layout_.stagedFile(kOtherId)).toStdString();
       }, false},
      {"staged path with a redundant segment", [&](OrderedJson& m) {
         // Names the same file as the valid path, so the refusal shows that the spelling counts,
         // not just the place it leads to.
         m["stagedPath"] = (layout_.restoreDirectory() + QStringLiteral("/./staged-%1.db").arg(kId)).toStdString();
       }, false},
      {"digest of 63 characters", [](OrderedJson& m) { m["stagedSha256"] = std::string(63, 'a'); }, false},
      {"fractional row count", [](OrderedJson& m) { m["rowCounts"]["products"] = 1.5; }, false},
      {"text for an integer preference", [](OrderedJson& m) { m["preferences"]["lowStockThreshold"] = "5"; }, false},
      {"null preference", [](OrderedJson& m) { m["preferences"]["cafeName"] = nullptr; }, false},
      {"unknown kind", [](OrderedJson& m) { m["kind"] = "weekly"; }, false},
      {"unparseable request time", [](OrderedJson& m) { m["requestedAt"] = "soon"; }, false},
      {"user id a number", [](OrderedJson& m) { m["requestingUserId"] = 7; }, false},
      {"missing images not a list", [](OrderedJson& m) { m["missingMedia"] = "none"; }, false},
      {"image entry of 0 bytes", [](OrderedJson& m) {
         // Name and digest agree, which leaves the size of 0 as the fault under test.
         const std::string sha(64, 'b');
         m["mediaEntries"] = OrderedJson::array({OrderedJson{{"name", sha + ".png"}, {"bytes", 0}, {"sha256", sha}}});
       }, false},
      {"preference outside the allowlist", [](OrderedJson& m) { m["preferences"]["theme"] = "dark"; }, true},
      {"image lists absent", [](OrderedJson& m) {
         // Absent lists are allowed, while a list of the wrong type, as in the row with "none", is
         // refused.
         m.erase("mediaEntries");
         m.erase("missingMedia");
       }, true},
  };
  for (const Row& row : rows) {
    OrderedJson json = marker().toJson();
    row.edit(json);
    EXPECT_EQ(store_.parse(json).has_value(), row.readable) << row.name;
  }

  // Keys outside the allowlist go; a decimal written as a whole number reads as a decimal.
  OrderedJson json = marker().toJson();
  // Replaces the whole preferences object: "theme" is dropped without failing the parse, and the
  // integer 2 comes back as 2.0.
  json["preferences"] = {{"theme", "dark"}, {"taxRate", 2}};
  const auto read = store_.parse(json);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->preferences, (BusinessPreferenceMap{{QStringLiteral("taxRate"), 2.0}}));
  // Round trip: no field may be lost or altered between toJson and parse, the Arabic cafe name
  // included.
  EXPECT_EQ(store_.parse(marker().toJson()), marker());
}

}  // namespace
}  // namespace orvanta
