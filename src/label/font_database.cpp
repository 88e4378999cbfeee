/*
 * Builds an in-memory index of font faces by reading only each file's header, table directory and
 * its name, OS/2 and head tables, and answers family, weight, stretch and style queries against
 * it. scan_folders walks the folders, sorts the paths that have a font extension and passes each
 * one to add_font_file. That function reads one face, or every face of a collection, through
 * FontFile and appends one FontFace per readable face to faces_. query narrows one family's faces
 * by stretch, then style, then weight, and load_label_font turns the index it returns back into
 * the whole file's bytes.
 */
#include "label/font_database.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>
#include <new>
#include <system_error>

#include "base/utf8_utf16.h"

namespace quorvane {

namespace {

// A read-only file read in pieces; the face tables sit at offsets the directory gives. Every
// read is checked against the file's real size first, so a table that claims more than the
// file holds costs nothing.
class FontFile {
 public:
  // The size comes from the file system, not the stream; when it cannot be had, size_ stays 0,
  // is_open reports false and every read is refused.
  explicit FontFile(const std::filesystem::path& path) : in_(path, std::ios::binary) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    size_ = error ? 0 : size;
  }

  bool is_open() const { return in_.is_open() && size_ > 0; }

  std::optional<std::vector<std::uint8_t>> read_all() { return read(0, size_); }

  std::optional<std::vector<std::uint8_t>> read(std::uint64_t offset, std::uint64_t length) {
    // Ordered so nothing can wrap: offset is checked first, then length against the bytes left
    // after it, e.g. size 100, offset 90, length 20 fails since 20 > 10. The streamsize limit
    // keeps the casts below from truncating.
    if (offset > size_ || length > size_ - offset || length > std::numeric_limits<std::streamsize>::max()) {
      return std::nullopt;
    }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(length));
    // A failed earlier read leaves failbit set, which would make this seek and read fail too;
    // clearing first keeps each read independent of the last.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(length));
    // Fewer bytes than asked, e.g. when the file holds less than its size said, is a failure
    // rather than a partly zero buffer.
    if (!in_ || in_.gcount() != static_cast<std::streamsize>(length)) return std::nullopt;
    return out;
  }

 private:
  std::ifstream in_;
  std::uint64_t size_ = 0;
};

// No bounds check here: each caller has first read or checked enough bytes that at + 1 (for be32,
// at + 3) is in range.
std::uint16_t be16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 |
         b[at + 3];
}

// Packs four characters in the same big-endian order be32 reads, so tag("name") compares directly
// with a directory entry.
constexpr std::uint32_t tag(const char (&t)[5]) {
  return std::uint32_t(std::uint8_t(t[0])) << 24 | std::uint32_t(std::uint8_t(t[1])) << 16 |
         std::uint32_t(std::uint8_t(t[2])) << 8 | std::uint8_t(t[3]);
}

