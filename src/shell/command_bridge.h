#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "json/value.h"
#include "settings/app_settings.h"

namespace quorvane {

// Answers one call of the page's `invoke`. Exactly one of the two is called, once.
class CommandResponder {
 public:
  virtual ~CommandResponder() = default;
  // Resolves the page's promise with the value of this JSON text.
  virtual void resolve(std::string json_text) = 0;
  // Rejects the page's promise with this text.
  virtual void reject(std::string message) = 0;
};

// One call: the command's name, its argument object and the means to answer it.
struct CommandRequest {
  std::string command;
  json::Value arguments;  // an object
  std::shared_ptr<CommandResponder> responder;
};

// Returns false when it does not serve the command; the bridge then rejects it.
using CommandHandler = std::function<bool(CommandRequest)>;

// Handles one message posted by the page, {"command": text, "args": object}: a malformed message
// or a command the handler does not serve is rejected here.
void dispatch_page_message(std::string_view message_json, std::shared_ptr<CommandResponder> responder,
                           const CommandHandler& handler);

// The bridge's own rejection texts.
[[nodiscard]] std::string unknown_command_text(std::string_view command);
[[nodiscard]] std::string missing_argument_text(std::string_view command, std::string_view key);
[[nodiscard]] std::string invalid_argument_text(std::string_view command, std::string_view key,
                                                std::string_view reader_error);

// The argument `key` as a text, or the bridge's rejection text.
[[nodiscard]] std::expected<std::string, std::string> string_argument(const CommandRequest& request,
                                                                      std::string_view key);

// The argument `key` as settings in either of their forms (object or array), or the bridge's
// rejection text.
[[nodiscard]] std::expected<AppSettings, std::string> settings_argument(
    const CommandRequest& request, std::string_view key);

// `text` as a JSON string.
[[nodiscard]] std::string json_string_text(std::string_view text);

}  // namespace quorvane
