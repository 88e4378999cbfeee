// Reading the stored settings profile with our reader against nlohmann/json reading the same
// text into its own value, for a profile with a large logo and a small one; and writing it.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

#include "settings/app_settings.h"
#include "store/settings_json.h"

namespace {

// A stored profile whose logo is a base64 data URL of `logo_bytes` characters.
std::string profile_with_logo(std::size_t logo_bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  quorvane::AppSettings settings;
  settings.printerName = "Zebra ZD421 (USB)";
  settings.paperWidthIn = 1.5748031F;
  settings.paperHeightIn = 0.5511811F;
  settings.offsetXMm = -0.25F;
  std::string logo = "data:image/png;base64,";
  for (std::size_t i = 0; logo.size() < logo_bytes; ++i) logo += kAlphabet[(i * 7 + i / 64) % 64];
  settings.logoData = std::move(logo);
  std::string out;
  quorvane::app_settings_to_json(settings, out);
  return out;
}

// About 1 MiB in all, 900 KB of it the logo.
const std::string& large_profile() {
  static const std::string text = [] {
    std::string text = profile_with_logo(900 * 1000);
    // Pad with an ignored member up to 1 MiB, as a profile written by a later version might.
    const std::size_t target = 1024 * 1024;
    std::string padding = ",\"notes\":\"";
    padding.append(target - text.size() - padding.size() - 2, 'n');
    padding += "\"}";
    text.pop_back();
    return text + padding;
  }();
  return text;
}

const std::string& small_profile() {
  static const std::string text = profile_with_logo(10 * 1000 - 200);
  return text;
}

void read_with_ours(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto settings = quorvane::parse_app_settings(text);
    if (!settings) state.SkipWithError(settings.error().text().c_str());
    benchmark::DoNotOptimize(settings);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void read_with_nlohmann(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto value = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadLargeProfile(benchmark::State& state) { read_with_ours(state, large_profile()); }
void BM_ReadLargeProfileNlohmann(benchmark::State& state) {
  read_with_nlohmann(state, large_profile());
}
void BM_ReadSmallProfile(benchmark::State& state) { read_with_ours(state, small_profile()); }
void BM_ReadSmallProfileNlohmann(benchmark::State& state) {
  read_with_nlohmann(state, small_profile());
}

void BM_WriteLargeProfile(benchmark::State& state) {
  auto settings = quorvane::parse_app_settings(large_profile());
  if (!settings) {
    state.SkipWithError(settings.error().text().c_str());
    return;
  }
  std::string out;
  for (auto _ : state) {
    out.clear();
    quorvane::app_settings_to_json(*settings, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

void BM_WriteDefaultProfile(benchmark::State& state) {
  const quorvane::AppSettings settings;
  std::string out;
  for (auto _ : state) {
    out.clear();
    quorvane::app_settings_to_json(settings, out);
    benchmark::DoNotOptimize(out.data());
  }
}

BENCHMARK(BM_ReadLargeProfile);
BENCHMARK(BM_ReadLargeProfileNlohmann);
BENCHMARK(BM_ReadSmallProfile);
BENCHMARK(BM_ReadSmallProfileNlohmann);
BENCHMARK(BM_WriteLargeProfile);
BENCHMARK(BM_WriteDefaultProfile);

}  // namespace

BENCHMARK_MAIN();
