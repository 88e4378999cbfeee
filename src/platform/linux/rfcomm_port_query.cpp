/*
 * Lists the RFCOMM serial devices of a folder as JSON paired ports. Entries named rfcomm<N> in
 * canonical form that are character devices are collected with their N, sorted, and written as
 * name and address objects, where the address is COM<N+1>. A missing folder gives "[]"; any other
 * failure to open it gives exit code 1 and the error.
 */
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/linux/printer_queries_linux.h"
#include "platform/linux/query_output.h"

namespace quorvane::platform {
namespace {

constexpr std::string_view kPrefix = "rfcomm";

// N of "rfcomm<N>" written canonically (no sign, no leading zero), or none.
std::optional<std::uint64_t> rfcomm_number(std::string_view name) {
  if (!name.starts_with(kPrefix)) return std::nullopt;
  std::string_view digits = name.substr(kPrefix.size());
  // At most 18 digits keeps the value below 10^18, inside uint64_t. "rfcomm" and "rfcomm01" are
  // both rejected.
  if (digits.empty() || digits.size() > 18 || (digits.size() > 1 && digits[0] == '0')) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

ProcessOutput rfcomm_port_query(const std::filesystem::path& device_folder) {
  ProcessOutput output;
  std::vector<std::pair<std::uint64_t, std::filesystem::path>> ports;
  std::error_code error;
  std::filesystem::directory_iterator it(device_folder, error);
  // A missing folder leaves error set, so the loop below never runs and the output is "[]".
  if (error && error != std::errc::no_such_file_or_directory) {
    output.exit_code = 1;
    output.standard_error = device_folder.string() + ": " + error.message() + "\n";
    return output;
  }
  // An error while iterating ends the loop; the ports found so far are still listed.
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    auto number = rfcomm_number(it->path().filename().string());
    if (!number) continue;
    std::error_code type_error;
    // An entry whose type cannot be read is skipped like any entry that is not a character device.
    if (!std::filesystem::is_character_file(it->path(), type_error)) continue;
    ports.emplace_back(*number, it->path());
  }
  // Pairs compare by number first. The numbers are distinct because names in a folder are distinct
  // and each number has only one canonical spelling.
  std::sort(ports.begin(), ports.end());

  std::string& out = output.standard_output;
  out += '[';
  for (std::size_t i = 0; i < ports.size(); ++i) {
    // rfcomm0 becomes COM1, the reverse of the serial opener's mapping of COM<n> to rfcomm<n-1>.
    std::string address = "COM" + std::to_string(ports[i].first + 1);
    if (i > 0) out += ',';
    out += "{\"name\":";
    append_query_json_string(
        out, "Standard Serial over Bluetooth link " + ports[i].second.string() + " (" + address + ")");
    out += ",\"address\":";
    append_query_json_string(out, address);
    out += '}';
  }
  out += "]\n";
  return output;
}

}  // namespace quorvane::platform
