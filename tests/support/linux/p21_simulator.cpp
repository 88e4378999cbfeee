/*
 * Simulates a serial printer on a pseudo-terminal. The program under test opens the slave end
 * through its device path. A background thread reads the master end, records every byte, parses
 * complete commands into jobs and answers each status query with the next queued reply, or else
 * the default one. One mutex guards all the shared state, and a condition variable wakes waiters
 * when bytes arrive. The destructor stops the thread through a pipe before it closes the terminal.
 */
#include "support/p21_simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

namespace quorvane::testing {
namespace {

// Only this exact sequence counts as a status query; any other input that starts with an escape
// byte is skipped one byte at a time.
constexpr std::array<std::uint8_t, 5> kQuery = {0x1B, 0x21, 0x6F, 0x0D, 0x0A};

// A setup failure aborts the whole test process and prints the failing call and the errno text on
// stderr.
[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "P21Simulator: %s: %s\n", what, std::strerror(errno));
  std::abort();
}

void make_raw(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) die("tcgetattr");
  // Raw mode turns off line editing and echo on the slave, so bytes pass through unchanged in both
  // directions.
  cfmakeraw(&tio);
  cfsetispeed(&tio, B115200);
  cfsetospeed(&tio, B115200);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) die("tcsetattr");
}

// Parses "x,y,width,height,mode," at the start of `text`; the number of bytes used, or 0 when
// the header is not complete yet.
std::size_t parse_bitmap_header(std::string_view text, std::uint32_t (&fields)[5]) {
  // For example, "0,0,48,200,1," fills the fields with 0, 0, 48, 200 and 1 and returns 13, while
  // "0,0,48" returns 0 because the fourth comma has not arrived yet.
  std::size_t pos = 0;
  for (auto& field : fields) {
    std::size_t comma = text.find(',', pos);
    if (comma == std::string_view::npos) return 0;
    field = static_cast<std::uint32_t>(std::strtoul(std::string(text.substr(pos, comma - pos)).c_str(),
                                                    nullptr, 10));
    pos = comma + 1;
  }
  return pos;
}

}  // namespace

P21Simulator::P21Simulator() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) die("posix_openpt");
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) die("grantpt/unlockpt");
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) die("ptsname_r");
  device_path_ = name;
  // The simulator keeps its own slave descriptor, which wait_for_unread_by_program queries for
  // bytes the program has not read.
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) die("open slave");
  make_raw(slave_);
  int flags = fcntl(master_, F_GETFL);
  // A nonblocking master keeps read from stalling and lets the reply loop see EAGAIN instead of
  // blocking on a full terminal.
  fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  int fds[2];
  // This self-pipe lets the destructor wake the thread out of a poll that has no timeout.
  if (pipe2(fds, O_CLOEXEC) != 0) die("pipe2");
  stop_read_ = fds[0];
  stop_write_ = fds[1];
  // The thread starts last, once every descriptor it polls is open.
  thread_ = std::thread([this] { run(); });
}

P21Simulator::~P21Simulator() {
  char byte = 0;
  (void)!::write(stop_write_, &byte, 1);
  thread_.join();
  ::close(stop_read_);
  ::close(stop_write_);
  ::close(slave_);
  ::close(master_);
}

std::filesystem::path P21Simulator::link_as_com_port(const std::filesystem::path& folder,
                                                     unsigned n) const {
  // Link names count from zero: n = 1 gives rfcomm0.
  std::filesystem::path link = folder / ("rfcomm" + std::to_string(n - 1));
  std::filesystem::create_directories(folder);
  std::filesystem::create_symlink(device_path_, link);
  return link;
}

void P21Simulator::queue_replies(std::vector<Reply> replies) {
  std::lock_guard lock(mutex_);
  // New replies go behind those already queued and are used first in, first out.
  for (auto& reply : replies) replies_.push_back(reply);
}

void P21Simulator::set_default_reply(Reply reply) {
  std::lock_guard lock(mutex_);
  default_reply_ = reply;
}

std::vector<std::uint8_t> P21Simulator::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::size_t P21Simulator::bytes_sent() const {
  std::lock_guard lock(mutex_);
  return bytes_sent_;
}

std::size_t P21Simulator::status_queries() const {
  std::lock_guard lock(mutex_);
  return status_queries_;
}

std::vector<P21Simulator::Job> P21Simulator::jobs() const {
  std::lock_guard lock(mutex_);
  return jobs_;
}

