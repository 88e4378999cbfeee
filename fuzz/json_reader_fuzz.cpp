// Arbitrary bytes through the generic reader and the skipping walk. Whatever is accepted must
// write out and read back as the same value, in both written forms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvane::json;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto value = parse_value(text);
  if (value) {
    auto compact = parse_value(to_compact(*value));
    if (!compact || !(*compact == *value)) std::abort();
    auto pretty = parse_value(to_pretty(*value));
    if (!pretty || !(*pretty == *value)) std::abort();
  } else {
    (void)value.error().text();
  }

  Reader reader(text);
  auto read = reader.read_value();
  Reader skipper(text);
  auto skipped = skipper.skip_value();
  // Skipping and reading agree on what is well-formed, where it ends and what is wrong.
  if (skipped.has_value() != read.has_value()) std::abort();
  if (skipped ? skipper.offset() != reader.offset() : !(skipped.error() == read.error())) {
    std::abort();
  }
  if (read) (void)reader.finish();
  return 0;
}
