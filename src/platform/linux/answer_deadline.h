#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <cups/http.h>

namespace quorvane::platform {

// Bounds how long one call on the print server may take, whatever CUPS does inside it. When a
// watched call outlives the limit, the socket it is waiting on is shut down, which ends any wait
// on it at once; every socket the call goes on to use is shut down as soon as it is shown, so a
// reconnection made after the limit cannot wait either. CUPS's own time-out would do the same
// for one socket, but it polls the socket before each of the many small reads that one answer
// is made of, which costs more than reading the answer. One call is watched at a time.
class AnswerDeadline {
 public:
  explicit AnswerDeadline(std::chrono::milliseconds limit) : limit_(limit) {}
  ~AnswerDeadline();
  AnswerDeadline(const AnswerDeadline&) = delete;
  AnswerDeadline& operator=(const AnswerDeadline&) = delete;

  // One call, from watch() until the object is gone, which must be before its connections close.
  class Watch {
   public:
    ~Watch() { owner_.stop_watching(); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Watches the socket that `http` uses now. The caller shows the connection again after every
    // CUPS call that may have reconnected it; after the limit, the socket is shut down at once.
    void follow(http_t* http) { owner_.follow(http); }

    // Whether the limit has ended the call: nothing more should be asked of the server then.
    [[nodiscard]] bool expired() const { return owner_.expired(); }

    // What is left of the limit, at least 1 ms.
    [[nodiscard]] std::chrono::milliseconds remaining() const { return owner_.remaining(); }

   private:
    friend class AnswerDeadline;
    explicit Watch(AnswerDeadline& owner) : owner_(owner) {}
    AnswerDeadline& owner_;
  };

  // Starts a call: its limit runs from now.
  [[nodiscard]] Watch watch();

  // Whether the limit ended the latest watched call.
  [[nodiscard]] bool expired() const;

 private:
  void follow(http_t* http);
  void stop_watching();
  [[nodiscard]] std::chrono::milliseconds remaining() const;
  void run();

  std::chrono::milliseconds limit_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool watching_ = false;
  int socket_ = -1;  // the watched call's current socket, or -1
  std::chrono::steady_clock::time_point deadline_;
  bool expired_ = false;
  bool stopping_ = false;
  bool timer_failed_ = false;  // no thread could be started: CUPS's own time-out bounds the call
  std::thread timer_;          // started at the first watch
};

}  // namespace quorvane::platform
