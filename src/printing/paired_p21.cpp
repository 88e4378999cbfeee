/*
 * Lists the Bluetooth serial ports paired with the system. It runs a PowerShell script that prints
 * them as JSON, reads that JSON into PairedP21 records and drops entries whose address is not a
 * valid COM port name. The output is parsed only when the query ran and exited with 0, and every
 * failure on the way ends as an empty list.
 */
#include "printing/paired_p21.h"

#include <algorithm>
#include <array>

#include "json/deserializer.h"
#include "json/text_deserializer.h"
#include "printing/com_port.h"

namespace quorvane {
namespace {

constexpr std::string_view kPairedPortScript =
    "[Console]::OutputEncoding=[Text.UTF8Encoding]::new(); $ErrorActionPreference='Stop'; "
    "$ports=@(Get-CimInstance Win32_PnPEntity | Where-Object { $_.PNPDeviceID -like 'BTHENUM\\*' "
    "-and $_.Name -match '\\(COM[0-9]+\\)' } | ForEach-Object { if ($_.Name -match "
    "'\\((COM[0-9]+)\\)') { @{name=$_.Name;address=$Matches[1]} } }); ConvertTo-Json "
    "-InputObject $ports -Compress";

// kFields and kMembers are parallel: JSON field i is stored into member i, so both arrays must
// keep the same order.
constexpr std::array<json::RecordField, 2> kFields = {{{"name"}, {"address"}}};
constexpr std::array<std::string PairedP21::*, 2> kMembers = {&PairedP21::name,
                                                              &PairedP21::address};

std::expected<std::vector<PairedP21>, json::Error> parse_paired_ports(std::string_view text) {
  return json::read_text(text, [](json::Deserializer& source)
                                   -> std::expected<std::vector<PairedP21>, json::Error> {
    std::vector<PairedP21> ports;
    // The first element that fails to read stops the sequence, and its error fails the whole
    // parse; a port is kept only after its record was read.
    auto read = source.read_seq("a sequence", [&ports](json::Deserializer& element) {
      PairedP21 port;
      json::TextFieldsReader<PairedP21> reader(kFields, kMembers,
                                               "struct PairedP21 with 2 elements", port);
      auto record = element.read_record("struct PairedP21", reader);
      if (record) ports.push_back(std::move(port));
      return record;
    });
    if (!read) return std::unexpected(read.error());
    return ports;
  });
}

}  // namespace

platform::PrinterQuery paired_port_query() {
  return {platform::PrinterQueryKind::PairedSerialPorts,
          "powershell.exe",
          {"-NoProfile", "-NonInteractive", "-Command", std::string(kPairedPortScript)}};
}

std::vector<PairedP21> list_paired_p21(const platform::PrinterQueries& queries) {
  auto output = queries.run(paired_port_query());
  // A query that could not run or exited nonzero counts as no paired ports.
  if (!output || output->exit_code != 0) return {};
  auto ports = parse_paired_ports(output->standard_output);
  if (!ports) return {};
  return keep_valid_com_ports(std::move(*ports));
}

std::vector<PairedP21> keep_valid_com_ports(std::vector<PairedP21> ports) {
  std::erase_if(ports, [](const PairedP21& port) { return !com_port_number(port.address); });
  return ports;
}

}  // namespace quorvane
