/*
 * Decodes a logo data URL. The payload is Base64- or percent-decoded; an SVG, chosen by media
 * type, goes to the rasterizer to finish later, and any other content is decoded as a raster image
 * and turned to gray over white at once.
 */
#include "label/logo.h"

#include <vector>

#include "label/data_url.h"
#include "label/raster_image.h"

namespace quorvane {

LogoDecoding start_logo_decoding(std::string_view logo_data, const SvgRasterizer& svg) {
  const std::optional<DataUrl> url = split_data_url(logo_data);
  if (!url) return LogoDecoding(std::unexpected(LabelError::invalid_logo()));
  const std::optional<std::vector<std::uint8_t>> bytes =
      url->base64 ? decode_base64(url->payload) : percent_decode(url->payload);
  if (!bytes) return LogoDecoding(std::unexpected(LabelError::invalid_logo()));

  // The comparison is exact, so a differently capitalized media type takes the raster path.
  if (url->media_type == "image/svg+xml") return LogoDecoding(svg.start(*bytes));
  auto rgba = decode_raster_image(*bytes);
  if (!rgba) return LogoDecoding(std::unexpected(LabelError::image(std::move(rgba.error()))));
  return LogoDecoding(gray_over_white(*rgba));
}

}  // namespace quorvane
