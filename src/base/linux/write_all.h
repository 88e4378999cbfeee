#pragma once

#include <cstddef>
#include <string_view>

namespace quorvane {

// How far write_all() got: `error` is 0 when every byte went, or the errno of the write that
// failed (EIO for one that wrote nothing); `written` counts the bytes that went before it.
struct WriteAllResult {
  std::size_t written = 0;
  int error = 0;
};

// Writes `bytes` to `fd`, going on after an interruption or a partial write.
[[nodiscard]] WriteAllResult write_all(int fd, std::string_view bytes);

}  // namespace quorvane
