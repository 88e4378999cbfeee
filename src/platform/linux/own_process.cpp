#include "platform/own_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>

#include "base/os_error.h"
#include "platform/linux/child_pipe.h"
#include "platform/linux/owned_child.h"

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
  auto report = make_pipe();
  if (!report) return std::unexpected(report.error());
  const pid_t middle_pid = ::fork();
  if (middle_pid < 0) return std::unexpected(os_error_text(errno));
  if (middle_pid == 0) {
    const int report_fd = report->write.get();
    ::close(report->read.get());
    const pid_t child = ::fork();
    if (child < 0) {
      const int error = errno;
      (void)!::write(report_fd, &error, sizeof error);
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
      (void)!::write(report_fd, &error, sizeof error);
      ::_exit(127);
    }
    ::_exit(0);
  }
  // The middle process ends as soon as it has started the grandchild, which is then no child of
  // ours: once the middle is reaped, nothing is left to wait for.
  OwnedChild middle(middle_pid);
  report->write.reset();
  (void)middle.wait();
  int child_error = 0;
  ssize_t n = 0;
  do {
    n = ::read(report->read.get(), &child_error, sizeof child_error);
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(sizeof child_error)) {
    return std::unexpected(os_error_text(child_error));
  }
  return {};
}

}  // namespace quorvane::platform
