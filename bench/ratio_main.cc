// The main of tnv_bench: runs the benchmarks as usual, then prints the figures that are read
// against a yardstick of the same run: the 5000-symbol refresh against libcurl fetching the same
// URLs at each delay of the service, and the parser's throughput against the plain walk (its
// bytes per second are of CPU time, as the benchmark library counts them).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// The console's report, with each run's real time per iteration and bytes per second kept.
class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      const std::string name = run.benchmark_name();
      seconds_[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
      cpu_seconds_[name] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
      auto bytes = run.counters.find("bytes_per_second");
      if (bytes != run.counters.end()) bytes_per_second_[name] = bytes->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  const double* Seconds(const std::string& name) const {
    auto it = seconds_.find(name);
    return it == seconds_.end() ? nullptr : &it->second;
  }
  const double* CpuSeconds(const std::string& name) const {
    auto it = cpu_seconds_.find(name);
    return it == cpu_seconds_.end() ? nullptr : &it->second;
  }
  const double* BytesPerSecond(const std::string& name) const {
    auto it = bytes_per_second_.find(name);
    return it == bytes_per_second_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, double> seconds_;
  std::map<std::string, double> cpu_seconds_;
  std::map<std::string, double> bytes_per_second_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  printf("\nRatios of this run:\n");
  for (int delay : {0, 20, 50}) {
    const double* curl = reporter.Seconds("BM_CurlKeepAlive/delay_ms:" + std::to_string(delay) +
                                          "/real_time");
    for (int in_flight : {1, 4, 8}) {
      const double* refresh = reporter.Seconds("BM_Refresh5000/delay_ms:" + std::to_string(delay) +
                                               "/in_flight:" + std::to_string(in_flight) +
                                               "/real_time");
      if (curl == nullptr || refresh == nullptr) continue;
      printf("  5000-symbol refresh, %2d ms a request, %d in flight: %.2fx curl on one connection\n",
             delay, in_flight, *refresh / *curl);
    }
  }
  const double* parser = reporter.BytesPerSecond("BM_ParseQuoteReply");
  const double* walk = reporter.BytesPerSecond("BM_PerTagWalk");
  if (parser != nullptr) printf("  quote reply parser: %.0f MB/s", *parser / 1e6);
  if (parser != nullptr && walk != nullptr) printf(", %.1fx the plain walk", *parser / *walk);
  if (parser != nullptr) printf("\n");
  const double* field = reporter.Seconds("BM_FieldRead");
  const double* field_cpu = reporter.CpuSeconds("BM_FieldRead");
  if (field != nullptr) {
    printf("  field read, 5000 symbols: %.1f ns a call (%.1f ns of CPU time)\n", *field * 1e9,
           *field_cpu * 1e9);
  }
  return 0;
}
