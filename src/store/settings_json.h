#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "json/error.h"
#include "settings/app_settings.h"

namespace quorvane {

namespace json {
class Deserializer;
class Value;
}  // namespace json

// The stored profile text (compact, declaration order), appended to `out`.
void app_settings_to_json(const AppSettings& settings, std::string& out);

// The record's members in declaration order, into a sink that may be writing a larger document.
// Defined for two sinks: a json::Writer writes the stored profile's text (reals in their shortest
// single-precision text), a json::ValueBuilder builds the value form.
template <class Sink>
void serialize_app_settings(Sink& sink, const AppSettings& settings);

// The record as a generic object (keys in byte order, reals widened exactly to double).
[[nodiscard]] json::Value app_settings_to_value(const AppSettings& settings);

// Reads a stored profile: one value, object or array form, then only white space.
[[nodiscard]] std::expected<AppSettings, json::Error> parse_app_settings(std::string_view text);

// Reads a record, object or array form, from any source: the stored profile, the `settings`
// member of a save_setup request (whose failures carry no position), or the page's argument.
[[nodiscard]] std::expected<AppSettings, json::Error> read_app_settings(
    json::Deserializer& source);

// Read the `settings` argument of the page's save command, when it is an object or an array.
[[nodiscard]] std::expected<AppSettings, json::Error> deserialize_app_settings_map(
    const json::Value& object);
[[nodiscard]] std::expected<AppSettings, json::Error> deserialize_app_settings_seq(
    const json::Value& array);

}  // namespace quorvane
