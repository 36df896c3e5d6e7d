// Measures, in one run, the time from process start to Orvanta's first usable screen against
// baselines, all on the offscreen platform (or the one ORVANTA_BENCH_PLATFORM names). Each call of
// a side starts its program and waits until it quits after its first paint; the shared runner
// interleaves the two sides and reports the median ratio.
//
// - An existing data folder: the folder holds a database with one account, created before timing
//   through the program's own account code, so every timed start opens the file and shows the
//   sign-in screen. It is timed against a minimal Qt program that opens one empty window, and
//   against a window that registers the Cairo files Orvanta registers before its first screen and
//   draws the sign-in screen's texts with QPainter (the text work the screen cannot do without).
// - A new, empty folder each time: the database created and the first-administrator screen shown,
//   against the same-text window drawing that screen's texts.
//
// Before timing, every repetition starts Orvanta once more with its screen report on and stops
// the benchmark unless that start ended on the screen its case is named for.
//
// Each case is timed twice: the whole run of each program (start to exit, its shutdown after the
// first paint included), and the time to the first screen itself: from just before the start to
// the moment the program reports (ORVANTA_TEST_REPORT_FIRST_PAINT) that its first paint is done.
//
// --account_folder=PATH only creates such a folder with its account at PATH, for profiling a
// start by hand (ORVANTA_DATA_DIR=PATH), and times nothing.

#include "ratio_runner.h"

#include "core/database/app_database.h"
#include "features/users/data/repositories/user_repository_impl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using orvanta::AppDatabase;

