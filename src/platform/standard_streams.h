#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_stream.h"

namespace quorvane::platform {

// Makes the standard streams raw byte streams: no newline or code-page translation, and a write
// to a pipe that nobody reads any more fails with an error instead of ending the process.
void use_raw_standard_streams();

// Keeps a missing standard input or output missing for good, so that no file the program opens
// later takes its place and receives frames: reading it ends the conversation, and writing to it
// drops the bytes.
void hold_missing_standard_streams();

// The process's standard input and output as one byte stream.
[[nodiscard]] std::unique_ptr<ByteStream> standard_byte_stream();

// The process's arguments as UTF-8 texts, its own path first, or none when one of them is not
// valid Unicode text.
[[nodiscard]] std::optional<std::vector<std::string>> program_arguments(int argc, char** argv);

}  // namespace quorvane::platform
