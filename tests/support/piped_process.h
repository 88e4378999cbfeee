#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::testing {

// A program kept running with its standard input and output as pipes, the way the browser starts the
// host. `environment` is laid over this process's; an empty value unsets a variable.
class PipedProcess {
 public:
  PipedProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment);
  ~PipedProcess();
  PipedProcess(const PipedProcess&) = delete;
  PipedProcess& operator=(const PipedProcess&) = delete;

  void send(std::string_view bytes) const;
  // Reads one reply frame and returns its body; throws when the output ends before it.
  std::string receive() const;
  void close_input();
  // Closes both pipes, waits for the process and returns its peak resident memory in KiB.
  long finish();
  [[nodiscard]] pid_t pid() const { return pid_; }

 private:
  void read_exact(void* buffer, std::size_t size) const;

  pid_t pid_ = 0;
  int to_child_ = -1;
  int from_child_ = -1;
};

}  // namespace quorvane::testing
