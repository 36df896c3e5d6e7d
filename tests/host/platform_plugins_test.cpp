/*
 * Exercises the desktop plugins behind the platform channels: their registration, the services a
 * computer may lack, the address opener, the file dialog, the secret store and the preferences
 * file. Opener scripts and files live in temporary folders, so the plugins meet real processes and
 * real disk content. Answers come as futures; where one depends on the event loop, the test turns
 * the loop while waiting, since a plain blocking wait would never see it finish. The preferences
 * tests share a fixture and read back through new plugin objects, so that what they compare has
 * been on disk.
 */
#include "core/error/exceptions.h"
#include "core/platform/platform_channels.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text.h"
#include "main/orvanta_application.h"
#include "plugins/desktop_plugins.h"
#include "plugins/preferences_plugin.h"
#include "plugins/register_platform_plugins.h"
#include "plugins/secure_storage_plugin.h"

#include "support/screenshot.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <limits>

namespace orvanta {
namespace {

TEST(PlatformPlugins, NineChannelsAreRegisteredOnceInTheirFixedOrder) {
  PlatformChannels channels;
  registerPlatformPlugins(channels, nullptr);
  EXPECT_EQ(channels.names(), (QStringList{"orvanta/app_links", "orvanta/connectivity", "orvanta/device_info",
                                           "orvanta/file_selector", "orvanta/secure_storage",
                                           "orvanta/barcode_scanner", "orvanta/package_info",
                                           "orvanta/shared_preferences", "orvanta/url_launcher"}));
  // Registering twice on the same channels is an error, and the failed attempt leaves the list at
  // its nine names.
  EXPECT_THROW(registerPlatformPlugins(channels, nullptr), std::logic_error);
  EXPECT_EQ(channels.names().size(), 9);
}

TEST(PlatformPlugins, ServicesThisComputerLacksSayUnavailable) {
  BarcodeScannerPlugin scanner;
  EXPECT_FALSE(scanner.isAvailable());
  // A missing scanner is an ordinary answer with its own status, not an exception, so a caller can
  // go on without one.
  EXPECT_EQ(scanner.scan().result().status, BarcodeScan::Status::unavailable);
  EXPECT_FALSE(AppLinksPlugin().initialLink().has_value());

  UrlLauncherPlugin launcher;
  // The scheme decides: mailto and https may be launched, javascript may not.
  EXPECT_TRUE(launcher.canLaunch(QUrl(QStringLiteral("mailto:support@orvanta.app?subject=x"))));
  EXPECT_TRUE(launcher.canLaunch(QUrl(QStringLiteral("https://orvanta.app"))));
  EXPECT_FALSE(launcher.canLaunch(QUrl(QStringLiteral("javascript:alert(1)"))));
  // launch refuses by itself, without relying on a caller to have asked canLaunch. result() blocks
  // without turning the event loop, so the refusal must not need it.
  EXPECT_FALSE(launcher.launch(QUrl(QStringLiteral("javascript:alert(1)"))).result());

  PackageInfoPlugin package;
  EXPECT_EQ(package.packageInfo().version, QStringLiteral(ORVANTA_VERSION));
  EXPECT_FALSE(DeviceInfoPlugin().deviceInfo().operatingSystem.isEmpty());
}

// A stand-in for xdg-open: a script that writes the argument it got and ends as told.
QString fakeOpener(const QTemporaryDir& dir, const QString& name, const QString& body) {
  const QString path = dir.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  // For the name "opens" the script writes its first argument to opens.arg beside itself. printf
  // '%s' adds no newline, so the file can be compared byte for byte. The body comes after the
  // write, so the argument is recorded however the script ends.
  file.write(("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/" + name + ".arg\"\n" + body + "\n").toUtf8());
  // Closed before anyone runs it: Linux refuses to execute a file that is still open for writing.
  file.close();
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return path;
}

// Waits by turning the event loop, with 30 seconds as a limit above the longest settle time used
// below. On a timeout it returns false without calling result(), which would block.
bool launchAnswer(UrlLauncherPlugin& launcher, const QUrl& url) {
  QFuture<bool> answer = launcher.launch(url);
  EXPECT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, 30000));
  return answer.isFinished() && answer.result();
}

