/*
 * Tests decode_logo and gray_over_white: how strictly data URLs are parsed, which formats are
 * recognised or refused, memory limits, decoder error texts, choosing the format by content rather
 * than media type, and conversion of every PNG colour type to gray over white.
 */
#include "label/logo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "image_fixtures.h"
#include "logo_fixtures.h"
#include "support/logo_decoding.h"

namespace quorvane {
namespace {

using testing::base64;
using testing::decode_logo;
using testing::make_png;
using testing::png_url;
using testing::text_of;

// One row of 67,108,865 pixels of 16-bit RGBA: its RGBA output fits the budget, the rows libpng
// buffers in the file's own layout do not.
std::vector<std::uint8_t> wide_16bit_rgba_png() {
  return {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
      0x49, 0x48, 0x44, 0x52, 0x04, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
      0x10, 0x06, 0x00, 0x00, 0x00, 0x8f, 0x3c, 0x72, 0x5c, 0x00, 0x00, 0x00,
      0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xff, 0xbf, 0x81,
      0x81, 0x81, 0x61, 0x8e, 0x03, 0x00, 0x13, 0x72, 0x03, 0x5b, 0x92, 0x4d,
      0x38, 0x1c, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42,
      0x60, 0x82,
  };
}

// Pure red, green and blue weigh 53, 182 and 18. Alpha 0 gives white whatever the colour, and
// black at alpha 128 gives 127.
TEST(GrayOverWhite, WeighsChannelsAndCompositesOverWhite) {
  struct Case {
    std::uint8_t r, g, b, a, gray;
  };
  const Case cases[] = {
      {0, 0, 0, 255, 0},     {255, 255, 255, 255, 255}, {255, 0, 0, 255, 53},
      {0, 255, 0, 255, 182}, {0, 0, 255, 255, 18},      {0, 0, 0, 0, 255},
      {12, 200, 7, 0, 255},  {0, 0, 0, 128, 127},
  };
  for (const auto& c : cases) {
    const GrayImage gray = gray_over_white({1, 1, {c.r, c.g, c.b, c.a}});
    EXPECT_EQ(gray.pixels.at(0), c.gray) << int(c.r) << "," << int(c.g) << "," << int(c.b) << ","
                                         << int(c.a);
  }
}

TEST(DecodeLogo, RejectsUnusableDataUrlsWithTheirTexts) {
  const std::string png = base64(make_png(1, 1, 0, {0}));
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='2' height='2'/>";
  struct Case {
    std::string name;
    std::string logo;
    std::string text;
  };
  // Malformed URLs, meaning a capital scheme, a missing comma, a line break, missing padding, the
  // URL-safe alphabet or a bad escape, all give one generic text. A capital BASE64 marker is not
  // recognised, so the payload is treated as percent-encoded text and no format is found. GIF,
  // WebP and BMP are identified but refused. The 30000 x 30000 header-only PNG hits the memory
  // limit.
  const Case cases[] = {
      {"empty", "", "logo data is missing or invalid"},
      {"no comma", "data:image/png;base64" + png, "logo data is missing or invalid"},
      {"capital scheme", "DATA:image/png;base64," + png, "logo data is missing or invalid"},
      {"line break in base64", "data:image/png;base64," + png.substr(0, 8) + "\n" + png.substr(8),
       "logo data is missing or invalid"},
      {"missing padding", "data:image/png;base64,QQ", "logo data is missing or invalid"},
      {"url-safe alphabet", "data:image/png;base64,-_-_", "logo data is missing or invalid"},
      {"bad percent escape", "data:image/svg+xml,%zz", "logo data is missing or invalid"},
      {"capital base64 marker is percent-decoded", "data:image/png;BASE64," + png,
       "image error: The image format could not be determined"},
      {"capital svg media type is not svg", "data:IMAGE/SVG+XML," + svg,
       "image error: The image format could not be determined"},
      {"empty payload", "data:image/png;base64,", "image error: The image format could not be determined"},
      {"gif", "data:image/gif;base64," + base64(std::string_view("GIF89a\x01\x00\x01\x00")),
       "image error: The image format GIF is not supported"},
      {"webp", "data:image/webp;base64," + base64(std::string_view("RIFF\x10\0\0\0WEBPVP8 ", 16)),
       "image error: The image format WebP is not supported"},
      {"bmp", "data:image/bmp;base64," + base64(std::string_view("BM\x3a\0\0\0", 6)),
       "image error: The image format BMP is not supported"},
      {"huge png", png_url(testing::make_png_header_only(30000, 30000)),
       "image error: Memory limit exceeded"},
      {"png whose 16-bit rows outweigh the budget", png_url(wide_16bit_rgba_png()),
       "image error: Memory limit exceeded"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_of(decode_logo(c.logo)), c.text) << c.name;
  }
}

TEST(DecodeLogo, MalformedImagesNameTheirFormat) {
  std::vector<std::uint8_t> truncated = make_png(4, 4, 0, std::vector<std::uint8_t>(16, 0));
  // Cutting 20 bytes removes the 12-byte IEND chunk and the end of IDAT.
  truncated.resize(truncated.size() - 20);
  std::vector<std::uint8_t> jpeg = testing::make_gray_jpeg(16, 16, 0);
  jpeg.resize(20);
  for (const auto& [data, prefix] : {std::pair{truncated, std::string("image error: Format error decoding PNG: ")},
                                     std::pair{jpeg, std::string("image error: Format error decoding JPEG: ")}}) {
    const std::string text = text_of(decode_logo(png_url(data)));
    EXPECT_TRUE(text.starts_with(prefix)) << text;
    // The text must go on past the prefix, so it carries the decoder's own message.
    EXPECT_GT(text.size(), prefix.size()) << text;
  }
}

TEST(DecodeLogo, ContentDecidesBetweenPngAndJpeg) {
  const auto png = make_png(2, 1, 2, {255, 0, 0, 0, 0, 255});
  // Red and blue decode to 53 and 18 whatever media type is given, even an empty one.
  for (std::string_view media : {"image/png", "image/jpeg", ""}) {
    const auto logo = decode_logo(png_url(png, media));
    ASSERT_TRUE(logo) << media << ": " << text_of(logo);
    EXPECT_EQ(*logo, (GrayImage{2, 1, {53, 18}})) << media;
  }
  const auto jpeg = decode_logo(png_url(testing::make_gray_jpeg(8, 4, 100), "image/png"));
  ASSERT_TRUE(jpeg) << text_of(jpeg);
  EXPECT_EQ(jpeg->width, 8u);
  EXPECT_EQ(jpeg->height, 4u);
  // The JPEG is lossy even at quality 100, so each pixel may be off by one.
  for (auto p : jpeg->pixels) EXPECT_NEAR(p, 100, 1);
}

TEST(DecodeLogo, EveryPngColourTypeEndsAsGrayOverWhite) {
  struct Case {
    std::string name;
    std::uint8_t color_type;
    std::vector<std::uint8_t> samples;
    std::vector<std::uint8_t> gray;
  };
  // Gray plus alpha at 0 and 128 gives 255 and 127, matching gray_over_white. The RGBA row shows
  // colour ignored when alpha is 0.
  const Case cases[] = {
      {"gray", 0, {0, 200}, {0, 200}},
      {"gray alpha", 4, {0, 0, 0, 128}, {255, 127}},
      {"rgb", 2, {0, 255, 0, 255, 255, 255}, {182, 255}},
      {"rgba transparent and half black", 6, {9, 9, 9, 0, 0, 0, 0, 128}, {255, 127}},
  };
  for (const auto& c : cases) {
    const auto logo = decode_logo(png_url(make_png(2, 1, c.color_type, c.samples)));
    ASSERT_TRUE(logo) << c.name << ": " << text_of(logo);
    EXPECT_EQ(logo->pixels, c.gray) << c.name;
  }
}

}  // namespace
}  // namespace quorvane
