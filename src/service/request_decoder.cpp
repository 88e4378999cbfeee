#include "service/request_decoder.h"

#include <array>
#include <string>
#include <string_view>

#include "json/content.h"
#include "json/content_deserializer.h"
#include "json/deserializer.h"
#include "json/messages.h"
#include "store/settings_json.h"

namespace quorvane {
namespace {

using json::Content;
using json::Error;
using json::FieldSpec;

constexpr std::array<std::string_view, 9> kWireNames = {
    "get_status", "get_setup",    "save_setup", "print_random_label", "print_manual_label",
    "reprint_last", "set_paused", "set_prefixes", "open_settings"};

constexpr FieldSpec kVersionOnly[] = {{"version"}};
constexpr FieldSpec kSaveSetup[] = {{"version"}, {"settings"}};
constexpr FieldSpec kPrintRandom[] = {{"version"}, {"job"}};
constexpr FieldSpec kPrintManual[] = {{"version"}, {"code"}, {"requestId"}};
constexpr FieldSpec kSetPaused[] = {{"version"}, {"paused"}};
constexpr FieldSpec kSetPrefixes[] = {{"version"}, {"prefixes"}};

struct VariantSpec {
  std::span<const FieldSpec> fields;
  std::string_view short_array_text;
};

constexpr std::array<VariantSpec, 9> kVariants = {{
    {kVersionOnly, "struct variant NativeRequest::GetStatus with 1 element"},
    {kVersionOnly, "struct variant NativeRequest::GetSetup with 1 element"},
    {kSaveSetup, "struct variant NativeRequest::SaveSetup with 2 elements"},
    {kPrintRandom, "struct variant NativeRequest::PrintRandomLabel with 2 elements"},
    {kPrintManual, "struct variant NativeRequest::PrintManualLabel with 3 elements"},
    {kVersionOnly, "struct variant NativeRequest::ReprintLast with 1 element"},
    {kSetPaused, "struct variant NativeRequest::SetPaused with 2 elements"},
    {kSetPrefixes, "struct variant NativeRequest::SetPrefixes with 2 elements"},
    {kVersionOnly, "struct variant NativeRequest::OpenSettings with 1 element"},
}};

std::string expected_variants() {
  std::string text = "one of ";
  for (std::size_t i = 0; i < kWireNames.size(); ++i) {
    if (i > 0) text += ", ";
    text += "`";
    text += kWireNames[i];
    text += "`";
  }
  return text;
}

// The tag and the other members as met, before the variant is known.
struct TaggedBody {
  std::size_t variant = 0;
  bool array_form = false;
  Content::Object members;  // object form
  Content::Array elements;  // array form, the tag not included
};

std::expected<void, Error> read_object_form(json::Reader& reader, TaggedBody& body) {
  bool first = true;
  bool have_tag = false;
  std::string scratch;
  for (;;) {
    auto more = reader.next_member(first);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    auto key = reader.parse_string(scratch);
    if (!key) return std::unexpected(key.error());
    if (*key == "type") {
      if (have_tag) return std::unexpected(json::duplicate_field("type"));
      if (auto colon = reader.parse_colon(); !colon) return colon;
      auto tag = request_type_tag(reader);
      if (!tag) return std::unexpected(tag.error());
      body.variant = *tag;
      have_tag = true;
      continue;
    }
    std::string name(*key);
    if (auto colon = reader.parse_colon(); !colon) return colon;
    auto value = reader.read_content();
    if (!value) return std::unexpected(value.error());
    body.members.emplace_back(std::move(name), std::move(*value));
  }
  if (!have_tag) return std::unexpected(json::missing_field("type"));
  return {};
}

std::expected<void, Error> read_array_form(json::Reader& reader, TaggedBody& body) {
  bool first = true;
  auto more = reader.next_element(first);
  if (!more) return std::unexpected(more.error());
  if (!*more) return std::unexpected(json::missing_field("type"));
  auto tag = request_type_tag(reader);
  if (!tag) return std::unexpected(tag.error());
  body.variant = *tag;
  body.array_form = true;
  for (;;) {
    more = reader.next_element(first);
    if (!more) return std::unexpected(more.error());
    if (!*more) return {};
    auto value = reader.read_content();
    if (!value) return std::unexpected(value.error());
    body.elements.push_back(std::move(*value));
  }
}

// The request value read from the text: its tag and its buffered members. Failures here carry
// the point where reading stopped.
std::expected<TaggedBody, Error> read_tagged_body(json::Reader& reader) {
  const int c = reader.peek();
  if (c == json::Reader::kEnd) return std::unexpected(reader.peek_error(json::syntax::kEofValue));
  if (c != '{' && c != '[') {
    return std::unexpected(reader.peek_invalid_type("internally tagged enum NativeRequest"));
  }
  if (auto entered = reader.enter(); !entered) return std::unexpected(entered.error());
  reader.advance();
  TaggedBody body;
  auto read = c == '{' ? read_object_form(reader, body) : read_array_form(reader, body);
  reader.leave();
  auto closed = c == '{' ? reader.close_object() : reader.close_array();
  if (!read) return std::unexpected(reader.fix(read.error()));
  if (!closed) return std::unexpected(closed.error());
  return body;
}

std::expected<std::string, Error> read_text(const Content& value) {
  return json::ContentDeserializer(value).read_string("a string");
}

std::expected<std::vector<std::string>, Error> read_text_list(const Content& value) {
  std::vector<std::string> list;
  json::ContentDeserializer source(value);
  auto read = source.read_seq("a sequence", [&list](json::Deserializer& element) {
    auto text = element.read_string("a string");
    if (!text) return std::expected<void, Error>(std::unexpected(text.error()));
    list.push_back(std::move(*text));
    return std::expected<void, Error>();
  });
  if (!read) return std::unexpected(read.error());
  return list;
}

// The members of one variant, converted as they are met.
class VariantFields {
 public:
  explicit VariantFields(std::size_t variant) : variant_(variant) {}

