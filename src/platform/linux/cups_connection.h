#pragma once

#include <cups/cups.h>
#include <cups/http.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/linux/answer_deadline.h"

namespace quorvane::platform {

struct CupsConnectionClose {
  void operator()(http_t* http) const { httpClose(http); }
};

// A connection to the print server that lives as long as its owner: nothing of it survives the
// call that opened it.
using CupsConnection = std::unique_ptr<http_t, CupsConnectionClose>;

struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDelete>;

// Connects to the print server that the environment names, within what is left of the watched
// call; none when it cannot be reached. The connection is watched from then on.
[[nodiscard]] CupsConnection connect_print_server(AnswerDeadline::Watch& watch);

// "The print service at {server} is not reachable", for a failed connect_print_server.
[[nodiscard]] std::string print_service_unreachable_text();

// The printer URI and the HTTP resource of the queue `name` on the print server.
struct QueueAddress {
  std::string uri;
  std::string resource;
};
[[nodiscard]] QueueAddress queue_address(const std::string& name);

// Sends `request` on `http` and reads the server's answer, once: unlike CUPS's own request
// helpers it never sends the request again on another connection, so a call cut by the watch
// ends here. Without an answer the result is empty; the connection then tells why.
[[nodiscard]] IppMessage exchange(http_t* http, IppMessage request, const std::string& resource,
                                  AnswerDeadline::Watch& watch);

// Whether the latest exchange on `http` was answered: an HTTP 200 whose IPP response was read.
// CUPS keeps its previous status when an answer never comes, so its status alone cannot tell.
[[nodiscard]] bool exchange_answered(http_t* http);

// Why the latest exchange on `http` was not answered: the connection's error, an answer that
// could not be read, or the HTTP status the server gave.
[[nodiscard]] std::string unanswered_exchange_text(http_t* http);

}  // namespace quorvane::platform
