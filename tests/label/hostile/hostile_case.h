/*
 * Shared helpers for the hostile-logo tests: builders for SVG documents and base64 data URLs,
 * pixel probes on a GrayImage, and Expect, which holds either an error text (whole or as a prefix)
 * or a picture check. Each HostileCase pairs a name, used for printing and for the test's name,
 * with a function that builds the logo, so a large input is made only when its case runs.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "label/gray_image.h"

namespace quorvane::testing {

inline constexpr char kSvgNamespaces[] =
    "xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'";

inline std::string svg(std::string_view size, std::string_view body) {
  return "<svg " + std::string(kSvgNamespaces) + " " + std::string(size) + ">" + std::string(body) + "</svg>";
}

inline std::string svg_url(std::string_view document) { return "data:image/svg+xml;base64," + base64(document); }
inline std::string svg_url(const std::vector<std::uint8_t>& gzipped) {
  return "data:image/svg+xml;base64," + base64(gzipped);
}

inline std::uint8_t at(const GrayImage& image, std::uint32_t x, std::uint32_t y) {
  // Pixels are one byte each in rows; y is widened to size_t before multiplying, so the index is
  // computed in size_t.
  return image.pixels[std::size_t{y} * image.width + x];
}

inline bool all_white(const GrayImage& image) {
  return std::all_of(image.pixels.begin(), image.pixels.end(), [](auto p) { return p == 255; });
}

// An empty picture function means the case expects an error, and the test checks picture first to
// tell the two apart.
struct Expect {
  std::string text;  // the error text, or its start when `prefix`
  bool prefix = false;
  std::function<bool(const GrayImage&)> picture;  // when a logo is expected
};

inline Expect error(std::string text) { return {std::move(text), false, {}}; }
inline Expect error_starting(std::string text) { return {std::move(text), true, {}}; }
inline Expect picture(std::function<bool(const GrayImage&)> check) { return {{}, false, std::move(check)}; }

// The test compares a case's text with this one to pick the renderer that runs with the program's
// own time limits.
inline const Expect kTooSlow = error("SVG error: SVG rendering took too long and was stopped");
inline const Expect kMemory = error("image error: Memory limit exceeded");

struct HostileCase {
  std::string name;
  std::function<std::string()> logo;
  Expect expect;
};

inline std::ostream& operator<<(std::ostream& out, const HostileCase& c) { return out << c.name; }

// The cases aimed at this build's SVG library.
std::vector<HostileCase> library_cases();

}  // namespace quorvane::testing
