// A child process for the tests of limited processes and of the SVG renderer's caller: it reads
// its whole standard input, which names what it does, and then does it.
//   exit N [TEXT]   writes TEXT, exits with status N
//   echo TEXT       writes TEXT back
//   crash           ends on an access violation (SIGSEGV on Linux)
//   sleep           sleeps far past any limit
//   close-sleep     closes its standard output, then sleeps
//   spin            keeps the processor busy
//   flood           writes without end
//   hold N          commits N MiB and says "held", or "refused" with status 9
// On Linux, started with the arguments "report-fds" and a FIFO's path instead, it writes into the
// FIFO its parent's pid and each descriptor it has open with what that names, then ends.
#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#else
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

void crash() {
#ifdef _WIN32
  ::RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
#else
  std::raise(SIGSEGV);
#endif
}

int hold(std::size_t mib) {
  std::vector<void*> blocks;
  for (std::size_t i = 0; i < mib; ++i) {
    void* block = std::malloc(1 << 20);
    if (block == nullptr) {
      std::fputs("refused", stdout);
      return 9;
    }
    std::memset(block, 1, 1 << 20);
    blocks.push_back(block);
  }
  std::fputs("held", stdout);
  for (void* block : blocks) std::free(block);
  return 0;
}

#ifndef _WIN32
// "parent P\n", then "N target\n" for each open descriptor N in increasing order.
int report_descriptors(const char* fifo) {
  std::string report = "parent " + std::to_string(::getppid()) + "\n";
  DIR* listing = ::opendir("/proc/self/fd");
  if (listing == nullptr) return 101;
  std::vector<int> fds;
  while (const dirent* entry = ::readdir(listing)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd != ::dirfd(listing)) fds.push_back(fd);
  }
  ::closedir(listing);
  std::sort(fds.begin(), fds.end());
  for (int fd : fds) {
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    report += std::to_string(fd) + " " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0) + "\n";
  }
  std::FILE* out = std::fopen(fifo, "w");
  if (out == nullptr) return 102;
  std::fputs(report.c_str(), out);
  return std::fclose(out) == 0 ? 0 : 103;
}
#endif

}  // namespace

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifndef _WIN32
  if (argc == 3 && std::strcmp(argv[1], "report-fds") == 0) return report_descriptors(argv[2]);
#endif
#ifdef _WIN32
  // As the renderer does: a crash ends the process with the exception's code, with no dialog and
  // under Wine no debugger writing its report into the output.
  ::SetUnhandledExceptionFilter([](EXCEPTION_POINTERS* info) -> LONG {
    ::TerminateProcess(::GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
  });
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
#endif
  std::string input;
  char chunk[65536];
  std::size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) input.append(chunk, n);

  const auto word = input.substr(0, input.find(' '));
  const auto rest = input.find(' ') == std::string::npos ? std::string() : input.substr(input.find(' ') + 1);
  if (word == "exit") {
    const auto text = rest.find(' ') == std::string::npos ? std::string() : rest.substr(rest.find(' ') + 1);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return std::atoi(rest.c_str());
  }
  if (word == "echo") {
    std::fwrite(rest.data(), 1, rest.size(), stdout);
    return 0;
  }
  if (word == "crash") crash();
  if (word == "close-sleep") std::fclose(stdout);
  if (word == "sleep" || word == "close-sleep") std::this_thread::sleep_for(std::chrono::seconds(60));
  if (word == "spin") {
    std::atomic<unsigned long> spins{0};
    for (;;) spins.fetch_add(1, std::memory_order_relaxed);
  }
  if (word == "flood") {
    while (std::fputs("0123456789", stdout) >= 0) {
    }
  }
  if (word == "hold") return hold(static_cast<std::size_t>(std::atoll(rest.c_str())));
  return 100;
}
