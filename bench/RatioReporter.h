// Console output of the benchmarks that also keeps each benchmark's time per
// iteration, the median when the runs are repeated, so a program can print
// its ratios at the end.
#ifndef QBNC_BENCH_RATIOREPORTER_H
#define QBNC_BENCH_RATIOREPORTER_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class CRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && medians.count(run.run_name.str()) == 0) {
        times[run.run_name.str()] = run.GetAdjustedCPUTime();
      } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times[run.run_name.str()] = run.GetAdjustedCPUTime();
        medians[run.run_name.str()] = true;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Time of ours over time of base; negative when either did not run.
  double Ratio(const std::string& ours, const std::string& base) const {
    auto o = times.find(ours);
    auto b = times.find(base);
    if (o == times.end() || b == times.end() || b->second <= 0) return -1;
    return o->second / b->second;
  }

  std::map<std::string, bool> medians;
  std::map<std::string, double> times;
};

#endif
