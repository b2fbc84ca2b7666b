#pragma once

// What every bench program here does with its timings: keep each
// repetition's real time per iteration by benchmark, and compare medians.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace bench_times {

// Keeps each repetition's time per iteration, by benchmark: real time, or
// the CPU time of the benchmark's thread (on a shared machine the time a
// one-thread search waits for a core is not its own).
class Collector : public benchmark::ConsoleReporter {
 public:
  enum class TClock { Real, Cpu };
  explicit Collector(TClock AClock = TClock::Real) : clock_(AClock) {}
  std::map<std::string, std::vector<double>> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        times[r.run_name.function_name].push_back(clock_ == TClock::Cpu ? r.GetAdjustedCPUTime()
                                                                        : r.GetAdjustedRealTime());
    ConsoleReporter::ReportRuns(runs);
  }

 private:
  TClock clock_;
};

// The upper median; 0 for no values.
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

}  // namespace bench_times
