/*
 * Tests handle_stream, which wraps a Windows read handle and write handle as one stream. A pipe
 * whose writer has closed gives its bytes and then ends. A null, invalid or wrong-way handle reads
 * as ended and silently takes writes. A write to a pipe with no reader fails with the system text
 * for ERROR_NO_DATA, and written bytes arrive untranslated.
 */
#include "platform/windows/handle_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/os_error.h"
#include "base/windows/unique_handle.h"

namespace quorvane::platform {
namespace {

struct Pipe {
  // The pipe's ends are left raw; each test closes them itself or hands them to a UniqueHandle.
  Pipe() { EXPECT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 0)); }
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
};

TEST(HandleStream, PipeWhoseWriterHasGoneHasEnded) {
  Pipe pipe;
  const UniqueHandle reader(pipe.read_end);
  DWORD wrote = 0;
  ASSERT_TRUE(::WriteFile(pipe.write_end, "ab", 2, &wrote, nullptr));
  ::CloseHandle(pipe.write_end);
  // The write end is already closed, so the first read takes the two buffered bytes and the second
  // reports end of input, not an error.
  auto stream = handle_stream(pipe.read_end, nullptr);
  char buffer[8];
  EXPECT_EQ(stream->read_some(buffer), ReadResult(std::size_t{2}));
  EXPECT_EQ(stream->read_some(buffer), ReadResult(EndOfInput{}));
}

TEST(HandleStream, MissingHandlesEndTheInputAndDropTheOutput) {
  char buffer[8];
  for (const HANDLE missing : {HANDLE(nullptr), INVALID_HANDLE_VALUE}) {
    auto stream = handle_stream(missing, missing);
    EXPECT_EQ(stream->read_some(buffer), ReadResult(EndOfInput{}));
    EXPECT_TRUE(stream->write_all("dropped").has_value());
  }
}

TEST(HandleStream, HandlesOpenTheWrongWayRoundCountAsMissing) {
  // Reading the write end and writing the read end are refused with "access denied".
  Pipe pipe;
  const UniqueHandle reader(pipe.read_end);
  const UniqueHandle writer(pipe.write_end);
  auto stream = handle_stream(pipe.write_end, pipe.read_end);
  char buffer[8];
  EXPECT_EQ(stream->read_some(buffer), ReadResult(EndOfInput{}));
  EXPECT_TRUE(stream->write_all("dropped").has_value());
}

TEST(HandleStream, WriteToAPipeNobodyReadsFailsWithTheSystemText) {
  Pipe pipe;
  const UniqueHandle writer(pipe.write_end);
  ::CloseHandle(pipe.read_end);
  EXPECT_EQ(handle_stream(nullptr, pipe.write_end)->write_all("frame"),
            std::unexpected(os_error_text(ERROR_NO_DATA)));
}

TEST(HandleStream, WrittenBytesArriveUntranslated) {
  Pipe pipe;
  const UniqueHandle reader(pipe.read_end);
  UniqueHandle writer(pipe.write_end);
  // The control bytes go first, followed by far more data than a pipe buffer holds.
  const std::string bytes = std::string("\r\n\x1a\x00\n", 5) + std::string(100'000, 'x');
  std::string arrived;
  // A separate thread drains the pipe, because a single-threaded write of 100 005 bytes would
  // block once the buffer filled.
  std::thread drain([&] {
    auto stream = handle_stream(pipe.read_end, nullptr);
    char buffer[4096];
    while (true) {
      auto read = stream->read_some(buffer);
      if (!read || std::holds_alternative<EndOfInput>(*read)) return;
      arrived.append(buffer, std::get<std::size_t>(*read));
    }
  });
  EXPECT_TRUE(handle_stream(nullptr, pipe.write_end)->write_all(bytes).has_value());
  // Closing the writer gives the drain end of input, so its loop returns and join can finish.
  writer.reset();
  drain.join();
  EXPECT_EQ(arrived, bytes);
}

}  // namespace
}  // namespace quorvane::platform
