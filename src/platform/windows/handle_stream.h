#pragma once

#include <windows.h>

#include <memory>

#include "platform/byte_stream.h"

namespace quorvane::platform {

// The byte stream that reads `input` and writes `output`; it never closes them. A handle that is
// null, invalid or of no known file type counts as missing.
[[nodiscard]] std::unique_ptr<ByteStream> handle_stream(HANDLE input, HANDLE output);

}  // namespace quorvane::platform
