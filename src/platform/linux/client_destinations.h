#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvane::platform {

// A destination as the client's options files name it: a queue, or an instance of one.
struct ClientDestination {
  std::string name;
  std::string instance;  // empty for the queue itself
};

// What the client's options files ($CUPS_SERVERROOT/lpoptions, then ~/.cups/lpoptions) and
// environment say about destinations, read without asking the print server anything.
struct ClientDestinations {
  std::vector<ClientDestination> named;  // every destination a line names, in the files' order
  // LPDEST or PRINTER, else the options files' default (the user's over the system's).
  std::optional<ClientDestination> default_destination;
};
[[nodiscard]] ClientDestinations read_client_destinations();

// "name" or "name/instance" as a destination.
[[nodiscard]] ClientDestination parse_destination(const std::string& text);

// CUPS compares destination names and instances without regard to ASCII case.
[[nodiscard]] bool same_destination_text(const std::string& a, const std::string& b);

}  // namespace quorvane::platform