struct TableRef {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

// Big-endian UTF-16, as the Unicode and Windows name records hold it; none for an odd length.
std::optional<std::string> utf16be_to_utf8(std::span<const std::uint8_t> b) {
  if (b.size() % 2 != 0) return std::nullopt;
  std::u16string units;
  units.reserve(b.size() / 2);
  // Each byte pair is one UTF-16 code unit, high byte first; surrogate pairs are joined, or not,
  // by the lossy converter.
  for (std::size_t i = 0; i < b.size(); i += 2) units += static_cast<char16_t>(be16(b, i));
  return utf8_from_utf16_lossy(units);
}

// Family names (typographic and legacy) from a 'name' table.
std::vector<std::string> family_names(std::span<const std::uint8_t> name) {
  std::vector<std::string> families;
  // Six bytes hold the format, the record count and the string storage offset; a shorter table
  // yields no names.
  if (name.size() < 6) return families;
  const std::size_t count = be16(name, 2);
  const std::size_t strings = be16(name, 4);
  for (std::size_t i = 0; i < count; ++i) {
    // Records are 12 bytes each after the 6-byte header; the loop stops at the first one that
    // would run past the table, so an oversized count is harmless.
    const std::size_t record = 6 + i * 12;
    if (record + 12 > name.size()) break;
    const std::uint16_t platform = be16(name, record);
    const std::uint16_t encoding = be16(name, record + 2);
    const std::uint16_t id = be16(name, record + 6);
    const std::size_t length = be16(name, record + 8);
    // The string offset counts from the string storage area, whose start was read at byte 4.
    const std::size_t offset = strings + be16(name, record + 10);
    if (id != 1 && id != 16) continue;
    // Both addends come from 16-bit fields, so the sum cannot wrap; a string reaching past the
    // table is skipped, not truncated.
    if (offset + length > name.size()) continue;
    const auto bytes = name.subspan(offset, length);
    std::optional<std::string> text;
    // Unicode-platform records and these Windows encodings are decoded as UTF-16BE.
    if (platform == 0 || (platform == 3 && (encoding == 0 || encoding == 1 || encoding == 10))) {
      text = utf16be_to_utf8(bytes);
    } else if (platform == 1 && encoding == 0 &&
               std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t c) { return c < 0x80; })) {
      // Macintosh Roman strings are taken only when every byte is ASCII, where they read the same
      // as UTF-8.
      text = std::string(bytes.begin(), bytes.end());
    }
    // Empty and repeated names are dropped and the first spelling is kept, so a family stored
    // under both platforms appears once; the comparison is exact, so a different capitalization
    // makes a second entry.
    if (text && !text->empty() &&
        std::find(families.begin(), families.end(), *text) == families.end()) {
      families.push_back(std::move(*text));
    }
  }
  return families;
}

std::optional<FontFace> read_face(FontFile& file, std::uint32_t face_offset) {
  const auto header = file.read(face_offset, 12);
  if (!header) return std::nullopt;
  const std::uint32_t version = be32(*header, 0);
  // Only these three signatures are accepted at the face offset; anything else there is not
  // indexed as a face.
  if (version != 0x00010000 && version != tag("OTTO") && version != tag("true")) {
    return std::nullopt;
  }
  const std::size_t tables = be16(*header, 4);
  // Each directory entry is 16 bytes (tag, checksum, offset, length); reading the whole directory
  // first keeps every be32 below in range.
  const auto directory = file.read(std::uint64_t{face_offset} + 12, tables * 16);
  if (!directory) return std::nullopt;
  TableRef name_table;
  TableRef os2_table;
  TableRef head_table;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::uint32_t t = be32(*directory, i * 16);
    const TableRef ref{be32(*directory, i * 16 + 8), be32(*directory, i * 16 + 12)};
    // If a tag repeats, its last entry wins.
    if (t == tag("name")) name_table = ref;
    if (t == tag("OS/2")) os2_table = ref;
    if (t == tag("head")) head_table = ref;
  }
  // A face without a name table, or whose names give no family, could never match a query and is
  // not indexed.
  if (name_table.length == 0) return std::nullopt;
  // Table offsets are used as positions from the start of the file, so face_offset is not added.
  const auto name = file.read(name_table.offset, name_table.length);
  if (!name) return std::nullopt;
  FontFace face;
  face.families = family_names(*name);
  if (face.families.empty()) return std::nullopt;

  std::optional<std::vector<std::uint8_t>> os2;
  // Only the first 64 bytes are read, enough for the weight at 4, the width class at 6 and the
  // selection flags at 62.
  if (os2_table.length >= 64) os2 = file.read(os2_table.offset, 64);
  if (os2) {
    face.weight = be16(*os2, 4);
    const std::uint16_t width = be16(*os2, 6);
    // Width classes outside 1 to 9 fall back to normal (5); the weight above is kept as stored,
    // with no clamp.
    face.stretch = width >= 1 && width <= 9 ? width : kStretchNormal;
    const std::uint16_t selection = be16(*os2, 62);
    // When both bits are set, the italic bit wins over the oblique one.
    face.style = (selection & 0x1) != 0   ? FontStyle::Italic
                 : (selection & 0x200) != 0 ? FontStyle::Oblique
                                            : FontStyle::Normal;
  } else if (head_table.length >= 46) {
    // Without OS/2 only the bold and italic bits of the header describe the face.
    if (const auto head = file.read(head_table.offset, 46)) {
      const std::uint16_t mac_style = be16(*head, 44);
      // Example: a macStyle of 3 gives weight 700 and Italic; stretch keeps its default.
      face.weight = (mac_style & 0x1) != 0 ? 700 : 400;
      face.style = (mac_style & 0x2) != 0 ? FontStyle::Italic : FontStyle::Normal;
    }
  }
  return face;
}