  std::expected<void, Error> read(std::size_t field, const Content& value) {
    if (field == 0) {
      auto version = json::ContentDeserializer(value).read_unsigned(255, "u8");
      if (!version) return std::unexpected(version.error());
      version_ = static_cast<std::uint8_t>(*version);
      return {};
    }
    switch (variant_) {
      case 2: {
        auto settings = deserialize_app_settings_content(value);
        if (!settings) return std::unexpected(settings.error());
        settings_ = std::move(*settings);
        return {};
      }
      case 3: {
        auto job = deserialize_random_label_job_content(value);
        if (!job) return std::unexpected(job.error());
        job_ = std::move(*job);
        return {};
      }
      case 4: {
        auto text = read_text(value);
        if (!text) return std::unexpected(text.error());
        (field == 1 ? code_ : request_id_) = std::move(*text);
        return {};
      }
      case 6: {
        auto paused = json::ContentDeserializer(value).read_bool("a boolean");
        if (!paused) return std::unexpected(paused.error());
        paused_ = *paused;
        return {};
      }
      case 7: {
        auto prefixes = read_text_list(value);
        if (!prefixes) return std::unexpected(prefixes.error());
        prefixes_ = std::move(*prefixes);
        return {};
      }
      default:
        return {};
    }
  }

  NativeRequest build() && {
    switch (variant_) {
      case 0: return request::GetStatus{version_};
      case 1: return request::GetSetup{version_};
      case 2: return request::SaveSetup{version_, std::move(settings_)};
      case 3: return request::PrintRandomLabel{version_, std::move(job_)};
      case 4: return request::PrintManualLabel{version_, std::move(code_), std::move(request_id_)};
      case 5: return request::ReprintLast{version_};
      case 6: return request::SetPaused{version_, paused_};
      case 7: return request::SetPrefixes{version_, std::move(prefixes_)};
      default: return request::OpenSettings{version_};
    }
  }

 private:
  std::size_t variant_;
  std::uint8_t version_ = 0;
  AppSettings settings_;
  RandomLabelJob job_;
  std::string code_;
  std::string request_id_;
  bool paused_ = false;
  std::vector<std::string> prefixes_;
};

// The duplicate and missing-member bookkeeping of a record; the members themselves are converted
// from their buffered values by VariantFields.
class MemberTable final : public json::FieldTable {
 public:
  using FieldTable::FieldTable;
  std::expected<void, Error> field(std::size_t, json::Deserializer&) override { return {}; }
};

// The variant's members from the buffered body; these failures carry no position.
std::expected<NativeRequest, Error> read_variant(const TaggedBody& body) {
  const VariantSpec& shape = kVariants[body.variant];
  VariantFields fields(body.variant);
  if (body.array_form) {
    const std::size_t count = shape.fields.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (i >= body.elements.size()) {
        return std::unexpected(json::invalid_length(i, shape.short_array_text));
      }
      if (auto read = fields.read(i, body.elements[i]); !read) return std::unexpected(read.error());
    }
    if (body.elements.size() > count) {
      return std::unexpected(
          json::invalid_length(body.elements.size(), json::elements_in_sequence(count)));
    }
  } else {
    MemberTable table(shape.fields, shape.short_array_text);
    for (const auto& [name, value] : body.members) {
      auto field = table.key(name);
      if (!field) return std::unexpected(field.error());
      if (!*field) continue;
      if (auto read = fields.read(**field, value); !read) return std::unexpected(read.error());
    }
    if (auto complete = table.end_object(); !complete) return std::unexpected(complete.error());
  }
  return std::move(fields).build();
}

}  // namespace

std::expected<std::size_t, json::Error> request_type_tag(json::Reader& reader) {
  const int c = reader.peek();
  if (c == json::Reader::kEnd) return std::unexpected(reader.peek_error(json::syntax::kEofValue));
  if (c != '"') return std::unexpected(reader.peek_invalid_type("variant identifier"));
  reader.advance();
  std::string scratch;
  auto name = reader.parse_string(scratch);
  if (!name) return std::unexpected(name.error());
  for (std::size_t i = 0; i < kWireNames.size(); ++i) {
    if (*name == kWireNames[i]) return i;
  }
  return std::unexpected(reader.fix(json::unknown_variant(*name, expected_variants())));
}

std::expected<NativeRequest, json::Error> parse_native_request(std::span<const char> body) {
  json::Reader reader(std::string_view(body.data(), body.size()));
  auto tagged = read_tagged_body(reader);
  if (!tagged) return std::unexpected(tagged.error());
  auto request = read_variant(*tagged);
  if (!request) return std::unexpected(request.error());
  if (auto end = reader.finish(); !end) return std::unexpected(end.error());
  return request;
}

}  // namespace quorvane
