/*
 * Runs a piece of work on a freshly created thread whose stack size the caller chooses, and blocks
 * until that thread finishes. The caller's name and work are passed to the thread through a record
 * on the caller's stack. That is sound only because the function always joins the thread before it
 * returns. Failures to set up, create or join the thread come back as the system's error text.
 */
#include "platform/stack_thread.h"

#include <pthread.h>

#include "base/os_error.h"

namespace quorvane::platform {
namespace {

// Points at the caller's own arguments, which stay alive because the creating call joins the
// thread before returning.
struct ThreadStart {
  const char* name;
  const std::function<void()>* work;
};

void* thread_main(void* data) {
  const auto* start = static_cast<const ThreadStart*>(data);
  (void)pthread_setname_np(pthread_self(), start->name);
  (*start->work)();
  return nullptr;
}

}  // namespace

std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_size, const char* name,
                                                          const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes); error != 0) {
    return std::unexpected(os_error_text(error));
  }
  // A stack size error is kept rather than returned, so the attributes are still destroyed below
  // and the thread is never created.
  int error = pthread_attr_setstacksize(&attributes, stack_size);
  ThreadStart start{name, &work};
  pthread_t thread{};
  if (error == 0) error = pthread_create(&thread, &attributes, thread_main, &start);
  // The attributes are only read during creation, so they can be released before the thread is
  // joined.
  pthread_attr_destroy(&attributes);
  if (error != 0) return std::unexpected(os_error_text(error));
  if (error = pthread_join(thread, nullptr); error != 0) return std::unexpected(os_error_text(error));
  return {};
}

}  // namespace quorvane::platform
