// One label printed on each path: a rendered 40 x 14 mm label through print_p21_label into the
// P21 simulator (until every job byte is written and both replies are read), and a rendered
// 2 x 1 in label through route_print_job into the private CUPS queue (until the scheduler has
// accepted the document). The CUPS case needs the private scheduler of the printing tests:
//   tests/printing/cups/start-server.sh DIR, then QUORVANE_CUPS_DIR=DIR CUPS_SERVER=DIR/cups.sock
//   CUPS_SERVERROOT=DIR/etc; it reports an error instead when they are not set.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "label/render_label.h"
#include "label/label_error.h"
#include "printing/p21_job.h"
#include "printing/print_routing.h"
#include "support/cups_capture.h"
#include "support/linux/cups_print_platform.h"
#include "support/p21_simulator.h"

namespace {

std::filesystem::path scratch_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-bench-XXXXXX").string();
  return mkdtemp(pattern.data()) != nullptr ? std::filesystem::path(pattern) : std::filesystem::path();
}

void BM_P21PrintLabel(benchmark::State& state) {
  std::filesystem::path folder = scratch_folder();
  quorvane::AppSettings settings;
  settings.paperWidthIn = 1.5748031F;
  settings.paperHeightIn = 0.55118114F;
  settings.dpi = 203;
  auto label = quorvane::render_label("F24", settings, folder / "labels");
  if (!label) {
    state.SkipWithError(label.error().text().c_str());
    return;
  }
  quorvane::testing::P21Simulator simulator;
  simulator.link_as_com_port(folder / "dev", 5);
  const quorvane::OwnedPrintPlatform cups = quorvane::testing::cups_print_platform(folder / "dev");
  const quorvane::PrintPlatform platform = cups.get();

  std::size_t expected = 0;
  for (auto _ : state) {
    auto printed = quorvane::print_p21_label(*label, "COM5", settings, platform);
    if (!printed) {
      state.SkipWithError(printed.error().c_str());
      break;
    }
    expected += 5 + quorvane::kP21JobSize;
    state.PauseTiming();
    simulator.wait_for_received(expected, std::chrono::seconds(5));
    state.ResumeTiming();
  }
  state.counters["job_bytes"] = static_cast<double>(5 + quorvane::kP21JobSize);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_P21PrintLabel)->Unit(benchmark::kMicrosecond);

void BM_SpoolerPrintLabel(benchmark::State& state) {
  auto cups = quorvane::testing::private_cups_server();
  if (!cups) {
    state.SkipWithError(cups.error().c_str());
    return;
  }
  std::filesystem::path folder = scratch_folder();
  quorvane::AppSettings settings;
  settings.printerName = quorvane::testing::kLabelQueue;
  auto label = quorvane::render_label("F24", settings, folder / "labels");
  if (!label) {
    state.SkipWithError(label.error().text().c_str());
    return;
  }
  for (auto _ : state) {
    const quorvane::OwnedPrintPlatform cups = quorvane::testing::cups_print_platform("/dev");
    auto printed = quorvane::route_print_job(*label, settings, cups.get());
    if (!printed) {
      state.SkipWithError(printed.error().text().c_str());
      break;
    }
    benchmark::DoNotOptimize(printed);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SpoolerPrintLabel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
