/*
 * Times pairs of work against each other through Google Benchmark and prints a table of their
 * ratios. Registering a pair wraps its two sides into one batch-timing form and stores them in a
 * process-wide list; nothing runs at that point. The run function then applies the command-line
 * flags, hands each stored case to the library, and collects one ratio per repetition by case
 * name, from which the summaries are built. Cases must therefore be registered before the run
 * starts, and the summaries stay empty until it has finished.
 */
#include "ratio_runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A side as the runner times it: `batch` calls, and the seconds they took or reported.
using BatchTimer = std::function<double(int batch)>;

// Both kinds of registration reduce to this shape, so runRepetition need not know whether a clock
// here or the work itself supplied the seconds.
struct BatchSides {
  BatchTimer measured;
  BatchTimer baseline;
};

// The options stay changeable until the run, and setup receives them only when a repetition
// starts, which is how a clock chosen by flag reaches the timers.
struct Registered {
  std::string name;
  std::function<BatchSides(const RatioOptions&)> setup;
  RatioOptions options;
  bool selfTimed = false;
};

// Being a local static, the list is built on first use, whatever the order of registration. The
// run keeps references to its elements, so nothing may be added while benchmarks are running.
std::vector<Registered>& registry() {
  static std::vector<Registered> cases;
  return cases;
}

std::vector<RatioSummary>& summaries() {
  static std::vector<RatioSummary> all;
  return all;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Returns the total for the batch, not the time per call. The clock is read once before and once
// after the loop, so its cost is spread over the calls.
double timeBatch(const std::function<void()>& work, int batch, RatioClock clock) {
  if (clock == RatioClock::processCpu) {
    const double start = processCpuSeconds();
    for (int i = 0; i < batch; ++i) work();
    return processCpuSeconds() - start;
  }
  const auto start = Clock::now();
  for (int i = 0; i < batch; ++i) work();
  return seconds(Clock::now() - start);
}

// Needs ascending input and q from 0 to 1. For 1, 2, 4, 8 and q = 0.25 the position is 0.75,
// giving 1 + (2 - 1) * 0.75 = 1.75. Capping hi keeps q = 1 inside the vector.
double quantile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  const double pos = q * static_cast<double>(sorted.size() - 1);
  const auto lo = static_cast<size_t>(pos);
  const size_t hi = std::min(lo + 1, sorted.size() - 1);
  return sorted[lo] + (sorted[hi] - sorted[lo]) * (pos - static_cast<double>(lo));
}

BatchTimer clocked(std::function<void()> work, RatioClock clock) {
  return [work = std::move(work), clock](int batch) { return timeBatch(work, batch, clock); };
}

BatchTimer selfTimed(std::function<double()> work) {
  return [work = std::move(work)](int batch) {
    double total = 0;
    for (int i = 0; i < batch; ++i) total += work();
    return total;
  };
}

// One repetition: pairs of batches in alternating order until each side has run long enough.
void runRepetition(benchmark::State& state, const Registered& c, std::vector<double>& ratios) {
  for (auto _ : state) {
    // State is built anew outside the timed batches and released when this pass ends.
    BatchSides sides = c.setup(c.options);
    // Warm both sides (statement caches, file pages) before anything is timed.
    sides.measured(1);
    sides.baseline(1);
    // Size the batch so that one clock reading covers enough work.
    int batch = std::max(1, c.options.batch);
    while (sides.baseline(batch) < 0.002 && batch < (1 << 24)) batch *= 2;

    // The warm-up and sizing calls are left out of these totals. Both sides use the same batch, so
    // total over total is already the ratio per call.
    double measured = 0;
    double baseline = 0;
    bool measuredFirst = true;
    int pairs = 0;
    // Both bounds must be reached. With 4 pairs and 0.5 seconds asked for, pairs of 0.2 seconds
    // stop after 4, while pairs of 0.06 seconds go on to 9.
    while (pairs < std::max(1, c.options.minPairs) || measured + baseline < c.options.minSeconds) {
      if (measuredFirst) {
        measured += sides.measured(batch);
        baseline += sides.baseline(batch);
      } else {
        baseline += sides.baseline(batch);
        measured += sides.measured(batch);
      }
      measuredFirst = !measuredFirst;
      ++pairs;
    }
    const double calls = static_cast<double>(pairs) * batch;
    // With manual timing this is the figure the library shows as the case's time: the measured
    // side per call. The ratio travels beside it as a counter.
    state.SetIterationTime(measured / calls);
    state.counters["ratio"] = baseline > 0 ? measured / baseline : 0;
    state.counters["baseline_us"] = baseline / calls * 1e6;
    // A baseline of zero seconds is recorded as 0 instead of being divided by, so each repetition
    // adds one entry.
    ratios.push_back(baseline > 0 ? measured / baseline : 0);
  }
}

// Takes "--name=value" out of argv; the last one wins.
std::optional<std::string> takeFlag(int& argc, char** argv, const char* name) {
  // Closes the gaps in argv in place and lowers argc. The prefix includes the equals sign, so a
  // flag given without a value stays in argv and is later rejected as unrecognized.
  std::optional<std::string> value;
  const std::string prefix = std::string("--") + name + "=";
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
      value = std::string(argv[i] + prefix.size());
    } else {
      argv[out++] = argv[i];
    }
  }
  argc = out;
  return value;
}

}  // namespace

