/*
 * Decodes one request frame in two passes over the same text. read_tagged_body walks the text
 * once, skipping every value except the "type" tag, to learn the variant index and whether the
 * body is an object or an array. read_variant then reads the text again from its start, with a
 * VariantFields table that converts that variant's members through the shared record reader and
 * builds the NativeRequest. The variant index is a position in kWireNames, and it selects the same
 * position in kVariants and the same case in VariantFields. Trailing text is checked on the first
 * pass's reader only after the variant has been decoded.
 */
#include "service/request_decoder.h"

#include <array>
#include <string>
#include <string_view>

#include "json/deserializer.h"
#include "json/messages.h"
#include "json/text_deserializer.h"
#include "jobs/random_label_job.h"
#include "store/settings_json.h"

namespace quorvane {
namespace {

using json::Error;
using json::RecordField;

// The wire order is the index order used throughout: for example "set_paused" is index 6, which
// picks kVariants[6] and case 6, read as a boolean.
constexpr std::array<std::string_view, 9> kWireNames = {
    "get_status", "get_setup",    "save_setup", "print_random_label", "print_manual_label",
    "reprint_last", "set_paused", "set_prefixes", "open_settings"};

// Every list starts with "version" because VariantFields::field reads index 0 as the version for
// every variant; later entries are the variant's members by index, e.g. kPrintManual gives 1 for
// "code" and 2 for "requestId".
constexpr RecordField kVersionOnly[] = {{"version"}};
constexpr RecordField kSaveSetup[] = {{"version"}, {"settings"}};
constexpr RecordField kPrintRandom[] = {{"version"}, {"job"}};
constexpr RecordField kPrintManual[] = {{"version"}, {"code"}, {"requestId"}};
constexpr RecordField kSetPaused[] = {{"version"}, {"paused"}};
constexpr RecordField kSetPrefixes[] = {{"version"}, {"prefixes"}};

// The record that one request variant holds, and how the failures name it.
struct RequestVariant {
  // The member names in order; passed to the FieldTable base together with short_array_text.
  std::span<const RecordField> fields;
  // The record name that read_buffered_record is given in the object form.
  std::string_view name;
  std::string_view short_array_text;
};

// Entries must stay in kWireNames order; each short_array_text states the length of its field
// list, e.g. kPrintManual has 3 fields and "with 3 elements".
constexpr std::array<RequestVariant, 9> kVariants = {{
    {kVersionOnly, "struct variant NativeRequest::GetStatus",
     "struct variant NativeRequest::GetStatus with 1 element"},
    {kVersionOnly, "struct variant NativeRequest::GetSetup",
     "struct variant NativeRequest::GetSetup with 1 element"},
    {kSaveSetup, "struct variant NativeRequest::SaveSetup",
     "struct variant NativeRequest::SaveSetup with 2 elements"},
    {kPrintRandom, "struct variant NativeRequest::PrintRandomLabel",
     "struct variant NativeRequest::PrintRandomLabel with 2 elements"},
    {kPrintManual, "struct variant NativeRequest::PrintManualLabel",
     "struct variant NativeRequest::PrintManualLabel with 3 elements"},
    {kVersionOnly, "struct variant NativeRequest::ReprintLast",
     "struct variant NativeRequest::ReprintLast with 1 element"},
    {kSetPaused, "struct variant NativeRequest::SetPaused",
     "struct variant NativeRequest::SetPaused with 2 elements"},
    {kSetPrefixes, "struct variant NativeRequest::SetPrefixes",
     "struct variant NativeRequest::SetPrefixes with 2 elements"},
    {kVersionOnly, "struct variant NativeRequest::OpenSettings",
     "struct variant NativeRequest::OpenSettings with 1 element"},
}};

// Builds the expected-names part of an unknown-variant error; a separator goes before every name
// after the first, so two names would give "one of `get_status`, `get_setup`" with nothing
// trailing.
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

// What the first reading of the text found: the variant and the form. The members are not
// kept: the tag may stand last, so they are read again once the variant is known.
struct TaggedBody {
  // Index into kWireNames, as returned by request_type_tag.
  std::size_t variant = 0;
  bool array_form = false;
};

// Walks every member of the object. The "type" value is resolved through request_type_tag and
// every other value is skipped unread; a second "type" fails as a duplicate and an object with
// none fails as missing "type".
std::expected<void, Error> read_object_form(json::Reader& reader, TaggedBody& body) {
  bool first = true;
  bool have_tag = false;
  std::string scratch;
  for (;;) {
    auto key = reader.next_member(first, scratch);
    if (!key) return std::unexpected(key.error());
    // An empty key means no further member is present.
    if (!*key) break;
    const bool is_tag = **key == "type";
    // The duplicate is reported before the colon is read, so its error arises at the key.
    if (is_tag && have_tag) return std::unexpected(json::duplicate_field("type"));
    if (auto colon = reader.parse_colon(); !colon) return colon;
    if (is_tag) {
      auto tag = request_type_tag(reader);
      if (!tag) return std::unexpected(tag.error());
      body.variant = *tag;
      have_tag = true;
    } else if (auto skipped = reader.skip_value(); !skipped) {
      return skipped;
    }
  }
  if (!have_tag) return std::unexpected(json::missing_field("type"));
  return {};
}

// The first element must be the tag, so an empty array fails as missing "type". The remaining
// elements are only skipped here; their number and contents are checked by the second pass.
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
    if (auto skipped = reader.skip_value(); !skipped) return skipped;
  }
}

