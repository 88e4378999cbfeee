/*
 * Runs a scripted child in the renderer's place and checks that each way it can end has its own
 * error text. The cases are a crash, an exit status, an unreadable or flooding answer, sleeping or
 * spinning past the time limit, and failing to start. The two processes differ only in their
 * limits: patient lets every script end by itself, while hasty stops the slow ones.
 */
#include "label/svg_renderer_process.h"

#include <gtest/gtest.h>

#include <string>

#include "label/logo_fixtures.h"
#include "support/logo_decoding.h"

// However the renderer program ends, the logo fails with a text that says how, and the caller is
// unharmed. A scripted child stands in for the renderer.
namespace quorvane {
namespace {

using namespace std::chrono_literals;

#ifdef _WIN32
// Windows reports a crash as an exception code, and other systems as a signal number.
constexpr char kCrashed[] = "SVG error: the SVG renderer stopped on exception 0xC0000005";
#else
constexpr char kCrashed[] = "SVG error: the SVG renderer stopped on signal 11";
#endif

std::span<const std::uint8_t> bytes(std::string_view text) {
  // A view over the script's characters without a copy; the strings held in cases outlive each
  // call.
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(SvgRendererProcess, EveryWayTheRendererEndsHasItsText) {
  const SvgRendererProcess patient(QUORVANE_SCRIPTED_CHILD, {60s, 60});
  const SvgRendererProcess hasty(QUORVANE_SCRIPTED_CHILD, {3s, 2});
  struct Case {
    std::string script;
    const SvgRendererProcess& renderer;
    std::string text;
  };
  // The script is the child's input. An answer starting with S has its text passed on as the SVG
  // error, and "P" followed by garbage counts as unreadable.
  const Case cases[] = {
      {"crash", patient, kCrashed},
      {"exit 12", patient, "image error: Memory limit exceeded"},
      {"exit 5", patient, "SVG error: the SVG renderer ended with status 5"},
      {"exit 0 Pgarbage", patient, "SVG error: the SVG renderer gave no readable answer"},
      {"exit 0 SSVG has an invalid size", patient, "SVG error: SVG has an invalid size"},
      {"flood", patient, "SVG error: the SVG renderer gave no readable answer"},
      {"sleep", hasty, "SVG error: SVG rendering took too long and was stopped"},
      {"spin", hasty, "SVG error: SVG rendering took too long and was stopped"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing::text_of(testing::rasterize(c.renderer, bytes(c.script))), c.text)
        << c.script;
  }
  // A program path that does not exist, next to the scripted child; the text after the prefix is
  // the system's reason and varies.
  const std::filesystem::path missing = std::filesystem::path(QUORVANE_SCRIPTED_CHILD).parent_path() / "no-renderer";
  const std::string text =
      testing::text_of(testing::rasterize(SvgRendererProcess(missing), bytes("<svg/>")));
  EXPECT_TRUE(text.starts_with("SVG error: the SVG renderer could not be started: ")) << text;
}

}  // namespace
}  // namespace quorvane
