// The P21 simulator as a program of its own, for tests that cannot open a pseudo-terminal
// themselves: a Windows test under Wine reaches it as a COM port through a link.
//
//   p21-simulator LINK FOLDER DEFAULT [REPLY...]
//   p21-simulator LINK FOLDER deaf
//
// LINK becomes a symbolic link to the simulator's terminal. Each REPLY answers one status query,
// in order, and DEFAULT every one after them; a reply is 32 hexadecimal digits or "silence".
// FOLDER/ready appears once the link is in place. The simulator answers until FOLDER/stop
// appears, whose text is the number of bytes the test expects, waits up to 5 s for that many,
// removes the link and writes FOLDER/report: the number of bytes it sent, a line feed, and every
// byte it received. After ten minutes without a stop it reports and ends all the same.
// Until then, FOLDER/unread, whose text is a number of bytes, is answered by FOLDER/unread-reply:
// "yes" once that many bytes it sent wait unread at the program's end of the terminal, "no"
// when they do not within a minute.
// A deaf line never reads, so that writes fill the terminal's buffers and then find no room.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "support/p21_simulator.h"

namespace {

using quorvane::testing::P21Reply;
using quorvane::testing::P21ReplyBytes;
using quorvane::testing::P21Simulator;
namespace fs = std::filesystem;

std::optional<P21Reply> parse_reply(std::string_view text) {
  if (text == "silence") return P21Reply{};
  P21ReplyBytes bytes{};
  if (text.size() != bytes.size() * 2) return std::nullopt;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned value = 0;
    for (char c : text.substr(i * 2, 2)) {
      int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    bytes[i] = static_cast<std::uint8_t>(value);
  }
  return P21Reply{bytes};
}

// Written under another name and renamed, so that the reader never sees half a file.
bool write_whole(const fs::path& path, const std::string& content) {
  fs::path partial = path;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary);
    out << content;
    if (!out.flush()) return false;
  }
  std::error_code error;
  fs::rename(partial, path, error);
  return !error;
}

// A pseudo-terminal that nobody reads; its path, or nothing. The end held stays open until the
// program ends.
std::optional<fs::path> open_deaf_line() {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return std::nullopt;
  return fs::path(::ptsname(master));
}

// The text of FOLDER/stop once it is there and complete.
std::optional<std::size_t> stop_request(const fs::path& stop) {
  std::ifstream in(stop);
  std::size_t expected = 0;
  if (!(in >> expected)) return std::nullopt;
  return expected;
}

// Answers FOLDER/unread once it is there and complete.
void answer_unread_request(const fs::path& folder, const P21Simulator& simulator) {
  const fs::path request = folder / "unread";
  std::size_t count = 0;
  {
    std::ifstream in(request);
    if (!(in >> count)) return;
  }
  std::error_code error;
  fs::remove(request, error);
  const bool unread = simulator.wait_for_unread_by_program(count, std::chrono::minutes(1));
  (void)write_whole(folder / "unread-reply", unread ? "yes" : "no");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: p21-simulator LINK FOLDER DEFAULT [REPLY...]\n");
    return 2;
  }
  const fs::path link = argv[1];
  const fs::path folder = argv[2];
  const bool deaf = std::string_view(argv[3]) == "deaf";
  std::vector<P21Reply> replies;
  for (int i = deaf ? argc : 3; i < argc; ++i) {
    auto reply = parse_reply(argv[i]);
    if (!reply) {
      std::fprintf(stderr, "p21-simulator: not a reply: %s\n", argv[i]);
      return 2;
    }
    replies.push_back(*reply);
  }

  std::optional<P21Simulator> simulator;
  std::optional<fs::path> device;
  if (deaf) {
    device = open_deaf_line();
  } else {
    simulator.emplace();
    simulator->set_default_reply(replies.front());
    simulator->queue_replies({replies.begin() + 1, replies.end()});
    device = simulator->device_path();
  }
  std::error_code error;
  fs::remove(link, error);
  if (device) fs::create_symlink(*device, link, error);
  if (!device || error || !write_whole(folder / "ready", "")) {
    std::fprintf(stderr, "p21-simulator: cannot make %s: %s\n", link.c_str(), error.message().c_str());
    return 2;
  }

  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  std::optional<std::size_t> expected;
  while (!(expected = stop_request(folder / "stop")) && std::chrono::steady_clock::now() < give_up) {
    if (simulator) answer_unread_request(folder, *simulator);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (expected && simulator) simulator->wait_for_received(*expected, std::chrono::seconds(60));

  if (fs::read_symlink(link, error) == *device) fs::remove(link, error);
  std::vector<std::uint8_t> received = simulator ? simulator->received() : std::vector<std::uint8_t>{};
  std::string report = std::to_string(simulator ? simulator->bytes_sent() : 0) + "\n";
  report.append(received.begin(), received.end());
  return write_whole(folder / "report", report) ? 0 : 2;
}