// The request value read from the text: its tag and its form. Failures here carry the point
// where reading stopped.
std::expected<TaggedBody, Error> read_tagged_body(json::Reader& reader) {
  // Only '{' or '[' can begin a request; end of text gets the end-of-value error and any other
  // character an invalid-type error.
  const int c = reader.peek();
  if (c == json::Reader::kEnd) return std::unexpected(reader.peek_error(json::syntax::kEofValue));
  if (c != '{' && c != '[') {
    return std::unexpected(reader.peek_invalid_type("internally tagged enum NativeRequest"));
  }
  // enter and leave are paired: leave runs whether or not the body was read.
  if (auto entered = reader.enter(); !entered) return std::unexpected(entered.error());
  reader.advance();
  TaggedBody body;
  auto read = c == '{' ? read_object_form(reader, body) : read_array_form(reader, body);
  reader.leave();
  // The closing bracket is attempted even after a failed body, but the body's error is returned
  // first, with reader.fix attaching the position; the close error then goes unreported.
  auto closed = c == '{' ? reader.close_object() : reader.close_array();
  if (!read) return std::unexpected(reader.fix(read.error()));
  if (!closed) return std::unexpected(closed.error());
  return body;
}

// The members of one variant, converted as the record walk meets them; the duplicate and
// missing-member rules are the shared record table's.
class VariantFields final : public json::FieldTable {
 public:
  // variant indexes kVariants directly, so it must be below 9; request_type_tag only yields
  // indices of kWireNames, which has the same length.
  explicit VariantFields(std::size_t variant)
      : FieldTable(kVariants[variant].fields, kVariants[variant].short_array_text),
        variant_(variant) {}

  // Receives each member by its index in the variant's field list. Index 0 is the version for
  // every variant and is limited to 255; the other indices route by variant, and for variant 4
  // index 1 fills code_ and index 2 fills request_id_.
  std::expected<void, Error> field(std::size_t index, json::Deserializer& value) override {
    if (index == 0) {
      auto version = value.read_unsigned(255, "u8");
      if (!version) return std::unexpected(version.error());
      version_ = static_cast<std::uint8_t>(*version);
      return {};
    }
    switch (variant_) {
      case 2: return take(read_app_settings(value), settings_);
      case 3: return take(read_random_label_job(value), job_);
      case 4: return take(value.read_string("a string"), index == 1 ? code_ : request_id_);
      case 6: return take(value.read_bool("a boolean"), paused_);
      case 7:
        // Each element is appended to prefixes_ as it is read; the first element that is not a
        // string ends the sequence with its error.
        return value.read_seq("a sequence", [this](json::Deserializer& element) {
          return take_into_list(element.read_string("a string"));
        });
      default: return {};
    }
  }

  // Consumes the table; members that were never read keep their default values. The default case
  // serves index 8, OpenSettings.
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
  // Stores the value only on success, so a failed read leaves target unchanged.
  template <class T>
  static std::expected<void, Error> take(std::expected<T, Error> read, T& target) {
    if (!read) return std::unexpected(read.error());
    target = std::move(*read);
    return {};
  }

  std::expected<void, Error> take_into_list(std::expected<std::string, Error> read) {
    if (!read) return std::unexpected(read.error());
    prefixes_.push_back(*read);
    return {};
  }

  std::size_t variant_;
  std::uint8_t version_ = 0;
  AppSettings settings_;
  RandomLabelJob job_;
  std::string code_;
  std::string request_id_;
  bool paused_ = false;
  TextList prefixes_;
};

// Enters the request array and skips its tag; the element state for what follows.
std::expected<bool, Error> skip_array_tag(json::Reader& reader) {
  (void)reader.peek();
  // The text has already passed read_tagged_body, so the tag is skipped rather than checked. The
  // returned flag is the reader's element state after the tag, letting the record reader continue
  // from the second element.
  if (auto entered = reader.enter(); !entered) return std::unexpected(entered.error());
  reader.advance();
  bool first = true;
  if (auto tag = reader.next_element(first); !tag) return std::unexpected(tag.error());
  if (auto skipped = reader.skip_value(); !skipped) return std::unexpected(skipped.error());
  return first;
}

// The variant's members, read again from the text that read_tagged_body has checked; these
// failures carry no position. The tag is skipped: in the object form it is no member of the
// variant, in the array form it is the first element.
std::expected<NativeRequest, Error> read_variant(std::string_view text, const TaggedBody& body) {
  // A new reader on the full text, starting before the request value.
  json::Reader reader(text);
  VariantFields fields(body.variant);
  std::expected<void, Error> read;
  if (body.array_form) {
    auto first = skip_array_tag(reader);
    if (!first) return std::unexpected(first.error());
    read = json::read_buffered_record_elements(reader, fields, *first);
  } else {
    read = json::read_buffered_record(reader, kVariants[body.variant].name, fields);
  }
  if (!read) return std::unexpected(read.error());
  // Only reached when every member read succeeded.
  return std::move(fields).build();
}

}  // namespace

// The tag must be a JSON string whose value equals one wire name exactly; the index of the match
// is returned, e.g. "reprint_last" gives 5. Any other name fails with the list of expected names
// and the reader's position.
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
  // This reader is used for the first pass and stays just past the request value, so finish can
  // later check what follows it.
  json::Reader reader(std::string_view(body.data(), body.size()));
  auto tagged = read_tagged_body(reader);
  if (!tagged) return std::unexpected(tagged.error());
  // The second pass takes the whole text and its own reader, so this reader's position is left
  // untouched.
  auto request = read_variant(reader.text(), *tagged);
  if (!request) return std::unexpected(request.error());
  // Trailing text is checked last, so an error in a variant member is reported ahead of anything
  // after the value.
  if (auto end = reader.finish(); !end) return std::unexpected(end.error());
  return request;
}

}  // namespace quorvane
