/*
 * Holds the rules a settings record must meet before it is stored, and the clean-up applied to
 * prefix lists. validate_settings checks paper size, DPI, offsets, scale, prefixes and logo in
 * that order, and returns only the first failing rule's message. The page's save runs
 * normalize_prefixes on the list before validating.
 */
#include "store/settings_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "base/unicode.h"

namespace quorvane {
namespace {

constexpr std::size_t kMaxLogoBytes = 650'000;

// 40 x 14 mm in inches, as single-precision values.
constexpr float kP21WidthIn = 1.5748031F;
constexpr float kP21HeightIn = 0.55118114F;
constexpr float kP21Tolerance = 0.001F;

bool is_capital_letter(std::string_view text) {
  return text.size() == 1 && text[0] >= 'A' && text[0] <= 'Z';
}

bool paper_size_ok(float width, float height) {
  // The preset sizes must match exactly, so 2.0001 x 1.0 is not accepted as the 2x1 preset.
  if ((width == 2.0F && height == 1.0F) || (width == 3.0F && height == 2.0F) ||
      (width == 4.0F && height == 2.0F)) {
    return true;
  }
  // NaN fails both comparisons.
  return std::fabs(width - kP21WidthIn) < kP21Tolerance &&
         std::fabs(height - kP21HeightIn) < kP21Tolerance;
}

bool logo_ok(const std::string& logo) {
  static constexpr std::string_view kPrefixes[] = {"data:image/png;", "data:image/jpeg;",
                                                   "data:image/svg+xml;", "data:image/svg+xml,"};
  const bool known_kind = std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                                      [&](std::string_view prefix) { return logo.starts_with(prefix); });
  return known_kind && logo.size() <= kMaxLogoBytes;
}

}  // namespace

std::optional<std::string> validate_settings(const AppSettings& settings) {
  if (!paper_size_ok(settings.paperWidthIn, settings.paperHeightIn)) {
    return "Paper size must be 2x1, 3x2, 4x2 inches, or NELKO P21 40x14mm";
  }
  if (settings.dpi != 203 && settings.dpi != 300) {
    return "DPI must be 203 or 300";
  }
  // Written as a negated comparison so that a NaN offset, like a NaN scale below, fails the rule.
  if (!(std::fabs(settings.offsetXMm) <= 3.0F && std::fabs(settings.offsetYMm) <= 3.0F)) {
    return "Calibration offsets must be between -3mm and 3mm";
  }
  if (!(settings.scalePercent >= 95.0F && settings.scalePercent <= 105.0F)) {
    return "Scale must be between 95% and 105%";
  }
  // An empty list passes this letter check and is caught by the next rule.
  if (!std::all_of(settings.prefixes.begin(), settings.prefixes.end(),
                   [](std::string_view prefix) { return is_capital_letter(prefix); })) {
    return "Prefixes must be uppercase letters A-Z";
  }
  if (settings.prefixes.empty()) {
    return "At least one random listing prefix is required";
  }
  if (settings.logoData && !logo_ok(*settings.logoData)) {
    return "Logo must be a PNG, JPEG, or SVG smaller than 650 KB after resizing";
  }
  return std::nullopt;
}

TextList normalize_prefixes(const TextList& prefixes) {
  // At most the 26 letters remain, in order: marking them keeps no copy of a long list.
  std::array<bool, 26> kept_letters{};
  for (std::string_view prefix : prefixes) {
    // For [" b", "a", "B", "ab"] the marks are A and B, since "ab" is two letters, so the result
    // is ["A", "B"].
    const std::string upper = to_upper_full(trim_white_space(prefix));
    if (is_capital_letter(upper)) kept_letters[static_cast<std::size_t>(upper[0] - 'A')] = true;
  }
  TextList kept;
  for (std::size_t letter = 0; letter < kept_letters.size(); ++letter) {
    const char capital = static_cast<char>('A' + letter);
    if (kept_letters[letter]) kept.push_back(std::string_view(&capital, 1));
  }
  return kept;
}

}  // namespace quorvane
