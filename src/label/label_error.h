#pragma once

#include <string>

namespace quorvane {

// Why a label could not be rendered. Leaves the subsystem only as its display text.
struct LabelError {
  enum class Kind { InvalidCode, InvalidLogo, FontUnavailable, Image, FileSystem, Svg };

  Kind kind;
  // The wrapped cause for Image, FileSystem and Svg; empty otherwise.
  std::string detail;

  static LabelError invalid_code() { return {Kind::InvalidCode, {}}; }
  static LabelError invalid_logo() { return {Kind::InvalidLogo, {}}; }
  static LabelError font_unavailable() { return {Kind::FontUnavailable, {}}; }
  static LabelError image(std::string cause) { return {Kind::Image, std::move(cause)}; }
  static LabelError file_system(std::string cause) { return {Kind::FileSystem, std::move(cause)}; }
  static LabelError svg(std::string cause) { return {Kind::Svg, std::move(cause)}; }

  bool operator==(const LabelError&) const = default;
};

// "label code must be one uppercase letter followed by digits", "image error: ...", ...
[[nodiscard]] std::string label_error_text(const LabelError& error);

}  // namespace quorvane
