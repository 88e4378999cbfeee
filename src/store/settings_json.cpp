/*
 * Converts AppSettings to and from JSON. Reading goes through read_app_settings, which hands a
 * SettingsReader to a deserializer's read_record. The reader maps each field index from kFields to
 * a member, and the text, object and array entry points differ only in which deserializer they
 * supply. Writing goes through one serialize_app_settings template, instantiated for a text writer
 * and a value builder, so both forms list the same ten keys in the same order.
 */
#include "store/settings_json.h"

#include <array>
#include <cstdint>
#include <limits>

#include "json/deserializer.h"
#include "json/messages.h"
#include "json/text_deserializer.h"
#include "json/value.h"
#include "json/value_builder.h"
#include "json/value_deserializer.h"
#include "json/writer.h"

namespace quorvane {
namespace {

// Named as the expected type both in read_record and in the type errors of the map and seq entry
// points.
constexpr std::string_view kRecord = "struct AppSettings";

// The table's order is the index order that field() switches on, so adding or moving an entry
// means changing both. The flag is false only for printerName and logoData.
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
    // These are emptied because an absent optional is never assigned and prefixes are appended one
    // by one. Without this, default values would stay, or would sit in front of the entries read.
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
        // Bounded by the u32 maximum, so the narrowing cast keeps the value unchanged; for
        // example, 203 stays 203.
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
        // The first non-string element ends the sequence with its error, and read_app_settings
        // then returns that error instead of the record.
        return value.read_seq("a sequence", [this](json::Deserializer& element) {
          auto prefix = element.read_string("a string");
          if (!prefix) return std::expected<void, json::Error>(std::unexpected(prefix.error()));
          settings_.prefixes.push_back(*prefix);
          return std::expected<void, json::Error>();
        });
      // An index outside the table changes nothing and succeeds.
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

template <class Sink>
void serialize_app_settings(Sink& sink, const AppSettings& settings) {
  sink.begin_object();
  sink.key("printerName");
  sink.optional_string(settings.printerName);
  sink.key("paperWidthIn");
  sink.real32(settings.paperWidthIn);
  sink.key("paperHeightIn");
  sink.real32(settings.paperHeightIn);
  sink.key("dpi");
  sink.unsigned_integer(settings.dpi);
  sink.key("offsetXMm");
  sink.real32(settings.offsetXMm);
  sink.key("offsetYMm");
  sink.real32(settings.offsetYMm);
  sink.key("scalePercent");
  sink.real32(settings.scalePercent);
  sink.key("logoData");
  sink.optional_string(settings.logoData);
  sink.key("paused");
  sink.boolean(settings.paused);
  sink.key("prefixes");
  sink.begin_array();
  for (std::string_view prefix : settings.prefixes) sink.string(prefix);
  sink.end_array();
  sink.end_object();
}

template void serialize_app_settings(json::Writer&, const AppSettings&);
template void serialize_app_settings(json::ValueBuilder&, const AppSettings&);

json::Value app_settings_to_value(const AppSettings& settings) {
  return json::build_value(serialize_app_settings<json::ValueBuilder>, settings);
}

std::expected<AppSettings, json::Error> parse_app_settings(std::string_view text) {
  return json::read_text(text, read_app_settings);
}

// The kind is checked before reading, so a value of another kind fails with the record's name as
// the expected type.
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
