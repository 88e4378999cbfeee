// The host role of the Windows executable under Wine beside the Linux one, in the same run:
// get_status round trips on one long-lived `quorvane --native-host` process and a fresh process
// answering one get_status. The Windows side runs when scripts/build-windows.sh and
// scripts/test-windows.sh have made the executable and its Wine prefix.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/cups_capture.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

std::string frame(std::string_view body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  std::string out = {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                     static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 24) & 0xFF)};
  return out.append(body);
}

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
class Host {
 public:
  explicit Host(const quorvane::testing::TempDir& home)
      : Host(home, *host_command(false)) {}

  Host(const quorvane::testing::TempDir& home, std::vector<std::string> command) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    if (std::getenv("QUORVANE_CUPS_DIR") == nullptr) {
      // Without the private scheduler the printer list must meet no print server at all.
      const std::string socket = (home.path() / "none.sock").string();
      setenv("CUPS_SERVER", socket.c_str(), 1);
    }
    std::vector<char*> argv;
    for (auto& part : command) argv.push_back(part.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("spawn");
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_host_ = in[1];
    from_host_ = out[0];
  }
  ~Host() { finish(); }

  void send(const std::string& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(to_host_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) throw std::runtime_error("write");
      done += static_cast<std::size_t>(n);
    }
  }

  std::string receive() const {
    unsigned char length[4];
    read_exact(length, 4);
    const std::uint32_t n = length[0] | length[1] << 8 | length[2] << 16 | static_cast<std::uint32_t>(length[3]) << 24;
    std::string body(n, '\0');
    read_exact(body.data(), n);
    return body;
  }

  // Closes the input, waits for the process and returns its peak resident memory in KiB.
  long finish() {
    if (pid_ <= 0) return 0;
    ::close(to_host_);
    ::close(from_host_);
    int status = 0;
    rusage usage{};
    ::wait4(pid_, &status, 0, &usage);
    pid_ = 0;
    return usage.ru_maxrss;
  }

 private:
  void read_exact(void* buffer, std::size_t size) const {
    auto* at = static_cast<char*>(buffer);
    while (size > 0) {
      const ssize_t n = ::read(from_host_, at, size);
      if (n <= 0) throw std::runtime_error("read");
      at += n;
      size -= static_cast<std::size_t>(n);
    }
  }

  pid_t pid_ = 0;
  int to_host_ = -1;
  int from_host_ = -1;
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
  const std::string request = frame(R"({"type":"get_status","version":1})");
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
  const std::string request = frame(R"({"type":"get_status","version":1})");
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
