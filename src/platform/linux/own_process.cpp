#include "platform/own_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>

#include "base/os_error.h"

extern char** environ;

namespace quorvane::platform {
namespace {

constexpr const char* kRunningImage = "/proc/self/exe";

bool is_running_image(const std::string& path) {
  struct stat file {};
  struct stat image {};
  return ::stat(path.c_str(), &file) == 0 && ::stat(kRunningImage, &image) == 0 &&
         file.st_dev == image.st_dev && file.st_ino == image.st_ino;
}

}  // namespace

std::expected<std::filesystem::path, std::string> own_executable_path() {
  std::string buffer(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n < 0) {
    return std::unexpected(os_error_text(errno));
  }
  if (static_cast<std::size_t>(n) == buffer.size()) {
    return std::unexpected(os_error_text(ENAMETOOLONG));
  }
  buffer.resize(static_cast<std::size_t>(n));
  // Once an upgrade has replaced or removed the running file, the kernel adds this to its name;
  // the path is still where the program is installed.
  constexpr std::string_view kDeleted = " (deleted)";
  if (buffer.ends_with(kDeleted) && !is_running_image(buffer)) {
    buffer.resize(buffer.size() - kDeleted.size());
  }
  return std::filesystem::path(buffer);
}

std::expected<void, std::string> start_detached(const std::filesystem::path& program,
                                                const std::vector<std::string>& arguments) {
  // Everything the children need is prepared before forking: after fork only async-signal-safe
  // calls are made, since the caller may have other threads.
  std::string program_text = program.string();
  // With the running executable's file gone and nothing installed in its place, the running
  // image itself is started.
  const char* image = program_text.c_str();
  if (::access(image, F_OK) != 0 && errno == ENOENT) {
    if (auto own = own_executable_path(); own && *own == program) image = kRunningImage;
  }
  std::vector<char*> argv;
  argv.push_back(program_text.data());
  std::vector<std::string> argument_copies = arguments;
  for (auto& argument : argument_copies) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);

  // The grandchild reports a failed exec through this pipe; a successful exec closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    return std::unexpected(os_error_text(errno));
  }
  const pid_t middle = ::fork();
  if (middle < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return std::unexpected(os_error_text(error));
  }
  if (middle == 0) {
    ::close(report[0]);
    const pid_t child = ::fork();
    if (child < 0) {
      const int error = errno;
      (void)!::write(report[1], &error, sizeof error);
      ::_exit(1);
    }
    if (child == 0) {
      const int null_fd = ::open("/dev/null", O_RDWR);
      if (null_fd >= 0) {
        ::dup2(null_fd, STDIN_FILENO);
        ::dup2(null_fd, STDOUT_FILENO);
        if (null_fd > STDERR_FILENO) {
          ::close(null_fd);
        }
      }
      ::execve(image, argv.data(), environ);
      const int error = errno;
      (void)!::write(report[1], &error, sizeof error);
      ::_exit(127);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int child_error = 0;
  ssize_t n = 0;
  do {
    n = ::read(report[0], &child_error, sizeof child_error);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof child_error)) {
    return std::unexpected(os_error_text(child_error));
  }
  return {};
}

}  // namespace quorvane::platform
