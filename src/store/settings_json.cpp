#include "store/settings_json.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "json/deserializer.h"
#include "json/messages.h"
#include "json/text_deserializer.h"
#include "json/value.h"
#include "json/value_deserializer.h"
#include "json/writer.h"

namespace quorvane {
namespace {

constexpr std::string_view kRecord = "struct AppSettings";

constexpr std::array<json::RecordField, 10> kFields = {{
    {"printerName", false},
    {"paperWidthIn", true},
    {"paperHeightIn", true},
    {"dpi", true},
    {"offsetXMm", true},
    {"offsetYMm", true},
    {"scalePercent", true},
    {"logoData", false},
    {"paused", true},
    {"prefixes", true},
}};

// Fills a record field by field; the record starts out as the defaults, but every required
// field is read and the optional ones start absent, so nothing of the defaults survives.
class SettingsReader final : public json::FieldTable {
 public:
  explicit SettingsReader(AppSettings& settings)
      : FieldTable(kFields, "struct AppSettings with 10 elements"), settings_(settings) {
    settings_.printerName.reset();
    settings_.logoData.reset();
    settings_.prefixes.clear();
  }

  std::expected<void, json::Error> field(std::size_t index, json::Deserializer& value) override {
    switch (index) {
      case 0: return assign(settings_.printerName, value.read_optional_string("a string"));
      case 1: return assign(settings_.paperWidthIn, value.read_f32("f32"));
      case 2: return assign(settings_.paperHeightIn, value.read_f32("f32"));
      case 3: {
        auto dpi = value.read_unsigned(std::numeric_limits<std::uint32_t>::max(), "u32");
        if (!dpi) return std::unexpected(dpi.error());
        settings_.dpi = static_cast<std::uint32_t>(*dpi);
        return {};
      }
      case 4: return assign(settings_.offsetXMm, value.read_f32("f32"));
      case 5: return assign(settings_.offsetYMm, value.read_f32("f32"));
      case 6: return assign(settings_.scalePercent, value.read_f32("f32"));
      case 7: return assign(settings_.logoData, value.read_optional_string("a string"));
      case 8: return assign(settings_.paused, value.read_bool("a boolean"));
      case 9:
        return value.read_seq("a sequence", [this](json::Deserializer& element) {
          auto prefix = element.read_string("a string");
          if (!prefix) return std::expected<void, json::Error>(std::unexpected(prefix.error()));
          settings_.prefixes.push_back(*prefix);
          return std::expected<void, json::Error>();
        });
      default: return {};
    }
  }

 private:
  template <class T, class U>
  static std::expected<void, json::Error> assign(T& target, std::expected<U, json::Error> value) {
    if (!value) return std::unexpected(value.error());
    target = std::move(*value);
    return {};
  }

  AppSettings& settings_;
};

json::Value real_value(float value) {
  return std::isfinite(value) ? json::Value::real(static_cast<double>(value)) : json::Value::null();
}

}  // namespace

std::expected<AppSettings, json::Error> read_app_settings(json::Deserializer& source) {
  AppSettings settings;
  SettingsReader reader(settings);
  if (auto ok = source.read_record(kRecord, reader); !ok) return std::unexpected(ok.error());
  return settings;
}

void app_settings_to_json(const AppSettings& settings, std::string& out) {
  json::Writer writer(out);
  serialize_app_settings(writer, settings);
}

void serialize_app_settings(json::Writer& writer, const AppSettings& settings) {
  writer.begin_object();
  writer.key("printerName");
  writer.optional_string(settings.printerName);
  writer.key("paperWidthIn");
  writer.real32(settings.paperWidthIn);
  writer.key("paperHeightIn");
  writer.real32(settings.paperHeightIn);
  writer.key("dpi");
  writer.unsigned_integer(settings.dpi);
  writer.key("offsetXMm");
  writer.real32(settings.offsetXMm);
  writer.key("offsetYMm");
  writer.real32(settings.offsetYMm);
  writer.key("scalePercent");
  writer.real32(settings.scalePercent);
  writer.key("logoData");
  writer.optional_string(settings.logoData);
  writer.key("paused");
  writer.boolean(settings.paused);
  writer.key("prefixes");
  writer.begin_array();
  for (std::string_view prefix : settings.prefixes) writer.string(prefix);
  writer.end_array();
  writer.end_object();
}

json::Value app_settings_to_value(const AppSettings& settings) {
  json::Value::Array prefixes;
  prefixes.reserve(settings.prefixes.size());
  for (std::string_view prefix : settings.prefixes) {
    prefixes.push_back(json::Value::string(std::string(prefix)));
  }
  json::Value::Object object;
  object.emplace("printerName", json::Value::optional_string(settings.printerName));
  object.emplace("paperWidthIn", real_value(settings.paperWidthIn));
  object.emplace("paperHeightIn", real_value(settings.paperHeightIn));
  object.emplace("dpi", json::Value::unsigned_integer(settings.dpi));
  object.emplace("offsetXMm", real_value(settings.offsetXMm));
  object.emplace("offsetYMm", real_value(settings.offsetYMm));
  object.emplace("scalePercent", real_value(settings.scalePercent));
  object.emplace("logoData", json::Value::optional_string(settings.logoData));
  object.emplace("paused", json::Value::boolean(settings.paused));
  object.emplace("prefixes", json::Value::array(std::move(prefixes)));
  return json::Value::object(std::move(object));
}

std::expected<AppSettings, json::Error> parse_app_settings(std::string_view text) {
  return json::read_text(text, read_app_settings);
}

std::expected<AppSettings, json::Error> deserialize_app_settings_map(const json::Value& object) {
  if (!object.is_object()) {
    return std::unexpected(json::invalid_type(json::found_of(object), kRecord));
  }
  json::ValueDeserializer source(object);
  return read_app_settings(source);
}

std::expected<AppSettings, json::Error> deserialize_app_settings_seq(const json::Value& array) {
  if (!array.is_array()) {
    return std::unexpected(json::invalid_type(json::found_of(array), kRecord));
  }
  json::ValueDeserializer source(array);
  return read_app_settings(source);
}

}  // namespace quorvane
