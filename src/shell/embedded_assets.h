#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace quorvane {

// One file of the setup page, stored Brotli-compressed in the executable.
struct EmbeddedAsset {
  std::string_view path;  // "/index.html"
  std::string_view mime_type;
  std::span<const std::uint8_t> compressed;
  std::size_t size = 0;  // uncompressed
};

// The page's files, in the order they were embedded.
[[nodiscard]] std::span<const EmbeddedAsset> embedded_assets();

// The file served at `path`, or none.
[[nodiscard]] const EmbeddedAsset* find_embedded_asset(std::string_view path);

// The file's bytes, or the decoder's complaint.
[[nodiscard]] std::expected<std::string, std::string> decompress_asset(const EmbeddedAsset& asset);

// The application's icon: 32 x 32 pixels, 8-bit RGBA, rows from the top.
struct AppIcon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;
};
[[nodiscard]] AppIcon application_icon();

}  // namespace quorvane
