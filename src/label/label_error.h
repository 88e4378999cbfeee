#pragma once

#include <string>

namespace quorvane {

// Why a label could not be rendered. `detail` is the wrapped cause for Image, FileSystem and
// Svg; the other kinds carry none. Leaves the subsystem only as its display text.
class LabelError {
 public:
  enum class Kind { InvalidCode, InvalidLogo, FontUnavailable, Image, FileSystem, Svg };

  static LabelError invalid_code() { return LabelError(Kind::InvalidCode, {}); }
  static LabelError invalid_logo() { return LabelError(Kind::InvalidLogo, {}); }
  static LabelError font_unavailable() { return LabelError(Kind::FontUnavailable, {}); }
  static LabelError image(std::string cause) { return LabelError(Kind::Image, std::move(cause)); }
  static LabelError file_system(std::string cause) {
    return LabelError(Kind::FileSystem, std::move(cause));
  }
  static LabelError svg(std::string cause) { return LabelError(Kind::Svg, std::move(cause)); }

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] const std::string& detail() const { return detail_; }

  // The display text, such as "label code must be one uppercase letter followed by digits" or
  // "image error: ...".
  [[nodiscard]] std::string text() const;

  bool operator==(const LabelError&) const = default;

 private:
  LabelError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_;
  std::string detail_;
};

}  // namespace quorvane
