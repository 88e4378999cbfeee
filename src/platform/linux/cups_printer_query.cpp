/*
 * Lists print destinations as JSON for the query's output. cups_printer_query asks the scheduler
 * for every queue name, reads the client's destinations and, only when those name no default and
 * some queue exists, asks the scheduler for its default. Each queue is followed by the instances
 * the options files define for it, and the first entry matching the chosen default is flagged.
 * failure_text turns a failed exchange into the text that failed returns with exit code 1.
 */
#include <cups/cups.h>
#include <strings.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/utf8_utf16.h"
#include "platform/linux/answer_deadline.h"
#include "platform/linux/client_destinations.h"
#include "platform/linux/cups_connection.h"
#include "platform/linux/printer_queries_linux.h"
#include "platform/linux/query_output.h"

// The destinations are the scheduler's queues and the instances that the client's options files
// define for them, asked on one connection of our own and bounded as a whole by the deadline:
// nothing here searches the network or opens another connection.

namespace quorvane::platform {
namespace {

// One output entry; the marking loop in cups_printer_query sets is_default on at most one.
struct Listed {
  ClientDestination destination;
  bool is_default = false;
};

// CUPS takes queue names that are not UTF-8; the query's output is UTF-8 all the same.
void append_printer(std::string& out, const Listed& listed) {
  // An instance is written as "name/instance", the form parse_destination reads back.
  std::string name = listed.destination.name;
  if (!listed.destination.instance.empty()) {
    name += '/';
    name += listed.destination.instance;
  }
  out += "{\"Name\":";
  append_query_json_string(out, utf8_lossy(name));
  out += ",\"Default\":";
  out += listed.is_default ? "true" : "false";
  out += '}';
}

// Exit code 1, nothing on standard output, the reason on standard error ending in a newline.
ProcessOutput failed(std::string text) {
  return ProcessOutput{.exit_code = 1, .standard_output = {}, .standard_error = std::move(text) + '\n'};
}

IppMessage server_request(ipp_op_t operation) {
  IppMessage request(ippNewRequest(operation));
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  // Only printer-name is requested; nothing else is read from either answer.
  static const char* const kAttributes[] = {"printer-name"};
  ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1,
                nullptr, kAttributes);
  return request;
}

// Why an exchange gave nothing to list: the deadline, the connection, or the scheduler's refusal.
std::optional<std::string> failure_text(http_t* http, const IppMessage& response,
                                        const AnswerDeadline::Watch& watch) {
  // The deadline is checked first, so a cut exchange reports no answer rather than whatever status
  // the connection last held.
  if (watch.expired()) return "The print server did not answer";
  if (!response || !exchange_answered(http)) return unanswered_exchange_text(http);
  const ipp_status_t status = ippGetStatusCode(response.get());
  // Any success status, and not-found, count as an answer with nothing to report rather than a
  // failure.
  if (status <= IPP_STATUS_OK_EVENTS_COMPLETE || status == IPP_STATUS_ERROR_NOT_FOUND) {
    return std::nullopt;
  }
  // An empty or missing message falls back to the fixed text.
  const char* message = cupsLastErrorString();
  return message != nullptr && *message != '\0' ? message
                                                : "the print server could not list its printers";
}

}  // namespace

ProcessOutput cups_printer_query(std::chrono::milliseconds answer_timeout) {
  ProcessOutput output;
  AnswerDeadline deadline(answer_timeout);
  AnswerDeadline::Watch watch = deadline.watch();
  // With no print server there is nothing to print on, which the query reports as no printers
  // rather than as a failure.
  CupsConnection http = connect_print_server(watch);
  if (!http) return output;

  IppMessage response = exchange(http.get(), server_request(IPP_OP_CUPS_GET_PRINTERS), "/", watch);
  if (auto text = failure_text(http.get(), response, watch)) return failed(std::move(*text));
  std::vector<std::string> queues;
  for (ipp_attribute_t* attr = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME);
       attr != nullptr; attr = ippFindNextAttribute(response.get(), "printer-name", IPP_TAG_NAME)) {
    // A printer-name whose string cannot be read is skipped.
    if (const char* name = ippGetString(attr, 0, nullptr)) queues.emplace_back(name);
  }
  // The answer is freed here; only the copied names are used below.
  response.reset();

  const ClientDestinations client = read_client_destinations();
  // A default from the environment or options files wins over the scheduler's and spares the
  // second request.
  std::optional<ClientDestination> chosen = client.default_destination;
  // With no queues nothing could be marked, so the scheduler's default is not asked for.
  if (!chosen && !queues.empty()) {
    IppMessage answer = exchange(http.get(), server_request(IPP_OP_CUPS_GET_DEFAULT), "/", watch);
    if (auto text = failure_text(http.get(), answer, watch)) return failed(std::move(*text));
    if (ipp_attribute_t* name = ippFindAttribute(answer.get(), "printer-name", IPP_TAG_NAME)) {
      // The scheduler's default is a queue, so its instance stays empty.
      if (const char* text = ippGetString(name, 0, nullptr)) chosen = ClientDestination{text, {}};
    }
  }

  std::vector<Listed> listed;
  for (const std::string& queue : queues) {
    // Queues keep the scheduler's order; each is followed by its own instances.
    listed.push_back({{queue, {}}, false});
    std::vector<std::string> instances;
    for (const ClientDestination& named : client.named) {
      // Only lines naming an instance of this queue count. Instances differing only in case are
      // listed once, in the spelling met first: "Draft" then "draft" lists "Draft".
      if (named.instance.empty() || !same_destination_text(named.name, queue)) continue;
      const bool seen = std::any_of(instances.begin(), instances.end(), [&](const auto& known) {
        return same_destination_text(known, named.instance);
      });
      if (!seen) instances.push_back(named.instance);
    }
    // Case-insensitive order, so "b" sorts after "A" and before "C".
    std::sort(instances.begin(), instances.end(), [](const auto& a, const auto& b) {
      return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    for (std::string& instance : instances) listed.push_back({{queue, std::move(instance)}, false});
  }
  if (chosen) {
    for (Listed& entry : listed) {
      // Name and instance must both match, so a default with no instance marks only the queue's
      // own entry; a default naming nothing listed marks nothing.
      if (same_destination_text(entry.destination.name, chosen->name) &&
          same_destination_text(entry.destination.instance, chosen->instance)) {
        entry.is_default = true;
        break;
      }
    }
  }

  // No destinations gives empty output with exit code 0.
  if (listed.empty()) return output;
  // One destination is written as a bare object, such as {"Name":"lab","Default":false}; two or
  // more as an array of them.
  if (listed.size() == 1) {
    append_printer(output.standard_output, listed[0]);
  } else {
    output.standard_output += '[';
    for (std::size_t i = 0; i < listed.size(); ++i) {
      if (i > 0) output.standard_output += ',';
      append_printer(output.standard_output, listed[i]);
    }
    output.standard_output += ']';
  }
  output.standard_output += '\n';
  return output;
}

}  // namespace quorvane::platform
