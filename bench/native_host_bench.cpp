// The host role as the browser meets it over a port: one long-lived `quorvane --native-host`
// process fed frames over pipes. Measures get_status round trips, printing, and the peak memory
// of answering the largest requests the framing allows.
#include <benchmark/benchmark.h>

#include <cstdlib>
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
// memory is reported next to that of a host answering a minimal request in the same run, and the
// difference as a multiple of the frame.
enum class Body { Blanks, TinyIgnoredNumbers, Logo, Prefixes };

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
      const std::string head =
          R"({"type":"save_setup","version":1,"settings":{"printerName":null,"paperWidthIn":2,"paperHeightIn":1,"dpi":203,"offsetXMm":0,"offsetYMm":0,"scalePercent":100,"logoData":"data:image/png;base64,)";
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
  }
  return body;
}

long peak_kib_answering(const std::string& body) {
  quorvane::testing::TempDir home;
  Host host(home);
  host.send(quorvane::testing::native_frame(body));
  benchmark::DoNotOptimize(host.receive());
  return host.finish();
}

void BM_PeakMemoryOf1MiBBody(benchmark::State& state) {
  const std::string body = one_mebibyte_body(static_cast<Body>(state.range(0)));
  long peak_kib = 0;
  long baseline_kib = 0;
  for (auto _ : state) {
    baseline_kib = peak_kib_answering(R"({"type":"get_status","version":1})");
    peak_kib = peak_kib_answering(body);
  }
  state.counters["peak_rss_kib"] = static_cast<double>(peak_kib);
  state.counters["baseline_kib"] = static_cast<double>(baseline_kib);
  state.counters["over_baseline_frames"] =
      static_cast<double>(peak_kib - baseline_kib) / (static_cast<double>(body.size()) / 1024.0);
}
BENCHMARK(BM_PeakMemoryOf1MiBBody)
    ->ArgName("blanks_numbers_logo_prefixes")
    ->DenseRange(0, 3)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
