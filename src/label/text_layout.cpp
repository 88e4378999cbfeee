/*
 * Wraps one FreeType face for laying out and drawing a single line of text. load keeps the font
 * bytes inside Impl, because FreeType reads from them for as long as the face lives. layout_line
 * measures each glyph's unhinted outline, moves a pen by kerning and linear advances, then centres
 * the line in the box. rasterize reloads the glyph at the size recorded during layout and draws it
 * into a coverage buffer. It draws only when the outline's pixel box still equals the size that
 * layout stored.
 */
#include "label/text_layout.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

#include "base/utf8_utf16.h"

namespace quorvane {

// Owns the library, the face and the bytes the face reads from.
struct GlyphFont::Impl {
  std::vector<std::uint8_t> bytes;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // Here -1 means no size has been set yet; a scaled size is at least 1, so the first call always
  // sets one.
  FT_F26Dot6 current_size = -1;

  ~Impl() {
    // The face belongs to the library, so it is released first.
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }

  // FreeType's error code; 0 when the size is set.
  FT_Error set_size(float size) {
    // FreeType treats a zero size as unset; the smallest step stands in for it.
    const FT_F26Dot6 scaled = std::max<FT_F26Dot6>(1, std::lround(size * 64.0F));
    // Repeated calls at the same size skip FreeType.
    if (scaled == current_size) return 0;
    // In 26.6 fixed point at 72 dpi one point is one pixel: size 12.5 becomes 800.
    if (const FT_Error error = FT_Set_Char_Size(face, 0, scaled, 72, 72); error != 0) return error;
    // The size is recorded only after FreeType accepts it.
    current_size = scaled;
    return 0;
  }

