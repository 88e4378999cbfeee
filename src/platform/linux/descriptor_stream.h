#pragma once

#include <memory>

#include "platform/byte_stream.h"

namespace quorvane::platform {

// The byte stream that reads `input_fd` and writes `output_fd`; it never closes them. A
// descriptor that is not open counts as missing.
[[nodiscard]] std::unique_ptr<ByteStream> descriptor_stream(int input_fd, int output_fd);

}  // namespace quorvane::platform
