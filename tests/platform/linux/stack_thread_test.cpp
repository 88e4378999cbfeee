/*
 * Checks that run_on_thread_with_stack runs its work on another thread, named as asked and with at
 * least the requested stack, and returns only after the work has finished. A stack size of 1 fails
 * with the system text, and the work never runs.
 */
#include "platform/stack_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <thread>

namespace quorvane::platform {
namespace {

TEST(StackThread, WorkRunsOnANamedThreadWithTheRequestedStackAndIsJoined) {
  std::size_t stack_size = 0;
  std::string name;
  std::thread::id worker;
  auto ran = run_on_thread_with_stack(kContextThreadStackSize, "create-context", [&] {
    worker = std::this_thread::get_id();
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    ASSERT_EQ(pthread_attr_getstacksize(&attributes, &stack_size), 0);
    pthread_attr_destroy(&attributes);
    // Linux thread names are at most 15 characters plus the NUL, so 16 bytes hold any of them.
    char buffer[16] = {};
    ASSERT_EQ(pthread_getname_np(pthread_self(), buffer, sizeof buffer), 0);
    name = buffer;
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(kContextThreadStackSize, 8U * 1024 * 1024);
  EXPECT_GE(stack_size, kContextThreadStackSize);
  EXPECT_EQ(name, "create-context");
  EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(StackThread, ImpossibleStackSizeFailsWithTheSystemsText) {
  bool ran = false;
  auto outcome = run_on_thread_with_stack(1, "too-small", [&] { ran = true; });
  EXPECT_EQ(outcome, std::unexpected(std::string("Invalid argument (os error 22)")));
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace quorvane::platform