TEST(UrlLauncherPlugin, TellsWhetherTheOpenerTookTheAddress) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Holds characters a shell would act on, the & and the ;, along with percent-encoded Arabic and
  // spaces, so splitting or decoding on the way would show.
  const QUrl mail(QStringLiteral("mailto:support@orvanta.app?subject=%D8%AF%D8%B9%D9%85%20Orvanta&body=a;b%20c"));
  using std::chrono::milliseconds;
  // settle is how long the launcher waits for the opener to end. Ending with 0 in that time counts
  // as opened; exit code 3 or death by a signal does not. The last script sleeps 2 seconds against
  // a settle time of 300 ms, so it is still running when the answer is due, and that counts as
  // opened.
  const struct {
    const char* name;
    QString body;
    milliseconds settle;
    bool opened;
  } openers[] = {
      {"opens", QStringLiteral("exit 0"), milliseconds(20000), true},
      {"no-mail-program", QStringLiteral("exit 3"), milliseconds(20000), false},
      {"killed", QStringLiteral("kill -9 $$"), milliseconds(20000), false},
      // Still running once the settle time is over: it waits on the program it opened.
      {"stays-open", QStringLiteral("echo $$ > \"$0.pid\"; sleep 2; touch \"$0.done\""), milliseconds(300), true},
  };
  for (const auto& row : openers) {
    SCOPED_TRACE(row.name);
    // Made anew for each row, so the launcher of "stays-open" is gone while its script still
    // sleeps. The check for the .done file after the loop shows that the script outlives it.
    UrlLauncherPlugin launcher(fakeOpener(dir, QString::fromLatin1(row.name), row.body), row.settle);
    EXPECT_EQ(launchAnswer(launcher, mail), row.opened);
    QFile argument(dir.filePath(QString::fromLatin1(row.name) + ".arg"));
    ASSERT_TRUE(argument.open(QIODevice::ReadOnly));
    // The address arrives whole as one argument; nothing in it reaches a shell.
    EXPECT_EQ(QString::fromUtf8(argument.readAll()), mail.toString(QUrl::FullyEncoded));
  }
  // The opener left running ends on its own, not killed by the answer.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(dir.filePath(QStringLiteral("stays-open.done"))); }, 20000));
  // Once Qt has reaped it, its process object deletes itself; the leak check sees nothing left.
  QFile pidFile(dir.filePath(QStringLiteral("stays-open.pid")));
  ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
  // trimmed() drops the newline that echo wrote. A process that has ended keeps its /proc entry
  // until its parent collects it, so the entry's disappearance shows the reaping and not merely
  // the end.
  const QString proc = QStringLiteral("/proc/") + QString::fromLatin1(pidFile.readAll().trimmed());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(proc); }, 20000));

  UrlLauncherPlugin missing(dir.filePath(QStringLiteral("no-such-opener")));
  // An opener that can't be started gives false, like one that fails.
  EXPECT_FALSE(launchAnswer(missing, mail));
  QTest::qWait(100);
  // Runs the deletions still queued, so the process objects are gone before the test ends.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// This machine runs no Secret Service. The insecure fallback would store the secret in a plain