QProcessEnvironment environmentFor(const QString& dataFolder) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // ORVANTA_BENCH_PLATFORM=xcb (with DISPLAY set, under Xvfb for one) measures on a real X server.
  const QString platform = qEnvironmentVariable("ORVANTA_BENCH_PLATFORM", QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
  environment.insert(QStringLiteral("ORVANTA_DATA_DIR"), dataFolder);
  // The empty window quits at its first paint whatever the value; Orvanta at its first usable one.
  environment.insert(QStringLiteral("ORVANTA_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("usable"));
  environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.info=false;*.debug=false"));
  return environment;
}

[[noreturn]] void stop(const QString& why) {
  std::fprintf(stderr, "%s\n", qPrintable(why));
  std::exit(1);
}

// A program with its arguments: Orvanta, or a baseline and the screen it draws.
struct Program {
  QString path;
  QStringList arguments;
};

// Starts `program` and waits for it to quit; gives what it printed when asked to keep it. A program
// that does not reach its screen and quit cleanly makes every figure meaningless, so the benchmark
// stops there.
QByteArray runOnce(const Program& program, const QProcessEnvironment& environment, bool keepOutput = false) {
  QProcess process;
  process.setProcessEnvironment(environment);
  if (!keepOutput) process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(program.path, program.arguments);
  if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
    return process.readAllStandardOutput();
  }
  stop(QStringLiteral("%1 did not start and quit cleanly (%2, exit code %3)")
           .arg(program.path, process.error() == QProcess::UnknownError ? QStringLiteral("no process error")
                                                                        : process.errorString())
           .arg(process.exitCode()));
}

// Seconds from just before `program` starts to the moment it reports its first screen painted.
double timeToFirstPaint(const Program& program, QProcessEnvironment environment) {
  environment.insert(QStringLiteral("ORVANTA_TEST_REPORT_FIRST_PAINT"), QStringLiteral("1"));
  const auto started = std::chrono::steady_clock::now();  // the monotonic clock the programs read
  const QByteArray printed = runOnce(program, environment, true);
  for (const QByteArray& line : printed.split('\n')) {
    if (!line.startsWith("first-paint ")) continue;
    bool ok = false;
    const qint64 paintedAt = line.mid(12).trimmed().toLongLong(&ok);
    if (!ok) break;
    const auto startedAt = std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count();
    return static_cast<double>(paintedAt - startedAt) * 1e-9;
  }
  stop(program.path + QStringLiteral(" did not report its first paint"));
}

const Program kOrvanta{QStringLiteral(ORVANTA_BINARY), {}};
const Program kEmptyWindow{QStringLiteral(EMPTY_WINDOW_BINARY), {}};
const Program kSignInTexts{QStringLiteral(SAME_TEXT_WINDOW_BINARY), {QStringLiteral("sign-in")}};
const Program kFirstAdminTexts{QStringLiteral(SAME_TEXT_WINDOW_BINARY), {QStringLiteral("first-admin")}};

// Starts Orvanta once with its screen report in `reportFile` and stops the benchmark unless the
// last screen it reported is `expected` ("route:/login", ...).
void expectFirstScreen(QProcessEnvironment environment, const QString& reportFile, const QString& expected) {
  QFile::remove(reportFile);
  environment.insert(QStringLiteral("ORVANTA_TEST_SCREEN_REPORT"), reportFile);
  runOnce(kOrvanta, environment);
  QFile report(reportFile);
  const QStringList screens = report.open(QIODevice::ReadOnly | QIODevice::Text)
                                  ? QString::fromUtf8(report.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                  : QStringList();
  if (screens.isEmpty() || screens.last() != expected) {
    stop(QStringLiteral("Orvanta's first screen was \"%1\", not \"%2\"")
             .arg(screens.isEmpty() ? QStringLiteral("none") : screens.last(), expected));
  }
}

// Creates the database in `folder` and its first account through the program's own account code,
// as the first-administrator screen does.
void createAccount(const QString& folder) {
  if (!QDir().mkpath(folder)) stop(QStringLiteral("Could not create ") + folder);
  const std::shared_ptr<AppDatabase> database = AppDatabase::standard([folder] { return folder; });
  const auto created = orvanta::UserRepositoryImpl(database)
                           .createFirstAdmin(QStringLiteral("admin"), QStringLiteral("bench-password-1"))
                           .result();
  database->close();
  if (created.isFailure()) stop(QStringLiteral("The benchmark's account was refused: ") + created.failure().message());
}

// A scratch folder per repetition: the data folder(s) and the screen report beside them.
struct StartupState {
  QTemporaryDir scratch{QString::fromStdString(benchScratchFolder()) + QStringLiteral("/orvanta-startup-XXXXXX")};
  QString data = scratch.filePath(QStringLiteral("data"));
  QProcessEnvironment environment = environmentFor(data);
  [[nodiscard]] QString report() const { return scratch.filePath(QStringLiteral("screens.txt")); }
};

const RatioOptions kOptions{.repetitions = 9, .minSeconds = 2.0, .batch = 1, .target = 1.5};

// What a case times of each start: the whole run, or the time to the first screen.
enum class Timing { wholeRun, toFirstPaint };

// The environments of one repetition's two sides, called once per start.
struct Starts {
  std::function<QProcessEnvironment()> measured;
  std::function<QProcessEnvironment()> baseline;
};

void registerStarts(const std::string& name, const Program& baseline, Timing timing, std::function<Starts()> setup) {
  if (timing == Timing::wholeRun) {
    registerRatio(
        name,
        [setup, baseline] {
          Starts starts = setup();
          return RatioSides{[starts] { runOnce(kOrvanta, starts.measured()); },
                            [starts, baseline] { runOnce(baseline, starts.baseline()); }};
        },
        kOptions);
    return;
  }
  registerTimedRatio(
      name,
      [setup, baseline] {
        Starts starts = setup();
        return TimedRatioSides{[starts] { return timeToFirstPaint(kOrvanta, starts.measured()); },
                               [starts, baseline] { return timeToFirstPaint(baseline, starts.baseline()); }};
      },
      kOptions);
}

// Every start opens the folder's database, which holds an account: the sign-in screen.
void registerExistingFileRatio(const std::string& name, const Program& baseline, Timing timing) {
  registerStarts(name, baseline, timing, [] {
    auto state = std::make_shared<StartupState>();
    createAccount(state->data);
    expectFirstScreen(state->environment, state->report(), QStringLiteral("route:/login"));
    return Starts{[state] { return state->environment; }, [state] { return state->environment; }};
  });
}

// A start on a folder with nothing in it yet: every call of the measured side gets a new one, so
// each creates the database file and shows the first-administrator screen.
void registerNewFolderRatio(const std::string& name, const Program& baseline, Timing timing) {
  registerStarts(name, baseline, timing, [] {
    auto state = std::make_shared<StartupState>();
    auto fresh = std::make_shared<int>(0);
    auto nextFolder = [state, fresh] { return state->scratch.filePath(QStringLiteral("fresh-%1").arg((*fresh)++)); };
    expectFirstScreen(environmentFor(nextFolder()), state->report(), QStringLiteral("route:/first-admin-setup"));
    return Starts{[nextFolder] { return environmentFor(nextFolder()); }, [state] { return state->environment; }};
  });
}

}  // namespace

int main(int argc, char** argv) {
  // The account code logs what it does; the figures are what this program prints.
  qputenv("QT_LOGGING_RULES", "*.info=false;*.debug=false");
  QCoreApplication app(argc, argv);
  const QString accountFolderFlag = QStringLiteral("--account_folder=");
  for (int i = 1; i < argc; ++i) {
    const QString argument = QString::fromLocal8Bit(argv[i]);
    if (!argument.startsWith(accountFolderFlag)) continue;
    createAccount(argument.mid(accountFolderFlag.size()));
    return 0;
  }
  registerExistingFileRatio("sign-in screen / empty Qt window", kEmptyWindow, Timing::wholeRun);
  registerExistingFileRatio("sign-in screen / same texts drawn by hand", kSignInTexts, Timing::wholeRun);
  registerNewFolderRatio("first-administrator screen on a new folder / same texts drawn by hand", kFirstAdminTexts,
                         Timing::wholeRun);
  registerExistingFileRatio("to first paint: sign-in screen / same texts drawn by hand", kSignInTexts,
                            Timing::toFirstPaint);
  registerNewFolderRatio("to first paint: first-administrator screen on a new folder / same texts drawn by hand",
                         kFirstAdminTexts, Timing::toFirstPaint);
  return runRatioBenchmarks(argc, argv);
}
