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
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const std::string& name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        times[name] = r.GetAdjustedRealTime();
      else if (r.run_type == Run::RT_Iteration && r.repetitions <= 1)
        times[name] = r.GetAdjustedRealTime();
    }
  }
};

}  // namespace bench