// settings file and answer it back; with it off, every call fails instead.
TEST(FileSelectionPlugin, TheFileDialogStandsOnTheOpenDialogTakesInputAndSpeaksArabic) {
  // Tells whether Qt's own Arabic texts could be installed; the check of the file name label
  // further down applies only then.
  const bool arabic = OrvantaApplication::installQtArabic(*QCoreApplication::instance());
  QTemporaryDir folder;
  const QString image = folder.filePath(QStringLiteral("cola.png"));
  {
    // An empty file is enough, as the dialog returns a path and the content isn't read here.
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QWidget window;
  window.resize(1366, 768);
  window.show();
  // The product form is open when its image is picked.
  auto* form = new AppDialog(QStringLiteral("إضافة منتج"), new AppText(QStringLiteral("الصورة")), AppDialogSize::md, &window);
  form->openModal(false);

  FileSelectionPlugin plugin(&window);
  QFileDialog* seen = nullptr;
  QStringList filters;
  QString fileNameLabel;
  QString acceptLabel;
  QWidget* standsOn = nullptr;
  QString shownType;
  Qt::LayoutDirection direction = Qt::LeftToRight;
  // Queued before pickFile, because the dialog runs inside that call and the timer fires in its
  // event loop. What the checks need is copied into locals, since the dialog can't be asked once
  // the call has returned.
  QTimer::singleShot(0, [&] {
    // A failed assertion in here leaves only the lambda; the test goes on, and the timer below
    // then has to close the dialog.
    seen = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(seen, nullptr);
    filters = seen->nameFilters();
    standsOn = seen->parentWidget();
    if (auto* types = seen->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) shownType = types->currentText();
    direction = seen->layoutDirection();
    fileNameLabel = seen->labelText(QFileDialog::FileName);
    acceptLabel = seen->labelText(QFileDialog::Accept);
    auto* name = seen->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, QStringLiteral("cola.png"));
    orvanta::testing::saveScreenshot(seen, QStringLiteral("file_dialog_over_dialog"), QSize(900, 560));
    QTest::keyClick(name, Qt::Key_Return);
  });
  // Keeps a dialog that didn't accept the typed name from blocking the run: after 8 seconds it is
  // rejected and the comparison of the chosen path fails.
  QTimer::singleShot(8000, [&] {
    if (auto* stuck = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) stuck->reject();
  });
  const std::optional<QString> chosen =
      plugin.pickFile(QStringLiteral("صور المنتجات"), QStringLiteral("صور المنتجات"),
                      {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")},
                      folder.path(), QStringLiteral("اختيار"))
          .result();
  // Only "cola.png" was typed; the full path comes from the folder the dialog was started in.
  EXPECT_EQ(chosen, std::optional<QString>(image));
  EXPECT_EQ(acceptLabel, QStringLiteral("اختيار"));
  EXPECT_EQ(filters, QStringList{QStringLiteral("صور المنتجات (*.jpg *.jpeg *.png *.webp)")});
  if (arabic) {
    // Looks for an alef or a lam, not for a fixed wording, so that a different Arabic translation
    // of the label still passes.
    EXPECT_TRUE(fileNameLabel.contains(QChar(0x0627)) || fileNameLabel.contains(QChar(0x0644))) << fileNameLabel.toStdString();
  }
  // U+2066 and U+2069 isolate the patterns as left-to-right text, so that brackets and asterisks
  // keep their order in a right-to-left dialog. They appear only in what the box shows: the name
  // filters compared above have none.
  EXPECT_EQ(shownType, QStringLiteral("صور المنتجات ") + QChar(0x2066) + QStringLiteral("(*.jpg *.jpeg *.png *.webp)") +
                           QChar(0x2069));
  // The plugin was given the window, yet the file dialog's parent is the open form, the topmost
  // dialog at that moment.
  EXPECT_EQ(standsOn, form);
  EXPECT_EQ(direction, Qt::RightToLeft);
  EXPECT_EQ(AppDialog::topMost(), form);
  form->dismiss();
  EXPECT_EQ(FileSelectionPlugin::typeFilter(QStringLiteral("Orvanta"), {QStringLiteral("qorb"), QStringLiteral("kwzel")}),
            QStringLiteral("Orvanta (*.qorb *.kwzel)"));
  EXPECT_EQ(FileSelectionPlugin::typeFilter(QString(), {}), QString());
}

TEST(SecureStoragePlugin, WithoutAKeyStoreEveryCallFailsInsteadOfFallingBackToAFile) {
  SecureStoragePlugin storage(QStringLiteral("OrvantaTest"));
  // Turns a future into one word: "ok", "unavailable", "hung" after 60 seconds, or the text of
  // another exception. waitForFinished() rethrows what the future carries, so failures are told
  // apart by type. The parameter is auto because write and read return different futures.
  auto outcome = [](auto future) -> QString {
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 60000)) return QStringLiteral("hung");
    try {
      future.waitForFinished();
      return QStringLiteral("ok");
    } catch (const SecureStorageUnavailableException&) {
      return QStringLiteral("unavailable");
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
  };
  const QString written = outcome(storage.write(QStringLiteral("vdq_token"), QStringLiteral("secret")));
  // The write doubles as a probe. Where a key store does answer, the premise of the test is gone,
  // so the entry is taken out again and the test is skipped.
  if (written == QLatin1String("ok")) {
    (void)storage.remove(QStringLiteral("vdq_token"));
    GTEST_SKIP() << "a key store answers on this machine";
  }
  EXPECT_EQ(written, "unavailable");
  EXPECT_EQ(outcome(storage.read(QStringLiteral("vdq_token"))), "unavailable");
}

