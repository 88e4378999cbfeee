/*
 * Maps each error kind to its display text and appends the detail for the kinds that wrap a cause.
 */
#include "label/label_error.h"

namespace quorvane {

std::string LabelError::text() const {
  switch (kind_) {
    case Kind::InvalidCode:
      return "label code must be one uppercase letter followed by digits";
    case Kind::InvalidLogo:
      return "logo data is missing or invalid";
    case Kind::FontUnavailable:
      return "unable to load a system sans-serif font";
    case Kind::Image:
      return "image error: " + detail_;
    case Kind::FileSystem:
      return "file system error: " + detail_;
    case Kind::Svg:
      return "SVG error: " + detail_;
  }
  // Reached only when kind_ holds a value outside the listed enumerators.
  return {};
}

}  // namespace quorvane
