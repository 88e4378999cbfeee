/*
 * Runs test programs on Linux with all three standard streams on pipes. spawn_with_pipes builds
 * argv and the merged environment and hands the child's pipe ends to OwnedChild. run then feeds
 * the input and drains output and error in a single poll loop. ProgramConversation instead keeps
 * the pipes open, so a test can exchange native-messaging frames one at a time; finish() closes
 * the input and collects the rest. Both ignore SIGPIPE, so writing to a program that has ended
 * fails with an error instead of killing the test.
 */
#include "support/child_run.h"
#include "support/host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/linux/unique_fd.h"
#include "base/linux/write_all.h"
#include "platform/linux/child_pipe.h"
#include "platform/linux/owned_child.h"

// The process environment that merged_environment copies, declared by hand because the standard
// headers need not declare it.
extern char** environ;

namespace quorvane::testing {

// Builds a sorted list with one entry per name: entries without '=' are dropped, an override with
// an empty value removes the variable, and any other override replaces or adds. For example,
// PATH="" and LANG=C over a parent with PATH and HOME gives HOME and LANG=C.
std::vector<std::string> merged_environment(const std::map<std::string, std::string>& overrides) {
  std::map<std::string, std::string> values;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const auto eq = text.find('=');
    // Splits at the first '=' so that a value may itself contain '='.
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
  platform::OwnedChild child;
  UniqueFd input;
  UniqueFd output;
  UniqueFd error;
};

// Starts `program` with its standard streams on fresh pipes; `nonblocking_pipes` hands its input
// and output over with O_NONBLOCK set.
SpawnedProgram spawn_with_pipes(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                const std::map<std::string, std::string>& environment,
                                const std::string& program_name, bool nonblocking_pipes) {
  // The child gets the read end of `in` and the write ends of `out` and `err`; the parent keeps
  // the other ends.
  auto in = platform::make_pipe();
  auto out = platform::make_pipe();
  auto err = platform::make_pipe();
  if (!in || !out || !err) throw std::runtime_error("pipe failed");
  // Only the child's ends get O_NONBLOCK; the test's own ends stay blocking.
  if (nonblocking_pipes) {
    ::fcntl(in->read.get(), F_SETFL, O_NONBLOCK);
    ::fcntl(out->write.get(), F_SETFL, O_NONBLOCK);
  }
  std::vector<std::string> argv;
  // When a program name is given it becomes argv[0], while the file that runs is still `program`.
  argv.push_back(program_name.empty() ? program.string() : program_name);
  for (const auto& argument : arguments) argv.push_back(argument);
  auto child = platform::OwnedChild::spawn(program.string(), std::move(argv),
                                           merged_environment(environment),
                                           {in->read.get(), out->write.get(), err->write.get()});
  if (!child) throw std::runtime_error("the program could not start: " + child.error());
  // The child's ends stay in in, out and err and close when those go out of scope here, so once
  // the child exits the parent's reads can see end of file.
  return SpawnedProgram{std::move(*child), std::move(in->write), std::move(out->read),
                        std::move(err->read)};
}

// How the program ended, as the runs report it.
int exit_code_of(int status) {
  // A normal exit gives its status and a signal gives 128 plus its number: SIGKILL (9) gives 137
  // and SIGSEGV (11) gives 139.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ProgramRun run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::string& input, const std::map<std::string, std::string>& environment,
               const std::string& program_name, bool close_output, bool close_error = false) {
  SpawnedProgram spawned = spawn_with_pipes(program, arguments, environment, program_name, false);
  UniqueFd& in_fd = spawned.input;
  UniqueFd& out_fd = spawned.output;
  UniqueFd& err_fd = spawned.error;
  // Closing the read end before the child writes means the child's writes to that stream meet a
  // pipe with no reader.
  if (close_output) out_fd.reset();
  if (close_error) err_fd.reset();

  // Feed the input and drain both outputs together, so that no pipe fills up.
  signal(SIGPIPE, SIG_IGN);
  std::size_t written = 0;
  // Empty input closes standard input at once, so the program sees end of input. Otherwise the
  // write end goes non-blocking, so a large input cannot stall the loop while output waits to be
  // read.
  if (input.empty()) {
    in_fd.reset();
  } else {
    ::fcntl(in_fd.get(), F_SETFL, O_NONBLOCK);
  }
  ProgramRun result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Loops until all three of the parent's ends are closed; an end is closed when its work is done
  // or when it fails.
  while (in_fd.valid() || out_fd.valid() || err_fd.valid()) {
    // Past 120 seconds the child is killed and the loop is left; whatever ends are still open are
    // closed below before waiting.
    if (std::chrono::steady_clock::now() > deadline) {
      spawned.child.kill();
      break;
    }
    pollfd fds[3] = {{in_fd.get(), POLLOUT, 0}, {out_fd.get(), POLLIN, 0}, {err_fd.get(), POLLIN, 0}};
    // The 200 ms timeout lets the deadline be rechecked; an interrupted poll carries on, and any
    // other failure ends the loop.
    if (::poll(fds, 3, 200) < 0 && errno != EINTR) break;
    // POLLERR or POLLHUP on the input means the child closed its read end. The write then fails
    // with EPIPE, since SIGPIPE is ignored, and the end is closed.
    if (in_fd.valid() && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = ::write(in_fd.get(), input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // EAGAIN only means the pipe is full, and the rest is written on a later round.
      if ((n < 0 && errno != EAGAIN) || written == input.size()) in_fd.reset();
    }
    for (int i = 1; i <= 2; ++i) {
      UniqueFd& fd = i == 1 ? out_fd : err_fd;
      // Reading on POLLHUP too lets the loop see end of file, n == 0, and close the end once the
      // child has closed its side.
      if (!fd.valid() || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[65536];
      const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
      if (n > 0) {
        (i == 1 ? result.standard_output : result.standard_error).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fd.reset();
      }
    }
  }
  in_fd.reset();
  out_fd.reset();
  err_fd.reset();
  const auto status = spawned.child.wait();
  if (!status) throw std::runtime_error("the program could not be waited for: " + status.error());
  result.exit_code = exit_code_of(*status);
  return result;
}

// Reads until `fd` has given `count` bytes, ends, or the deadline passes.
std::string read_some(int fd, std::size_t count, std::chrono::steady_clock::time_point deadline) {
  // Polls in 100 ms steps so the deadline is rechecked. Each read asks for no more than is still
  // needed, so bytes of a following frame stay in the pipe.
  std::string out;
  while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - out.size()));
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      // End of file or a read error stops early, and the caller gets fewer than `count` bytes.
      break;
    }
  }
  return out;
}

