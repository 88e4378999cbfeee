/*
 * Tests that run_on_thread_with_stack runs its work on a thread other than the caller's, with a
 * stack of at least kContextThreadStackSize, and returns after the work has filled the captured
 * values.
 */
#include "platform/stack_thread.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

namespace quorvane::platform {
namespace {

TEST(StackThread, WorkRunsOnAThreadWithTheRequestedStackAndIsJoined) {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  std::thread::id worker;
  auto ran = run_on_thread_with_stack(kContextThreadStackSize, "create-context", [&] {
    worker = std::this_thread::get_id();
    ::GetCurrentThreadStackLimits(&low, &high);
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(kContextThreadStackSize, 8U * 1024 * 1024);
  // GetCurrentThreadStackLimits gives the bounds of the worker's whole stack, so high minus low
  // must reach the 8 MiB (8388608 bytes) requested.
  EXPECT_GE(high - low, kContextThreadStackSize);
  EXPECT_NE(worker, std::this_thread::get_id());
}

}  // namespace
}  // namespace quorvane::platform
