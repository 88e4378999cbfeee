/*
 * Runs the real executable as a native messaging host and feeds it hand-built byte streams to
 * check how it frames input and output. Each frame is a 4-byte length followed by a JSON body. The
 * tests cover input that ends early, lengths out of range, the largest accepted body, bodies that
 * fail to parse, and a reader that closes the reply pipe.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host_session.h"
#include "support/os_failures.h"

namespace quorvane::testing {
namespace {

const std::string kGetStatus = R"({"type":"get_status","version":1})";
const std::string kReadyStatus = R"({"ok":true,"status":"ready","configured":false})";
const std::string kInvalidLength =
    R"({"ok":false,"status":"failed","code":"INVALID_MESSAGE","message":"Native message length is invalid"})";

TEST(HostFraming, InputEndingBeforeALengthGivesNoOutput) {
  HostSession session;
  // Every input here stops before a full 4-byte length. The host treats that as the end of the
  // conversation: it exits 0 and writes nothing to either stream.
  for (const std::string& input : {std::string(), std::string("\x05"), std::string("\x05\x00", 2),
                                  std::string("\x05\x00\x00", 3)}) {
    const auto run = session.serve_raw(input);
    EXPECT_EQ(run.exit_code, 0) << input.size();
    EXPECT_EQ(run.standard_output, "") << input.size();
    EXPECT_EQ(run.standard_error, "") << input.size();
  }
}

TEST(HostFraming, InvalidLengthIsAnsweredAndEndsTheConversation) {
  HostSession session;
  // The lengths are zero, and 1,048,577 when read little-endian, one byte past the body accepted
  // below. Either one gets a single reply, and the valid frame after it is never served.
  for (const std::string& length : {std::string("\x00\x00\x00\x00", 4), std::string("\x01\x00\x10\x00", 4)}) {
    const auto run = session.serve_raw(length + native_frame(kGetStatus));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.standard_error, "");
    EXPECT_EQ(split_frames(run.standard_output), std::vector<std::string>{kInvalidLength});
  }
}

TEST(HostFraming, LargestBodyIsReadAndDecoded) {
  HostSession session;
  std::string body = kGetStatus;
  // The body is padded with spaces to exactly 1,048,576 bytes and still parses.
  body.resize(1'048'576, ' ');
  EXPECT_EQ(session.replies({body}), std::vector<std::string>{kReadyStatus});
}

TEST(HostFraming, TruncatedBodyIsNotAnsweredAndReportsTheError) {
  HostSession session;
  // The second frame keeps only its 4 length bytes and 6 body bytes. The first frame is still
  // answered, and the short read appears only on standard error.
  const auto run = session.serve_raw(native_frame(kGetStatus) + native_frame(kGetStatus).substr(0, 10));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.standard_error, "native messaging host failed: failed to fill whole buffer\n");
  EXPECT_EQ(split_frames(run.standard_output), std::vector<std::string>{kReadyStatus});
}

TEST(HostFraming, BadBodyIsAnsweredAndTheNextFrameServed) {
  HostSession session;
  // A parse error is answered with its position, and the host then reads the next frame.
  const auto replies = session.replies({"{\"type\":\"get_status\",\"version\":1} x", "not json", kGetStatus});
  const std::vector<std::string> expected = {
      R"({"ok":false,"status":"failed","code":"INVALID_MESSAGE","message":"trailing characters at line 1 column 35"})",
      R"({"ok":false,"status":"failed","code":"INVALID_MESSAGE","message":"expected ident at line 1 column 2"})",
      kReadyStatus};
  EXPECT_EQ(replies, expected);
}

TEST(HostFraming, ReplyPipeClosedByTheReaderIsReported) {
  HostSession session;
  const auto run = run_program_with_closed_output(kExecutable, {"--native-host"},
                                                  native_frame(kGetStatus), session.environment());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.standard_error, "native messaging host failed: " + reader_gone_text() + "\n");
}

}  // namespace
}  // namespace quorvane::testing