class PreferencesFile : public ::testing::Test {
 protected:
  testing::TempDataFolder folder_;
  // The plugin gets its folder through a callback. folder_ is declared first, so it is built
  // before the plugin and destroyed after it.
  PreferencesPlugin plugin_{[this] { return folder_.path(); }};
  QString file() const { return folder_.file(PreferencesPlugin::fileName()); }
};

TEST_F(PreferencesFile, KeepsEachValueWithItsTypeAcrossAReopen) {
  // Chosen to be mixed up easily: 3.0 is a whole number but a double, and "1400" is text beside
  // the integer 1400.
  const PreferenceMap values = {
      {QStringLiteral("setup_wizard_pending"), true},
      {QStringLiteral("taxRate"), int64_t{1400}},
      {QStringLiteral("whole"), 3.0},
      {QStringLiteral("cafeName"), QStringLiteral("صالة النجوم")},
      {QStringLiteral("numberAsText"), QStringLiteral("1400")},
      {QStringLiteral("backup.keep"), QStringList{QStringLiteral("a"), QStringLiteral("ب")}},
  };
  plugin_.save(values);
  // A second plugin on the same folder, so the values come from the file and not from anything the
  // first one holds.
  PreferencesPlugin reopened([this] { return folder_.path(); });
  EXPECT_EQ(reopened.load(), values);

  QFile written(file());
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray text = written.readAll();
  // The type is written beside each value, because a JSON number alone doesn't tell 3.0 from the
  // integer 3.
  EXPECT_TRUE(text.contains("\"type\": \"int\"")) << text.toStdString();
  EXPECT_TRUE(text.contains("\"type\": \"double\""));
  // Nothing but the file itself is left in the folder: no temporary.
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"preferences.json"});
}

TEST_F(PreferencesFile, NoFileHoldsNoValuesAndABrokenFileFailsUntouched) {
  EXPECT_TRUE(plugin_.load().empty());
  // Covers text that isn't JSON, a foreign format name, an integer given as a string and
  // unsupported versions. 4294967297 is 2^32 + 1, 18446744073709551615 is 2^64 - 1, and
  // 9223372036854775808 is 2^63, one more than int64_t can hold. 1e3 is a whole number, but its
  // notation is refused for an integer.
  for (const char* broken : {"{not json", "{\"format\":\"other\",\"version\":1,\"values\":{}}",
                             "{\"format\":\"orvanta-preferences\",\"version\":1,\"values\":{\"k\":{\"type\":\"int\",\"value\":\"7\"}}}",
                             "{\"format\":\"orvanta-preferences\",\"version\":9,\"values\":{}}",
                             // Out-of-range numbers, which used to wrap (to 1 and to -1).
                             "{\"format\":\"orvanta-preferences\",\"version\":4294967297,\"values\":{}}",
                             "{\"format\":\"orvanta-preferences\",\"version\":-1,\"values\":{}}",
                             "{\"format\":\"orvanta-preferences\",\"version\":1,\"values\":{\"k\":{\"type\":\"int\",\"value\":18446744073709551615}}}",
                             "{\"format\":\"orvanta-preferences\",\"version\":1,\"values\":{\"k\":{\"type\":\"int\",\"value\":9223372036854775808}}}",
                             "{\"format\":\"orvanta-preferences\",\"version\":1,\"values\":{\"k\":{\"type\":\"int\",\"value\":1e3}}}"}) {
    QFile out(file());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(broken);
    out.close();
    PreferencesPlugin reader([this] { return folder_.path(); });
    EXPECT_THROW((void)reader.load(), std::runtime_error) << broken;
    QFile in(file());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // A failed load must not repair, empty or replace the file: its bytes are still the broken
    // ones.
    EXPECT_EQ(in.readAll(), QByteArray(broken));
  }
}

