#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "label/svg_rasterizer.h"

namespace quorvane {

// The renderer program's name, in the folder of the program that uses it.
inline constexpr char kSvgRendererName[] = "quorvane-svg";

// How long one document may take. Processor time is the real bound: it does not grow when the
// machine is busy, so a logo that fits on an idle machine fits on a loaded one too. The wall
// time only stops a renderer that waits on nothing, and is kept well above the processor time.
struct SvgRenderTimeLimits {
  std::chrono::milliseconds wall_time{18'000};
  std::uint32_t cpu_seconds = 6;
};

// Rasterises each document in a fresh renderer process, so that whatever the SVG library does
// with a document (abort, overflow its stack, run for hours, exhaust memory) ends there. The
// process bounds its own memory to the image budget; this side bounds its processor and wall
// time and kills it at either limit.
class SvgRendererProcess final : public SvgRasterizer {
 public:
  explicit SvgRendererProcess(std::filesystem::path renderer, SvgRenderTimeLimits limits = {});
  // The renderer beside the running executable.
  [[nodiscard]] static SvgRendererProcess beside_this_program();

  [[nodiscard]] std::unique_ptr<PendingSvg> start(std::span<const std::uint8_t> document) const override;

 private:
  std::filesystem::path renderer_;
  SvgRenderTimeLimits limits_;
};

}  // namespace quorvane
