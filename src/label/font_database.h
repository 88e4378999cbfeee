#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

enum class FontStyle { Normal, Italic, Oblique };

inline constexpr std::uint16_t kStretchNormal = 5;

// One face of one font file, as its tables describe it.
struct FontFace {
  std::filesystem::path file;
  std::uint32_t index = 0;  // within a collection file
  std::vector<std::string> families;
  std::uint16_t weight = 400;
  std::uint16_t stretch = kStretchNormal;  // 1 (ultra-condensed) to 9 (ultra-expanded)
  FontStyle style = FontStyle::Normal;
};

// An index of font faces built by reading only the tables that describe them.
class FontDatabase {
 public:
  explicit FontDatabase(std::string sans_serif_family);

  // Indexes every .ttf, .ttc, .otf and .otc file (extension all lower or all upper case) in
  // the folders and their subfolders. Unreadable folders and files are skipped.
  void scan_folders(std::span<const std::filesystem::path> folders);
  // Indexes every face of one file; false when it holds no readable face.
  bool add_font_file(const std::filesystem::path& file);

  const std::vector<FontFace>& faces() const { return faces_; }

  // The best face of the family by the CSS font matching rules (stretch, then style, then
  // weight); family names compare ASCII case-insensitively. Returns an index into faces().
  [[nodiscard]] std::optional<std::size_t> query(std::string_view family, std::uint16_t weight,
                                                 std::uint16_t stretch, FontStyle style) const;
  [[nodiscard]] std::optional<std::size_t> query_sans_serif(std::uint16_t weight,
                                                            std::uint16_t stretch,
                                                            FontStyle style) const {
    return query(sans_serif_family_, weight, stretch, style);
  }

 private:
  bool index_font_file(const std::filesystem::path& file);

  std::string sans_serif_family_;
  std::vector<FontFace> faces_;
};

// The whole content of the file that holds the face; nothing when it cannot be read.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> load_label_font(const FontDatabase& database,
                                                                       std::size_t face);

}  // namespace quorvane
