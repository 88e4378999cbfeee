#include "platform/linux/answer_deadline.h"

#include <sys/socket.h>

#include <algorithm>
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

AnswerDeadline::Watch AnswerDeadline::watch() {
  std::unique_lock lock(mutex_);
  expired_ = false;
  watching_ = true;
  socket_ = -1;
  deadline_ = std::chrono::steady_clock::now() + limit_;
  if (!timer_.joinable() && !timer_failed_) {
    try {
      timer_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      timer_failed_ = true;
    }
  }
  lock.unlock();
  changed_.notify_one();
  return Watch(*this);
}

void AnswerDeadline::follow(http_t* http) {
  if (http == nullptr) return;
  std::unique_lock lock(mutex_);
  if (timer_failed_) {
    lock.unlock();
    // Slower but bounded: CUPS waits at most the time that is left on each socket.
    httpSetTimeout(http, std::chrono::duration<double>(remaining()).count(), nullptr, nullptr);
    return;
  }
  const int socket = httpGetFd(http);
  if (expired_) {
    // The call is over: a socket that CUPS opened since must not wait either.
    if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
    return;
  }
  socket_ = socket;
}

bool AnswerDeadline::expired() const {
  std::lock_guard lock(mutex_);
  return expired_ || (watching_ && std::chrono::steady_clock::now() >= deadline_);
}

std::chrono::milliseconds AnswerDeadline::remaining() const {
  std::lock_guard lock(mutex_);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline_ - std::chrono::steady_clock::now());
  return std::max(left, std::chrono::milliseconds(1));
}

void AnswerDeadline::stop_watching() {
  std::lock_guard lock(mutex_);
  watching_ = false;
  socket_ = -1;
}

void AnswerDeadline::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!watching_ || expired_) {
      changed_.wait(lock);
      continue;
    }
    if (std::chrono::steady_clock::now() < deadline_) {
      changed_.wait_until(lock, deadline_);
      continue;
    }
    // Under the lock, so that the socket is still the watched call's.
    if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
    socket_ = -1;
    expired_ = true;
  }
}

}  // namespace quorvane::platform
