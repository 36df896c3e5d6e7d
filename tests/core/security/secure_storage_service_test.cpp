/*
 * Tests the storage service at two levels. With an in-memory key store that fails on demand, it
 * shows that one failed read or write blocks the service from then on, while a failed delete does
 * not. With the desktop's Secret Service, it shows that values make the full trip through a real
 * keyring. For that, the test starts this same program again on a private D-Bus session; an
 * environment variable tells the child to do the real work, and the parent judges it by its output
 * and exit code.
 */
#include "core/security/secure_storage_service.h"

#include "core/error/exceptions.h"
#include "core/platform/platform_channels.h"
#include "core/utils/logger.h"
#include "plugins/secure_storage_plugin.h"

#include "support/await_future.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace orvanta {
namespace {

// An in-memory key store whose calls can be made to fail, one kind of call at a time.
class MemoryKeyStore : public SecureStorageChannel {
 public:
  // Open to the tests, which plant and inspect values here without adding to the count of calls.
  std::map<QString, QString> values;
  bool failReads = false;
  bool failWrites = false;
  bool failRemoves = false;
  // Counts failed calls too, so an unchanged number proves that the service did not ask the store
  // at all.
  int calls = 0;

  QFuture<std::optional<QString>> read(const QString& key) override {
    ++calls;
    if (failReads) return failed<std::optional<QString>>();
    const auto found = values.find(key);
    // An absent key is an empty answer, not a failure; the service must not block because of it.
    return QtFuture::makeReadyFuture(found == values.end() ? std::optional<QString>() : std::optional(found->second));
  }
  QFuture<void> write(const QString& key, const QString& value) override {
    ++calls;
    if (failWrites) return failed<void>();
    values[key] = value;
    return QtFuture::makeReadyFuture();
  }
  QFuture<void> remove(const QString& key) override {
    ++calls;
    if (failRemoves) return failed<void>();
    values.erase(key);
    return QtFuture::makeReadyFuture();
  }

 private:
  template <class T>
  static QFuture<T> failed() {
    // The failure travels inside the future instead of being thrown by the call. Its type is the
    // "runtime_error" that the block message ends with.
    return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(std::runtime_error("The key store failed")));
  }
};

class SecureStorageServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger::setSinkForTesting([this](const LogRecord& record) {
      if (record.level >= Logger::kError) errors_ << record.message;
    });
  }
  // The sink captures the fixture, so it must be removed before the fixture is destroyed.
  void TearDown() override { Logger::setSinkForTesting(nullptr); }

  int blockLines() const {
    return static_cast<int>(errors_.filter(QStringLiteral("SecureStorage blocked for this session: ")).size());
  }

  // Shared with the service, so a test can switch failures on and off while the service is using
  // it. It must be declared before service_, which is built from it.
  std::shared_ptr<MemoryKeyStore> store_ = std::make_shared<MemoryKeyStore>();
  SecureStorageService service_{store_};
  QStringList errors_;
};

