#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/text_list.h"

namespace quorvane {

// The prefixes accepted until the user chooses others: "A" to "G", in order.
[[nodiscard]] TextList default_prefixes();

// The whole printing setup of one user. Field names and order follow the stored JSON profile;
// the record holds whatever it was given: rules apply only when it is stored.
struct AppSettings {
  std::optional<std::string> printerName;
  float paperWidthIn = 2.0F;
  float paperHeightIn = 1.0F;
  std::uint32_t dpi = 203;
  float offsetXMm = 0.0F;
  float offsetYMm = 0.0F;
  float scalePercent = 100.0F;
  std::optional<std::string> logoData;
  bool paused = false;
  TextList prefixes = default_prefixes();

  bool operator==(const AppSettings&) const = default;
};

}  // namespace quorvane
