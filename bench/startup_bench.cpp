// Measures, in one run, the time from process start to Orvanta's first usable screen (the sign-in
// or first-administrator screen painted, through the whole start-up sequence on an existing data
// folder) against two baselines, all on the offscreen platform (or the one ORVANTA_BENCH_PLATFORM
// names): a minimal Qt program that opens one empty window and quits at its first paint, and one
// that registers the Cairo files Orvanta registers before its first screen and draws the
// first-administrator screen's texts with QPainter (the text work the screen cannot do without). Each call of a side starts its program
// and waits until it quits after that paint; the shared runner interleaves the two sides and
// reports the median ratio. A third figure starts Orvanta on a new, empty folder each time (the
// database created, the first-administrator screen shown) against the same-text window.

#include "ratio_runner.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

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

// Starts `program` and waits for it to quit. A program that does not reach its screen and quit
// cleanly makes every figure meaningless, so the benchmark stops there.
void runOnce(const QString& program, const QProcessEnvironment& environment) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(program, {});
  if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return;
  std::fprintf(stderr, "%s did not start and quit cleanly\n", qPrintable(program));
  std::exit(1);
}

struct StartupState {
  QTemporaryDir data{QString::fromStdString(benchScratchFolder()) + QStringLiteral("/orvanta-startup-XXXXXX")};
  QProcessEnvironment environment = environmentFor(data.path());
};

// The runner's warm-up call of the measured side creates the database in the fresh folder;
// the timed starts open it, as every start after the first does.
void registerStartupRatio(const std::string& name, const QString& baseline) {
  registerRatio(
      name,
      [baseline] {
        auto state = std::make_shared<StartupState>();
        return RatioSides{[state] { runOnce(QStringLiteral(ORVANTA_BINARY), state->environment); },
                          [state, baseline] { runOnce(baseline, state->environment); }};
      },
      RatioOptions{.repetitions = 9, .minSeconds = 2.0, .batch = 1, .target = 1.5});
}

// A start on a folder with nothing in it yet: every call of the measured side gets a new one, so
// each creates the database file and shows the first-administrator screen.
void registerFreshFolderRatio(const std::string& name, const QString& baseline) {
  registerRatio(
      name,
      [baseline] {
        auto state = std::make_shared<StartupState>();
        auto fresh = std::make_shared<int>(0);
        return RatioSides{[state, fresh] {
                            const QString folder = state->data.filePath(QStringLiteral("fresh-%1").arg((*fresh)++));
                            runOnce(QStringLiteral(ORVANTA_BINARY), environmentFor(folder));
                          },
                          [state, baseline] { runOnce(baseline, state->environment); }};
      },
      RatioOptions{.repetitions = 9, .minSeconds = 2.0, .batch = 1, .target = 1.5});
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  registerStartupRatio("first usable screen / empty Qt window", QStringLiteral(EMPTY_WINDOW_BINARY));
  registerStartupRatio("first usable screen / same texts drawn by hand", QStringLiteral(SAME_TEXT_WINDOW_BINARY));
  registerFreshFolderRatio("first-administrator screen on a new folder / same texts drawn by hand",
                           QStringLiteral(SAME_TEXT_WINDOW_BINARY));
  return runRatioBenchmarks(argc, argv);
}
