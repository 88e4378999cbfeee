// Arbitrary frame bodies through the request decoder: every body is either a request or an error
// text, never a crash, a leak or a read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "service/request_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const char> body(reinterpret_cast<const char*>(data), size);
  auto request = quorvane::parse_native_request(body);
  if (!request && request.error().text().empty()) std::abort();
  return 0;
}
