#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <string>
#include <vector>

namespace quorvane::testing {

// What a finished run of the program left behind.
struct ProgramRun {
  std::string standard_output;
  std::string standard_error;
  int exit_code = -1;  // 128 + signal for a killed process
};

// This process's environment with `overrides` on top (an empty value unsets the variable), as
// "NAME=value" texts.
std::vector<std::string> merged_environment(const std::map<std::string, std::string>& overrides);

// Runs `program` with `arguments` (argv[0] included when `program_name` is set), feeding it
// `input` on standard input and closing it, with the environment `environment` on top of this
// process's (an empty value unsets the variable). Bounded by a 120-second time-out, after which the
// program is killed.
ProgramRun run_program_with_input(const std::filesystem::path& program,
                                  const std::vector<std::string>& arguments,
                                  const std::string& input,
                                  const std::map<std::string, std::string>& environment,
                                  const std::string& program_name = {});

// Standard output closed by the reader before the program writes: the program's standard output
// is a pipe whose read end is closed at once.
ProgramRun run_program_with_closed_output(const std::filesystem::path& program,
                                          const std::vector<std::string>& arguments,
                                          const std::string& input,
                                          const std::map<std::string, std::string>& environment);

// The same with standard error a pipe whose read end is closed at once.
ProgramRun run_program_with_closed_error(const std::filesystem::path& program,
                                         const std::vector<std::string>& arguments,
                                         const std::map<std::string, std::string>& environment);

// A running program whose standard input and output are pipes that the test drives one frame at
// a time, so that it can act between the program's replies. The program is killed if it still
// runs when the object goes away.
class ProgramConversation {
 public:
  // `nonblocking_pipes`: both pipes are handed over with O_NONBLOCK set, as some browsers do.
  ProgramConversation(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment, bool nonblocking_pipes = false);
  ~ProgramConversation();
  ProgramConversation(const ProgramConversation&) = delete;
  ProgramConversation& operator=(const ProgramConversation&) = delete;

  // Sends one frame and returns the body of the reply, or "ENDED" when the program's output ended
  // first (or nothing came within 120 seconds).
  std::string exchange(std::string_view body);
  // exchange() in two steps, so that the test can act while the program is answering.
  void send(std::string_view body);
  std::string receive();
  // Waits until the program's main thread sleeps in poll(), waiting for input or for room to
  // write; false when it did not within `limit`.
  [[nodiscard]] bool wait_until_polling(std::chrono::milliseconds limit = std::chrono::seconds(120)) const;
  // Waits until some of the program's output waits unread in the pipe; false when none came
  // within `limit`.
  [[nodiscard]] bool wait_until_output_unread(std::chrono::milliseconds limit = std::chrono::seconds(120)) const;
  // Closes the program's input and waits for it to end: what it wrote to standard error and its
  // exit code (standard output holds whatever followed the last exchanged reply).
  ProgramRun finish();

 private:
  // The running program and the test's ends of its pipes.
  struct Running;
  std::unique_ptr<Running> running_;
};

// One native-messaging frame: the 4-byte little-endian length and the body.
std::string native_frame(std::string_view body);

// Splits framed output into bodies; a trailing partial frame is returned as a last element
// prefixed with "PARTIAL:".
std::vector<std::string> split_frames(const std::string& output);

}  // namespace quorvane::testing
