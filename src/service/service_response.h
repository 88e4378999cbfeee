#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/value.h"

namespace quorvane {

// One reply to one request. Absent members are left out of the JSON; every constructor below
// sets `status`, so every reply carries it.
struct ServiceResponse {
  bool ok = false;
  std::optional<json::Value> setup;
  std::optional<std::string> jobId;
  std::optional<std::string> status;
  std::optional<std::string> code;
  std::optional<std::string> message;
  std::optional<bool> configured;
  std::optional<std::string> printerName;

  bool operator==(const ServiceResponse&) const = default;
};

// `ok` false, status "failed", the code and the message.
[[nodiscard]] ServiceResponse error_response(std::string_view code, std::string message);

// The get_status reply: "paused" or "ready", `configured` always present.
[[nodiscard]] ServiceResponse status_response(bool configured,
                                              const std::optional<std::string>& printerName,
                                              bool paused);

// `ok` true with the job identity, the status word and the message.
[[nodiscard]] ServiceResponse job_response(std::optional<std::string> jobId, std::string status,
                                           std::optional<std::string> message);

// The compact JSON text of a reply, members in their fixed order.
[[nodiscard]] std::string serialize_response(const ServiceResponse& response);

}  // namespace quorvane
