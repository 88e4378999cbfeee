// The host role as the browser meets it over a port: one long-lived `quorvane --native-host`
// process fed frames over pipes. Measures get_status round trips, printing, and the peak memory
// of answering the largest requests the framing allows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/host_process.h"
#include "support/piped_process.h"
#include "support/cups_capture.h"
#include "support/temp_dir.h"

namespace {


// A host process whose home folder is temporary: the build's program, or another build's named
// by QUORVANE_BENCH_PROGRAM.
class Host : public quorvane::testing::PipedProcess {
 public:
  explicit Host(const quorvane::testing::TempDir& home)
      : PipedProcess(program(), {"--native-host"}, environment(home)) {}

 private:
  static std::string program() {
    const char* other = std::getenv("QUORVANE_BENCH_PROGRAM");
    return other != nullptr && *other != '\0' ? other : QUORVANE_EXECUTABLE;
  }
  static std::map<std::string, std::string> environment(const quorvane::testing::TempDir& home) {
    std::map<std::string, std::string> variables = {
        {"HOME", home.path().string()}, {"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", ""}};
    // Without the private scheduler the printer list must meet no print server at all.
    if (std::getenv("QUORVANE_CUPS_DIR") == nullptr) {
      variables["CUPS_SERVER"] = (home.path() / "none.sock").string();
    }
    return variables;
  }
};

void BM_GetStatusRoundTrip(benchmark::State& state) {
  quorvane::testing::TempDir home;
  Host host(home);
  const std::string request = quorvane::testing::native_frame(R"({"type":"get_status","version":1})");
  for (auto _ : state) {
    host.send(request);
    benchmark::DoNotOptimize(host.receive());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetStatusRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One automatic label per iteration, from the request frame to the reply, printed into the
// private CUPS queue of the printing tests (start it with tests/printing/cups/start-server.sh DIR
// and set QUORVANE_CUPS_DIR=DIR, CUPS_SERVER=DIR/cups.sock, CUPS_SERVERROOT=DIR/etc).
void BM_PrintRandomLabelEndToEnd(benchmark::State& state) {
  auto cups = quorvane::testing::private_cups_server();
  if (!cups) {
    state.SkipWithError(cups.error().c_str());
    return;
  }
  quorvane::testing::TempDir home;
  Host host(home);
  host.send(quorvane::testing::native_frame(std::string(R"({"type":"save_setup","version":1,"settings":{"printerName":")") +
                  quorvane::testing::kLabelQueue +
                  R"(","paperWidthIn":2,"paperHeightIn":1,"dpi":203,"offsetXMm":0,"offsetYMm":0,"scalePercent":100,"logoData":null,"paused":false,"prefixes":["F"]}})"));
  host.receive();
  int sequence = 0;
  for (auto _ : state) {
    const std::string code = "F" + std::to_string(++sequence);
    host.send(quorvane::testing::native_frame(R"({"type":"print_random_label","version":1,"job":{"jobId":"s1:)" + code +
                    R"(","showId":"s1","listingId":"l","groupPrefix":"F","sequence":")" +
                    code.substr(1) + R"(","code":")" + code + R"(","detectedAt":"t"}})"));
    const std::string reply = host.receive();
    if (reply.find(R"("status":"submitted")") == std::string::npos) {
      state.SkipWithError(reply.c_str());
      break;
    }
  }
}
BENCHMARK(BM_PrintRandomLabelEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1 MiB request bodies of several shapes. Each is answered by a fresh host; its peak resident
// memory is reported next to that of a host answering a minimal request of the same kind, with
// the same outcome, in the same run (a stored setup is answered with the printer list, which
// loads the print server library), and the difference as a multiple of the frame; medians of
// the iterations. The lists are the longest a frame holds: one-letter prefixes, the same inside
// the settings of a save_setup, and empty texts (the most entries).
enum class Body { Blanks, TinyIgnoredNumbers, Logo, Prefixes, SetupPrefixes, EmptyPrefixes };

const std::string kSettingsHead =
    R"({"type":"save_setup","version":1,"settings":{"printerName":null,"paperWidthIn":2,"paperHeightIn":1,"dpi":203,"offsetXMm":0,"offsetYMm":0,"scalePercent":100,)";

std::string minimal_body(Body kind) {
  switch (kind) {
    case Body::Blanks:
    case Body::TinyIgnoredNumbers: return R"({"type":"get_status","version":1})";
    // Refused by the same rule as the long logo.
    case Body::Logo:
      return kSettingsHead + R"("logoData":"data:image/gif;base64,","paused":false,"prefixes":["F"]}})";
    case Body::Prefixes:
    case Body::EmptyPrefixes: return R"({"type":"set_prefixes","version":1,"prefixes":["A"]})";
    case Body::SetupPrefixes:
      return kSettingsHead + R"("logoData":null,"paused":false,"prefixes":["A"]}})";
  }
  return {};
}

std::string one_mebibyte_body(Body kind) {
  constexpr std::size_t kFrame = 1'048'576;
  std::string body;
  switch (kind) {
    case Body::Blanks:
      body = R"({"type":"get_status","version":1})";
      body.resize(kFrame, ' ');
      return body;
    case Body::TinyIgnoredNumbers: {
      // The tag last, so that the decoder meets every member before it knows the variant.
      const std::string tail = R"(],"type":"get_status"})";
      body = R"({"version":1,"extra":[0)";
      while (body.size() + 2 + tail.size() <= kFrame) body += ",0";
      body += tail;
      body.resize(kFrame, ' ');
      return body;
    }
    case Body::Logo: {
      const std::string head = kSettingsHead + R"("logoData":"data:image/png;base64,)";
      const std::string tail = R"(","paused":false,"prefixes":["F"]}})";
      body = head;
      body.append(kFrame - head.size() - tail.size(), 'A');
      return body + tail;
    }
    case Body::Prefixes:
      body = R"({"type":"set_prefixes","version":1,"prefixes":["A")";
      while (body.size() + 4 + 2 < kFrame) body += R"(,"a")";
      body += "]}";
      body.resize(kFrame, ' ');
      return body;
    case Body::SetupPrefixes: {
      const std::string tail = "]}}";
      body = kSettingsHead + R"("logoData":null,"paused":false,"prefixes":["A")";
      while (body.size() + 4 + tail.size() <= kFrame) body += R"(,"a")";
      body += tail;
      body.resize(kFrame, ' ');
      return body;
    }
    case Body::EmptyPrefixes:
      body = R"({"type":"set_prefixes","version":1,"prefixes":["A")";
      while (body.size() + 3 + 2 < kFrame) body += R"(,"")";
      body += "]}";
      body.resize(kFrame, ' ');
      return body;
  }
  return body;
}

