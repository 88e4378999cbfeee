#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include "label/label_error.h"
#include "label/svg_rasterizer.h"
#include "settings/app_settings.h"

namespace quorvane {

// Renders the code (with the settings' logo, size, resolution and calibration) into a new
// 8-bit grayscale "label-{uuid}.png" in labels_folder, creating the folder when missing.
// Returns the file's path; the caller owns and deletes the file. An SVG logo goes to `svg`; the
// first form hands it to a renderer process beside this program.
[[nodiscard]] std::expected<std::filesystem::path, LabelError> render_label(
    std::string_view code, const AppSettings& settings, const std::filesystem::path& labels_folder);
[[nodiscard]] std::expected<std::filesystem::path, LabelError> render_label(
    std::string_view code, const AppSettings& settings, const std::filesystem::path& labels_folder,
    const SvgRasterizer& svg);

}  // namespace quorvane
