#pragma once

#include <cstddef>
#include <expected>
#include <span>

#include "json/error.h"
#include "json/reader.h"
#include "service/native_request.h"

namespace quorvane {

// Decodes one frame body: an object tagged by its "type" member (which may stand anywhere) or an
// array whose first element is the type name. The error's text is what the extension receives.
[[nodiscard]] std::expected<NativeRequest, json::Error> parse_native_request(
    std::span<const char> body);

// Reads the value that names the variant and yields its index in wire order.
[[nodiscard]] std::expected<std::size_t, json::Error> request_type_tag(json::Reader& reader);

}  // namespace quorvane
