#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/p21_replies.h"

namespace quorvane::testing {

// A NELKO P21 on a pseudo-terminal. A program opens device_path() (or a link to it) as its
// serial port; the simulator records every byte it receives, answers each status query
// (1B 21 6F 0D 0A) with the next queued reply, and reads the TSPL commands that follow a query
// into jobs. The terminal is raw in both directions, so bytes pass unchanged.
class P21Simulator {
 public:
  using ReplyBytes = P21ReplyBytes;
  using Reply = P21Reply;

  // One print job as the printer understood it.
  struct Job {
    std::vector<std::string> commands;  // the text commands, without their CR LF
    std::uint32_t bitmap_width_bytes = 0;
    std::uint32_t bitmap_height = 0;
    std::vector<std::uint8_t> bitmap;  // BITMAP data, bitmap_height rows of bitmap_width_bytes
  };

  // Opens the terminal pair and starts answering. Aborts the test binary if no pseudo-terminal
  // can be had, since nothing could be tested then.
  P21Simulator();
  ~P21Simulator();
  P21Simulator(const P21Simulator&) = delete;
  P21Simulator& operator=(const P21Simulator&) = delete;

  // The terminal end that the program under test opens, such as /dev/pts/3.
  [[nodiscard]] const std::filesystem::path& device_path() const { return device_path_; }

  // Makes `folder`/rfcomm<n-1> a link to the device, so that a serial layer looking for COM<n>
  // in `folder` reaches the simulator. Returns the link's path.
  std::filesystem::path link_as_com_port(const std::filesystem::path& folder, unsigned n) const;

  // Replies for the coming status queries, in order. When none is queued, `default_reply`
  // answers (a ready printer with a 40 x 14 mm gap roll unless changed).
  void queue_replies(std::vector<Reply> replies);
  void set_default_reply(Reply reply);

  [[nodiscard]] std::vector<std::uint8_t> received() const;
  [[nodiscard]] std::size_t bytes_sent() const;
  [[nodiscard]] std::size_t status_queries() const;
  [[nodiscard]] std::vector<Job> jobs() const;

  // Waits until at least `count` bytes have been received; false when the time ran out first.
  bool wait_for_received(std::size_t count, std::chrono::milliseconds timeout) const;
  // Waits until at least `count` bytes that the simulator sent wait, unread, at the program's end
  // of the terminal; false when the time ran out first.
  bool wait_for_unread_by_program(std::size_t count, std::chrono::milliseconds timeout) const;

  [[nodiscard]] static ReplyBytes make_reply(std::uint8_t status, std::uint8_t roll_type = 1,
                                             std::uint8_t width_mm = 40,
                                             std::uint8_t height_mm = 14) {
    return make_p21_reply(status, roll_type, width_mm, height_mm);
  }
  [[nodiscard]] static ReplyBytes with_bad_crc(ReplyBytes reply) { return testing::with_bad_crc(reply); }
  [[nodiscard]] static ReplyBytes ready_reply() { return ready_p21_reply(); }

 private:
  void run();
  void parse_locked();
  void send_reply_locked();

  int master_ = -1;
  int slave_ = -1;  // held open so that the program under test may open and close at will
  int stop_read_ = -1;
  int stop_write_ = -1;
  std::filesystem::path device_path_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::uint8_t> received_;
  std::size_t parsed_ = 0;  // bytes of received_ already understood
  std::deque<Reply> replies_;
  Reply default_reply_ = ready_reply();
  std::size_t bytes_sent_ = 0;
  std::size_t status_queries_ = 0;
  std::optional<Job> current_job_;
  std::vector<Job> jobs_;
  std::thread thread_;
};

}  // namespace quorvane::testing
