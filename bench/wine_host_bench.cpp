// The host role of the Windows executable under Wine beside the Linux one, in the same run:
// get_status round trips on one long-lived `quorvane --native-host` process and a fresh process
// answering one get_status. The Windows side runs when scripts/build-windows.sh and
// scripts/test-windows.sh have made the executable and its Wine prefix.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/host_process.h"
#include "support/piped_process.h"
#include "support/temp_dir.h"

namespace {

// The command that starts the host: the Linux executable, or the Windows one through the Windows
// build's Wine wrapper. None when the Windows build or its Wine prefix is missing.
std::optional<std::vector<std::string>> host_command(bool windows) {
  if (!windows) return std::vector<std::string>{QUORVANE_EXECUTABLE, "--native-host"};
  const std::filesystem::path build = QUORVANE_WINDOWS_BUILD;
  if (!std::filesystem::exists(build / "src/app/quorvane.exe") ||
      !std::filesystem::exists(build / "wine-prefix/system.reg")) {
    return std::nullopt;
  }
  // One wine server for the whole run, as the browser's hosts would find one running; it is
  // stopped when the run ends.
  struct WineServer {
    std::string prefix;
    bool running = false;
    explicit WineServer(std::string p) : prefix(std::move(p)) {
      running = std::system(command("-p").c_str()) == 0;
    }
    ~WineServer() { (void)std::system(command("-k").c_str()); }
    std::string command(const char* option) const {
      return "WINEPREFIX='" + prefix + "' /usr/lib/wine/wineserver " + option + " >/dev/null 2>&1";
    }
  };
  static const WineServer server((build / "wine-prefix").string());
  if (!server.running) return std::nullopt;
  return std::vector<std::string>{(build / "wine-run.sh").string(),
                                  (build / "src/app/quorvane.exe").string(), "--native-host"};
}

// A host process with its standard input and output as pipes; the home folder is temporary.
class Host : public quorvane::testing::PipedProcess {
 public:
  Host(const quorvane::testing::TempDir& home, const std::vector<std::string>& command)
      : PipedProcess(command.front(), {command.begin() + 1, command.end()}, environment(home)) {}

 private:
  static std::map<std::string, std::string> environment(const quorvane::testing::TempDir& home) {
    std::map<std::string, std::string> variables = {{"HOME", home.path().string()}, {"XDG_DATA_HOME", ""}};
    // Without the private scheduler the printer list must meet no print server at all.
    if (std::getenv("QUORVANE_CUPS_DIR") == nullptr) {
      variables["CUPS_SERVER"] = (home.path() / "none.sock").string();
    }
    return variables;
  }
};

// Steady state: one host answering get_status after get_status. Argument 1 is the Windows
// executable under Wine.
void BM_GetStatusRoundTrip(benchmark::State& state) {
  const auto command = host_command(state.range(0) == 1);
  if (!command) {
    state.SkipWithError("no Windows build with a Wine prefix in " QUORVANE_WINDOWS_BUILD);
    return;
  }
  quorvane::testing::TempDir home;
  Host host(home, *command);
  const std::string request = quorvane::testing::native_frame(R"({"type":"get_status","version":1})");
  // The process start is the fresh-process benchmark's; this one measures a running host.
  host.send(request);
  host.receive();
  for (auto _ : state) {
    host.send(request);
    benchmark::DoNotOptimize(host.receive());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetStatusRoundTrip)->ArgName("windows")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A fresh browser connection: start the host, answer one get_status, end. Argument 1 is the
// Windows executable under Wine.
void BM_FreshProcessGetStatus(benchmark::State& state) {
  const auto command = host_command(state.range(0) == 1);
  if (!command) {
    state.SkipWithError("no Windows build with a Wine prefix in " QUORVANE_WINDOWS_BUILD);
    return;
  }
  quorvane::testing::TempDir home;
  const std::string request = quorvane::testing::native_frame(R"({"type":"get_status","version":1})");
  for (auto _ : state) {
    Host host(home, *command);
    host.send(request);
    benchmark::DoNotOptimize(host.receive());
    host.finish();
  }
}
BENCHMARK(BM_FreshProcessGetStatus)->ArgName("windows")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();


}  // namespace

BENCHMARK_MAIN();
