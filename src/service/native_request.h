/*
 * Defines the decoded requests as one variant. Each alternative is a plain struct holding a
 * version byte and the fields its request needs, and request_version reads that byte from
 * whichever alternative is held.
 */
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "base/text_list.h"
#include "jobs/random_label_job.h"
#include "settings/app_settings.h"

namespace quorvane {

// The nine requests of the extension, in wire order; each carries its protocol version.
namespace request {
struct GetStatus {
  std::uint8_t version = 0;
};
struct GetSetup {
  std::uint8_t version = 0;
};
struct SaveSetup {
  std::uint8_t version = 0;
  AppSettings settings;
};
struct PrintRandomLabel {
  std::uint8_t version = 0;
  RandomLabelJob job;
};
struct PrintManualLabel {
  std::uint8_t version = 0;
  std::string code;
  std::string requestId;
};
struct ReprintLast {
  std::uint8_t version = 0;
};
struct SetPaused {
  std::uint8_t version = 0;
  bool paused = false;
};
struct SetPrefixes {
  std::uint8_t version = 0;
  TextList prefixes;
};
struct OpenSettings {
  std::uint8_t version = 0;
};
}  // namespace request

using NativeRequest =
    std::variant<request::GetStatus, request::GetSetup, request::SaveSetup,
                 request::PrintRandomLabel, request::PrintManualLabel, request::ReprintLast,
                 request::SetPaused, request::SetPrefixes, request::OpenSettings>;

// This works only because every alternative has a member named version; adding one without it
// fails to compile here.
[[nodiscard]] inline std::uint8_t request_version(const NativeRequest& request) {
  return std::visit([](const auto& variant) { return variant.version; }, request);
}

}  // namespace quorvane