bool has_font_extension(const std::filesystem::path& path) {
  static constexpr std::array<std::string_view, 8> kExtensions = {
      ".ttf", ".ttc", ".otf", ".otc", ".TTF", ".TTC", ".OTF", ".OTC"};
  // The comparison is exact, so a mixed-case extension such as ".Ttf" is not matched.
  const std::string extension = path.extension().string();
  return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

bool equal_ascii_case_insensitive(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only ASCII A to Z are folded; the bytes of multibyte UTF-8 letters must match exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The value among `available` that CSS picks for `desired`: the desired one, else the nearest on
// the preferred side, else the nearest on the other side.
std::uint16_t pick_stretch(const std::vector<std::uint16_t>& available, std::uint16_t desired) {
  std::optional<std::uint16_t> below;
  std::optional<std::uint16_t> above;
  for (std::uint16_t v : available) {
    // Example: with available {3, 7}, desired 5 gives 3 because narrower is preferred at or below
    // normal, and desired 6 gives 7.
    if (v == desired) return v;
    if (v < desired && (!below || v > *below)) below = v;
    if (v > desired && (!above || v < *above)) above = v;
  }
  // With available non-empty and desired not among it, every value is below or above it, so at
  // least one side is set.
  if (desired <= kStretchNormal) return below ? *below : *above;
  return above ? *above : *below;
}

std::uint16_t pick_weight(const std::vector<std::uint16_t>& available, std::uint16_t desired) {
  auto has = [&](std::uint16_t w) {
    return std::find(available.begin(), available.end(), w) != available.end();
  };
  // Example: with available {300, 700}, desired 400 finds neither 400 nor 500 and takes the
  // nearest lighter one, 300; desired 600 gives 700.
  if (has(desired)) return desired;
  if (desired == 400 && has(500)) return 500;
  if (desired == 500 && has(400)) return 400;
  std::optional<std::uint16_t> below;
  std::optional<std::uint16_t> above;
  for (std::uint16_t v : available) {
    if (v < desired && (!below || v > *below)) below = v;
    if (v > desired && (!above || v < *above)) above = v;
  }
  // For 400 and 500 the lighter side is checked next, as below 400.
  if (desired <= 500) return below ? *below : *above;
  return above ? *above : *below;
}

FontStyle pick_style(const std::vector<FontStyle>& available, FontStyle desired) {
  static constexpr std::array<FontStyle, 3> kForNormal = {FontStyle::Normal, FontStyle::Oblique,
                                                          FontStyle::Italic};
  static constexpr std::array<FontStyle, 3> kForItalic = {FontStyle::Italic, FontStyle::Oblique,
                                                          FontStyle::Normal};
  static constexpr std::array<FontStyle, 3> kForOblique = {FontStyle::Oblique, FontStyle::Italic,
                                                           FontStyle::Normal};
  const auto& order = desired == FontStyle::Normal   ? kForNormal
                      : desired == FontStyle::Italic ? kForItalic
                                                     : kForOblique;
  // Each order lists all three styles, so this loop returns whenever available is non-empty.
  for (FontStyle s : order) {
    if (std::find(available.begin(), available.end(), s) != available.end()) return s;
  }
  return available.front();
}

}  // namespace

FontDatabase::FontDatabase(std::string sans_serif_family)
    : sans_serif_family_(std::move(sans_serif_family)) {}

bool FontDatabase::add_font_file(const std::filesystem::path& path) {
  // The reads are bounded by the file's size, but a font file the size of the memory can still
  // not be held; such a file is skipped like an unreadable one.
  try {
    return index_font_file(path);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool FontDatabase::index_font_file(const std::filesystem::path& path) {
  FontFile file(path);
  if (!file.is_open()) return false;
  const auto header = file.read(0, 12);
  if (!header) return false;
  std::vector<std::uint32_t> offsets;
  // A collection header has the tag at 0 and the face count at 8, and its table of 32-bit face
  // offsets starts at 12.
  if (be32(*header, 0) == tag("ttcf")) {
    const std::uint32_t count = be32(*header, 8);
    // A collection holds a handful of faces; a huge count means a damaged file.
    if (count == 0 || count > 4096) return false;
    // The cap keeps count * 4 small, and the read bounds it again against the file size.
    const auto table = file.read(12, std::size_t{count} * 4);
    if (!table) return false;
    for (std::uint32_t i = 0; i < count; ++i) offsets.push_back(be32(*table, i * 4));
  } else {
    // A single-face file has its one table directory at offset 0.
    offsets.push_back(0);
  }
  bool any = false;
  for (std::uint32_t i = 0; i < offsets.size(); ++i) {
    if (auto face = read_face(file, offsets[i])) {
      face->file = path;
      // index is the position in the collection's offset table, counting faces that failed, so it
      // matches the face number within the file.
      face->index = i;
      faces_.push_back(std::move(*face));
      any = true;
    }
  }
  // True when at least one face was added; faces added before a failing one stay.
  return any;
}

void FontDatabase::scan_folders(std::span<const std::filesystem::path> folders) {
  for (const auto& folder : folders) {
    std::error_code error;
    std::vector<std::filesystem::path> files;
    std::filesystem::recursive_directory_iterator it(
        folder, std::filesystem::directory_options::skip_permission_denied, error);
    // A failing construction or increment ends this folder's walk, but the paths gathered so far
    // are still indexed.
    for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      std::error_code type_error;
      // is_regular_file follows symlinks; an error there makes it false and the entry is skipped.
      if (has_font_extension(it->path()) && it->is_regular_file(type_error)) {
        files.push_back(it->path());
      }
    }
    // Directory order is arbitrary; sorting keeps the choice among equal faces stable.
    std::sort(files.begin(), files.end());
    // The result is ignored, so a file with no readable face is simply skipped.
    for (const auto& file : files) add_font_file(file);
  }
}

std::optional<std::size_t> FontDatabase::query(std::string_view family, std::uint16_t weight,
                                               std::uint16_t stretch, FontStyle style) const {
  std::vector<std::size_t> candidates;
  // A face becomes a candidate when any of its family names matches, and candidates keep faces_
  // order.
  for (std::size_t i = 0; i < faces_.size(); ++i) {
    for (const auto& name : faces_[i].families) {
      if (equal_ascii_case_insensitive(name, family)) {
        candidates.push_back(i);
        break;
      }
    }
  }
  if (candidates.empty()) return std::nullopt;

  // Removes every candidate whose value differs from the chosen one; each pick returns a value
  // present among the candidates, so the set never becomes empty.
  auto keep = [&](auto value_of, auto chosen) {
    std::erase_if(candidates, [&](std::size_t i) { return value_of(faces_[i]) != chosen; });
  };
  std::vector<std::uint16_t> stretches;
  for (std::size_t i : candidates) stretches.push_back(faces_[i].stretch);
  keep([](const FontFace& f) { return f.stretch; }, pick_stretch(stretches, stretch));

  std::vector<FontStyle> styles;
  for (std::size_t i : candidates) styles.push_back(faces_[i].style);
  keep([](const FontFace& f) { return f.style; }, pick_style(styles, style));

  std::vector<std::uint16_t> weights;
  for (std::size_t i : candidates) weights.push_back(faces_[i].weight);
  keep([](const FontFace& f) { return f.weight; }, pick_weight(weights, weight));
  // Ties left after all three filters go to the earliest indexed face, the first file in sorted
  // scan order.
  return candidates.front();
}

std::optional<std::vector<std::uint8_t>> load_label_font(const FontDatabase& database,
                                                         std::size_t face) {
  // An index outside faces() gives nothing, as does an unreadable file.
  if (face >= database.faces().size()) return std::nullopt;
  try {
    FontFile file(database.faces()[face].file);
    if (!file.is_open()) return std::nullopt;
    // The whole file is returned, even for a collection, and an allocation failure for a huge file
    // becomes nothing.
    return file.read_all();
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace quorvane
