#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "platform/serial_port.h"
#include "printing/print_platform.h"

namespace quorvane {

// Sends a finished job to the P21 at `port_name`, which must be one of the paired ports of the
// moment: opens the port (115200 8N1, 5 s time-outs, not shared), discards stale input, runs the
// exchange and closes the port. Returns "P21 Bluetooth {port}; job sent, check physical paper
// output", or the failure text.
[[nodiscard]] std::expected<std::string, std::string> send_p21_job(
    std::string_view port_name, std::span<const std::uint8_t> job, const PrintPlatform& platform);

// On an open port, strictly in order: the status query, its answer, the job (which begins with
// its own query) and that query's answer. Nothing is retried; a failure after the job's first
// byte leaves open whether a label came out.
[[nodiscard]] std::expected<void, std::string> run_p21_exchange(platform::SerialPort& port,
                                                                std::span<const std::uint8_t> job);

}  // namespace quorvane
