// The printer list's reading of query output: the printer query's standard output, then (after
// the first NUL byte) the paired-port query's, and the same bytes as a failed query's error text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8_utf16.h"
#include "printing/com_port.h"
#include "printing/paired_p21.h"
#include "printing/printer_list.h"

namespace {

// Answers a SystemPrinters query with the chosen exit code, using the printers text as both output
// and error text. Any other query kind gets exit code 0 and the ports text.
class FuzzQueries final : public quorvane::platform::PrinterQueries {
 public:
  FuzzQueries(int exit_code, std::string printers, std::string ports)
      : exit_code_(exit_code), printers_(std::move(printers)), ports_(std::move(ports)) {}

  std::expected<quorvane::platform::ProcessOutput, std::string> run(
      const quorvane::platform::PrinterQuery& query) const override {
    if (query.kind == quorvane::platform::PrinterQueryKind::SystemPrinters) {
      return quorvane::platform::ProcessOutput{exit_code_, printers_, printers_};
    }
    return quorvane::platform::ProcessOutput{0, ports_, {}};
  }

 private:
  int exit_code_;
  std::string printers_;
  std::string ports_;
};

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The input is split at its first NUL. For "a\0b", printers is "a" and ports is "b". With no
  // NUL, both get the whole input.
  std::size_t nul = input.find('\0');
  std::string printers(input.substr(0, nul));
  std::string ports(nul == std::string_view::npos ? input : input.substr(nul + 1));

  // Exit code 1 must always fail with a detail that is valid UTF-8. Exit code 0 may fail only as
  // an Enumerate error.
  for (int exit_code : {0, 1}) {
    FuzzQueries queries(exit_code, printers, ports);
    auto listed = quorvane::list_printers(queries);
    if (exit_code != 0) {
      check(!listed.has_value());
      check(quorvane::is_valid_utf8(listed.error().detail()));
      continue;
    }
    if (!listed) {
      check(listed.error().kind() == quorvane::PrintError::Kind::Enumerate);
      continue;
    }
    for (const quorvane::PrinterEntry& entry : *listed) {
      // An experimental P21 Bluetooth entry must never be marked as the default.
      if (entry.name.starts_with("p21:") && entry.displayName.ends_with(" (P21 Bluetooth \u00B7 experimental)")) {
        check(!entry.isDefault);
      }
    }
  }

  FuzzQueries queries(0, printers, ports);
  // Every paired port that is listed must carry an address that yields a COM port number.
  for (const quorvane::PairedP21& port : quorvane::list_paired_p21(queries)) {
    check(quorvane::com_port_number(port.address).has_value());
  }
  return 0;
}
