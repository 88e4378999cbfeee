#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvane {

// One glyph of a laid-out line: its bitmap's top-left corner (y grows downwards), the bitmap's
// size in pixels and the em size it was laid out at.
struct PositionedGlyph {
  std::uint32_t glyph_index = 0;
  float x = 0;
  float y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float size = 0;
};

struct TextBox {
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;
};

// A FreeType face loaded from font file bytes, which it keeps for its lifetime.
class GlyphFont {
 public:
  // Nothing when the bytes hold no loadable face at that index.
  [[nodiscard]] static std::optional<GlyphFont> load(std::vector<std::uint8_t> bytes,
                                                     std::uint32_t face_index);
  GlyphFont(GlyphFont&&) noexcept;
  GlyphFont& operator=(GlyphFont&&) noexcept;
  ~GlyphFont();

  // Lays the text out as one line at the em size, centred both ways in the box. Fails with the
  // rasteriser's reason when it refuses the size.
  [[nodiscard]] std::expected<std::vector<PositionedGlyph>, std::string> layout_line(
      std::string_view text, float size, const TextBox& box);

  // The glyph's coverage, width x height bytes, 0 no ink to 255 full ink.
  [[nodiscard]] std::vector<std::uint8_t> rasterize(const PositionedGlyph& glyph);

 private:
  struct Impl;
  explicit GlyphFont(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvane
