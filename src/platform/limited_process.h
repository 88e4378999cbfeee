#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::platform {

// What a child process may take: wall time from its start, processor time, the length of what
// it writes (none for no bound), and the memory it may commit (0 for no bound; a backstop behind
// the child's own).
struct ProcessLimits {
  std::chrono::milliseconds wall_time{10'000};
  std::uint32_t cpu_seconds = 10;
  std::optional<std::size_t> output_limit;
  std::uint64_t memory_limit = 0;
};

// How a limited child ended, and what it wrote on its standard output.
struct LimitedProcessEnd {
  enum class Kind {
    Exited,       // `code` is its exit status
    Signalled,    // stopped by the system: `code` is the signal number (Linux) or the exception
                  // code (Windows); a processor-time overrun ends here too
    TimedOut,     // killed at the wall-time limit
    OutputTooLong // killed once its output passed the limit
  };
  Kind kind = Kind::Exited;
  int code = 0;
  std::vector<std::uint8_t> output;
};

// True when the signal that ended a child is how the system stops a processor-time overrun.
[[nodiscard]] bool is_cpu_limit_signal(int signal);

// How the system stopped a Signalled child, for a message: "signal 11", "exception 0xC0000005".
[[nodiscard]] std::string system_stop_text(int code);

// A child started with `program` and no arguments, hidden, `input` as its whole standard input,
// standard error to the null device and no core file, within `limits` (the wall time counts
// from the start). It runs while the caller does other work; finish() waits for its end. The
// child is killed when a limit is hit, or when the object goes without finish(), and is always
// waited for, so none is left behind.
class LimitedProcess {
 public:
  // Fails with the operating system's error text when the program cannot be started.
  [[nodiscard]] static std::expected<LimitedProcess, std::string> start(
      const std::filesystem::path& program, std::span<const std::uint8_t> input,
      const ProcessLimits& limits);

  LimitedProcess(LimitedProcess&&) noexcept = default;
  LimitedProcess& operator=(LimitedProcess&&) noexcept = default;
  ~LimitedProcess() = default;

  // Once only.
  [[nodiscard]] std::expected<LimitedProcessEnd, std::string> finish();

 private:
  // Each system's State ends its child; the deleter, defined beside it, lets this class move and
  // end without seeing it.
  struct State;
  struct StateDeleter {
    void operator()(State* state) const;
  };
  using StatePointer = std::unique_ptr<State, StateDeleter>;
  explicit LimitedProcess(StatePointer state) : state_(std::move(state)) {}
  StatePointer state_;
};

}  // namespace quorvane::platform
