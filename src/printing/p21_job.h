#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "label/gray_image.h"
#include "printing/print_platform.h"
#include "settings/app_settings.h"

namespace quorvane {

inline constexpr std::size_t kP21JobSize = 3515;

// The print job for a gray label: resampled to 284 x 96, turned a quarter clockwise, packed one
// bit a dot (1 for light pixels, leftmost dot in the high bit) and wrapped in the status query
// and the TSPL commands; always kP21JobSize bytes.
[[nodiscard]] std::vector<std::uint8_t> build_p21_job(const GrayImage& label);

// Prints the label file on the NELKO P21 at `port_name`. Only the 40 x 14 mm label at 203 dpi
// is accepted, before the file or the port is touched. Returns the spool reference or the
// failure text.
[[nodiscard]] std::expected<std::string, std::string> print_p21_label(
    const std::filesystem::path& label_file, std::string_view port_name,
    const AppSettings& settings, const PrintPlatform& platform);

}  // namespace quorvane
