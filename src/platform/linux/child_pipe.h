#pragma once

// The descriptors that a child's standard streams are made of, owned so that every path closes
// them.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <expected>
#include <string>

#include "base/linux/unique_fd.h"
#include "base/os_error.h"

namespace quorvane::platform {

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

// Both ends close on exec; a child gets one only as one of its standard streams.
inline std::expected<Pipe, std::string> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(os_error_text(errno));
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

}  // namespace quorvane::platform
