/*
 * Creates and rewrites the program's files on Linux through descriptors. Each new file is created
 * exclusively and never over a link at its name. It is given its exact mode and removed again on
 * failure. A whole-file write goes to a random name beside the target, reaches the disk and is
 * then renamed over the target. Folders are made one level at a time, each below a descriptor of
 * its parent.
 */
#include "base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "base/linux/file_mode.h"
#include "base/linux/unique_fd.h"
#include "base/linux/write_all.h"
#include "base/os_error.h"
#include "base/random_bytes.h"

namespace quorvane {
namespace {

constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kPublicFile = 0644;
constexpr mode_t kPrivateFolder = 0700;

// Creates `path` with exactly `mode`, never through a link and never over an existing file, and
// writes `bytes`; with `durable`, on the disk before it returns. Removes the file again on any
// failure after creating it.
std::expected<void, std::string> write_new_file(const std::filesystem::path& path,
                                                std::string_view bytes, mode_t mode,
                                                bool durable) {
  // O_EXCL fails on any existing name and O_NOFOLLOW fails on a link, so nothing already at the
  // path is ever written.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd.valid()) return std::unexpected(os_error_text(errno));
  int error = make_private(fd.get(), true, mode);
  if (error == 0) error = write_all(fd.get(), bytes).error;
  if (error == 0 && durable && ::fsync(fd.get()) != 0) error = errno;
  if (error == 0) error = fd.close();
  if (error != 0) {
    (void)::unlink(path.c_str());
    return std::unexpected(os_error_text(error));
  }
  return {};
}

// A name beside `path` that no one can guess: ".<name>.<16 hex digits>".
std::filesystem::path temporary_beside(const std::filesystem::path& path) {
  std::array<std::uint8_t, 8> random{};
  fill_random_bytes(random);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = "." + path.filename().string() + ".";
  // For random bytes 0x3f, 0xa0, … and the path a/b, the name becomes a/.b.3fa0…, hidden by its
  // leading dot.
  for (std::uint8_t byte : random) {
    name += kHex[byte >> 4];
    name += kHex[byte & 0xF];
  }
  return path.parent_path() / name;
}

}  // namespace

std::expected<void, std::string> write_whole_file(const std::filesystem::path& path,
                                                  std::string_view bytes, FileReaders readers) {
  const std::filesystem::path temporary = temporary_beside(path);
  const mode_t mode = readers == FileReaders::Owner ? kPrivateFile : kPublicFile;
  // The temporary file is synced to disk before the rename makes it visible at the path.
  if (auto written = write_new_file(temporary, bytes, mode, true); !written) return written;
  // rename replaces whatever name is at the path, a link included, without touching the link's
  // target; on failure the temporary file is removed.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    (void)::unlink(temporary.c_str());
    return std::unexpected(os_error_text(error));
  }
  return {};
}

std::expected<void, std::string> create_new_file(const std::filesystem::path& path,
                                                 std::string_view bytes) {
  return write_new_file(path, bytes, kPrivateFile, false);
}

std::expected<void, std::string> remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return std::unexpected(os_error_text(errno));
  return {};
}

std::expected<void, std::string> create_private_folders(const std::filesystem::path& path,
                                                        std::size_t own_levels) {
  // Splits the path below its root into components; an empty one, as from a trailing slash, is
  // dropped.
  std::vector<std::filesystem::path> names;
  for (const auto& part : path.relative_path()) {
    if (!part.empty()) names.push_back(part);
  }
  // For example, /home/u/.config/q with own_levels 2 gives home, u, .config and q; shared is 2, so
  // .config and q are the program's own. An own_levels above the count makes every level the
  // program's own.
  const std::size_t own = own_levels < names.size() ? own_levels : names.size();
  const std::size_t shared = names.size() - own;

  // Each folder is reached from the one above it, without reading any: the folders above the
  // program's own may be links (a home elsewhere) and may only let us pass.
  UniqueFd folder(::open(path.is_absolute() ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return std::unexpected(os_error_text(errno));
  for (std::size_t i = 0; i < names.size(); ++i) {
    const char* name = names[i].c_str();
    const bool ours = i >= shared;
    // A folder that already exists is no error; created records which levels this call made.
    const bool created = ::mkdirat(folder.get(), name, kPrivateFolder) == 0;
    if (!created && errno != EEXIST) return std::unexpected(os_error_text(errno));
    // Only the program's own levels refuse a link; the shared ones above may be links and are
    // followed.
    const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC | (ours ? O_NOFOLLOW : 0);
    UniqueFd next(::openat(folder.get(), name, flags));
    if (!next.valid()) return std::unexpected(os_error_text(errno));
    // A folder of the program's own, or a new one above them, is kept from others.
    struct stat status {};
    if (::fstat(next.get(), &status) != 0) return std::unexpected(os_error_text(errno));
    const std::optional<mode_t> mode = private_mode(status, created, kPrivateFolder);
    // Shared folders that already existed keep their mode, while new folders and the program's own
    // get what private_mode names.
    if ((created || ours) && mode &&
        ::fchmodat(folder.get(), name, *mode, AT_SYMLINK_NOFOLLOW) != 0) {
      return std::unexpected(os_error_text(errno));
    }
    // The child descriptor replaces the parent, so each step works relative to a folder that is
    // already open.
    folder = std::move(next);
  }
  return {};
}

std::expected<void, std::string> make_file_private(const std::filesystem::path& path) {
  // O_NONBLOCK and O_NOCTTY keep the open from waiting on a FIFO or taking a terminal, since only
  // the mode is changed.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) return {};
    return std::unexpected(os_error_text(errno));
  }
  if (int error = make_private(fd.get(), false, kPrivateFile); error != 0) {
    return std::unexpected(os_error_text(error));
  }
  return {};
}

std::expected<std::vector<std::uint8_t>, std::string> read_whole_file(
    const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(os_error_text(errno));
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(os_error_text(errno));
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

}  // namespace quorvane
