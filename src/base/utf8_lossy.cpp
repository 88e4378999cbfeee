/*
 * Copies bytes one lead byte at a time, keeping each well-formed UTF-8 sequence as it is and
 * writing the encoded U+FFFD for each piece that is not.
 */
#include "base/utf8_lossy.h"

namespace quorvane {

std::string utf8_lossy(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out += bytes[i++];
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // Leads C0, C1 and F5 to FF start nothing and are replaced one byte at a time.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // The narrowed second-byte ranges rule out overlong forms (E0, F0), surrogates (ED) and
      // values above U+10FFFF (F4).
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    if (length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    // The second byte has a narrower range for some leads; the rest are plain continuations.
    std::size_t good = 1;
    while (good < length && i + good < bytes.size()) {
      auto byte = static_cast<unsigned char>(bytes[i + good]);
      unsigned char min = good == 1 ? low : 0x80;
      unsigned char max = good == 1 ? high : 0xBF;
      if (byte < min || byte > max) break;
      ++good;
    }
    if (good == length) {
      out.append(bytes.substr(i, length));
    } else {
      out += kReplacement;
    }
    // Skips only the bytes accepted so far, so a sequence cut short is one U+FFFD and the byte
    // that stopped it is read again as a lead: E2 82 41 gives U+FFFD, then A.
    i += good;
  }
  return out;
}

}  // namespace quorvane
