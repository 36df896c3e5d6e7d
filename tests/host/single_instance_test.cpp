// Starts the real Orvanta program twice on one data folder, on the offscreen platform. Each copy
// reports the screens it shows to a file of its own and quits after a while.

#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <map>

namespace orvanta {
namespace {

class Copy {
 public:
  Copy(const testing::TempDataFolder& data, const QString& name, int exitAfterMs, QStringList arguments = {},
       const std::map<QString, QString>& settings = {})
      : report_(data.file(name + QStringLiteral(".screens"))) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [key, value] : settings) environment.insert(key, value);
    environment.insert(QStringLiteral("ORVANTA_DATA_DIR"), data.file(QStringLiteral("data")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ORVANTA_TEST_SCREEN_REPORT"), report_);
    environment.insert(QStringLiteral("ORVANTA_TEST_EXIT_AFTER_MS"), QString::number(exitAfterMs));
    // Under the sanitizers the leak check runs after the copy has let go of its lock, so a loaded
    // machine would see the next copy start while this one still looks alive: the copies skip it
    // (the test programs themselves keep it).
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    if (!sanitizer.isEmpty()) environment.insert(QStringLiteral("ASAN_OPTIONS"), sanitizer + QStringLiteral(":detect_leaks=0"));
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral(ORVANTA_BINARY), arguments);
    clock_.start();
  }
  ~Copy() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }

  [[nodiscard]] QStringList screens() const {
    QFile in(report_);
    if (!in.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  // Milliseconds from the start until `screen` was reported, or -1.
  qint64 waitForScreen(const QString& screen, int timeoutMs) {
    if (!QTest::qWaitFor([&] { return screens().contains(screen); }, timeoutMs)) return -1;
    return clock_.elapsed();
  }
  bool waitForStart(int timeoutMs) { return process_.waitForStarted(timeoutMs); }
  // Whether the copy still runs, read from the system rather than from the process's state here,
  // which learns of the end only once this thread's events run. An ended copy not yet collected
  // counts as gone.
  [[nodiscard]] bool isAlive() const {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process_.processId()));
    if (process_.processId() <= 0 || !stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2;  // the name in parentheses may hold anything
    return state >= 2 && state < line.size() && line.at(state) != 'Z' && line.at(state) != 'X';
  }
  // A copy whose end this thread's events have already collected has exited too.
  bool waitForExit(int timeoutMs) {
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
  }
  [[nodiscard]] QString output() { return QString::fromUtf8(process_.readAll()); }
  [[nodiscard]] bool endedNormally() const {
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
  }

 private:
  QString report_;
  QProcess process_;
  QElapsedTimer clock_;
};

const QString kAlreadyRunning = QStringLiteral("failure:Orvanta يعمل بالفعل");
const QString kFirstScreen = QStringLiteral("route:/first-admin-setup");

TEST(SingleInstance, ASecondCopyIsRefusedAtOnce) {
  testing::TempDataFolder data;
  Copy first(data, QStringLiteral("first"), 15000);
  ASSERT_GE(first.waitForScreen(kFirstScreen, 20000), 0) << first.output().toStdString();

  Copy second(data, QStringLiteral("second"), 5000);
  // A relaunch would retry the lock for 20 s; a plain second copy is refused well inside 10 s.
  const qint64 refusedAfter = second.waitForScreen(kAlreadyRunning, 10000);
  ASSERT_GE(refusedAfter, 0) << second.screens().join(' ').toStdString();
  EXPECT_EQ(second.screens(), QStringList{kAlreadyRunning});
  ASSERT_TRUE(second.waitForExit(10000));
  EXPECT_TRUE(first.screens().endsWith(kFirstScreen));
}

TEST(SingleInstance, ARelaunchWaitsForThePreviousCopyToExit) {
  testing::TempDataFolder data;
  Copy first(data, QStringLiteral("first"), 3000);
  ASSERT_GE(first.waitForScreen(kFirstScreen, 20000), 0) << first.output().toStdString();

  Copy relaunched(data, QStringLiteral("relaunched"), 15000, {QStringLiteral("--orvanta-relaunch")});
  ASSERT_TRUE(relaunched.waitForStart(10000));
  // Watched until the first copy is gone: the screens are read before the first copy is seen
  // alive, so a screen read then was shown while it still ran.
  QStringList shownWhileFirstRan;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const QStringList shown = relaunched.screens();
    if (!first.isAlive()) return true;
    if (shownWhileFirstRan.isEmpty()) shownWhileFirstRan = shown;
    return false;
  }, 20000));
  EXPECT_TRUE(shownWhileFirstRan.isEmpty()) << "started while the first copy still ran";
  ASSERT_TRUE(first.waitForExit(20000));
  ASSERT_GE(relaunched.waitForScreen(kFirstScreen, 20000), 0) << relaunched.output().toStdString();
  EXPECT_FALSE(relaunched.screens().contains(kAlreadyRunning));
}

TEST(HostWindow, ClosingTheWindowEndsTheProgram) {
  testing::TempDataFolder data;
  // The timed quit is only a safety net, far beyond the wait below.
  Copy copy(data, QStringLiteral("closed"), 600000, {},
            {{QStringLiteral("ORVANTA_TEST_CLOSE_WINDOW_WHEN_USABLE"), QStringLiteral("1")}});
  ASSERT_GE(copy.waitForScreen(kFirstScreen, 20000), 0) << copy.output().toStdString();
  ASSERT_TRUE(copy.waitForExit(30000)) << "the program outlived its only window";
  EXPECT_TRUE(copy.endedNormally()) << copy.output().toStdString();
}

}  // namespace
}  // namespace orvanta