RatioSummary summarizeRatios(std::string name, std::vector<double> ratios) {
  RatioSummary s;
  s.name = std::move(name);
  // Copied before the sort, so the summary keeps run order. Ratios 1.2, 1.0, 1.1 give a median of
  // 1.1, quartiles of 1.05 and 1.15, and a spread of about 4.5%.
  s.ratios = ratios;
  std::sort(ratios.begin(), ratios.end());
  if (!ratios.empty()) {
    s.median = quantile(ratios, 0.5);
    s.lowerQuartile = quantile(ratios, 0.25);
    s.upperQuartile = quantile(ratios, 0.75);
    s.min = ratios.front();
    s.max = ratios.back();
  }
  return s;
}

// The name is also the key under which ratios are collected, so each case needs its own.
void registerRatio(const std::string& name, std::function<RatioSides()> setup, RatioOptions options) {
  registry().push_back({name,
                        [setup = std::move(setup)](const RatioOptions& o) {
                          RatioSides sides = setup();
                          return BatchSides{clocked(std::move(sides.measured), o.clock),
                                            clocked(std::move(sides.baseline), o.clock)};
                        },
                        options});
}

void registerTimedRatio(const std::string& name, std::function<TimedRatioSides()> setup, RatioOptions options) {
  options.batch = 1;
  registry().push_back({name,
                        [setup = std::move(setup)](const RatioOptions&) {
                          TimedRatioSides sides = setup();
                          return BatchSides{selfTimed(std::move(sides.measured)), selfTimed(std::move(sides.baseline))};
                        },
                        options, true});
}

const std::vector<RatioSummary>& ratioSummaries() { return summaries(); }

namespace {
// Raised whenever the lounge generator writes something else: files generated and kept by an
// older one are then left behind, never reused. 2: settlements carry a readable bill snapshot.
// 3: sessions as ending them writes them (one settlement for the whole bill, the session's total
// its amount due), package minutes from the customer's own packages, loyalty on.
constexpr int kGeneratedDataVersion = 3;
}  // namespace

// An empty variable counts as unset. Only the last folder level is created, so the base must
// exist: ORVANTA_BENCH_DIR=/data gives /data/orvanta-bench-data-v3.
std::string benchScratchFolder() {
  std::string base;
  if (const char* env = std::getenv("ORVANTA_BENCH_DIR"); env != nullptr && *env != 0) {
    base = env;
  } else if (::access("/dev/shm", W_OK) == 0) {
    base = "/dev/shm";
  } else {
    const char* tmp = std::getenv("TMPDIR");
    base = tmp != nullptr && *tmp != 0 ? tmp : "/tmp";
  }
  const std::string folder = base + "/orvanta-bench-data-v" + std::to_string(kGeneratedDataVersion);
  ::mkdir(folder.c_str(), 0755);  // already there on every run but the first
  return folder;
}

int runRatioBenchmarks(int argc, char** argv) {
  // These flags must be taken out before the library's check for unrecognized arguments, which
  // would refuse them.
  const auto repetitions = takeFlag(argc, argv, "ratio_repetitions");
  const auto minTime = takeFlag(argc, argv, "ratio_min_time");
  const auto clock = takeFlag(argc, argv, "ratio_clock");
  if (clock && *clock != "wall" && *clock != "cpu") {
    std::fprintf(stderr, "--ratio_clock takes wall or cpu\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  std::map<std::string, std::vector<double>> ratios;
  for (auto& c : registry()) {
    // A flag overrides the value given at registration, for every case; 0 repetitions becomes 1.
    if (repetitions) c.options.repetitions = std::max(1, std::stoi(*repetitions));
    if (minTime) c.options.minSeconds = std::stod(*minTime);
    if (clock) c.options.clock = *clock == "cpu" ? RatioClock::processCpu : RatioClock::wall;
    // The lambda below keeps this reference. Adding later names to a std::map does not move
    // existing entries, so it stays valid through the run.
    auto& collected = ratios[c.name];
    benchmark::RegisterBenchmark(c.name.c_str(),
                                 [&c, &collected](benchmark::State& state) { runRepetition(state, c, collected); })
        ->Iterations(1)
        ->Repetitions(c.options.repetitions)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->ReportAggregatesOnly(true);
  }
  benchmark::RunSpecifiedBenchmarks();

  std::printf("\n%-52s %8s %19s %8s %19s %5s\n", "ratio (measured / baseline)", "median", "quartiles", "spread",
              "range", "reps");
  for (const auto& c : registry()) {
    const auto& r = ratios[c.name];
    // A case that did not run, for example one excluded by the library's filter flag, gets neither
    // a row nor a summary.
    if (r.empty()) continue;
    summaries().push_back(summarizeRatios(c.name, r));
    const RatioSummary& s = summaries().back();
    char quartiles[64];
    char range[64];
    std::snprintf(quartiles, sizeof quartiles, "%.3f - %.3f", s.lowerQuartile, s.upperQuartile);
    std::snprintf(range, sizeof range, "%.3f - %.3f", s.min, s.max);
    std::printf("%-52s %7.3fx %19s %7.1f%% %19s %5zu", s.name.c_str(), s.median, quartiles, s.spread() * 100, range,
                s.ratios.size());
    if (!c.selfTimed && c.options.clock == RatioClock::processCpu) std::printf("  (process CPU time)");
    if (c.options.target) std::printf("  target <= %.2fx: %s", *c.options.target, s.median <= *c.options.target ? "met" : "NOT MET");
    std::printf("\n");
  }
  benchmark::Shutdown();
  // A missed target does not change the exit code; the 1s above are for bad arguments.
  return 0;
}
