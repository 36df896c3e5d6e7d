/*
 * Pins down typed reads, refused writes, the shared store and the clean-up at start-up. The first
 * two tests keep a handle on the in-memory channel under their store, so they can reopen it, make
 * saves fail or look at its values. The third works on process-wide state and resets it before and
 * after. The last puts real files in a temporary folder and lets runPendingRestore do the
 * removing.
 */
#include "core/config/preferences_store.h"
#include "core/backup/pending_restore_step.h"
#include "core/utils/atomic_file.h"
#include "core/utils/logger.h"

#include "support/fake_platform_channels.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::InMemoryPreferencesChannel;

TEST(PreferencesStore, KeepsEveryValueAsTheTypeItWasSavedAs) {
  auto channel = std::make_shared<InMemoryPreferencesChannel>();
  PreferencesStore store(channel);
  ASSERT_TRUE(store.setBool(QStringLiteral("setup_wizard_pending"), true));
  ASSERT_TRUE(store.setInt(QStringLiteral("taxRate"), 1400));
  ASSERT_TRUE(store.setDouble(QStringLiteral("ratio"), 2.5));
  ASSERT_TRUE(store.setString(QStringLiteral("cafeName"), QStringLiteral("صالة النجوم")));
  ASSERT_TRUE(store.setStringList(QStringLiteral("list"), {QStringLiteral("a"), QStringLiteral("ب")}));

  // A fresh store over the same channel reads them back by type.
  PreferencesStore reopened(channel);
  EXPECT_EQ(reopened.getBool(QStringLiteral("setup_wizard_pending")), true);
  EXPECT_EQ(reopened.getInt(QStringLiteral("taxRate")), 1400);
  EXPECT_EQ(reopened.getDouble(QStringLiteral("ratio")), 2.5);
  EXPECT_EQ(reopened.getString(QStringLiteral("cafeName")), QStringLiteral("صالة النجوم"));
  EXPECT_EQ(reopened.getStringList(QStringLiteral("list")), (QStringList{QStringLiteral("a"), QStringLiteral("ب")}));

  // A read of another type answers none instead of a converted value.
  EXPECT_FALSE(reopened.getString(QStringLiteral("taxRate")).has_value());
  // The stored 2.5 must not come back as 2.
  EXPECT_FALSE(reopened.getInt(QStringLiteral("ratio")).has_value());
  EXPECT_FALSE(reopened.getBool(QStringLiteral("missing")).has_value());
}

TEST(PreferencesStore, ARefusedWriteIsLoggedAndLeavesTheStoredValue) {
  auto channel = std::make_shared<InMemoryPreferencesChannel>();
  PreferencesStore store(channel);
  ASSERT_TRUE(store.setInt(QStringLiteral("taxRate"), 1400));
  testing::LogCapture log;

  // From here on saves are refused, so 1400 is the last value that got through.
  channel->failSaves = true;
  EXPECT_FALSE(store.setInt(QStringLiteral("taxRate"), 0));
  EXPECT_FALSE(store.remove(QStringLiteral("taxRate")));
  EXPECT_FALSE(store.clear());
  log.stop();
  const std::vector<LogRecord> logged = log.records();

  // Checked through the store and in the channel's own map: a store that changed its view before
  // the save succeeded would fail the first check.
  EXPECT_EQ(store.getInt(QStringLiteral("taxRate")), 1400);
  EXPECT_EQ(std::get<int64_t>(channel->values.at(QStringLiteral("taxRate"))), 1400);
  // One record each for the refused setInt, remove and clear; the assert also guards the access to
  // logged[0].
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_EQ(logged[0].level, Logger::kError);
}

TEST(PreferencesStore, OpenGivesOneStorePerProcessAndFailsWithoutAChannel) {
  // A store or channel left by an earlier test could let open() succeed. waitForFinished rethrows
  // an exception held by the future.
  PreferencesStore::resetForTesting();
  PlatformChannels::instance().resetForTesting();
  EXPECT_THROW(PreferencesStore::open().waitForFinished(), ChannelNotRegistered);

  PlatformChannels::instance().installForTesting(std::make_shared<InMemoryPreferencesChannel>());
  const auto first = PreferencesStore::open().result();
  EXPECT_EQ(PreferencesStore::open().result(), first);
  PreferencesStore::resetForTesting();
  PlatformChannels::instance().resetForTesting();
}

// A kill between the temporary's write and its rename leaves ".preferences.json.tmp-XXXXXX"
// beside the file; the next start removes it with the other leftovers, and only it.
TEST(PreferencesStore, TheStartUpRemovesTheTemporariesAKilledWriteLeftAndNothingElse) {
  testing::TempDataFolder folder;
  const auto write = [&](const QString& name) {
    QFile file(folder.file(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
  };
  replaceFileAtomically(folder.file(QString::fromLatin1(kPreferencesFileName)), "{}");
  const QStringList leftovers{QStringLiteral(".preferences.json.tmp-a1B2c3"), QStringLiteral(".preferences.json.tmp-ZZZZZZ")};
  // Near misses: a suffix of three characters instead of six, text after the suffix, no leading
  // dot, a dash where a dot belongs (which an unescaped dot in a pattern would accept), and
  // another file's name.
  const QStringList kept{QStringLiteral("preferences.json"), QStringLiteral(".preferences.json.tmp-abc"),
                         QStringLiteral(".preferences.json.tmp-a1B2c3.bak"), QStringLiteral("preferences.json.tmp-a1B2c3"),
                         QStringLiteral(".preferences-json.tmp-a1B2c3"), QStringLiteral(".cafe.json.tmp-a1B2c3")};
  // mid(1) skips preferences.json, which replaceFileAtomically has already written.
  for (const QString& name : leftovers + kept.mid(1)) write(name);
  // A link of the pattern is not followed or removed: what it points at may be anything.
  const testing::TempDataFolder elsewhere;
  QFile target(elsewhere.file(QStringLiteral("owner.json")));
  ASSERT_TRUE(target.open(QIODevice::WriteOnly));
  target.close();
  // L1nk00 has six characters like the real leftovers, so only being a link can spare this entry.
  ASSERT_TRUE(QFile::link(target.fileName(), folder.file(QStringLiteral(".preferences.json.tmp-L1nk00"))));

  auto preferences = std::make_shared<PreferencesStore>(std::make_shared<testing::InMemoryPreferencesChannel>());
  (void)runPendingRestore(folder.path(), preferences, {});

  // Hidden is needed because these names start with a dot: without it the leftovers would seem
  // gone whatever the step did.
  const QStringList present = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& name : leftovers) EXPECT_FALSE(present.contains(name)) << name.toStdString();
  for (const QString& name : kept) EXPECT_TRUE(present.contains(name)) << name.toStdString();
  EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral(".preferences.json.tmp-L1nk00"))).isSymLink());
  EXPECT_TRUE(QFile::exists(target.fileName()));
}

}  // namespace
}  // namespace orvanta
