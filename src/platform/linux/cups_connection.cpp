#include "platform/linux/cups_connection.h"

#include <cups/cups.h>

#include <cerrno>

#include "base/os_error.h"

namespace quorvane::platform {
namespace {

constexpr int kConnectTimeoutMs = 30000;

}  // namespace

CupsConnection connect_print_server() {
  return CupsConnection(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC,
                                     cupsEncryption(), 1, kConnectTimeoutMs, nullptr));
}

std::string print_service_unreachable_text() {
  return std::string("The print service at ") + cupsServer() + " is not reachable";
}

bool exchange_answered(http_t* http) { return httpGetStatus(http) == HTTP_STATUS_OK; }

std::string unanswered_exchange_text(http_t* http) {
  const http_status_t status = httpGetStatus(http);
  if (status >= HTTP_STATUS_OK) {
    return "The print server answered HTTP " + std::to_string(static_cast<int>(status)) + " " +
           httpStatus(status);
  }
  const int error = httpError(http);
  // CUPS marks a reply it cannot parse, HTTP or IPP, with no error or with EINVAL.
  if (status == HTTP_STATUS_ERROR && (error == 0 || error == EINVAL)) {
    return "The print server's answer could not be read";
  }
  if (error != 0) return "The connection to the print server failed: " + os_error_text(error);
  return "The print server did not answer";
}

}  // namespace quorvane::platform
