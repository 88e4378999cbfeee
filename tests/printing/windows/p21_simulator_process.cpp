/*
 * Starts the Linux P21 simulator from a Windows program under Wine and drives it through files in
 * a folder inside the prefix. start() builds the command line, launches the program, and waits for
 * a "ready" file. Requests ("unread", "stop") are written to a .partial file first and then
 * renamed, so the simulator only ever sees a complete request. The simulator answers with
 * "unread-reply" and "report". The destructor stops a simulator that was never stopped and deletes
 * the folder.
 */
#include "p21_simulator_process.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "base/uuid.h"
#include "base/windows/wide_text.h"

namespace quorvane::testing {
namespace {

using std::chrono::steady_clock;

// Wine shows the Linux root as drive Z.
std::filesystem::path windows_view(const std::string& linux_path) {
  // For example, /tmp/a becomes Z:\tmp\a.
  std::string path = "Z:" + linux_path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string hex(const P21Reply& reply) {
  // A reply with no value is passed as the word "silence". Otherwise each byte becomes two
  // lowercase hex digits, so bytes 0x1B and 0xA0 become "1ba0".
  if (!reply) return "silence";
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t byte : *reply) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

bool wait_for_file(const std::filesystem::path& path, std::chrono::seconds limit) {
  // Polls every 10 ms, and gives up once the limit has passed without the file appearing.
  const auto give_up = steady_clock::now() + limit;
  while (!std::filesystem::exists(path)) {
    if (steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Starts the Linux program; Wine gives no handle for it, so only the start is checked.
bool start_program(const std::string& command_line) {
  auto wide = wide_from_utf8(command_line);
  if (!wide) return false;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, wide->data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return false;
  }
  // Nothing waits on the process, so both handles are closed right away. Wine may not provide
  // them, hence the null checks.
  if (process.hThread != nullptr) ::CloseHandle(process.hThread);
  if (process.hProcess != nullptr) ::CloseHandle(process.hProcess);
  return true;
}

}  // namespace

P21SimulatorProcess::P21SimulatorProcess(unsigned com_number, const std::vector<P21Reply>& replies,
                                         const P21Reply& default_reply) {
  // The default reply comes first, then each queued reply, separated by spaces.
  std::string answers = hex(default_reply);
  for (const P21Reply& reply : replies) answers += " " + hex(reply);
  start(com_number, answers);
}

P21SimulatorProcess::P21SimulatorProcess(unsigned com_number, DeafLine) {
  start(com_number, "deaf");
}

void P21SimulatorProcess::start(unsigned com_number, const std::string& answers) {
  const char* prefix = std::getenv("WINEPREFIX");
  // The prefix must be an absolute Linux path, because it is handed to the Linux program and shown
  // on drive Z.
  if (prefix == nullptr || *prefix != '/') {
    ADD_FAILURE() << "WINEPREFIX names no Linux folder";
    return;
  }
  // A random UUID gives each simulator its own folder, so files from another run cannot be
  // mistaken for this one's.
  const std::string linux_folder =
      std::string(prefix) + "/p21-simulator-" + format_uuid(random_uuid_v4());
  folder_ = windows_view(linux_folder);
  std::filesystem::create_directories(folder_);

  // The simulator's arguments are the prefix's COM link, the folder as Linux sees it, and then the
  // answers.
  std::string command = "\"" QUORVANE_P21_SIMULATOR "\" \"" + std::string(prefix) +
                        "/dosdevices/com" + std::to_string(com_number) + "\" \"" + linux_folder +
                        "\" " + answers;
  if (!start_program(command)) {
    ADD_FAILURE() << "the simulator did not start: " << ::GetLastError();
    return;
  }
  // started_ becomes true only once the simulator has created "ready". The other members test it
  // and do nothing when it is false.
  started_ = wait_for_file(folder_ / "ready", std::chrono::seconds(120));
  if (!started_) ADD_FAILURE() << "the simulator made no port";
}

P21SimulatorProcess::~P21SimulatorProcess() {
  // Stopping with 0 expected bytes lets the simulator end without waiting for data.
  if (started_ && !stopped_) (void)stop(0);
  std::error_code error;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
}

bool P21SimulatorProcess::wait_for_unread(std::size_t count) {
  if (!started_ || stopped_) return false;
  std::error_code error;
  // An answer left from an earlier wait is removed first, so it cannot be taken as the reply to
  // this request.
  std::filesystem::remove(folder_ / "unread-reply", error);
  {
    std::ofstream request(folder_ / "unread.partial");
    request << count;
  }
  std::filesystem::rename(folder_ / "unread.partial", folder_ / "unread");
  // The simulator gives up after a minute itself.
  if (!wait_for_file(folder_ / "unread-reply", std::chrono::seconds(120))) return false;
  std::ifstream in(folder_ / "unread-reply");
  std::string reply;
  // Only the exact line "yes" counts as success.
  return std::getline(in, reply) && reply == "yes";
}

P21SimulatorProcess::Report P21SimulatorProcess::stop(std::size_t expected_bytes) {
  Report report;
  if (!started_ || stopped_) return report;
  // Set before any waiting, so a failed stop is not repeated by the destructor.
  stopped_ = true;
  {
    std::ofstream stop(folder_ / "stop.partial");
    stop << expected_bytes;
  }
  std::filesystem::rename(folder_ / "stop.partial", folder_ / "stop");
  if (!wait_for_file(folder_ / "report", std::chrono::seconds(120))) {
    ADD_FAILURE() << "the simulator sent no report";
    return report;
  }
  std::ifstream in(folder_ / "report", std::ios::binary);
  std::string sent;
  std::getline(in, sent);
  // The report's first line is the count of bytes the simulator sent. Everything after it, read in
  // binary mode, is the raw bytes it received.
  report.bytes_sent = std::stoul(sent);
  report.received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return report;
}

}  // namespace quorvane::testing
