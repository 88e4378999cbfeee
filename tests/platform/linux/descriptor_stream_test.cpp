/*
 * Checks descriptor_stream over pipe ends. A -1 input reads as ended, and a -1 output drops what
 * is written. A pipe whose writer has closed yields its bytes and then EndOfInput, and writing to
 * a pipe with no reader returns the system text. Non-blocking ends wait rather than fail, and a
 * large write arrives whole and in order.
 */
#include "platform/linux/descriptor_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>

namespace quorvane::platform {
namespace {

// Both ends of a pipe, closed when the object goes.
struct Pipe {
  // O_CLOEXEC keeps these ends out of any program the process executes.
  explicit Pipe(int flags = 0) { EXPECT_EQ(::pipe2(fds, O_CLOEXEC | flags), 0); }
  ~Pipe() {
    for (const int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
  // Marks the end -1 so the destructor does not close it a second time.
  void close_end(int end) {
    ::close(fds[end]);
    fds[end] = -1;
  }
  int fds[2] = {-1, -1};
};

std::string read_all(int fd) {
  std::string bytes;
  char buffer[65536];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
  return bytes;
}

TEST(DescriptorStream, InputWhoseWriterHasGoneOrThatIsNotOpenHasEnded) {
  Pipe input;
  ASSERT_EQ(::write(input.fds[1], "ab", 2), 2);
  input.close_end(1);
  auto stream = descriptor_stream(input.fds[0], -1);
  char buffer[8];
  EXPECT_EQ(stream->read_some(buffer), ReadResult(std::size_t{2}));
  EXPECT_EQ(stream->read_some(buffer), ReadResult(EndOfInput{}));
  EXPECT_EQ(descriptor_stream(-1, -1)->read_some(buffer), ReadResult(EndOfInput{}));
}

TEST(DescriptorStream, OutputThatIsNotOpenDropsTheBytes) {
  EXPECT_TRUE(descriptor_stream(-1, -1)->write_all("dropped").has_value());
}

TEST(DescriptorStream, WriteToAPipeNobodyReadsFailsWithTheSystemText) {
  // With SIGPIPE ignored, the write gets EPIPE back instead of ending the test program.
  std::signal(SIGPIPE, SIG_IGN);
  Pipe output;
  output.close_end(0);
  EXPECT_EQ(descriptor_stream(-1, output.fds[1])->write_all("frame"),
            std::unexpected(std::string("Broken pipe (os error 32)")));
}

TEST(DescriptorStream, NonBlockingPipesWaitInsteadOfFailing) {
  // The reader finds the pipe empty at first and the writer finds it full; both wait for the
  // other side and every byte arrives in order.
  Pipe pipe(O_NONBLOCK);
  auto stream = descriptor_stream(pipe.fds[0], pipe.fds[1]);
  // One MiB, well past a pipe's capacity, with byte i set to i*7 so any loss or reordering shows.
  std::string sent(1 << 20, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    while (received.size() < sent.size()) {
      auto read = stream->read_some(buffer);
      ASSERT_TRUE(read.has_value()) << read.error();
      ASSERT_TRUE(std::holds_alternative<std::size_t>(*read));
      received.append(buffer, std::get<std::size_t>(*read));
    }
  });
  const auto written = stream->write_all(sent);
  reader.join();
  ASSERT_TRUE(written.has_value()) << written.error();
  EXPECT_EQ(received, sent);
}

TEST(DescriptorStream, WrittenBytesArriveWhole) {
  Pipe output;
  const std::string bytes = std::string("\r\n\x1a\x00", 4) + std::string(100'000, 'x');
  std::string arrived;
  std::thread reader([&] { arrived = read_all(output.fds[0]); });
  EXPECT_TRUE(descriptor_stream(-1, output.fds[1])->write_all(bytes).has_value());
  // Closing the write end is what lets read_all see end of input; joining first would hang.
  output.close_end(1);
  reader.join();
  EXPECT_EQ(arrived, bytes);
}

}  // namespace
}  // namespace quorvane::platform
