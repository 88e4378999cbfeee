#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "json/deserializer.h"
#include "json/reader.h"

namespace quorvane::json {

// Runs `read` on typed reading straight from the text, then requires that only white space
// follows. Every failure carries the point where reading stopped.
[[nodiscard]] std::expected<void, Error> read_whole_text(
    std::string_view text, const std::function<std::expected<void, Error>(Deserializer&)>& read);

// The same for a `read` that returns what it read.
template <class Read>
auto read_text(std::string_view text, Read&& read) -> decltype(read(std::declval<Deserializer&>())) {
  std::optional<decltype(read(std::declval<Deserializer&>()))> result;
  auto whole = read_whole_text(text, [&](Deserializer& source) -> std::expected<void, Error> {
    result.emplace(read(source));
    if (!*result) return std::unexpected(result->error());
    return {};
  });
  if (!whole) return std::unexpected(whole.error());
  return std::move(*result);
}

// Typed reading of a record from text that an earlier pass has read whole without a fault,
// standing in for a buffered copy of it: failures are those of a buffered value, without
// positions, and an array read as a record counts all of its elements ("invalid length {n},
// expected {count} elements in sequence"). Reading the text again costs nothing lasting, where a
// copy would cost a multiple of it.
[[nodiscard]] std::expected<void, Error> read_buffered_record(Reader& reader,
                                                              std::string_view expected,
                                                              RecordVisitor& visitor);

// The same record from the remaining elements of an array whose opening bracket, and perhaps
// elements before them, the reader has consumed (`first` as for Reader::next_element); the
// closing bracket is consumed too.
[[nodiscard]] std::expected<void, Error> read_buffered_record_elements(Reader& reader,
                                                                       RecordVisitor& visitor,
                                                                       bool& first);

}  // namespace quorvane::json
