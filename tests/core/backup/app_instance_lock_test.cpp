/*
 * Checks the instance lock with real files in a temporary folder: who gets it, how long an acquire
 * waits, and what ends a hold. A second open file carrying its own flock stands in for another
 * process. The lock is state of the whole process, so the fixture gives it back after each test.
 */
#include "core/backup/app_instance_lock.h"

#include "support/await_future.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orvanta {
namespace {

using namespace std::chrono_literals;

// Another process's hold on the lock: its own open file with the exclusive lock on it.
class ForeignHolder {
 public:
  // A flock lock belongs to the open file, not to the process, so this one conflicts with a lock
  // taken elsewhere in the same test program. LOCK_NB makes a refusal immediate, and locked()
  // keeps that first result even after release().
  explicit ForeignHolder(const QString& path) {
    fd_ = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    locked_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~ForeignHolder() { release(); }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    // With -1 here a second release, such as the destructor's after an explicit one, does nothing.
    fd_ = -1;
  }
  [[nodiscard]] bool locked() const { return locked_; }

 private:
  int fd_ = -1;
  bool locked_ = false;
};

using testing::await;

class AppInstanceLockTest : public ::testing::Test {
 protected:
  // An acquire is refused while this process already holds the lock, so one left over from a test
  // would fail the next.
  void TearDown() override { AppInstanceLock::releaseForTesting(); }

  QString lockPath() const { return folder_.file(AppInstanceLock::fileName()); }
  testing::TempDataFolder folder_;
};

TEST_F(AppInstanceLockTest, TakesTheLockOncePerProcessAndCreatesTheFolder) {
  const QString nested = folder_.file(QStringLiteral("a/b"));
  auto lock = await(AppInstanceLock::acquire(nested, 0ms));
  ASSERT_TRUE(lock);
  EXPECT_TRUE(QFileInfo::exists(QDir(nested).filePath(QStringLiteral("orvanta.instance.lock"))));
  EXPECT_FALSE(await(AppInstanceLock::acquire(nested, 0ms)));
  EXPECT_FALSE(ForeignHolder(lock->path()).locked());
}

TEST_F(AppInstanceLockTest, HeldElsewhereWithoutWaitingAnswersNoneAtOnce) {
  ForeignHolder other(lockPath());
  ASSERT_TRUE(other.locked());
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(await(AppInstanceLock::acquire(folder_.path(), 0ms)));
  EXPECT_LT(clock.elapsed(), 200);
}

TEST_F(AppInstanceLockTest, WaitingTakesTheLockSoonAfterTheHolderLetsGo) {
  ForeignHolder other(lockPath());
  ASSERT_TRUE(other.locked());
  // The release needs a running event loop during the await. It comes at 600 ms; the bounds allow
  // 50 ms of slack below that and end well before the 5000 ms limit, so success must come from the
  // release.
  QTimer::singleShot(600, [&] { other.release(); });
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(await(AppInstanceLock::acquire(folder_.path(), 5000ms)));
  EXPECT_GE(clock.elapsed(), 550);
  EXPECT_LT(clock.elapsed(), 2000);
}

TEST_F(AppInstanceLockTest, WaitingGivesUpAfterTheTimeOut) {
  ForeignHolder other(lockPath());
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(await(AppInstanceLock::acquire(folder_.path(), 600ms)));
  EXPECT_GE(clock.elapsed(), 600);
  // The failed attempt closed its file: taking the lock later works once the holder is gone.
  other.release();
  EXPECT_TRUE(await(AppInstanceLock::acquire(folder_.path(), 0ms)));
}

TEST_F(AppInstanceLockTest, AFileLeftByACrashedProcessDoesNotBlock) {
  {
    ForeignHolder crashed(lockPath());
    ASSERT_TRUE(crashed.locked());
  }
  // The file outlives its holder; only the lock on it counts, not its existence.
  ASSERT_TRUE(QFileInfo::exists(lockPath()));
  EXPECT_TRUE(await(AppInstanceLock::acquire(folder_.path(), 0ms)));
}

TEST_F(AppInstanceLockTest, AProgramStartedByThisProcessDoesNotInheritTheLock) {
  auto lock = await(AppInstanceLock::acquire(folder_.path(), 0ms));
  ASSERT_TRUE(lock);
  QProcess child;
  child.start(QStringLiteral("sleep"), {QStringLiteral("5")});
  ASSERT_TRUE(child.waitForStarted());
  const QDir fds(QStringLiteral("/proc/%1/fd").arg(child.processId()));
  QStringList targets;
  // The entries are links to open files, and QDir::System also lists those whose target is no
  // ordinary file, such as pipes.
  for (const QFileInfo& fd : fds.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
    targets << fd.symLinkTarget();
  }
  child.kill();
  child.waitForFinished();
  // An empty listing would make the next check pass without having looked at anything.
  EXPECT_FALSE(targets.isEmpty());
  EXPECT_FALSE(targets.contains(QFileInfo(lock->path()).canonicalFilePath())) << targets.join(' ').toStdString();
}

}  // namespace
}  // namespace orvanta
