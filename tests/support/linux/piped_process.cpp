/*
 * Starts a child program with posix_spawn, with its stdin and stdout joined to pipes. send writes
 * raw bytes to the child, and receive reads one message framed by a 4-byte little-endian length.
 * finish closes both pipes, waits for the child and returns its peak resident size as reported by
 * wait4; the destructor calls it as well.
 */
#include "support/piped_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

extern char** environ;

namespace quorvane::testing {

PipedProcess::PipedProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment) {
  int in[2];
  int out[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the child; the dup2 actions give the child its
  // stdin and stdout without that flag.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // Inherited variables named in `environment` are dropped, so a listed name with an empty value
    // removes it from the child: {"HOME", ""} unsets HOME.
    if (!environment.contains(text.substr(0, text.find('=')))) variables.push_back(text);
  }
  for (const auto& [name, value] : environment) {
    if (!value.empty()) variables.push_back(name + "=" + value);
  }
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  // These are copied because posix_spawn takes non-const char pointers.
  std::vector<std::string> argument_copies = arguments;
  std::string program_copy = program;
  std::vector<char*> argv = {program_copy.data()};
  for (auto& argument : argument_copies) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  to_child_ = in[1];
  from_child_ = out[0];
  if (spawned != 0) throw std::runtime_error("spawn " + program);
}

PipedProcess::~PipedProcess() { finish(); }

void PipedProcess::send(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t n = ::write(to_child_, bytes.data(), bytes.size());
    if (n <= 0) throw std::runtime_error("write");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string PipedProcess::receive() const {
  unsigned char length[4];
  read_exact(length, 4);
  // For example, the bytes 05 01 00 00 give a length of 261.
  const std::uint32_t n = length[0] | length[1] << 8 | length[2] << 16 |
                          static_cast<std::uint32_t>(length[3]) << 24;
  std::string body(n, '\0');
  read_exact(body.data(), n);
  return body;
}

void PipedProcess::close_input() {
  // Safe to repeat: after the first call the descriptor is -1 and is not closed again.
  if (to_child_ >= 0) ::close(to_child_);
  to_child_ = -1;
}

long PipedProcess::finish() {
  // A process that was never spawned or has already finished returns 0, so an explicit finish
  // followed by the destructor's call does no harm.
  if (pid_ <= 0) return 0;
  close_input();
  ::close(from_child_);
  from_child_ = -1;
  int status = 0;
  rusage usage{};
  ::wait4(pid_, &status, 0, &usage);
  pid_ = 0;
  // On Linux, ru_maxrss is given in kilobytes.
  return usage.ru_maxrss;
}

void PipedProcess::read_exact(void* buffer, std::size_t size) const {
  auto* at = static_cast<char*>(buffer);
  while (size > 0) {
    const ssize_t n = ::read(from_child_, at, size);
    // End of file before `size` bytes have arrived throws, just as a read error does.
    if (n <= 0) throw std::runtime_error("read");
    at += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace quorvane::testing
