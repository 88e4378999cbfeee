#include "label/svg_renderer_process.h"

namespace quorvane {
namespace {

// The Windows build has no SVG renderer program yet: an SVG logo fails as a document that
// cannot be drawn, and the label is not printed.
class Unavailable final : public PendingSvg {
 public:
  std::expected<GrayImage, LabelError> finish() override {
    return std::unexpected(LabelError::svg("SVG logos cannot be drawn by this Windows build"));
  }
};

}  // namespace

SvgRendererProcess::SvgRendererProcess(std::filesystem::path renderer, SvgRenderTimeLimits limits)
    : renderer_(std::move(renderer)), limits_(limits) {}

SvgRendererProcess SvgRendererProcess::beside_this_program() { return SvgRendererProcess({}); }

std::unique_ptr<PendingSvg> SvgRendererProcess::start(std::span<const std::uint8_t>) const {
  return std::make_unique<Unavailable>();
}

}  // namespace quorvane
