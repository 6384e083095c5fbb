#pragma once
// The console table as usual, plus each benchmark's real time by function name (the median
// over repetitions when there are some), so a benchmark program can print a figure beside
// its reference measured in the same run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class TimingReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;  // in each benchmark's own time unit
  // The same by function name and arguments ("BM_Cars/8"), for benchmarks run with several.
  std::map<std::string, double> times_with_args;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const std::string& name = r.run_name.function_name;
      std::string with_args = name;
      if (!r.run_name.args.empty()) with_args += "/" + r.run_name.args;
      if ((r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") ||
          (r.run_type == Run::RT_Iteration && r.repetitions <= 1)) {
        times[name] = r.GetAdjustedRealTime();
        times_with_args[with_args] = r.GetAdjustedRealTime();
      }
    }
  }
};

}  // namespace bench