TEST_F(SecureStorageServiceTest, StoresReadsAndRemovesAndAnAbsentKeyIsNone) {
  EXPECT_EQ(service_.read(QStringLiteral("vdq_reports_delivery_email_api_key")).result(), std::nullopt);
  EXPECT_TRUE(service_.write(QStringLiteral("vdq_k"), QStringLiteral("s3cret")).result());
  EXPECT_EQ(service_.readStrict(QStringLiteral("vdq_k")).result(), std::optional<QString>(QStringLiteral("s3cret")));
  EXPECT_TRUE(service_.remove(QStringLiteral("vdq_k")).result());
  EXPECT_EQ(service_.read(QStringLiteral("vdq_k")).result(), std::nullopt);
  EXPECT_FALSE(service_.isBlocked());
  EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(SecureStorageServiceTest, OneFailedReadBlocksEveryLaterCallWithoutAskingTheKeyStore) {
  store_->values[QStringLiteral("vdq_k")] = QStringLiteral("v");
  store_->failReads = true;
  EXPECT_EQ(service_.read(QStringLiteral("vdq_k")).result(), std::nullopt);
  ASSERT_TRUE(service_.isBlocked());
  // value(0) gives an empty string for an empty list, so a missing message fails the comparison
  // instead of stopping the program.
  EXPECT_EQ(errors_.value(0), QStringLiteral("SecureStorage blocked for this session: read failed for vdq_k (runtime_error)"));

  // The store works again from here on, so each refusal below comes from the service itself.
  store_->failReads = false;
  const int callsWhenBlocked = store_->calls;
  EXPECT_EQ(service_.read(QStringLiteral("vdq_k")).result(), std::nullopt);
  // Once blocked, a plain read looks the same as an absent key; only the strict read tells the
  // caller that the storage is unavailable.
  EXPECT_THROW(service_.readStrict(QStringLiteral("vdq_k")).waitForFinished(), SecureStorageUnavailableException);
  EXPECT_FALSE(service_.write(QStringLiteral("vdq_k"), QStringLiteral("w")).result());
  EXPECT_FALSE(service_.remove(QStringLiteral("vdq_k")).result());
  EXPECT_EQ(store_->calls, callsWhenBlocked);
  EXPECT_TRUE(errors_.contains(QStringLiteral("SecureStorage write refused while blocked: vdq_k")));
  EXPECT_TRUE(errors_.contains(QStringLiteral("SecureStorage delete refused while blocked: vdq_k")));
  // Neither the refused write of "w" nor the refused delete touched the stored value.
  EXPECT_EQ(store_->values.at(QStringLiteral("vdq_k")), QStringLiteral("v"));
}

TEST_F(SecureStorageServiceTest, AFailedWriteBlocksOnceAndAStrictReadThenThrows) {
  store_->failWrites = true;
  EXPECT_FALSE(service_.write(QStringLiteral("vdq_a"), QStringLiteral("1")).result());
  store_->failReads = true;
  EXPECT_FALSE(service_.write(QStringLiteral("vdq_b"), QStringLiteral("2")).result());
  EXPECT_THROW(service_.readStrict(QStringLiteral("vdq_a")).waitForFinished(), SecureStorageUnavailableException);
  // Three calls went wrong, but the block is announced only by the first; the later ones are
  // refused by a service that is already blocked.
  EXPECT_EQ(blockLines(), 1);
}

TEST_F(SecureStorageServiceTest, AFailedDeleteAnswersByWhatIsLeftAndNeverBlocks) {
  store_->failRemoves = true;
  // The key was never stored. After the failed delete nothing is left under it, which is what the
  // caller wanted, so the answer is true and no error is logged.
  EXPECT_TRUE(service_.remove(QStringLiteral("vdq_gone")).result());
  EXPECT_TRUE(errors_.isEmpty());

  store_->values[QStringLiteral("vdq_kept")] = QStringLiteral("v");
  EXPECT_FALSE(service_.remove(QStringLiteral("vdq_kept")).result());
  EXPECT_TRUE(errors_.contains(QStringLiteral("SecureStorage delete failed for key: vdq_kept")));

  // Now what is left cannot be found out either. The answer is the cautious false, and even this
  // failed read does not block the service, unlike one made through read().
  store_->failReads = true;
  EXPECT_FALSE(service_.remove(QStringLiteral("vdq_kept")).result());
  EXPECT_FALSE(service_.isBlocked());
}

// The real Secret Service: a private D-Bus session with its own unlocked keyring, in a child
// run of this program. Skipped where the machine has no session bus tools or keyring daemon.
constexpr char kChildFlag[] = "ORVANTA_KEYRING_CHILD";
constexpr int kKeyringAnswerMs = 20000;

// GTEST_SKIP returns from this function, so each exit after the daemon has started must first kill
// it and wait for its end.
void useTheSecretService() {
  QProcess daemon;
  daemon.setProgram(QStringLiteral("gnome-keyring-daemon"));
  // In the foreground the daemon stays the process that QProcess started, so kill() reaches it.
  daemon.setArguments({QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
  daemon.start();
  if (!daemon.waitForStarted(10000)) GTEST_SKIP() << "gnome-keyring-daemon did not start";
  // An empty password, ended by a newline, creates and unlocks the session's login keyring.
  daemon.write("\n");
  daemon.closeWriteChannel();

  // Nothing may ask for the Secret Service before this daemon owns its name: the bus would
  // start a second daemon of its own, whose keyring is locked and asks a prompt to unlock it.
  const QString secrets = QStringLiteral("org.freedesktop.secrets");
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  if (bus == nullptr) {
    daemon.kill();
    daemon.waitForFinished();
    GTEST_SKIP() << "no session bus";
  }
  // Also stops waiting when the daemon has exited, so a daemon that dies early does not use up the
  // 15 seconds. The name is therefore checked again below.
  const bool owned = QTest::qWaitFor(
      [&] { return bus->isServiceRegistered(secrets).value() || daemon.state() == QProcess::NotRunning; }, 15000);
  if (!owned || !bus->isServiceRegistered(secrets).value()) {
    daemon.kill();
    daemon.waitForFinished();
    GTEST_SKIP() << "the keyring daemon did not take the Secret Service name";
  }

  auto plugin = std::make_shared<SecureStoragePlugin>(QStringLiteral("OrvantaTest"));
  // The name is taken a moment before the login keyring is ready: a probe read fails until it is.
  QFuture<std::optional<QString>> probe = plugin->read(QStringLiteral("vdq_probe"));
  // Polls without blocking: a running probe means wait, a failed one is replaced by a new one, and
  // a finished one ends the wait even if the key is absent. It asks the plugin directly, because a
  // failed read through the service would block it for the rest of the run.
  const bool ready = QTest::qWaitFor([&] {
    if (!probe.isFinished()) return false;
    try {
      probe.waitForFinished();
      return true;
    } catch (...) {
      probe = plugin->read(QStringLiteral("vdq_probe"));
      return false;
    }
  }, 60000);
  if (!ready) {
    daemon.kill();
    daemon.waitForFinished();
    GTEST_SKIP() << "the Secret Service did not answer";
  }

  SecureStorageService service(plugin);
  const QString key = QStringLiteral("vdq_reports_delivery_whatsapp_access_token");
  EXPECT_TRUE(testing::await(service.write(key, QStringLiteral("tok-123")), kKeyringAnswerMs));
  EXPECT_EQ(testing::await(service.readStrict(key), kKeyringAnswerMs), std::optional<QString>(QStringLiteral("tok-123")));
  EXPECT_TRUE(testing::await(service.remove(key), kKeyringAnswerMs));
  EXPECT_EQ(testing::await(service.read(key), kKeyringAnswerMs), std::nullopt);
  EXPECT_FALSE(service.isBlocked());
  daemon.kill();
  daemon.waitForFinished();
}

TEST(SecureStorageKeyringTest, SecretsGoThroughTheSecretServiceOfAPrivateSession) {
  // This test plays both parts: without the flag it prepares and starts the child, and with the
  // flag it is that child.
  if (qEnvironmentVariableIsSet(kChildFlag)) {
    useTheSecretService();
    return;
  }
  const QString busRunner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
  const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
  if (busRunner.isEmpty() || keyring.isEmpty()) GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon missing";

  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString runtime = home.filePath(QStringLiteral("run"));
  QDir().mkpath(runtime);
  // The runtime folder holds the session's sockets and is expected to be open to its owner only.
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Without this the child would inherit the address of the user's own session bus. The home and
  // data folders are redirected for the same reason: the real keyring must stay untouched.
  env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  env.insert(QString::fromLatin1(kChildFlag), QStringLiteral("1"));

  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  // The filter limits the child to this one test, which is why exactly "1 test" is expected in its
  // output.
  child.start(busRunner, {QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                          QStringLiteral("--gtest_filter=SecureStorageKeyringTest.*")});
  ASSERT_TRUE(child.waitForStarted(10000));
  if (!child.waitForFinished(120000)) {
    child.kill();
    child.waitForFinished();
    FAIL() << "the keyring run did not finish";
  }
  const QString output = QString::fromUtf8(child.readAll());
  // A skipped run exits with 0 but passes no test. It is looked for first, so that a machine
  // without a working keyring gives a skip here and not a failure.
  if (output.contains(QStringLiteral("[  SKIPPED ]"))) GTEST_SKIP() << output.right(600).toStdString();
  EXPECT_EQ(child.exitCode(), 0) << output.right(3000).toStdString();
  // The exit code alone is not enough: a filter that matches no test can also end with 0.
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.right(3000).toStdString();
}

}  // namespace
}  // namespace orvanta