  // Loads the unhinted outline of a glyph at the current size; false for a bitmap-only or
  // missing glyph.
  bool load_outline(FT_UInt index) {
    // Without hinting, layout and rasterize see the same outline box, and that box agrees with the
    // linear advances.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
    return face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
  }
};

namespace {

// Pixel bounds of the loaded outline: left and bottom edges, and the size.
struct OutlineBox {
  long left = 0;
  long bottom = 0;
  long top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The control box is in 26.6 units and is widened to whole pixels. For example, xMin 70 and xMax
// 600 give left 1, right 10 and width 9.
OutlineBox outline_box(FT_Outline* outline) {
  FT_BBox box;
  FT_Outline_Get_CBox(outline, &box);
  OutlineBox out;
  // An empty outline, such as a space, gets a zero-sized box.
  if (box.xMax <= box.xMin || box.yMax <= box.yMin) return out;
  out.left = static_cast<long>(std::floor(box.xMin / 64.0));
  out.bottom = static_cast<long>(std::floor(box.yMin / 64.0));
  out.top = static_cast<long>(std::ceil(box.yMax / 64.0));
  const long right = static_cast<long>(std::ceil(box.xMax / 64.0));
  out.width = static_cast<std::uint32_t>(right - out.left);
  out.height = static_cast<std::uint32_t>(out.top - out.bottom);
  return out;
}

std::vector<std::uint32_t> code_points(std::string_view text) {
  std::vector<std::uint32_t> out;
  for_each_character(text,
                     [&](const DecodedCharacter& c, std::size_t) { out.push_back(c.code_point); });
  return out;
}

}  // namespace

GlyphFont::GlyphFont(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlyphFont::GlyphFont(GlyphFont&&) noexcept = default;
GlyphFont& GlyphFont::operator=(GlyphFont&&) noexcept = default;
GlyphFont::~GlyphFont() = default;

std::optional<GlyphFont> GlyphFont::load(std::vector<std::uint8_t> bytes, std::uint32_t face_index) {
  auto impl = std::make_unique<Impl>();
  impl->bytes = std::move(bytes);
  if (FT_Init_FreeType(&impl->library) != 0) return std::nullopt;
  if (FT_New_Memory_Face(impl->library, impl->bytes.data(), static_cast<FT_Long>(impl->bytes.size()),
                         static_cast<FT_Long>(face_index), &impl->face) != 0) {
    // Cleared so that the destructor frees only a face that was created.
    impl->face = nullptr;
    return std::nullopt;
  }
  // Bitmap-only faces are refused, because both layout and drawing need outlines; the Impl is
  // freed here.
  if (!FT_IS_SCALABLE(impl->face)) return std::nullopt;
  return GlyphFont(std::move(impl));
}

std::expected<std::vector<PositionedGlyph>, std::string> GlyphFont::layout_line(
    std::string_view text, float size, const TextBox& box) {
  std::vector<PositionedGlyph> glyphs;
  if (const FT_Error error = impl_->set_size(size); error != 0) {
    // FreeType returns null here when it was built without error strings.
    const char* reason = FT_Error_String(error);
    return std::unexpected(reason != nullptr ? std::string(reason)
                                             : "FreeType error " + std::to_string(error));
  }
  FT_Face face = impl_->face;
  const float units = static_cast<float>(face->units_per_EM);
  const float ascent = static_cast<float>(face->ascender) * size / units;
  const float line_height = static_cast<float>(face->height) * size / units;
  const bool kerning = FT_HAS_KERNING(face);

  // Holds each glyph's top edge until the baseline is known.
  struct Placed {
    PositionedGlyph glyph;
    long top = 0;
  };
  std::vector<Placed> placed;
  float pen = 0.0F;
  FT_UInt previous = 0;
  for (std::uint32_t cp : code_points(text)) {
    const FT_UInt index = FT_Get_Char_Index(face, cp);
    // The first glyph has no kerning, and neither does a glyph after a missing one (index 0).
    // Kerning comes back in 26.6 units.
    if (kerning && previous != 0) {
      FT_Vector delta;
      if (FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &delta) == 0) {
        pen += static_cast<float>(delta.x) / 64.0F;
      }
    }
    previous = index;
    Placed p;
    p.glyph.glyph_index = index;
    p.glyph.size = size;
    float advance = 0.0F;
    // A glyph with no outline stays zero-sized and moves the pen by nothing.
    if (impl_->load_outline(index)) {
      const OutlineBox outline = outline_box(&face->glyph->outline);
      p.glyph.x = pen + static_cast<float>(outline.left);
      p.glyph.width = outline.width;
      p.glyph.height = outline.height;
      p.top = outline.top;
      // linearHoriAdvance is 16.16 fixed point.
      advance = static_cast<float>(face->glyph->linearHoriAdvance) / 65536.0F;
    }
    pen += advance;
    placed.push_back(p);
  }

  const float x0 = box.left + (box.width - pen) / 2.0F;
  // Box top 0, height 40, line height 30 and ascent 24 give a baseline at 29.
  const float baseline = box.top + (box.height - line_height) / 2.0F + ascent;
  for (Placed& p : placed) {
    p.glyph.x += x0;
    // Because y grows downwards, the bitmap's top is the outline's top measured above the
    // baseline.
    p.glyph.y = baseline - static_cast<float>(p.top);
    glyphs.push_back(p.glyph);
  }
  return glyphs;
}

std::vector<std::uint8_t> GlyphFont::rasterize(const PositionedGlyph& glyph) {
  std::vector<std::uint8_t> coverage(std::size_t{glyph.width} * glyph.height, 0);
  // On any failure the caller gets the all-zero buffer, meaning no ink.
  if (coverage.empty() || impl_->set_size(glyph.size) != 0 || !impl_->load_outline(glyph.glyph_index)) {
    return coverage;
  }
  FT_Outline* outline = &impl_->face->glyph->outline;
  const OutlineBox box = outline_box(outline);
  // A box that differs from the one used in layout would not fit the buffer, so nothing is drawn.
  if (box.width != glyph.width || box.height != glyph.height) return coverage;
  // Moves the outline's bottom-left corner onto the bitmap's origin, in 26.6 units.
  FT_Outline_Translate(outline, -box.left * 64, -box.bottom * 64);
  FT_Bitmap bitmap{};
  bitmap.rows = glyph.height;
  bitmap.width = glyph.width;
  bitmap.pitch = static_cast<int>(glyph.width);
  bitmap.buffer = coverage.data();
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  // One byte per pixel with the pitch equal to the width: rows carry no padding.
  bitmap.num_grays = 256;
  // The bitmap's first row is its top; FreeType fills rows from the top for a positive pitch.
  FT_Outline_Get_Bitmap(impl_->library, outline, &bitmap);
  return coverage;
}

}  // namespace quorvane
