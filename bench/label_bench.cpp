// Label rendering end to end (font folder scan, logo decoding, layout, calibration, PNG file),
// with the process's peak resident memory reported as a counter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "label/font_database.h"
#include "label/png_writer.h"
#include "label/render_label.h"
#include "label/sans_serif_family.h"
#include "label/svg_helper/svg_rasterize.h"
#include "label/svg_renderer_process.h"
#include "platform/known_folders.h"

namespace {

using namespace quorvane;

// Uses standard base64: each 3 input bytes become 4 characters, and '=' fills the positions a
// short final group lacks. For "M" (0x4D), n is 0x4D0000, the indexes are 19 and 16, and the
// output is "TQ==".
std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Positions past the end read as zero, so a short final group is padded with zero bits before
    // encoding.
    const auto byte = [&](std::size_t k) { return k < bytes.size() ? std::uint32_t(std::uint8_t(bytes[k])) : 0U; };
    const std::uint32_t n = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    out += kAlphabet[n >> 18 & 63];
    out += kAlphabet[n >> 12 & 63];
    out += i + 1 < bytes.size() ? kAlphabet[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

// Makes a uniquely named folder under the system temp directory and removes it, with its contents,
// on destruction; removal errors are ignored.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A 400 x 200 logo with a gradient, so that it compresses like a real one.
std::string png_logo(const std::filesystem::path& folder) {
  // Each pixel is (x XOR y) & 0xFF, which gives a patterned image rather than a flat one.
  GrayImage logo{400, 200, std::vector<std::uint8_t>(400 * 200)};
  for (std::uint32_t y = 0; y < 200; ++y) {
    for (std::uint32_t x = 0; x < 400; ++x) logo.pixels[y * 400 + x] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
  }
  const auto path = folder / "logo.png";
  if (!write_gray_png(path, logo)) return {};
  // The PNG is read back from disk, so the data URL carries exactly the bytes that write_gray_png
  // wrote.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return "data:image/png;base64," + base64(bytes);
}

const char kSvgLogo[] =
    "data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg' width='300' height='150' "
    "viewBox='0 0 300 150'><rect x='5' y='5' width='290' height='140' rx='20' fill='none' "
    "stroke='black' stroke-width='8'/><circle cx='75' cy='75' r='50' fill='rgb(40,40,40)' "
    "fill-opacity='0.6'/><path d='M150 30 L280 30 L215 120 Z' fill='black'/></svg>";

// ru_maxrss is the peak since the process started, reported in KiB on Linux and divided by 1024
// here. Because every benchmark runs in one process, the counter can only stay level or rise from
// one benchmark to the next.
void report_peak_memory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The SVG library in this process, as labels were drawn before the renderer process: the figure
// that the isolated path is measured against.
class InProcessSvg final : public SvgRasterizer {
 public:
  // The drawing happens inside start itself; the returned object only holds the result until
  // finish is called.
  std::unique_ptr<PendingSvg> start(std::span<const std::uint8_t> document) const override {
    return std::make_unique<Drawn>(rasterize_svg(document));
  }

 private:
  class Drawn final : public PendingSvg {
   public:
    explicit Drawn(SvgRenderResult result) : result_(std::move(result)) {}
    // A Memory failure becomes an image error; every other failure keeps its text as an SVG error.
    std::expected<GrayImage, LabelError> finish() override {
      if (result_) return std::move(*result_);
      if (result_.error().kind == SvgRenderFailure::Kind::Memory) {
        return std::unexpected(LabelError::image("Memory limit exceeded"));
      }
      return std::unexpected(LabelError::svg(result_.error().text));
    }

   private:
    SvgRenderResult result_;
  };
};

// This is a function-local static, so one renderer is built on first use and shared by every
// render that takes the default.
const SvgRendererProcess& renderer_process() {
  static const SvgRendererProcess renderer(QUORVANE_SVG_RENDERER);
  return renderer;
}

// Each iteration renders into folder/labels and deletes the file, so no files pile up. The first
// error stops the loop, but peak memory is still reported.
void render(benchmark::State& state, const AppSettings& settings,
            const SvgRasterizer& svg = renderer_process()) {
  ScratchFolder folder;
  for (auto _ : state) {
    auto path = render_label("F24", settings, folder.path() / "labels", svg);
    if (!path) {
      state.SkipWithError(path.error().text().c_str());
      break;
    }
    std::error_code ignored;
    std::filesystem::remove(*path, ignored);
  }
  report_peak_memory(state);
}

void BM_Render2x1NoLogo(benchmark::State& state) { render(state, AppSettings{}); }

void BM_Render2x1PngLogo(benchmark::State& state) {
  ScratchFolder folder;
  AppSettings settings;
  settings.logoData = png_logo(folder.path());
  render(state, settings);
}

AppSettings svg_logo_4x2_at_300() {
  AppSettings settings;
  settings.paperWidthIn = 4;
  settings.paperHeightIn = 2;
  settings.dpi = 300;
  settings.logoData = kSvgLogo;
  return settings;
}

void BM_Render4x2At300SvgLogo(benchmark::State& state) { render(state, svg_logo_4x2_at_300()); }

// Uses the same settings as BM_Render4x2At300SvgLogo, so the two results differ only in where the
// SVG is rasterized.
void BM_Render4x2At300SvgLogoInProcess(benchmark::State& state) {
  render(state, svg_logo_4x2_at_300(), InProcessSvg());
}

// The font folder scan and font file read alone, to show its share of a render.
void BM_FontScanAndLoad(benchmark::State& state) {
  for (auto _ : state) {
    // A new database is built each iteration, so the folder scan is timed every time rather than
    // only once.
    FontDatabase database(sans_serif_family_name());
    const auto folders = platform::font_folders();
    database.scan_folders(folders);
    const auto face = database.query_sans_serif(700, kStretchNormal, FontStyle::Normal);
    if (!face) {
      state.SkipWithError("no sans-serif face");
      break;
    }
    benchmark::DoNotOptimize(load_label_font(database, *face));
  }
  report_peak_memory(state);
}

// Each benchmark runs five times, and only the aggregate statistics across those runs are
// reported.
BENCHMARK(BM_Render2x1NoLogo)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Render2x1PngLogo)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Render4x2At300SvgLogo)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Render4x2At300SvgLogoInProcess)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FontScanAndLoad)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
