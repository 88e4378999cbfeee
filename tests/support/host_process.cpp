/*
 * Holds the part of running the host in tests that does not depend on the system. The three
 * run_program_* functions all call run_child. They differ in whether run_child closes standard
 * output or standard error at once, and in whether argv[0] is set. The framing helpers build and
 * split native-messaging frames, each a 4-byte little-endian length followed by the body.
 */
#include "support/host_process.h"

#include <cstdint>

#include "support/child_run.h"

namespace quorvane::testing {

ProgramRun run_program_with_input(const std::filesystem::path& program,
                                  const std::vector<std::string>& arguments,
                                  const std::string& input,
                                  const std::map<std::string, std::string>& environment,
                                  const std::string& program_name) {
  return run_child(program, arguments, input, environment, program_name, false, false);
}

ProgramRun run_program_with_closed_output(const std::filesystem::path& program,
                                          const std::vector<std::string>& arguments,
                                          const std::string& input,
                                          const std::map<std::string, std::string>& environment) {
  // An empty program name makes the spawn use the program's path as argv[0].
  return run_child(program, arguments, input, environment, {}, true, false);
}

ProgramRun run_program_with_closed_error(const std::filesystem::path& program,
                                         const std::vector<std::string>& arguments,
                                         const std::map<std::string, std::string>& environment) {
  // With no input, the program's standard input is closed before it reads a byte.
  return run_child(program, arguments, {}, environment, {}, false, true);
}

std::string native_frame(std::string_view body) {
  // The length is written low byte first: a 5-byte body gets the prefix 05 00 00 00.
  const auto n = static_cast<std::uint32_t>(body.size());
  std::string out = {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                     static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 24) & 0xFF)};
  out.append(body);
  return out;
}

std::vector<std::string> split_frames(const std::string& output) {
  std::vector<std::string> frames;
  std::size_t at = 0;
  while (at < output.size()) {
    // Fewer than four bytes left cannot hold a length, so they end the list as a partial frame.
    if (output.size() - at < 4) {
      frames.push_back("PARTIAL:" + output.substr(at));
      break;
    }
    const auto byte = [&](std::size_t i) {
      // Going through unsigned char first makes a byte such as 0xFF add 255, not a sign-extended
      // value.
      return static_cast<std::uint32_t>(static_cast<unsigned char>(output[at + i]));
    };
    const std::uint32_t n = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    // When the stated length is more than the bytes after the prefix, the whole rest, prefix
    // included, becomes the partial element: "\x05\0\0\0abc" gives "PARTIAL:" followed by those 7
    // bytes.
    if (output.size() - at - 4 < n) {
      frames.push_back("PARTIAL:" + output.substr(at));
      break;
    }
    frames.push_back(output.substr(at + 4, n));
    at += 4 + n;
  }
  return frames;
}

}  // namespace quorvane::testing
