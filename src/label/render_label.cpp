/*
 * Turns a valid label code into a grayscale PNG file: starts decoding the optional logo, computes
 * the label layout, picks a bold sans-serif face and shrinks the text until the code fits, then
 * draws logo and glyphs on a white label. The label is then scaled and shifted by the calibration
 * onto a white canvas of the same size and written under a fresh random name. Logo decoding runs
 * alongside and is collected through take_logo, so each failure before that point goes through
 * fail and a logo error takes precedence.
 */
#include "label/render_label.h"

#include <cmath>

#include "base/file_io.h"
#include "base/uuid.h"
#include "label/font_database.h"
#include "label/label_code.h"
#include "label/label_geometry.h"
#include "label/logo.h"
#include "label/numeric.h"
#include "label/png_writer.h"
#include "label/raster_image.h"
#include "label/resample.h"
#include "label/sans_serif_family.h"
#include "label/svg_renderer_process.h"
#include "label/text_layout.h"
#include "platform/known_folders.h"

namespace quorvane {

namespace {

constexpr std::uint16_t kBold = 700;

// True when every glyph's box lies inside the text box; an empty glyph list fits.
bool fits(const std::vector<PositionedGlyph>& glyphs, const TextBox& box) {
  const float right = box.left + box.width;
  const float bottom = box.top + box.height;
  for (const auto& g : glyphs) {
    if (g.x < box.left || g.x + static_cast<float>(g.width) > right || g.y < box.top ||
        g.y + static_cast<float>(g.height) > bottom) {
      return false;
    }
  }
  return true;
}

// Coverage 0 leaves the white background; any other value replaces the pixel with 255 - v, so full
// coverage gives black. Pixels are overwritten, not blended, and parts outside the label are
// skipped.
void draw_glyphs(GlyphFont& font, const std::vector<PositionedGlyph>& glyphs, GrayImage& label) {
  const std::int64_t width = label.width;
  const std::int64_t height = label.height;
  for (const auto& glyph : glyphs) {
    const std::vector<std::uint8_t> coverage = font.rasterize(glyph);
    // Positions round half away from zero and saturate to 32 bits; held in 64 bits, so adding a
    // row or column index cannot overflow.
    const std::int64_t gx = label_math::to_s32(label_math::round_half_away(glyph.x));
    const std::int64_t gy = label_math::to_s32(label_math::round_half_away(glyph.y));
    for (std::uint32_t r = 0; r < glyph.height; ++r) {
      const std::int64_t y = gy + r;
      if (y < 0 || y >= height) continue;
      for (std::uint32_t c = 0; c < glyph.width; ++c) {
        const std::int64_t x = gx + c;
        const std::uint8_t v = coverage[std::size_t{r} * glyph.width + c];
        if (v == 0 || x < 0 || x >= width) continue;
        label.pixels[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(255 - v);
      }
    }
  }
}

// The resampler's single-precision pass over width x target height dominates the memory use.
bool within_image_budget(std::uint32_t width, std::uint32_t height) {
  return std::uint64_t{width} * height * sizeof(float) <= kImageMemoryLimit;
}

}  // namespace

std::expected<std::filesystem::path, LabelError> render_label(
    std::string_view code, const AppSettings& settings, const std::filesystem::path& labels_folder) {
  return render_label(code, settings, labels_folder, SvgRendererProcess::beside_this_program());
}

std::expected<std::filesystem::path, LabelError> render_label(
    std::string_view code, const AppSettings& settings, const std::filesystem::path& labels_folder,
    const SvgRasterizer& svg) {
  if (!is_valid_label_code(code)) return std::unexpected(LabelError::invalid_code());

  // An SVG logo is drawn in its own process while the font is found and the code laid out; the
  // logo's failure still comes before any later one.
  std::optional<LogoDecoding> decoding;
  if (settings.logoData) decoding.emplace(start_logo_decoding(*settings.logoData, svg));
  std::optional<GrayImage> logo;
  // Collects the logo at most once: a second call finds decoding empty and returns nothing.
  const auto take_logo = [&]() -> std::optional<LabelError> {
    if (!decoding) return std::nullopt;
    auto decoded = decoding->finish();
    decoding.reset();
    if (!decoded) return std::move(decoded.error());
    logo = std::move(*decoded);
    return std::nullopt;
  };
  // Finishes the logo process first, so its error, if any, is returned instead of `error`.
  const auto fail = [&](LabelError error) {
    if (auto logo_error = take_logo()) return std::unexpected(std::move(*logo_error));
    return std::unexpected(std::move(error));
  };

  // The text box depends on there being a logo, not on its size.
  const std::optional<PixelSize> some_logo =
      settings.logoData ? std::optional<PixelSize>(PixelSize{1, 1}) : std::nullopt;
  // This first layout fixes the label and text box; the second, with the real logo size, places
  // the logo.
  const LabelLayout text_layout = compute_label_layout(settings, some_logo);
  const Calibration calibration = compute_calibration(settings, text_layout.label);
  // Stored settings are trusted, but a damaged row must not take the process down.
  if (!within_image_budget(text_layout.label.width, text_layout.label.height) ||
      !within_image_budget(text_layout.label.width, calibration.scaled.height) ||
      !within_image_budget(calibration.scaled.width, calibration.scaled.height)) {
    // Checks the label, the resampler's intermediate for the calibration resize (label width by
    // scaled height) and the scaled image, before the font scan.
    return fail(LabelError::image("Memory limit exceeded"));
  }

  std::optional<GlyphFont> font;
  {
    FontDatabase database(sans_serif_family_name());
    const std::vector<std::filesystem::path> folders = platform::font_folders();
    database.scan_folders(folders);
    const auto face = database.query_sans_serif(kBold, kStretchNormal, FontStyle::Normal);
    if (!face) return fail(LabelError::font_unavailable());
    auto bytes = load_label_font(database, *face);
    if (!bytes) return fail(LabelError::font_unavailable());
    font = GlyphFont::load(std::move(*bytes), database.faces()[*face].index);
    if (!font) return fail(LabelError::font_unavailable());
  }

  const TextBox box{static_cast<float>(text_layout.text_left), static_cast<float>(text_layout.text_top),
                    static_cast<float>(text_layout.text_box.width),
                    static_cast<float>(text_layout.text_box.height)};
  // A size the rasteriser refuses does not fit; when it refuses the last size tried too, the
  // label would come out without its code.
  float size = text_layout.first_text_size;
  auto glyphs = font->layout_line(code, size, box);
  // Shrinks by 2 until the glyphs fit or the size is 10 or below: from 16 it tries 14, 12, 10 and
  // stops. Glyphs that still do not fit are drawn anyway and clipped at the label's edge.
  while ((!glyphs || !fits(*glyphs, box)) && size > 10.0F) {
    size -= 2.0F;
    glyphs = font->layout_line(code, size, box);
  }
  if (!glyphs) return fail(LabelError::image(std::move(glyphs.error())));

  // Collected only now, after the font work, so the two ran side by side.
  if (auto logo_error = take_logo()) return std::unexpected(std::move(*logo_error));
  const std::optional<PixelSize> logo_size =
      logo ? std::optional<PixelSize>(PixelSize{logo->width, logo->height}) : std::nullopt;
  const LabelLayout layout = compute_label_layout(settings, logo_size);
  GrayImage label{layout.label.width, layout.label.height,
                  std::vector<std::uint8_t>(std::size_t{layout.label.width} * layout.label.height, 255)};
  if (logo) {
    // The logo is scaled to the box the second layout gives it and released before the glyphs are
    // drawn.
    const GrayImage fitted = resize_lanczos3(*logo, layout.logo.width, layout.logo.height);
    logo.reset();
    copy_clipped(fitted, label, layout.logo_x, layout.logo_y);
  }
  draw_glyphs(*font, *glyphs, label);

  if (auto created = create_private_folders(labels_folder, 1); !created) {
    return std::unexpected(LabelError::file_system(std::move(created.error())));
  }
  // A fresh random name each time; write_gray_png refuses a path that already exists.
  const std::filesystem::path path =
      labels_folder / ("label-" + format_uuid(random_uuid_v4()) + ".png");

  // Calibrated at 100 % and no offset, the label is its own final image.
  const bool unchanged = calibration.scaled.width == label.width &&
                         calibration.scaled.height == label.height && calibration.x == 0 &&
                         calibration.y == 0;
  // Otherwise the label is scaled to the calibrated size and placed at the offset on a white
  // canvas of the label's size: a 600 x 300 label scaled to 588 x 294 at (6, 3) leaves a white
  // border, and parts pushed outside are cut off.
  GrayImage final_image = unchanged ? std::move(label)
                                    : GrayImage{label.width, label.height,
                                                std::vector<std::uint8_t>(label.pixels.size(), 255)};
  if (!unchanged) {
    const GrayImage scaled =
        resize_lanczos3(label, calibration.scaled.width, calibration.scaled.height);
    copy_clipped(scaled, final_image, calibration.x, calibration.y);
  }

  if (auto written = write_gray_png(path, final_image); !written) {
    return std::unexpected(LabelError::image(std::move(written.error())));
  }
  return path;
}

}  // namespace quorvane
