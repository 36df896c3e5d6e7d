// Measures, in one run, the time from process start to Orvanta's first usable screen (the sign-in
// or first-administrator screen painted, through the whole start-up sequence on an existing data
// folder) against a minimal Qt program that opens one empty window, both on the offscreen
// platform, and prints the ratio. Each iteration starts the program and waits for it to quit
// after that paint.

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <iostream>

namespace {

QProcessEnvironment environmentFor(const QString& dataFolder) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("ORVANTA_DATA_DIR"), dataFolder);
  // The empty window quits at its first paint whatever the value; Orvanta at its first usable one.
  environment.insert(QStringLiteral("ORVANTA_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("usable"));
  environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.info=false;*.debug=false"));
  return environment;
}

bool runOnce(const QString& program, const QProcessEnvironment& environment) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(program, {});
  return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void measure(benchmark::State& state, const QString& program) {
  QTemporaryDir data;
  const QProcessEnvironment environment = environmentFor(data.path());
  // The first start creates the database; the measured ones open it, as every later start does.
  if (!runOnce(program, environment)) {
    state.SkipWithError("the program did not start and quit cleanly");
    return;
  }
  for (auto _ : state) {
    if (!runOnce(program, environment)) {
      state.SkipWithError("the program did not start and quit cleanly");
      return;
    }
  }
}

void BM_EmptyWindowToFirstPaint(benchmark::State& state) { measure(state, QStringLiteral(EMPTY_WINDOW_BINARY)); }
void BM_OrvantaToFirstPaint(benchmark::State& state) { measure(state, QStringLiteral(ORVANTA_BINARY)); }

BENCHMARK(BM_EmptyWindowToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_OrvantaToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (const auto ratio = reporter.ratio("BM_OrvantaToFirstPaint", "BM_EmptyWindowToFirstPaint")) {
    std::cout << "ratio Orvanta / empty Qt window (process start to the first usable screen painted): " << *ratio
              << "\n";
  }
  benchmark::Shutdown();
  return 0;
}
