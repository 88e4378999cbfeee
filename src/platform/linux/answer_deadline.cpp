#include "platform/linux/answer_deadline.h"

#include <sys/socket.h>

#include <system_error>

namespace quorvane::platform {

AnswerDeadline::~AnswerDeadline() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  if (timer_.joinable()) timer_.join();
}

AnswerDeadline::Watch AnswerDeadline::watch(http_t* http) {
  std::unique_lock lock(mutex_);
  expired_ = false;
  if (!timer_.joinable()) {
    try {
      timer_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      // Without a timer of its own the connection waits as CUPS bounds it, slower but bounded.
      lock.unlock();
      httpSetTimeout(http, std::chrono::duration<double>(limit_).count(), nullptr, nullptr);
      return Watch(*this);
    }
  }
  socket_ = httpGetFd(http);
  deadline_ = std::chrono::steady_clock::now() + limit_;
  lock.unlock();
  changed_.notify_one();
  return Watch(*this);
}

bool AnswerDeadline::expired() const {
  std::lock_guard lock(mutex_);
  return expired_;
}

void AnswerDeadline::stop_watching() {
  std::lock_guard lock(mutex_);
  socket_ = -1;
}

void AnswerDeadline::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (socket_ < 0) {
      changed_.wait(lock);
      continue;
    }
    if (std::chrono::steady_clock::now() < deadline_) {
      changed_.wait_until(lock, deadline_);
      continue;
    }
    // Under the lock, so that the socket is still the watched connection's.
    ::shutdown(socket_, SHUT_RDWR);
    socket_ = -1;
    expired_ = true;
  }
}

}  // namespace quorvane::platform
