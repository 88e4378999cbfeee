#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::testing {

// The private CUPS scheduler that the test fixture started (tests/printing/cups), found through
// QUORVANE_CUPS_DIR. Its queues print into out_dir() through a capture backend.
struct PrivateCups {
  std::filesystem::path dir;

  [[nodiscard]] std::filesystem::path out_dir() const { return dir / "out"; }
};

// The queues the fixture sets up.
inline constexpr const char* kLabelQueue = "Quorvane_Label";  // 203 dpi, the default destination
inline constexpr const char* kRawQueue = "Quorvane_Raw";      // reports no resolution
inline constexpr const char* kNonUtf8Queue = "Quorvane_\xFF";  // a name that is not UTF-8
inline constexpr const char* kLabelInstance = "Quorvane_Label/Copy";  // from the options file
inline constexpr const char* kPostScriptQueue = "Quorvane_PostScript";  // for Wine's driver

// A path of the private scheduler's folder as this program opens it: the path itself on Linux;
// under Wine, the Windows name of that Unix path.
[[nodiscard]] std::filesystem::path host_path(const std::string& path);

// The private scheduler, or why it must not be used: a test that reaches CUPS without
// CUPS_SERVER pointing at the private scheduler would print on the machine's own printers.
[[nodiscard]] std::expected<PrivateCups, std::string> private_cups_server();

// One job as the capture backend stored it.
struct CapturedJob {
  std::string title;
  std::string content_type;
  std::map<std::string, std::string> options;  // name=value pairs of the job's options
  std::vector<std::uint8_t> document;
};

// Waits until the backend has stored job `job_id` completely, at most `timeout`.
[[nodiscard]] std::expected<CapturedJob, std::string> wait_for_captured_job(
    const PrivateCups& cups, int job_id,
    std::chrono::milliseconds timeout = std::chrono::seconds(120));

// The width and length in millimetres of a self-describing media name such as
// "custom_50.8x25.4mm_50.8x25.4mm" or "custom_2x1in_2x1in"; none for other names.
struct MediaSize {
  double width_mm = 0;
  double length_mm = 0;
};
[[nodiscard]] std::optional<MediaSize> media_size_mm(const std::string& media);

}  // namespace quorvane::testing