// What `fd` holds now, without waiting for more.
std::string read_available(int fd) {
  std::string out;
  pollfd ready{fd, POLLIN, 0};
  // A zero timeout takes only what is already there; POLLHUP with nothing left to read stops the
  // loop.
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

struct ProgramConversation::Running {
  SpawnedProgram spawned;
};

ProgramConversation::ProgramConversation(const std::filesystem::path& program,
                                         const std::vector<std::string>& arguments,
                                         const std::map<std::string, std::string>& environment,
                                         bool nonblocking_pipes)
    : running_(new Running{spawn_with_pipes(program, arguments, environment, {}, nonblocking_pipes)}) {
  // Without this, a write to a program that has ended would kill the test through SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
}

// Dropping the child kills it and reaps it.
ProgramConversation::~ProgramConversation() = default;

std::string ProgramConversation::exchange(std::string_view body) {
  send(body);
  return receive();
}

void ProgramConversation::send(std::string_view body) {
  // A program that ended shows in receive().
  (void)write_all(running_->spawned.input.get(), native_frame(body));
}

// Reads /proc/<pid>/syscall every 2 ms. An unreadable file, or one that does not start with a
// number, counts as not polling.
bool ProgramConversation::wait_until_polling(std::chrono::milliseconds limit) const {
  // The first field of the file is the number of the system call the thread sleeps in.
  const std::string file = "/proc/" + std::to_string(running_->spawned.child.pid()) + "/syscall";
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

// FIONREAD gives the bytes waiting in the output pipe; if the query fails, the answer is false at
// once rather than after the limit.
bool ProgramConversation::wait_until_output_unread(std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int unread = 0;
    if (::ioctl(running_->spawned.output.get(), FIONREAD, &unread) != 0) return false;
    if (unread > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

std::string ProgramConversation::receive() {
  // One deadline covers both the 4-byte length and the body, so a slow reply is cut off at 120
  // seconds in total.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  const int output = running_->spawned.output.get();
  const std::string length = read_some(output, 4, deadline);
  if (length.size() < 4) return "ENDED";
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(length[i]));
  };
  // Little-endian like native_frame: the bytes 05 00 00 00 announce a 5-byte body.
  const std::uint32_t n = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  std::string reply = read_some(output, n, deadline);
  // A short body means the output ended or the deadline passed mid-frame, and the bytes read so
  // far are dropped.
  return reply.size() == n ? reply : "ENDED";
}

ProgramRun ProgramConversation::finish() {
  ProgramRun result;
  SpawnedProgram& spawned = running_->spawned;
  // With a negative pid there is nothing to wait for, so a default run with exit code -1 comes
  // back.
  if (spawned.child.pid() < 0) return result;
  // Closing the input lets the program see end of input and end on its own.
  spawned.input.reset();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // SIZE_MAX reads until the output ends or 120 seconds pass, which also keeps the program from
  // stalling on a full output pipe before wait().
  result.standard_output = read_some(spawned.output.get(), SIZE_MAX, deadline);
  const auto status = spawned.child.wait();
  if (!status) throw std::runtime_error("the program could not be waited for: " + status.error());
  // A process that the program started may still hold standard error, so its end is not waited
  // for; all the program itself wrote is in the pipe by now.
  result.standard_error = read_available(spawned.error.get());
  result.exit_code = exit_code_of(*status);
  return result;
}

}  // namespace quorvane::testing
