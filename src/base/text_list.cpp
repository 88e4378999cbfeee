/*
 * Encodes and decodes the length prefix in front of each TextList entry, and steps through the
 * buffer by those lengths.
 */
#include "base/text_list.h"

namespace quorvane {
namespace {

// The length at `at`, and `at` moved past it.
std::size_t read_length(const char*& at) {
  std::size_t length = 0;
  // For example, 300 is stored as the bytes 0xAC, 0x02, and reading them gives 0x2C | 2 << 7 =
  // 300.
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    length |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return length;
  }
}

}  // namespace

std::string_view TextList::const_iterator::operator*() const {
  // Reads from a copy of the position, so dereferencing leaves the iterator where it is.
  const char* text = at_;
  const std::size_t length = read_length(text);
  return {text, length};
}

TextList::const_iterator& TextList::const_iterator::operator++() {
  const std::size_t length = read_length(at_);
  at_ += length;
  return *this;
}

void TextList::push_back(std::string_view text) {
  std::size_t length = text.size();
  while (length >= 0x80) {
    bytes_.push_back(static_cast<char>((length & 0x7F) | 0x80));
    length >>= 7;
  }
  bytes_.push_back(static_cast<char>(length));
  bytes_.append(text);
  ++count_;
}

}  // namespace quorvane
