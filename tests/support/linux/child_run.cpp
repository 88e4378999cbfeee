#include "support/child_run.h"
#include "support/host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

extern char** environ;

namespace quorvane::testing {

std::vector<std::string> merged_environment(const std::map<std::string, std::string>& overrides) {
  std::map<std::string, std::string> values;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const auto eq = text.find('=');
    if (eq != std::string::npos) values[text.substr(0, eq)] = text.substr(eq + 1);
  }
  for (const auto& [name, value] : overrides) {
    if (value.empty()) {
      values.erase(name);
    } else {
      values[name] = value;
    }
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : values) out.push_back(name + "=" + value);
  return out;
}

namespace {

// A started program and the parent's ends of its three standard pipes.
struct SpawnedProgram {
  pid_t pid = -1;
  int input = -1;
  int output = -1;
  int error = -1;
};

// Starts `program` with its standard streams on fresh pipes; `nonblocking_pipes` hands its input
// and output over with O_NONBLOCK set.
SpawnedProgram spawn_with_pipes(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                const std::map<std::string, std::string>& environment,
                                const std::string& program_name, bool nonblocking_pipes) {
  int in_pipe[2];
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 ||
      ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (nonblocking_pipes) {
    ::fcntl(in_pipe[0], F_SETFL, O_NONBLOCK);
    ::fcntl(out_pipe[1], F_SETFL, O_NONBLOCK);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);

  std::vector<std::string> argv_text;
  argv_text.push_back(program_name.empty() ? program.string() : program_name);
  for (const auto& argument : arguments) argv_text.push_back(argument);
  std::vector<char*> argv;
  for (auto& text : argv_text) argv.push_back(text.data());
  argv.push_back(nullptr);
  auto env_text = merged_environment(environment);
  std::vector<char*> envp;
  for (auto& text : env_text) envp.push_back(text.data());
  envp.push_back(nullptr);

  SpawnedProgram spawned;
  const int result =
      ::posix_spawn(&spawned.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (result != 0) {
    for (int fd : {in_pipe[1], out_pipe[0], err_pipe[0]}) ::close(fd);
    throw std::runtime_error(std::string("posix_spawn failed: ") + std::strerror(result));
  }
  spawned.input = in_pipe[1];
  spawned.output = out_pipe[0];
  spawned.error = err_pipe[0];
  return spawned;
}

ProgramRun run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::string& input, const std::map<std::string, std::string>& environment,
               const std::string& program_name, bool close_output, bool close_error = false) {
  const SpawnedProgram spawned = spawn_with_pipes(program, arguments, environment, program_name, false);
  const pid_t pid = spawned.pid;
  int in_fd = spawned.input;
  int out_fd = spawned.output;
  int err_fd = spawned.error;
  if (close_output) {
    ::close(out_fd);
    out_fd = -1;
  }
  if (close_error) {
    ::close(err_fd);
    err_fd = -1;
  }

  // Feed the input and drain both outputs together, so that no pipe fills up.
  signal(SIGPIPE, SIG_IGN);
  std::size_t written = 0;
  if (input.empty()) {
    ::close(in_fd);
    in_fd = -1;
  } else {
    ::fcntl(in_fd, F_SETFL, O_NONBLOCK);
  }
  ProgramRun result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (in_fd >= 0 || out_fd >= 0 || err_fd >= 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3] = {{in_fd, POLLOUT, 0}, {out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    if (::poll(fds, 3, 200) < 0 && errno != EINTR) break;
    if (in_fd >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = ::write(in_fd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EAGAIN) || written == input.size()) {
        ::close(in_fd);
        in_fd = -1;
      }
    }
    for (int i = 1; i <= 2; ++i) {
      int& fd = i == 1 ? out_fd : err_fd;
      if (fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[65536];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 1 ? result.standard_output : result.standard_error).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fd);
        fd = -1;
      }
    }
  }
  for (int fd : {in_fd, out_fd, err_fd}) {
    if (fd >= 0) ::close(fd);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Reads until `fd` has given `count` bytes, ends, or the deadline passes.
std::string read_some(int fd, std::size_t count, std::chrono::steady_clock::time_point deadline) {
  std::string out;
  while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - out.size()));
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  return out;
}

// What `fd` holds now, without waiting for more.
std::string read_available(int fd) {
  std::string out;
  pollfd ready{fd, POLLIN, 0};
  while (::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0) {
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace

ProgramRun run_child(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::string& input, const std::map<std::string, std::string>& environment,
                     const std::string& program_name, bool close_output, bool close_error) {
  return run(program, arguments, input, environment, program_name, close_output, close_error);
}

ProgramConversation::ProgramConversation(const std::filesystem::path& program,
                                         const std::vector<std::string>& arguments,
                                         const std::map<std::string, std::string>& environment,
                                         bool nonblocking_pipes) {
  const SpawnedProgram spawned = spawn_with_pipes(program, arguments, environment, {}, nonblocking_pipes);
  pid_ = spawned.pid;
  input_ = spawned.input;
  output_ = spawned.output;
  error_ = spawned.error;
  signal(SIGPIPE, SIG_IGN);
}

ProgramConversation::~ProgramConversation() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    finish();
  }
  for (int fd : {input_, output_, error_}) {
    if (fd >= 0) ::close(fd);
  }
}

std::string ProgramConversation::exchange(std::string_view body) {
  send(body);
  return receive();
}

void ProgramConversation::send(std::string_view body) {
  const std::string frame = native_frame(body);
  for (std::size_t written = 0; written < frame.size();) {
    const ssize_t n = ::write(input_, frame.data() + written, frame.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // A program that ended shows in receive().
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

bool ProgramConversation::wait_until_polling(std::chrono::milliseconds limit) const {
  // The first field of the file is the number of the system call the thread sleeps in.
  const std::string file = "/proc/" + std::to_string(pid_) + "/syscall";
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    long call = -1;
    if (std::FILE* in = std::fopen(file.c_str(), "r")) {
      if (std::fscanf(in, "%ld", &call) != 1) call = -1;
      std::fclose(in);
    }
    if (call == SYS_poll || call == SYS_ppoll) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

bool ProgramConversation::wait_until_output_unread(std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int unread = 0;
    if (::ioctl(output_, FIONREAD, &unread) != 0) return false;
    if (unread > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

std::string ProgramConversation::receive() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  const std::string length = read_some(output_, 4, deadline);
  if (length.size() < 4) return "ENDED";
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(length[i]));
  };
  const std::uint32_t n = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  std::string reply = read_some(output_, n, deadline);
  return reply.size() == n ? reply : "ENDED";
}

ProgramRun ProgramConversation::finish() {
  ProgramRun result;
  if (pid_ < 0) return result;
  ::close(input_);
  input_ = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  result.standard_output = read_some(output_, SIZE_MAX, deadline);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  // A process that the program started may still hold standard error, so its end is not waited
  // for; all the program itself wrote is in the pipe by now.
  result.standard_error = read_available(error_);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace quorvane::testing
