// The host as the browser meets it for one-shot messages: a fresh process for every request,
// timed from the start of the process to its end, each paired in the same run with the floor
// it is measured against. Counters are medians over the iterations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "label/render_label.h"
#include "support/host_process.h"
#include "support/piped_process.h"
#include "support/cups_capture.h"
#include "support/temp_dir.h"

namespace {

using quorvane::testing::PipedProcess;

const std::string kStatus = R"({"type":"get_status","version":1})";

// The program measured: the build's, or another build's named by QUORVANE_BENCH_PROGRAM (to
// measure two builds with the same harness).
std::string program() {
  const char* other = std::getenv("QUORVANE_BENCH_PROGRAM");
  return other != nullptr && *other != '\0' ? other : QUORVANE_EXECUTABLE;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Run {
  double milliseconds = 0;
  long peak_kib = 0;
  std::string reply;
};

// Starts `program`, sends `bodies` (none: nothing), closes its input and waits for its end.
Run run_fresh(const std::string& program, const std::vector<std::string>& arguments,
              const std::map<std::string, std::string>& environment,
              const std::vector<std::string>& bodies) {
  const auto start = std::chrono::steady_clock::now();
  PipedProcess process(program, arguments, environment);
  for (const auto& body : bodies) process.send(quorvane::testing::native_frame(body));
  process.close_input();
  Run run;
  if (!bodies.empty()) run.reply = process.receive();
  run.peak_kib = process.finish();
  run.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return run;
}

std::map<std::string, std::string> home_environment(const quorvane::testing::TempDir& home) {
  std::map<std::string, std::string> environment = {
      {"HOME", home.path().string()}, {"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", ""}};
  if (quorvane::testing::private_cups_server()) return environment;
  // Without the private scheduler nothing may reach a print server at all.
  environment["CUPS_SERVER"] = (home.path() / "none.sock").string();
  return environment;
}

// One series of paired runs, reported as the medians of both sides and their ratio.
struct Pairs {
  std::vector<double> ours_ms, floor_ms, ours_kib, floor_kib;

  void add(const Run& ours, const Run& floor) {
    ours_ms.push_back(ours.milliseconds);
    floor_ms.push_back(floor.milliseconds);
    ours_kib.push_back(static_cast<double>(ours.peak_kib));
    floor_kib.push_back(static_cast<double>(floor.peak_kib));
  }
  void report(benchmark::State& state, const char* ours, const char* floor) const {
    state.counters[std::string(ours) + "_ms"] = median(ours_ms);
    state.counters[std::string(floor) + "_ms"] = median(floor_ms);
    state.counters["wall_ratio"] = median(ours_ms) / median(floor_ms);
    state.counters[std::string(ours) + "_peak_kib"] = median(ours_kib);
    state.counters[std::string(floor) + "_peak_kib"] = median(floor_kib);
  }
};

// `quorvane --native-host` answering one get_status, against the bare C program doing the same
// SQLite work.
void BM_FreshProcessGetStatus(benchmark::State& state) {
  quorvane::testing::TempDir home;
  const auto environment = home_environment(home);
  // The database exists before the pairs start, as it does for every request but the first.
  run_fresh(program(), {"--native-host"}, environment, {kStatus});
  Pairs pairs;
  for (auto _ : state) {
    const Run ours = run_fresh(program(), {"--native-host"}, environment, {kStatus});
    const Run floor = run_fresh(QUORVANE_BARE_STATUS, {}, environment, {kStatus});
    if (ours.reply != R"({"ok":true,"status":"ready","configured":false})") {
      state.SkipWithError(ours.reply.c_str());
      return;
    }
    pairs.add(ours, floor);
  }
  pairs.report(state, "host", "bare");
}
BENCHMARK(BM_FreshProcessGetStatus)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// `quorvane --native-host` printing one automatic label into the private CUPS queue, against
// `lp` of the same label PNG into the same queue. Needs the scheduler of the printing tests
// (tests/printing/cups/start-server.sh DIR, then QUORVANE_CUPS_DIR=DIR, CUPS_SERVER=DIR/cups.sock,
// CUPS_SERVERROOT=DIR/etc).
void BM_FreshProcessPrintAgainstLp(benchmark::State& state) {
  auto cups = quorvane::testing::private_cups_server();
  if (!cups) {
    state.SkipWithError(cups.error().c_str());
    return;
  }
  quorvane::testing::TempDir home;
  const auto environment = home_environment(home);
  const std::string queue = quorvane::testing::kLabelQueue;
  run_fresh(program(), {"--native-host"}, environment,
            {R"({"type":"save_setup","version":1,"settings":{"printerName":")" + queue +
             R"(","paperWidthIn":2,"paperHeightIn":1,"dpi":203,"offsetXMm":0,"offsetYMm":0,"scalePercent":100,"logoData":null,"paused":false,"prefixes":["F"]}})"});
  quorvane::AppSettings settings;
  settings.printerName = queue;
  auto label = quorvane::render_label("F1", settings, home.path() / "lp");
  if (!label) {
    state.SkipWithError("the label for lp could not be rendered");
    return;
  }
  Pairs pairs;
  int sequence = 0;
  for (auto _ : state) {
    const std::string code = "F" + std::to_string(++sequence);
    const Run ours = run_fresh(
        program(), {"--native-host"}, environment,
        {R"({"type":"print_random_label","version":1,"job":{"jobId":"s1:)" + code +
         R"(","showId":"s1","listingId":"l","groupPrefix":"F","sequence":")" + code.substr(1) +
         R"(","code":")" + code + R"(","detectedAt":"t"}})"});
    if (ours.reply.find(R"("status":"submitted")") == std::string::npos) {
      state.SkipWithError(ours.reply.c_str());
      return;
    }
    const Run floor = run_fresh("/usr/bin/lp", {"-s", "-d", queue, "-t", "Quorvane", label->string()},
                                environment, {});
    pairs.add(ours, floor);
  }
  pairs.report(state, "host", "lp");
}
BENCHMARK(BM_FreshProcessPrintAgainstLp)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// One host process answering many get_status requests, against the bare program answering as
// many: the steady-state rate of each and their ratio.
void BM_SteadyStateGetStatus(benchmark::State& state) {
  constexpr int kRequests = 3000;
  quorvane::testing::TempDir home;
  const auto environment = home_environment(home);
  const std::string request = quorvane::testing::native_frame(kStatus);
  auto serve = [&](const std::string& program, const std::vector<std::string>& arguments) {
    PipedProcess process(program, arguments, environment);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRequests; ++i) {
      process.send(request);
      benchmark::DoNotOptimize(process.receive());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    process.finish();
    return kRequests / seconds;
  };
  serve(QUORVANE_BARE_STATUS, {});
  std::vector<double> ours, floor;
  for (auto _ : state) {
    ours.push_back(serve(program(), {"--native-host"}));
    floor.push_back(serve(QUORVANE_BARE_STATUS, {}));
  }
  state.counters["host_per_s"] = median(ours);
  state.counters["bare_per_s"] = median(floor);
  state.counters["rate_ratio"] = median(ours) / median(floor);
}
BENCHMARK(BM_SteadyStateGetStatus)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
