#include "platform/own_process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>

#include "base/os_error.h"
#include "platform/linux/own_process_linux.h"
#include "platform/linux/owned_child.h"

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
  // With the running executable's file gone and nothing installed in its place, the running
  // image itself is started.
  std::string image = program.string();
  if (::access(image.c_str(), F_OK) != 0 && errno == ENOENT) {
    if (auto own = own_executable_path(); own && *own == program) image = kRunningImage;
  }
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return OwnedChild::start_detached(image, argv);
}

}  // namespace quorvane::platform
