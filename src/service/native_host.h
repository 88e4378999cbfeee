#pragma once

#include <expected>
#include <functional>
#include <span>
#include <string>

#include "platform/byte_stream.h"
#include "printing/print_platform.h"
#include "service/request_dispatch.h"
#include "service/service_response.h"
#include "store/store_location.h"

namespace quorvane {

// Answers one request body (1 to 1,048,576 bytes) with one reply.
using RequestAnswerer = std::function<ServiceResponse(std::span<const char> body)>;

// Serves framed requests read from `stream` and writes one framed reply for each back to it
// until the input ends. Returns nothing when the conversation ended normally, or the text of the
// I/O error that ended it ("failed to fill whole buffer" for input ending inside a body).
[[nodiscard]] std::expected<void, std::string> run_native_host_loop(platform::ByteStream& stream,
                                                                    const RequestAnswerer& answer);

// The host role: serves standard input and output with the request service, on the store at
// `store`, printing through `print_platform`, until the input ends; open_settings starts the
// setup window with `open_setup_window`.
[[nodiscard]] std::expected<void, std::string> run_native_host(
    const StoreLocation& store, const PrintPlatform& print_platform,
    const SetupWindowOpener& open_setup_window);

// Writes one reply frame: the length, the compact body, replaced by the RESPONSE_TOO_LARGE reply
// when the body would reach 1,048,576 bytes.
[[nodiscard]] std::expected<void, std::string> write_native_message(
    platform::ByteStream& stream, const ServiceResponse& response);

}  // namespace quorvane
