/*
 * Gathers what the client's lpoptions files and environment say about print destinations, without
 * asking the print server. read_client_destinations reads the system file, then the user's, each
 * through read_options_file, so a later Default line replaces an earlier one; LPDEST, else
 * PRINTER, then overrides both files' default.
 */
#include "platform/linux/client_destinations.h"

#include <strings.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quorvane::platform {
namespace {

// A file that cannot be opened yields no lines and leaves out unchanged.
void read_options_file(const std::string& path, ClientDestinations& out) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream words(line);
    std::string keyword;
    std::string destination;
    // Lines with fewer than two words, blank ones included, are skipped; any words after the
    // second are ignored.
    if (!(words >> keyword >> destination)) continue;
    const bool is_default = strcasecmp(keyword.c_str(), "Default") == 0;
    if (!is_default && strcasecmp(keyword.c_str(), "Dest") != 0) continue;
    ClientDestination named = parse_destination(destination);
    if (named.name.empty()) continue;
    // A Default line is both the default and a named destination.
    if (is_default) out.default_destination = named;
    out.named.push_back(std::move(named));
  }
}

std::optional<ClientDestination> environment_default() {
  if (const char* lpdest = std::getenv("LPDEST"); lpdest != nullptr && *lpdest != '\0') {
    return parse_destination(lpdest);
  }
  // "lp" is the name old systems set for every user, not a choice.
  if (const char* printer = std::getenv("PRINTER");
      printer != nullptr && *printer != '\0' && std::string(printer) != "lp") {
    return parse_destination(printer);
  }
  return std::nullopt;
}

}  // namespace

ClientDestination parse_destination(const std::string& text) {
  const auto slash = text.find('/');
  // Splits at the first slash only: "a/b/c" gives name "a" and instance "b/c"; "/x" gives an empty
  // name, which read_options_file skips.
  if (slash == std::string::npos) return {text, {}};
  return {text.substr(0, slash), text.substr(slash + 1)};
}

bool same_destination_text(const std::string& a, const std::string& b) {
  // The size check comes first, so strncasecmp compares the whole of both: "Lab" and "LAB" are the
  // same, "Lab" and "Lab2" are not.
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

ClientDestinations read_client_destinations() {
  ClientDestinations out;
  const char* root = std::getenv("CUPS_SERVERROOT");
  read_options_file(std::string(root != nullptr && *root != '\0' ? root : "/etc/cups") + "/lpoptions",
                    out);
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    read_options_file(std::string(home) + "/.cups/lpoptions", out);
  }
  if (auto chosen = environment_default()) out.default_destination = std::move(chosen);
  return out;
}

}  // namespace quorvane::platform
