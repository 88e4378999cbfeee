#include "platform/windows/handle_stream.h"

#include <algorithm>
#include <limits>

#include "base/os_error.h"

namespace quorvane::platform {
namespace {

// The errors that the C runtime's read and write report as a bad descriptor: a read then ends
// the input and a write drops its bytes, as for a missing handle.
bool means_no_stream(DWORD error) {
  return error == ERROR_INVALID_HANDLE || error == ERROR_ACCESS_DENIED ||
         error == ERROR_INVALID_TARGET_HANDLE || error == ERROR_DIRECT_ACCESS_HANDLE;
}

HANDLE usable_or_null(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  return ::GetFileType(handle) == FILE_TYPE_UNKNOWN ? nullptr : handle;
}

DWORD chunk_size(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
}

class HandleStream final : public ByteStream {
 public:
  HandleStream(HANDLE input, HANDLE output)
      : input_(usable_or_null(input)), output_(usable_or_null(output)) {}

  ReadResult read_some(std::span<char> buffer) override {
    if (input_ == nullptr) return EndOfInput{};
    DWORD got = 0;
    if (::ReadFile(input_, buffer.data(), chunk_size(buffer.size()), &got, nullptr)) {
      if (got == 0) return EndOfInput{};
      return static_cast<std::size_t>(got);
    }
    const DWORD error = ::GetLastError();
    // A pipe whose writer has gone has ended.
    if (error == ERROR_BROKEN_PIPE || means_no_stream(error)) return EndOfInput{};
    return std::unexpected(os_error_text(static_cast<int>(error)));
  }

  std::expected<void, std::string> write_all(std::string_view bytes) override {
    if (output_ == nullptr) return {};
    while (!bytes.empty()) {
      DWORD wrote = 0;
      if (!::WriteFile(output_, bytes.data(), chunk_size(bytes.size()), &wrote, nullptr)) {
        const DWORD error = ::GetLastError();
        if (means_no_stream(error)) return {};
        return std::unexpected(os_error_text(static_cast<int>(error)));
      }
      // A write that took nothing leaves only the last error to tell why.
      if (wrote == 0) return std::unexpected(last_os_error_text());
      bytes.remove_prefix(wrote);
    }
    return {};
  }

 private:
  HANDLE input_;
  HANDLE output_;
};

}  // namespace

std::unique_ptr<ByteStream> handle_stream(HANDLE input, HANDLE output) {
  return std::make_unique<HandleStream>(input, output);
}

}  // namespace quorvane::platform
