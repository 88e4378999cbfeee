#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "label/svg_helper/svg_rasterize.h"
#include "label/svg_reply.h"

namespace quorvane {
namespace {

std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

#ifdef _WIN32
// nanosvg's anti-aliasing of an edge depends a little on where its surface starts: up to about
// 5 percent on a thin stroke. A piece drawn at the wrong place differs by far more.
constexpr int kTolerance = 16;
#else
constexpr int kTolerance = 0;
#endif

// Where two images differ by more than the tolerance, for a failure message; empty when they
// do not.
std::string differences(const GrayImage& pieces, const GrayImage& whole) {
  if (pieces.width != whole.width || pieces.height != whole.height) return "sizes differ";
  std::string out;
  std::size_t count = 0;
  for (std::size_t i = 0; i < whole.pixels.size(); ++i) {
    if (std::abs(pieces.pixels[i] - whole.pixels[i]) <= kTolerance) continue;
    if (++count <= 8) {
      out += " (" + std::to_string(i % whole.width) + "," + std::to_string(i / whole.width) + ") " +
             std::to_string(pieces.pixels[i]) + " for " + std::to_string(whole.pixels[i]);
    }
  }
  return count == 0 ? std::string() : std::to_string(count) + " pixels differ:" + out;
}

// A canvas drawn piece by piece gives the pixels of the same canvas drawn at once, also where
// shapes, strokes, gradients and transparency cross the pieces' edges.
TEST(SvgTiles, PiecesMatchTheWholeCanvas) {
  const std::string document =
      "<svg xmlns='http://www.w3.org/2000/svg' width='61' height='37'>"
      "<defs><linearGradient id='g'><stop offset='0' stop-color='black'/>"
      "<stop offset='1' stop-color='white' stop-opacity='0.3'/></linearGradient></defs>"
      "<rect x='2.5' y='3.3' width='50' height='30' rx='7' fill='url(#g)' stroke='black' stroke-width='3'/>"
      "<circle cx='40' cy='18' r='15.7' fill='rgb(90,20,200)' fill-opacity='0.5'/>"
      "<path d='M0 37 L61 0' stroke='black' stroke-width='0.7'/></svg>";
  const SvgRenderResult whole = rasterize_svg(bytes(document));
  ASSERT_TRUE(whole) << whole.error().text;
  for (const SvgTileLimits tiles : {SvgTileLimits{20, 49}, SvgTileLimits{61, 61 * 5}, SvgTileLimits{30, 1000}}) {
    const SvgRenderResult pieces = rasterize_svg(bytes(document), tiles);
    ASSERT_TRUE(pieces) << pieces.error().text;
    EXPECT_EQ(differences(*pieces, *whole), "") << tiles.max_side << " / " << tiles.max_pixels;
  }
}

TEST(SvgReply, RoundTripsAndRejectsWhatIsNotAnAnswer) {
  const auto round_trip = [](const SvgRenderResult& result) {
    std::FILE* file = std::tmpfile();
    EXPECT_TRUE(write_svg_reply(file, result));
    std::vector<std::uint8_t> data(static_cast<std::size_t>(std::ftell(file)));
    std::rewind(file);
    EXPECT_EQ(std::fread(data.data(), 1, data.size(), file), data.size());
    std::fclose(file);
    return read_svg_reply(std::move(data));
  };
  const GrayImage image{3, 2, {0, 1, 2, 253, 254, 255}};
  EXPECT_EQ(round_trip(image), image);
  EXPECT_EQ(round_trip(std::unexpected(SvgRenderFailure{SvgRenderFailure::Kind::Svg, "SVG has an invalid size"})),
            std::unexpected(LabelError::svg("SVG has an invalid size")));
  EXPECT_EQ(round_trip(std::unexpected(SvgRenderFailure{SvgRenderFailure::Kind::Memory, {}})),
            std::unexpected(LabelError::image("Memory limit exceeded")));

  const LabelError unreadable = LabelError::svg("the SVG renderer gave no readable answer");
  const std::vector<std::vector<std::uint8_t>> broken = {
      {},
      {'X'},
      {'M', 0},
      {'P', 3, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3, 4, 5},
      {'P', 0, 0, 0, 0, 0, 0, 0, 0},
      {'P', 1, 0, 0},
  };
  for (const auto& reply : broken) {
    EXPECT_EQ(read_svg_reply(reply), std::unexpected(unreadable)) << reply.size();
  }
}

}  // namespace
}  // namespace quorvane
