#pragma once

#include <sys/types.h>

#include <expected>
#include <string>
#include <vector>

namespace quorvane::platform {

// The descriptors a child gets as its standard input, output and error.
struct ChildStandardFds {
  int input = -1;
  int output = -1;
  int error = -1;
};

// A child process that this one owns. Unless wait() has reaped it, it is killed and reaped when
// the object goes, so that none is left running or unwaited.
class OwnedChild {
 public:
  // Starts `program` (a path, never looked up) with no arguments, in a process group of its own
  // so that whatever it starts goes with it. Of the caller's descriptors it keeps only
  // `standard`, whatever else is open (the caller's store, its lock file). Fails with the
  // operating system's error text, a failed exec included.
  [[nodiscard]] static std::expected<OwnedChild, std::string> spawn(const std::string& program,
                                                                    const ChildStandardFds& standard);
  // The same with `argv` as its argument list (its name first) and `environment` ("NAME=value"
  // texts) as the whole of its environment.
  [[nodiscard]] static std::expected<OwnedChild, std::string> spawn(
      const std::string& program, std::vector<std::string> argv,
      std::vector<std::string> environment, const ChildStandardFds& standard);

  // Starts the file at `program` with the argument list `argv` (its name first) and lets it go: it
  // is neither waited for nor killed, and leaves no zombie behind, since a short-lived middle
  // process starts it and is reaped before this returns. It keeps the environment, the current
  // folder, the process group and standard error; standard input and output are the null device
  // and every other descriptor is closed. Fails with the operating system's error text, a failed
  // exec included.
  [[nodiscard]] static std::expected<void, std::string> start_detached(
      const std::string& program, const std::vector<std::string>& argv);

  // A child made by fork().
  explicit OwnedChild(pid_t pid) : pid_(pid) {}
  OwnedChild(OwnedChild&& other) noexcept;
  OwnedChild& operator=(OwnedChild&&) = delete;
  OwnedChild(const OwnedChild&) = delete;
  OwnedChild& operator=(const OwnedChild&) = delete;
  ~OwnedChild();

  [[nodiscard]] pid_t pid() const { return pid_; }

  // SIGKILL to the group the child leads, or to the child alone where it leads none. Also right
  // after it has ended: until it is reaped, its pid and group cannot be reused.
  void kill() const;

  // Waits for the child to end, through interruptions, and reaps it; its raw wait status. Once.
  [[nodiscard]] std::expected<int, std::string> wait();

 private:
  pid_t pid_ = -1;
};

}  // namespace quorvane::platform
