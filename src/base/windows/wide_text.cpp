/*
 * Converts between UTF-8 and Windows wide text by copying the wide characters to char16_t units
 * and back, reusing the UTF-8 and UTF-16 conversions.
 */
#include "base/windows/wide_text.h"

#include "base/utf8_utf16.h"

namespace quorvane {
namespace {

// A wide character is one UTF-16 code unit on Windows.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::u16string units_of(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

std::optional<std::wstring> wide_from_utf8(std::string_view text) {
  // Checked first because the conversion itself never fails; for valid text the lossy conversion
  // makes no replacements.
  if (!is_valid_utf8(text)) return std::nullopt;
  const std::u16string units = utf16_from_utf8_lossy(text);
  return std::wstring(units.begin(), units.end());
}

std::optional<std::string> utf8_from_wide(std::wstring_view text) {
  const std::u16string units = units_of(text);
  if (!is_valid_utf16(units)) return std::nullopt;
  return utf8_from_utf16_lossy(units);
}

std::string utf8_from_wide_lossy(std::wstring_view text) {
  return utf8_from_utf16_lossy(units_of(text));
}

}  // namespace quorvane
