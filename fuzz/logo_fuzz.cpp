// Feeds arbitrary logo data URLs through decoding; any crash, leak or undefined behaviour is a
// fault, every failure must come back as a LabelError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "label/logo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto logo = quorvane::decode_logo(text);
  if (logo && logo->pixels.size() != std::size_t{logo->width} * logo->height) __builtin_trap();
  return 0;
}