bool P21Simulator::wait_for_received(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Returns false when the timeout passes before `count` bytes have arrived in total.
  return changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

bool P21Simulator::wait_for_unread_by_program(std::size_t count, std::chrono::milliseconds timeout) const {
  // Every open end of the terminal sees the same input queue.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int unread = 0;
    // FIONREAD on the slave counts the bytes the simulator wrote that the program has not read
    // yet.
    if (::ioctl(slave_, FIONREAD, &unread) != 0) return false;
    if (static_cast<std::size_t>(unread) >= count) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void P21Simulator::run() {
  std::uint8_t buffer[4096];
  for (;;) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {stop_read_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A stop request wins over pending input, so unread bytes are dropped at shutdown.
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) {
      // A hang-up with nothing to read: wait a little for the next opener.
      usleep(1000);
      continue;
    }
    ssize_t count = ::read(master_, buffer, sizeof buffer);
    // The nonblocking read may yield nothing; such a wake-up records no bytes.
    if (count <= 0) continue;
    // Appending and parsing happen under one lock, so readers never see received bytes without
    // their jobs and counters.
    std::lock_guard lock(mutex_);
    received_.insert(received_.end(), buffer, buffer + count);
    parse_locked();
    changed_.notify_all();
  }
}

// Understands as much of the received stream as is complete: status queries, text commands
// ending in CR LF, and BITMAP commands with their binary data.
void P21Simulator::parse_locked() {
  for (;;) {
    // `parsed_` marks where the last pass stopped, so an incomplete command stays in place until
    // more bytes arrive.
    std::string_view rest(reinterpret_cast<const char*>(received_.data()) + parsed_,
                          received_.size() - parsed_);
    if (rest.empty()) return;
    if (rest[0] == 0x1B) {
      // The start of a query waits for its remaining bytes instead of being skipped.
      if (rest.size() < kQuery.size()) return;
      if (std::equal(kQuery.begin(), kQuery.end(), rest.begin(),
                     [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); })) {
        parsed_ += kQuery.size();
        ++status_queries_;
        send_reply_locked();
      } else {
        parsed_ += 1;  // an escape the printer does not know
      }
      continue;
    }
    constexpr std::string_view kBitmap = "BITMAP ";
    if (rest.starts_with(kBitmap)) {
      std::uint32_t fields[5] = {};
      std::size_t header = parse_bitmap_header(rest.substr(kBitmap.size()), fields);
      if (header == 0) return;
      // The data is width bytes times height, for example 48 × 200 = 9600 bytes after the header.
      std::size_t data = std::size_t{fields[2]} * fields[3];
      std::size_t total = kBitmap.size() + header + data;
      if (rest.size() < total) return;
      if (!current_job_) current_job_.emplace();
      // The command text is stored without its binary data, which goes to `bitmap`.
      current_job_->commands.emplace_back(rest.substr(0, kBitmap.size() + header));
      current_job_->bitmap_width_bytes = fields[2];
      current_job_->bitmap_height = fields[3];
      auto begin = received_.begin() + static_cast<std::ptrdiff_t>(parsed_ + kBitmap.size() + header);
      current_job_->bitmap.assign(begin, begin + static_cast<std::ptrdiff_t>(data));
      parsed_ += total;
      continue;
    }
    std::size_t end = rest.find("\r\n");
    // Text commands never hold an escape: bytes before one are noise, and a query may follow.
    if (std::size_t escape = rest.find('\x1B'); escape < end) {
      parsed_ += escape;
      continue;
    }
    if (end == std::string_view::npos) return;
    std::string_view line = rest.substr(0, end);
    parsed_ += end + 2;
    if (line.empty()) continue;
    if (!current_job_) current_job_.emplace();
    current_job_->commands.emplace_back(line);
    // PRINT closes the current job; commands after it start a new one.
    if (line.starts_with("PRINT")) {
      jobs_.push_back(std::move(*current_job_));
      current_job_.reset();
    }
  }
}

void P21Simulator::send_reply_locked() {
  // A queued reply wins over the default. An empty reply sends nothing but still uses up its place
  // in the queue.
  Reply reply = default_reply_;
  if (!replies_.empty()) {
    reply = replies_.front();
    replies_.pop_front();
  }
  if (!reply) return;
  std::size_t done = 0;
  while (done < reply->size()) {
    ssize_t count = ::write(master_, reply->data() + done, reply->size() - done);
    if (count < 0) {
      // EAGAIN comes from the nonblocking master when the terminal is full; the loop retries until
      // the whole reply is out.
      if (errno == EINTR || errno == EAGAIN) {
        usleep(1000);
        continue;
      }
      return;
    }
    done += static_cast<std::size_t>(count);
  }
  // Only fully written replies are added to the count.
  bytes_sent_ += done;
}

}  // namespace quorvane::testing
