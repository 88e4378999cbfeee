#pragma once

#include <cups/http.h>

#include <memory>
#include <string>

namespace quorvane::platform {

struct CupsConnectionClose {
  void operator()(http_t* http) const { httpClose(http); }
};

// A connection to the print server that lives as long as its owner: nothing of it survives the
// call that opened it.
using CupsConnection = std::unique_ptr<http_t, CupsConnectionClose>;

// Connects to the print server that the environment names; none when it cannot be reached.
[[nodiscard]] CupsConnection connect_print_server();

// "The print service at {server} is not reachable", for a failed connect_print_server.
[[nodiscard]] std::string print_service_unreachable_text();

// Whether the latest exchange on `http` was answered: an HTTP 200 whose IPP response was read.
// CUPS keeps its previous status when an answer never comes, so its status alone cannot tell.
[[nodiscard]] bool exchange_answered(http_t* http);

// Why the latest exchange on `http` was not answered: the connection's error, an answer that
// could not be read, or the HTTP status the server gave.
[[nodiscard]] std::string unanswered_exchange_text(http_t* http);

}  // namespace quorvane::platform