// The host's own peak, read while it waits for the next frame. Not the peak that wait4 reports:
// the child started with posix_spawn shares this process's memory until it runs the program, and
// the kernel counts this process's peak as the child's then, hiding any smaller one.
long peak_kib_of(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return 0;
}

long median(std::vector<long> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

long peak_kib_answering(const std::string& body) {
  quorvane::testing::TempDir home;
  Host host(home);
  host.send(quorvane::testing::native_frame(body));
  benchmark::DoNotOptimize(host.receive());
  const long peak_kib = peak_kib_of(host.pid());
  host.finish();
  return peak_kib;
}

void BM_PeakMemoryOf1MiBBody(benchmark::State& state) {
  const auto kind = static_cast<Body>(state.range(0));
  const std::string body = one_mebibyte_body(kind);
  const std::string minimal = minimal_body(kind);
  std::vector<long> peaks, baselines;
  for (auto _ : state) {
    baselines.push_back(peak_kib_answering(minimal));
    peaks.push_back(peak_kib_answering(body));
  }
  const long peak_kib = median(peaks);
  const long baseline_kib = median(baselines);
  state.counters["peak_rss_kib"] = static_cast<double>(peak_kib);
  state.counters["baseline_kib"] = static_cast<double>(baseline_kib);
  state.counters["over_baseline_frames"] =
      static_cast<double>(peak_kib - baseline_kib) / (static_cast<double>(body.size()) / 1024.0);
}
BENCHMARK(BM_PeakMemoryOf1MiBBody)
    ->ArgName("blanks_numbers_logo_prefixes_setupprefixes_emptyprefixes")
    ->DenseRange(0, 5)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
