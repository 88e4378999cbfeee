#include "label/label_error.h"

namespace quorvane {

std::string label_error_text(const LabelError& error) {
  switch (error.kind) {
    case LabelError::Kind::InvalidCode:
      return "label code must be one uppercase letter followed by digits";
    case LabelError::Kind::InvalidLogo:
      return "logo data is missing or invalid";
    case LabelError::Kind::FontUnavailable:
      return "unable to load a system sans-serif font";
    case LabelError::Kind::Image:
      return "image error: " + error.detail;
    case LabelError::Kind::FileSystem:
      return "file system error: " + error.detail;
    case LabelError::Kind::Svg:
      return "SVG error: " + error.detail;
  }
  return {};
}

}  // namespace quorvane
