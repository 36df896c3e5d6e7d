#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// Keeps each benchmark's real time per iteration so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }

  // The time of `measured` over the time of `baseline`; none when either did not run or the
  // baseline took no time.
  [[nodiscard]] std::optional<double> ratio(const std::string& measured, const std::string& baseline) const {
    const auto x = times_.find(measured);
    const auto y = times_.find(baseline);
    if (x == times_.end() || y == times_.end() || y->second <= 0) return std::nullopt;
    return x->second / y->second;
  }

 private:
  std::map<std::string, double> times_;
};
