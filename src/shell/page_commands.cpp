/*
 * Routes the page's named commands to settings, printing and diagnostics work, and answers each
 * one through the request's responder. handle_gui_command dispatches by name. Every branch except
 * print_manual_label does its work on the calling thread and answers at once. print_manual_label
 * instead hands run_manual_label_request to the task runtime and answers from the completion.
 * print_test_label and run_manual_label_request both build a version-1 PrintManualLabel request
 * and pass it to handle_request.
 */
#include "shell/page_commands.h"

#include "base/uuid.h"
#include "service/diagnostics.h"
#include "store/settings_rules.h"
#include "store/settings_store.h"
#include "store/store.h"

namespace quorvane {
namespace {

// Shared by get_app_state and save_settings, so both answer with the same serialized setup view,
// or with the failure text unchanged.
void answer_app_state(CommandResponder& responder, const std::expected<AppState, std::string>& state) {
  if (state) {
    responder.resolve(serialize_app_state(*state));
  } else {
    responder.reject(state.error());
  }
}

// Both arguments are read before anything is spawned, so a missing or unreadable code or requestId
// is rejected at once and no print work starts.
void start_manual_print(const CommandRequest& request, const PageServices& services) {
  auto code = string_argument(request, "code");
  if (!code) return request.responder->reject(std::move(code.error()));
  auto request_id = string_argument(request, "requestId");
  if (!request_id) return request.responder->reject(std::move(request_id.error()));

  // The job holds its own copy of the shared environment pointer, so the environment stays alive
  // until the job finishes. The completion is the only place this command is answered.
  services.runtime.spawn_blocking(
      [service = services.service, code = std::move(*code), request_id = std::move(*request_id)] {
        return run_manual_label_request(code, request_id, *service);
      },
      [responder = request.responder](std::expected<ServiceResponse, std::string> reply) {
        if (reply) {
          responder->resolve(serialize_response(*reply));
        } else {
          responder->reject(std::move(reply.error()));
        }
      });
}

}  // namespace

// An unknown name returns false without touching the responder, leaving the request unanswered for
// whichever caller handles other names.
bool handle_gui_command(CommandRequest request, const PageServices& services) {
  CommandResponder& responder = *request.responder;
  const ServiceEnvironment& environment = *services.service;
  if (request.command == "get_app_state") {
    answer_app_state(responder, load_app_state(environment.store, environment.printing.queries));
  } else if (request.command == "save_settings") {
    auto settings = settings_argument(request, "settings");
    if (!settings) {
      responder.reject(std::move(settings.error()));
    } else {
      answer_app_state(responder, save_settings(std::move(*settings), environment));
    }
  } else if (request.command == "print_test_label") {
    // Runs synchronously here, so the command is answered only after handle_request has returned
    // its reply.
    auto printed = print_test_label(environment);
    if (printed) {
      responder.resolve(json_string_text(*printed));
    } else {
      responder.reject(std::move(printed.error()));
    }
  } else if (request.command == "print_manual_label") {
    start_manual_print(request, services);
  } else if (request.command == "export_diagnostics") {
    auto path = export_diagnostics(environment.store);
    if (path) {
      responder.resolve(json_string_text(*path));
    } else {
      responder.reject(std::move(path.error()));
    }
  } else {
    return false;
  }
  return true;
}

std::expected<AppState, std::string> save_settings(AppSettings settings,
                                                   const ServiceEnvironment& environment) {
  // Normalising first makes entries such as " b" and "B" count as the one prefix B. A list with no
  // usable entries becomes empty and then fails the at-least-one-prefix rule.
  settings.prefixes = normalize_prefixes(settings.prefixes);
  if (auto broken = validate_settings(settings)) return std::unexpected(std::move(*broken));

  auto store = open_store(environment.store);
  if (!store) return std::unexpected(store.error().text());
  // The lock is declared after the store, so every return releases it before the store closes.
  auto lock = acquire_operations_lock(store->data_dir());
  if (!lock) return std::unexpected(std::move(lock.error()));
  if (auto stored = store_settings(*store, settings); !stored) {
    return std::unexpected(stored.error().text());
  }
  // Answers with a fresh load_app_state view read after the write, not with an echo of `settings`.
  return load_app_state(environment.store, environment.printing.queries);
}

std::expected<std::string, std::string> print_test_label(const ServiceEnvironment& environment) {
  // Each test print gets a new random version-4 identity, so repeating the test never reuses a
  // request id.
  ServiceResponse reply = handle_request(
      request::PrintManualLabel{.version = 1, .code = "A1", .requestId = format_uuid(random_uuid_v4())},
      environment);
  if (reply.ok) return reply.message.value_or("Submitted");
  return std::unexpected(reply.message.value_or("Printing failed"));
}

ServiceResponse run_manual_label_request(std::string code, std::string requestId,
                                         const ServiceEnvironment& environment) {
  return handle_request(
      request::PrintManualLabel{.version = 1, .code = std::move(code), .requestId = std::move(requestId)},
      environment);
}

}  // namespace quorvane
