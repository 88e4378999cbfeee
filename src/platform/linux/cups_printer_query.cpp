#include <cups/cups.h>

#include <string>

#include "base/utf8_lossy.h"
#include "platform/linux/cups_connection.h"
#include "platform/linux/printer_queries_linux.h"
#include "platform/linux/query_output.h"

namespace quorvane::platform {
namespace {

class Destinations {
 public:
  explicit Destinations(http_t* http) { count_ = cupsGetDests2(http, &dests_); }
  ~Destinations() { cupsFreeDests(count_, dests_); }
  Destinations(const Destinations&) = delete;
  Destinations& operator=(const Destinations&) = delete;

  [[nodiscard]] int count() const { return count_; }
  [[nodiscard]] const cups_dest_t& operator[](int index) const { return dests_[index]; }

 private:
  cups_dest_t* dests_ = nullptr;
  int count_ = 0;
};

// CUPS takes queue names that are not UTF-8; the query's output is UTF-8 all the same.
void append_printer(std::string& out, const cups_dest_t& dest) {
  std::string name = dest.name;
  if (dest.instance != nullptr) {
    name += '/';
    name += dest.instance;
  }
  out += "{\"Name\":";
  append_query_json_string(out, utf8_lossy(name));
  out += ",\"Default\":";
  out += dest.is_default ? "true" : "false";
  out += '}';
}

}  // namespace

ProcessOutput cups_printer_query() {
  ProcessOutput output;
  // With no print server there is nothing to print on, which the query reports as no printers
  // rather than as a failure.
  CupsConnection http = connect_print_server();
  if (!http) return output;
  Destinations dests(http.get());
  if (dests.count() == 0) {
    ipp_status_t status = cupsLastError();
    if (!exchange_answered(http.get())) {
      output.exit_code = 1;
      output.standard_error = unanswered_exchange_text(http.get()) + '\n';
    } else if (status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND) {
      output.exit_code = 1;
      const char* message = cupsLastErrorString();
      output.standard_error = message != nullptr && *message != '\0'
                                  ? message
                                  : "the print server could not list its printers";
      output.standard_error += '\n';
    }
    return output;
  }
  if (dests.count() == 1) {
    append_printer(output.standard_output, dests[0]);
  } else {
    output.standard_output += '[';
    for (int i = 0; i < dests.count(); ++i) {
      if (i > 0) output.standard_output += ',';
      append_printer(output.standard_output, dests[i]);
    }
    output.standard_output += ']';
  }
  output.standard_output += '\n';
  return output;
}

}  // namespace quorvane::platform
