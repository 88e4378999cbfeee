/*
 * Runs the SVG renderer as a separate process under limits and turns the way it ended into the
 * gray logo or a LabelError. start() launches the process at once with the document and with
 * limits on wall time, CPU time, answer size and memory. The returned RendererRun holds the
 * process until finish() waits for its end, and logo_from then maps that end. The renderer
 * executable is looked for next to this program's own executable.
 */
#include "label/svg_renderer_process.h"

#include <string>

#include "label/svg_helper/confine_renderer.h"
#include "label/svg_reply.h"
#include "platform/limited_process.h"
#include "platform/own_process.h"

namespace quorvane {

namespace {

LabelError too_slow() { return LabelError::svg("SVG rendering took too long and was stopped"); }

// A failure to launch, a timeout, an overlong answer and a signal each become an Svg error. A
// CPU-limit signal is reported like a timeout, and any other signal is named by the system's text.
std::expected<GrayImage, LabelError> logo_from(std::expected<platform::LimitedProcessEnd, std::string> end) {
  if (!end) return std::unexpected(LabelError::svg("the SVG renderer could not be started: " + end.error()));
  using Kind = platform::LimitedProcessEnd::Kind;
  switch (end->kind) {
    case Kind::TimedOut:
      return std::unexpected(too_slow());
    case Kind::OutputTooLong:
      return std::unexpected(LabelError::svg("the SVG renderer gave no readable answer"));
    case Kind::Signalled:
      if (platform::is_cpu_limit_signal(end->code)) return std::unexpected(too_slow());
      return std::unexpected(LabelError::svg("the SVG renderer stopped on " + platform::system_stop_text(end->code)));
    case Kind::Exited:
      break;
  }
  // kRendererOutOfMemory is the status the renderer exits with when its memory budget runs out, so
  // it becomes an Image error rather than an Svg one.
  if (end->code == kRendererOutOfMemory) return std::unexpected(LabelError::image("Memory limit exceeded"));
  if (end->code != 0) {
    return std::unexpected(LabelError::svg("the SVG renderer ended with status " + std::to_string(end->code)));
  }
  // Only a clean exit with status 0 has its output decoded, by read_svg_reply.
  return read_svg_reply(std::move(end->output));
}

class RendererRun final : public PendingSvg {
 public:
  // A failed launch is kept rather than reported at once, so the caller learns of it from
  // finish(), like any other failure.
  explicit RendererRun(std::expected<platform::LimitedProcess, std::string> process)
      : process_(std::move(process)) {}

  std::expected<GrayImage, LabelError> finish() override {
    if (!process_) return logo_from(std::unexpected(process_.error()));
    return logo_from(process_->finish());
  }

 private:
  std::expected<platform::LimitedProcess, std::string> process_;
};

}  // namespace

SvgRendererProcess::SvgRendererProcess(std::filesystem::path renderer, SvgRenderTimeLimits limits)
    : renderer_(std::move(renderer)), limits_(limits) {}

SvgRendererProcess SvgRendererProcess::beside_this_program() {
  auto self = platform::own_executable_path();
  // Without its own path the program has no renderer to start; starting "" then fails with the
  // system's text.
  // Named like this program: with its ".exe" on Windows.
  return SvgRendererProcess(
      self ? (self->parent_path() / kSvgRendererName).replace_extension(self->extension()) : std::filesystem::path());
}

std::unique_ptr<PendingSvg> SvgRendererProcess::start(std::span<const std::uint8_t> document) const {
  // The renderer holds the document, the library's share of the budget and the logo at most.
  const platform::ProcessLimits limits{limits_.wall_time, limits_.cpu_seconds, max_svg_reply_size(),
                                       kRendererMemoryLimit};
  return std::make_unique<RendererRun>(platform::LimitedProcess::start(renderer_, document, limits));
}

}  // namespace quorvane
