/*
 * Tests write_all against pipes: a payload larger than the pipe arrives whole while a second
 * thread drains it, and a failed write reports both the errno and how many bytes went in before
 * it. UniqueFd's close must report once and leave the descriptor invalid.
 */
#include "base/linux/write_all.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include "base/linux/unique_fd.h"

namespace quorvane {
namespace {

struct Ends {
  UniqueFd read;
  UniqueFd write;
};

// Both ends get O_CLOEXEC and any extra flags are ORed in; if pipe2 fails, the test fails and both
// ends hold -1.
Ends pipe_ends(int flags = 0) {
  int fds[2] = {-1, -1};
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC | flags), 0);
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

TEST(WriteAll, BytesBeyondAPipefulArriveWhole) {
  Ends ends = pipe_ends();
  const std::string bytes(1 << 20, 'q');
  std::string arrived;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(ends.read.get(), buffer, sizeof buffer)) > 0) {
      arrived.append(buffer, static_cast<std::size_t>(n));
    }
  });
  const WriteAllResult result = write_all(ends.write.get(), bytes);
  // Closing the write end gives the reader end of file, which ends its loop; without it, join
  // would wait forever.
  ends.write.reset();
  reader.join();
  EXPECT_EQ(result.error, 0);
  EXPECT_EQ(result.written, bytes.size());
  EXPECT_EQ(arrived, bytes);
}

TEST(WriteAll, AFailureSaysHowMuchWentBeforeIt) {
  // A non-blocking pipe takes what fits, then refuses the rest.
  Ends full = pipe_ends(O_NONBLOCK);
  const int capacity = ::fcntl(full.write.get(), F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  // Nobody reads and the pipe starts empty, so exactly capacity bytes go in before the ten extra
  // bytes are refused with EAGAIN.
  const WriteAllResult refused = write_all(full.write.get(), std::string(capacity + 10, 'x'));
  EXPECT_EQ(refused.error, EAGAIN);
  EXPECT_EQ(refused.written, static_cast<std::size_t>(capacity));

  // With SIGPIPE ignored, writing to a pipe that has no reader returns EPIPE instead of ending the
  // test process.
  std::signal(SIGPIPE, SIG_IGN);
  Ends unread = pipe_ends();
  unread.read.reset();
  const WriteAllResult broken = write_all(unread.write.get(), "frame");
  EXPECT_EQ(broken.error, EPIPE);
  EXPECT_EQ(broken.written, 0u);

  EXPECT_EQ(write_all(-1, "x").error, EBADF);
}

TEST(UniqueFd, CloseReportsOnceAndLeavesNothing) {
  Ends ends = pipe_ends();
  EXPECT_EQ(ends.write.close(), 0);
  EXPECT_FALSE(ends.write.valid());
  EXPECT_EQ(ends.write.close(), 0);
  char byte = 0;
  EXPECT_EQ(::read(ends.read.get(), &byte, 1), 0);
}

}  // namespace
}  // namespace quorvane
