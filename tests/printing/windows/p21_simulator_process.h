#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/p21_replies.h"

namespace quorvane::testing {

// The P21 simulator of the Linux tests, run under Wine as a Linux program beside this one and
// reached as COM<n> of the Wine prefix ($WINEPREFIX/dosdevices/com<n>). A Windows program cannot
// open a pseudo-terminal itself; Wine starts a Linux program from CreateProcessW, though without a
// handle or pipes, so the two talk through files in a folder of the prefix.
class P21SimulatorProcess {
 public:
  // What the simulator saw and did.
  struct Report {
    std::vector<std::uint8_t> received;
    std::size_t bytes_sent = 0;
  };

  // Starts the simulator as COM<com_number>; `replies` answer the first status queries, in order,
  // and `default_reply` every later one. Returns once the port is there; a failure to start is a
  // test failure, and started() is false.
  P21SimulatorProcess(unsigned com_number, const std::vector<P21Reply>& replies,
                      const P21Reply& default_reply);
  // A line on COM<com_number> whose far end never reads.
  struct DeafLine {};
  P21SimulatorProcess(unsigned com_number, DeafLine);
  // Stops the simulator if stop() did not, and removes its folder.
  ~P21SimulatorProcess();
  P21SimulatorProcess(const P21SimulatorProcess&) = delete;
  P21SimulatorProcess& operator=(const P21SimulatorProcess&) = delete;

  [[nodiscard]] bool started() const { return started_; }

  // Waits until at least `count` bytes that the simulator sent wait, unread, at this program's
  // end of the line; false when they do not within a minute.
  [[nodiscard]] bool wait_for_unread(std::size_t count);

  // Stops the simulator once it has received `expected_bytes` (or waited 5 s for them), and
  // returns its report; an empty report, and a test failure, when none comes.
  Report stop(std::size_t expected_bytes);

 private:
  // `answers`: the simulator's arguments after the link and the folder.
  void start(unsigned com_number, const std::string& answers);

  std::filesystem::path folder_;  // as this program sees it
  bool started_ = false;
  bool stopped_ = false;
};

}  // namespace quorvane::testing
