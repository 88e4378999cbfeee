/*
 * Finds an embedded page file by the path it is served under, and rebuilds its bytes from the
 * Brotli-compressed copy, checking the result against the size recorded at build time.
 */
#include "shell/embedded_assets.h"

#include <brotli/decode.h>

namespace quorvane {

// This is a linear search, and the first entry with an equal path wins.
const EmbeddedAsset* find_embedded_asset(std::string_view path) {
  for (const auto& asset : embedded_assets()) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

std::expected<std::string, std::string> decompress_asset(const EmbeddedAsset& asset) {
  // The buffer holds exactly the recorded size, so a stream that decodes to more or fewer bytes is
  // reported as damaged.
  std::string text(asset.size, '\0');
  std::size_t decoded = text.size();
  const auto result = BrotliDecoderDecompress(asset.compressed.size(), asset.compressed.data(),
                                              &decoded, reinterpret_cast<std::uint8_t*>(text.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size) {
    return std::unexpected("embedded file " + std::string(asset.path) + " is damaged");
  }
  return text;
}

}  // namespace quorvane
