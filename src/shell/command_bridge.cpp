/*
 * Connects page messages to a command handler. dispatch_page_message parses a {"command", "args"}
 * message into a CommandRequest and rejects it itself when malformed or unserved; string_argument
 * and settings_argument read one key from the argument object, and the text builders give the
 * rejection wording the page sees.
 */
#include "shell/command_bridge.h"

#include "json/escape.h"
#include "json/value_deserializer.h"
#include "store/settings_json.h"

namespace quorvane {

std::string unknown_command_text(std::string_view command) {
  return "command `" + std::string(command) + "` not found";
}

std::string missing_argument_text(std::string_view command, std::string_view key) {
  return "command `" + std::string(command) + "` missing required key `" + std::string(key) + "`";
}

std::string invalid_argument_text(std::string_view command, std::string_view key,
                                  std::string_view reader_error) {
  // For example key "code", command "print" and reader text "x" give "invalid args `code` for
  // command `print`: x".
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reader_error);
}

// The text with quotes and escapes added, ready to be passed to resolve.
std::string json_string_text(std::string_view text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

void dispatch_page_message(std::string_view message_json, std::shared_ptr<CommandResponder> responder,
                           const CommandHandler& handler) {
  // A message that fails to parse, is not an object, or lacks a string "command" is rejected with
  // the same fixed text.
  auto message = json::parse_value(message_json);
  const json::Value* command =
      message && message->is_object() ? message->find("command") : nullptr;
  if (command == nullptr || !command->is_string()) {
    responder->reject("the page sent a malformed command message");
    return;
  }
  const json::Value* arguments = message->find("args");
  // Missing or non-object args become an empty object, so the argument helpers report a missing
  // key rather than a wrong shape.
  CommandRequest request{
      .command = command->as_string(),
      .arguments = arguments != nullptr && arguments->is_object() ? *arguments
                                                                   : json::Value::object({}),
      .responder = responder,
  };
  // The name is taken before the request is moved into the handler, since it is still needed for
  // the rejection text.
  const std::string name = request.command;
  // The responder is shared with the request, so after a refusal the bridge can still reject
  // through it.
  if (!handler(std::move(request))) responder->reject(unknown_command_text(name));
}

std::expected<std::string, std::string> string_argument(const CommandRequest& request,
                                                        std::string_view key) {
  const json::Value* value = request.arguments.find(key);
  // An absent key gives, e.g., "command `print` missing required key `code`".
  if (value == nullptr) return std::unexpected(missing_argument_text(request.command, key));
  json::ValueDeserializer source(*value);
  auto text = source.read_string("a string");
  if (!text) {
    return std::unexpected(invalid_argument_text(request.command, key, text.error().text()));
  }
  return std::move(*text);
}

std::expected<AppSettings, std::string> settings_argument(const CommandRequest& request,
                                                          std::string_view key) {
  const json::Value* value = request.arguments.find(key);
  if (value == nullptr) return std::unexpected(missing_argument_text(request.command, key));
  // An array is read in the sequence form; every other value goes to the map reader, which reports
  // its own error for shapes it cannot read.
  auto settings = value->is_array() ? deserialize_app_settings_seq(*value)
                                    : deserialize_app_settings_map(*value);
  if (!settings) {
    return std::unexpected(invalid_argument_text(request.command, key, settings.error().text()));
  }
  return std::move(*settings);
}

}  // namespace quorvane