TEST_F(PreferencesFile, TheWholeSignedRangeReadsBackExactly) {
  // The largest value shows whether a double is used on the way: with 53 bits of precision,
  // 9223372036854775807 would come back as 9223372036854775808.
  for (const int64_t value : {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), int64_t{0}}) {
    plugin_.save({{QStringLiteral("k"), value}});
    PreferencesPlugin reader([this] { return folder_.path(); });
    EXPECT_EQ(std::get<int64_t>(reader.load().at(QStringLiteral("k"))), value);
  }
}

TEST_F(PreferencesFile, AFailedSaveLeavesTheOldFile) {
  plugin_.save({{QStringLiteral("taxRate"), int64_t{1400}}});
  // JSON has no infinity, so this value can't be written. A bad value gives invalid_argument, a
  // folder that can't be written to gives runtime_error.
  EXPECT_THROW(plugin_.save({{QStringLiteral("bad"), std::numeric_limits<double>::infinity()}}), std::invalid_argument);
  PreferencesPlugin missingFolder([this] { return folder_.file(QStringLiteral("gone/deeper")); });
  EXPECT_THROW(missingFolder.save({{QStringLiteral("taxRate"), int64_t{0}}}), std::runtime_error);
  // Neither failed save touched the first file, which still loads with its single value.
  EXPECT_EQ(plugin_.load(), (PreferenceMap{{QStringLiteral("taxRate"), int64_t{1400}}}));
}

TEST_F(PreferencesFile, ManyKeysReadBackAndAFilePastTheBoundFailsUntouched) {
  // 100,000 keys: reading them once took 18 s; the file stays far under the bound.
  PreferenceMap many;
  for (int i = 0; i < 100'000; ++i) many.emplace(QStringLiteral("key.%1").arg(i), int64_t{i});
  plugin_.save(many);
  ASSERT_LT(QFileInfo(file()).size(), PreferencesPlugin::kMaxFileBytes);
  EXPECT_EQ(PreferencesPlugin([this] { return folder_.path(); }).load(), many);

  // The same keys with one damaged value at the end fail as a whole.
  QFile damaged(file());
  ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
  QByteArray text = damaged.readAll();
  damaged.close();
  // Values run from 0 to 99999, so this text occurs exactly once and a single entry is damaged.
  text.replace("\"value\": 99999", "\"value\": \"x\"");
  {
    QFile out(file());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(text);
  }
  // One bad entry among 100,000 fails the whole load; the good ones are not returned without it.
  EXPECT_THROW((void)PreferencesPlugin([this] { return folder_.path(); }).load(), std::runtime_error);

  // A well-formed file padded to the bound loads; one byte more is refused before it is parsed.
  const QByteArray small = PreferencesPlugin::encode({{QStringLiteral("taxRate"), 0.14}});
  for (const int64_t size : {PreferencesPlugin::kMaxFileBytes, PreferencesPlugin::kMaxFileBytes + 1}) {
    // JSON allows spaces after the document, so both files have the same valid content and differ
    // only in size.
    const QByteArray padded = small + QByteArray(static_cast<qsizetype>(size - small.size()), ' ');
    {
      QFile out(file());
      ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      out.write(padded);
    }
    PreferencesPlugin reader([this] { return folder_.path(); });
    if (size == PreferencesPlugin::kMaxFileBytes) {
      EXPECT_EQ(reader.load(), (PreferenceMap{{QStringLiteral("taxRate"), 0.14}}));
    } else {
      EXPECT_THROW((void)reader.load(), std::runtime_error);
      // The refused file keeps its full size, so it was not cut down to the bound.
      EXPECT_EQ(QFileInfo(file()).size(), size);
    }
  }
}

}  // namespace
}  // namespace orvanta
