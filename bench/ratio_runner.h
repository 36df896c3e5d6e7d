#pragma once

// A measured piece of work against its baseline, timed in one run so that a loaded machine
// slows both alike.
//
// Each iteration runs a batch of the measured work and a batch of the baseline back to back,
// the order swapped from one iteration to the next, so drift in machine load falls on both
// sides. A repetition's ratio is its measured time over its baseline time; the figure reported
// is the median over the repetitions, with the quartiles and the extremes as its spread.
//
//   registerRatio("table layer / raw sqlite", [] {
//     auto state = std::make_shared<...>();  // fresh files for each repetition
//     return RatioSides{[state] { ...measured... }, [state] { ...baseline... }};
//   });
//   int main(int argc, char** argv) { return runRatioBenchmarks(argc, argv); }
//
// Flags besides Google Benchmark's: --ratio_repetitions=N, --ratio_min_time=SECONDS (per
// repetition, both sides together), --ratio_clock=wall|cpu (for every ratio of the run).

#include <benchmark/benchmark.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct RatioSides {
  std::function<void()> measured;
  std::function<void()> baseline;
};

// Sides that time themselves: each call returns the seconds of the part of its work that counts,
// for work whose whole run holds more than what it stands for (a started program timed to its
// first screen, without the shutdown that follows). Every call is its own batch.
struct TimedRatioSides {
  std::function<double()> measured;
  std::function<double()> baseline;
};

// What a side's time is: the wall clock, or the CPU time of the whole process (every thread),
// which leaves out the time other programs hold the processor. On a loaded machine the second
// is the steadier figure for work that is all computation; a side that waits (a thread's wake-up,
// a disk) needs the wall clock.
enum class RatioClock { wall, processCpu };

struct RatioOptions {
  int repetitions = 15;
  // How long one repetition runs, both sides together, at least.
  double minSeconds = 0.5;
  // Calls of each side per timed batch, at least; short work needs many per clock reading.
  int batch = 1;
  RatioClock clock = RatioClock::wall;
  // A bound the median should stay under; only reported, never enforced here.
  std::optional<double> target;
  // Pairs of batches per repetition, at least (both orders while it is 2 or more): work of
  // seconds a call needs fewer than the default to finish in a run's time.
  int minPairs = 4;
};

struct RatioSummary {
  std::string name;
  std::vector<double> ratios;  // one per repetition, in run order
  double median = 0;
  double lowerQuartile = 0;
  double upperQuartile = 0;
  double min = 0;
  double max = 0;
  // Half the interquartile range over the median: the relative spread of the figure.
  [[nodiscard]] double spread() const { return median > 0 ? (upperQuartile - lowerQuartile) / 2 / median : 0; }
};

// Median and quartiles (linear interpolation) of `ratios`; empty input gives zeros.
RatioSummary summarizeRatios(std::string name, std::vector<double> ratios);

// `setup` runs at the start of every repetition and gives the two sides a fresh state.
void registerRatio(const std::string& name, std::function<RatioSides()> setup, RatioOptions options = {});
// The same with sides that report their own times (the options' clock and batch do not apply).
void registerTimedRatio(const std::string& name, std::function<TimedRatioSides()> setup, RatioOptions options = {});

// Runs every registered ratio (and any plain Google Benchmark), prints each ratio's median with
// its spread, and returns the exit code.
int runRatioBenchmarks(int argc, char** argv);

// The summaries of the ratios run so far, for programs that print their own figures.
const std::vector<RatioSummary>& ratioSummaries();

// A folder for the benchmarks' scratch files, created when missing: a folder named for the
// generated data's version under $ORVANTA_BENCH_DIR, else under /dev/shm when it is writable (no
// disk flush noise in a comparison of code paths), else under the system's temp folder.
std::string benchScratchFolder();
