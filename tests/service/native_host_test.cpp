#include "service/native_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "support/host_process.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

const auto& frame = testing::native_frame;

// Runs the loop with `input` as its whole standard input; the answerer echoes each body's size.
struct HostRun {
  std::expected<void, std::string> result;
  std::string output;
  std::vector<std::size_t> bodies_seen;
};

HostRun run_host(const std::string& input, const RequestAnswerer* custom = nullptr) {
  testing::TempDir dir;
  const auto in_path = dir.path() / "in";
  const auto out_path = dir.path() / "out";
  std::ofstream(in_path, std::ios::binary) << input;
  const int in_fd = ::open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
  const int out_fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  HostRun run;
  const RequestAnswerer echo = [&run](std::span<const char> body) {
    run.bodies_seen.push_back(body.size());
    return job_response(std::nullopt, "ready", std::to_string(body.size()));
  };
  run.result = run_native_host_loop(in_fd, out_fd, custom != nullptr ? *custom : echo);
  ::close(in_fd);
  ::close(out_fd);
  std::ifstream out(out_path, std::ios::binary);
  run.output.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
  return run;
}

const std::string kInvalidLength = frame(
    R"({"ok":false,"status":"failed","code":"INVALID_MESSAGE","message":"Native message length is invalid"})");

TEST(NativeHost, InputEndingBeforeALengthEndsQuietly) {
  for (const std::string& input : {std::string(), std::string("\x01"), std::string("\x01\x00", 2),
                                  std::string("\x01\x00\x00", 3)}) {
    const auto run = run_host(input);
    EXPECT_TRUE(run.result.has_value()) << input.size() << " length bytes";
    EXPECT_EQ(run.output, "") << input.size() << " length bytes";
  }
}

TEST(NativeHost, InvalidLengthIsAnsweredOnceAndNothingAfterItIsRead) {
  struct Case {
    const char* description;
    std::string length;
  };
  const Case cases[] = {
      {"zero", std::string("\x00\x00\x00\x00", 4)},
      {"1,048,577", std::string("\x01\x00\x10\x00", 4)},
      {"largest length", std::string("\xff\xff\xff\xff", 4)},
  };
  for (const auto& row : cases) {
    const auto run = run_host(row.length + frame("{}"));
    EXPECT_TRUE(run.result.has_value()) << row.description;
    EXPECT_EQ(run.output, kInvalidLength) << row.description;
    EXPECT_TRUE(run.bodies_seen.empty()) << row.description;
  }
  EXPECT_EQ(kInvalidLength.substr(0, 4), std::string("\x64\x00\x00\x00", 4));
}

TEST(NativeHost, LargestRequestIsReadWhole) {
  const auto run = run_host(frame(std::string(1'048'576, ' ')));
  ASSERT_TRUE(run.result.has_value()) << run.result.error();
  ASSERT_EQ(run.bodies_seen.size(), 1U);
  EXPECT_EQ(run.bodies_seen[0], 1'048'576U);
}

TEST(NativeHost, TruncatedBodyEndsWithoutReply) {
  const auto run = run_host(frame("{}") + frame("12345").substr(0, 7));
  ASSERT_FALSE(run.result.has_value());
  EXPECT_EQ(run.result.error(), "failed to fill whole buffer");
  EXPECT_EQ(run.output, frame(R"({"ok":true,"status":"ready","message":"2"})"));
}

TEST(NativeHost, BackToBackFramesAreAnsweredInOrder) {
  const auto run = run_host(frame("a") + frame("bcd"));
  ASSERT_TRUE(run.result.has_value());
  EXPECT_EQ(run.output, frame(R"({"ok":true,"status":"ready","message":"1"})") +
                            frame(R"({"ok":true,"status":"ready","message":"3"})"));
}

TEST(NativeHost, ReplyReachingTheLimitIsReplacedButOneByteLessGoesOut) {
  // {"ok":true,"status":"ready","message":"..."} has 40 bytes around the message.
  const std::size_t overhead = serialize_response(job_response(std::nullopt, "ready", "")).size();
  for (const std::size_t body_size : {std::size_t{1'048'575}, std::size_t{1'048'576}}) {
    const RequestAnswerer big = [&](std::span<const char>) {
      return job_response(std::nullopt, "ready", std::string(body_size - overhead, 'x'));
    };
    const auto run = run_host(frame("x"), &big);
    ASSERT_TRUE(run.result.has_value());
    if (body_size < 1'048'576) {
      EXPECT_EQ(run.output.size(), 4 + body_size);
    } else {
      EXPECT_EQ(run.output,
                frame(R"({"ok":false,"status":"failed","code":"RESPONSE_TOO_LARGE","message":"Saved settings are too large. Remove the old logo in the print helper and upload it again in the extension."})"));
    }
  }
}

TEST(NativeHost, ClosedReplyPipeEndsTheLoopWithTheSystemText) {
  std::signal(SIGPIPE, SIG_IGN);
  testing::TempDir dir;
  const auto in_path = dir.path() / "in";
  std::ofstream(in_path, std::ios::binary) << frame("{}");
  const int in_fd = ::open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ::close(fds[0]);
  const auto result = run_native_host_loop(in_fd, fds[1], [](std::span<const char>) {
    return job_response(std::nullopt, "ready", std::nullopt);
  });
  ::close(fds[1]);
  ::close(in_fd);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "Broken pipe (os error 32)");
}

}  // namespace
}  // namespace quorvane
