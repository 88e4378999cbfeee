#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <cups/http.h>

namespace quorvane::platform {

// Bounds how long one call on a print-server connection may wait for the server. When a watched
// call outlives the limit, the connection's socket is shut down, which ends any wait on it at
// once, and the call fails as on a lost connection. CUPS's own time-out would do the same, but
// it polls the socket before each of the many small reads that one answer is made of, which
// costs more than reading the answer. One call is watched at a time.
class AnswerDeadline {
 public:
  explicit AnswerDeadline(std::chrono::milliseconds limit) : limit_(limit) {}
  ~AnswerDeadline();
  AnswerDeadline(const AnswerDeadline&) = delete;
  AnswerDeadline& operator=(const AnswerDeadline&) = delete;

  // Watches `http` until the object is gone, which must be before the connection closes.
  class Watch {
   public:
    ~Watch() { owner_.stop_watching(); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

   private:
    friend class AnswerDeadline;
    explicit Watch(AnswerDeadline& owner) : owner_(owner) {}
    AnswerDeadline& owner_;
  };
  [[nodiscard]] Watch watch(http_t* http);

  // Whether the limit ended the latest watched call.
  [[nodiscard]] bool expired() const;

 private:
  void stop_watching();
  void run();

  std::chrono::milliseconds limit_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int socket_ = -1;  // the watched connection's, or -1
  std::chrono::steady_clock::time_point deadline_;
  bool expired_ = false;
  bool stopping_ = false;
  std::thread timer_;  // started at the first watch
};

}  // namespace quorvane::platform
