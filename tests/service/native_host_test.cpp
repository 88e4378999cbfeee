/*
 * Drives the native-messaging loop over an in-memory byte stream and checks its framing: each
 * message is a four-byte little-endian length and then that many body bytes, read whole however
 * the stream splits them, and replies are framed the same way. run_host hands the stream to
 * run_native_host_loop with an answerer that records each body's size and replies with that size
 * as the message, so echo_reply can build the expected output. The stream's read_size,
 * read_failure and write_limit shape short reads and failures, and the tests check the result, the
 * bytes written and, where it matters, the bytes consumed.
 */
#include "service/native_host.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/fake_byte_stream.h"
#include "support/host_process.h"

namespace quorvane {
namespace {

const auto& frame = testing::native_frame;

// The loop on an in-memory conversation; the answerer echoes each body's size.
struct HostRun {
  std::expected<void, std::string> result;
  std::vector<std::size_t> bodies_seen;
};

HostRun run_host(testing::FakeByteStream& stream, const RequestAnswerer* custom = nullptr) {
  HostRun run;
  // Captures run by reference, so the sizes land in the HostRun that is returned; a 7-byte body is
  // answered with the message "7".
  const RequestAnswerer echo = [&run](std::span<const char> body) {
    run.bodies_seen.push_back(body.size());
    return job_response(std::nullopt, "ready", std::to_string(body.size()));
  };
  // A caller's answerer replaces the echo, and bodies_seen then stays empty because only the echo
  // records sizes.
  run.result = run_native_host_loop(stream, custom != nullptr ? *custom : echo);
  return run;
}

std::string echo_reply(std::size_t size) {
  // Built from the same template the echo's response serializes to, so it matches byte for byte;
  // echo_reply(2) is the answer to frame("{}").
  return frame(R"({"ok":true,"status":"ready","message":")" + std::to_string(size) + "\"}");
}

const std::string kInvalidLength = frame(
    R"({"ok":false,"status":"failed","code":"INVALID_MESSAGE","message":"Native message length is invalid"})");

TEST(NativeHost, InputEndingBeforeALengthEndsQuietly) {
  // Zero to three bytes never complete a length, so the loop ends successfully and writes nothing,
  // unlike a complete length followed by a cut body.
  for (const std::string& input : {std::string(), std::string("\x01"), std::string("\x01\x00", 2),
                                  std::string("\x01\x00\x00", 3)}) {
    testing::FakeByteStream stream(input);
    const auto run = run_host(stream);
    EXPECT_TRUE(run.result.has_value()) << input.size() << " length bytes";
    EXPECT_EQ(stream.output, "") << input.size() << " length bytes";
  }
}

TEST(NativeHost, InvalidLengthIsAnsweredOnceAndNothingAfterItIsRead) {
  struct Case {
    const char* description;
    std::string length;
  };
  // Lengths are little-endian: the second row is 0x00100001, one over the 1,048,576 that
  // LargestRequestIsReadWhole accepts.
  const Case cases[] = {
      {"zero", std::string("\x00\x00\x00\x00", 4)},
      {"1,048,577", std::string("\x01\x00\x10\x00", 4)},
      {"largest length", std::string("\xff\xff\xff\xff", 4)},
  };
  for (const auto& row : cases) {
    testing::FakeByteStream stream(row.length + frame("{}"));
    const auto run = run_host(stream);
    EXPECT_TRUE(run.result.has_value()) << row.description;
    EXPECT_EQ(stream.output, kInvalidLength) << row.description;
    EXPECT_TRUE(run.bodies_seen.empty()) << row.description;
    // Only the four length bytes are taken; the frame behind them stays unread because the loop
    // stops after its single answer.
    EXPECT_EQ(stream.consumed, 4U) << row.description;
  }
  // The answer's own prefix is 100, the byte count of its JSON body, so replies carry the same
  // little-endian length.
  EXPECT_EQ(kInvalidLength.substr(0, 4), std::string("\x64\x00\x00\x00", 4));
}

TEST(NativeHost, LargestRequestIsReadWhole) {
  testing::FakeByteStream stream(frame(std::string(1'048'576, ' ')));
  const auto run = run_host(stream);
  ASSERT_TRUE(run.result.has_value()) << run.result.error();
  EXPECT_EQ(run.bodies_seen, std::vector<std::size_t>{1'048'576U});
}

TEST(NativeHost, ShortReadsAreCollectedIntoWholeFrames) {
  // Every split of the length and the body: one byte at a time, and pieces that straddle frames.
  for (const std::size_t read_size : {std::size_t{1}, std::size_t{3}, std::size_t{5}}) {
    // The frames are 5, 11 and 6 bytes long, so reads of 3 or 5 bytes stop midway through lengths
    // and bodies and run from one frame into the next.
    testing::FakeByteStream stream(frame("a") + frame("bcdefgh") + frame("ij"));
    stream.read_size = read_size;
    const auto run = run_host(stream);
    ASSERT_TRUE(run.result.has_value()) << read_size;
    EXPECT_EQ(run.bodies_seen, (std::vector<std::size_t>{1, 7, 2})) << read_size;
    EXPECT_EQ(stream.output, echo_reply(1) + echo_reply(7) + echo_reply(2)) << read_size;
  }
}

TEST(NativeHost, InputEndingInsideABodyEndsWithoutReply) {
  for (const std::size_t body_bytes : {std::size_t{0}, std::size_t{1}, std::size_t{4}}) {
    // The second frame keeps its 4 length bytes, which declare 5, plus 0, 1 or 4 body bytes; the
    // body is always short, so the loop fails even when no body byte arrived.
    testing::FakeByteStream stream(frame("{}") + frame("12345").substr(0, 4 + body_bytes));
    stream.read_size = 2;
    const auto run = run_host(stream);
    ASSERT_FALSE(run.result.has_value()) << body_bytes;
    EXPECT_EQ(run.result.error(), "failed to fill whole buffer") << body_bytes;
    EXPECT_EQ(stream.output, echo_reply(2)) << body_bytes;
  }
}

TEST(NativeHost, FailedReadEndsTheLoopWithItsText) {
  struct Case {
    const char* description;
    std::string input;
    std::string output;
  };
  const Case cases[] = {
      {"between frames", frame("{}"), echo_reply(2)},
      {"inside a length", frame("{}") + "\x02\x00", echo_reply(2)},
      {"inside a body", frame("{}") + frame("abc").substr(0, 5), echo_reply(2)},
  };
  for (const auto& row : cases) {
    testing::FakeByteStream stream(row.input);
    // Whether the input stops after a whole frame, two bytes into a length or one byte into a
    // body, the expected result is this text, after the first frame has been answered.
    stream.read_failure = "Input/output error (os error 5)";
    const auto run = run_host(stream);
    EXPECT_EQ(run.result, std::unexpected(std::string("Input/output error (os error 5)")))
        << row.description;
    EXPECT_EQ(stream.output, row.output) << row.description;
  }
}

TEST(NativeHost, FailedWriteEndsTheLoopWithItsText) {
  // The reply to the first frame fails in its length or in its body; the second frame is not read.
  for (const std::size_t write_limit : {std::size_t{0}, std::size_t{2}, std::size_t{4}, std::size_t{10}}) {
    testing::FakeByteStream stream(frame("ab") + frame("cd"));
    stream.write_limit = write_limit;
    const auto run = run_host(stream);
    EXPECT_EQ(run.result, std::unexpected(std::string("Broken pipe (os error 32)"))) << write_limit;
    // Only the first body is seen: the failed write ends the loop before the second frame is read.
    EXPECT_EQ(run.bodies_seen, std::vector<std::size_t>{2}) << write_limit;
    EXPECT_EQ(stream.output, echo_reply(2).substr(0, write_limit)) << write_limit;
  }
}

TEST(NativeHost, FailedAnswerToAnInvalidLengthIsReported) {
  testing::FakeByteStream stream(std::string("\x00\x00\x00\x00", 4));
  stream.write_limit = 0;
  EXPECT_EQ(run_host(stream).result, std::unexpected(std::string("Broken pipe (os error 32)")));
}

TEST(NativeHost, BackToBackFramesAreAnsweredInOrder) {
  testing::FakeByteStream stream(frame("a") + frame("bcd"));
  const auto run = run_host(stream);
  ASSERT_TRUE(run.result.has_value());
  EXPECT_EQ(stream.output, echo_reply(1) + echo_reply(3));
}

TEST(NativeHost, ReplyReachingTheLimitIsReplacedButOneByteLessGoesOut) {
  // {"ok":true,"status":"ready","message":"..."} has 40 bytes around the message.
  const std::size_t overhead = serialize_response(job_response(std::nullopt, "ready", "")).size();
  for (const std::size_t body_size : {std::size_t{1'048'575}, std::size_t{1'048'576}}) {
    const RequestAnswerer big = [&](std::span<const char>) {
      return job_response(std::nullopt, "ready", std::string(body_size - overhead, 'x'));
    };
    testing::FakeByteStream stream(frame("x"));
    const auto run = run_host(stream, &big);
    ASSERT_TRUE(run.result.has_value());
    // At 1,048,575 the reply goes out with prefix 0x000FFFFF; at 1,048,576 it is replaced by
    // RESPONSE_TOO_LARGE, although a request body of that size is accepted.
    if (body_size < 1'048'576) {
      EXPECT_EQ(stream.output.size(), 4 + body_size);
      EXPECT_EQ(stream.output.substr(0, 4), std::string("\xff\xff\x0f\x00", 4));
    } else {
      EXPECT_EQ(stream.output,
                frame(R"({"ok":false,"status":"failed","code":"RESPONSE_TOO_LARGE","message":"Saved settings are too large. Remove the old logo in the print helper and upload it again in the extension."})"));
    }
  }
}

}  // namespace
}  // namespace quorvane
