#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvane::platform {

// The pixels of one printed page, rows from the top, white to begin with. They are kept as one
// gray byte each for as long as everything drawn on the page is gray, as labels are, and as three
// bytes each (red, green, blue) from the first colour on: a gray page takes a third of the memory
// and goes out as a gray image.
class PagePixels {
 public:
  PagePixels() = default;
  PagePixels(std::size_t width, std::size_t height)
      : width_(width), pixels_(width * height, 0xFF) {}

  void set(std::size_t x, std::size_t y, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    if (!colour_ && (red != green || red != blue)) to_colour();
    const std::size_t at = y * width_ + x;
    if (colour_) {
      pixels_[at * 3] = red;
      pixels_[at * 3 + 1] = green;
      pixels_[at * 3 + 2] = blue;
    } else {
      pixels_[at] = red;
    }
  }

  [[nodiscard]] bool colour() const { return colour_; }
  // Gray bytes, or red, green and blue bytes once colour() holds.
  [[nodiscard]] const std::vector<std::uint8_t>& data() const { return pixels_; }

 private:
  void to_colour() {
    const std::size_t count = pixels_.size();
    pixels_.resize(count * 3);
    // From the end, so that every gray byte is read before its place is written.
    for (std::size_t i = count; i-- > 0;) {
      const std::uint8_t value = pixels_[i];
      pixels_[i * 3] = value;
      pixels_[i * 3 + 1] = value;
      pixels_[i * 3 + 2] = value;
    }
    colour_ = true;
  }

  std::size_t width_ = 0;
  bool colour_ = false;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace quorvane::platform
