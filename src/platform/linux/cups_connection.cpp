#include "platform/linux/cups_connection.h"

#include <cerrno>
#include <utility>

#include "base/os_error.h"

namespace quorvane::platform {
namespace {

constexpr std::chrono::milliseconds kConnectTimeout(30000);
// An answer asking for credentials is answered again at most this often.
constexpr int kAuthenticationRounds = 3;

}  // namespace

CupsConnection connect_print_server(AnswerDeadline::Watch& watch) {
  const auto limit = std::min(kConnectTimeout, watch.remaining());
  CupsConnection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                                   1, static_cast<int>(limit.count()), nullptr));
  if (http) watch.follow(http.get());
  return http;
}

std::string print_service_unreachable_text() {
  return std::string("The print service at ") + cupsServer() + " is not reachable";
}

QueueAddress queue_address(const std::string& name) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", name.c_str());
  QueueAddress address{uri, "/"};
  // The resource is the URI's path, encoded as in the URI: "ipp://localhost:631/printers/...".
  const std::string text = uri;
  const auto authority = text.find("//");
  const auto path = authority == std::string::npos ? authority : text.find('/', authority + 2);
  if (path != std::string::npos) address.resource = text.substr(path);
  return address;
}

IppMessage exchange(http_t* http, IppMessage request, const std::string& resource,
                    AnswerDeadline::Watch& watch) {
  for (int round = 0; round < kAuthenticationRounds && !watch.expired(); ++round) {
    const http_status_t sent =
        cupsSendRequest(http, request.get(), resource.c_str(), ippLength(request.get()));
    // Sending may have reconnected.
    watch.follow(http);
    if (sent != HTTP_STATUS_CONTINUE && sent != HTTP_STATUS_OK) {
      // CUPS has asked for credentials already and stands ready to send them.
      if (sent == HTTP_STATUS_UNAUTHORIZED) continue;
      return {};
    }
    if (watch.expired()) return {};
    IppMessage response(cupsGetResponse(http, resource.c_str()));
    watch.follow(http);
    if (response) {
      if (httpGetState(http) != HTTP_STATE_WAITING) httpFlush(http);
      return response;
    }
    // A request for credentials was taken up by CUPS, which sends them with the next round.
    if (httpGetStatus(http) != HTTP_STATUS_UNAUTHORIZED) return {};
  }
  return {};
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
