// Feeds raw font files through the font index and on, as a label uses a font: indexing every
// face, the family query, reading the matched file back and loading it into the glyph rasteriser
// for one short line. The input lives in an anonymous memory file, so that a crash leaves no
// file behind.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "label/font_database.h"
#include "label/text_layout.h"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("font", MFD_CLOEXEC)) {}
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  bool write_all(const std::uint8_t* data, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(fd_, data + done, size - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  std::filesystem::path path() const { return "/proc/self/fd/" + std::to_string(fd_); }
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const MemoryFile file;
  check(file.is_open() && file.write_all(data, size));

  quorvane::FontDatabase database("Fuzz Sans");
  const bool indexed = database.add_font_file(file.path());
  check(indexed == !database.faces().empty());
  if (!indexed) return 0;
  for (const quorvane::FontFace& face : database.faces()) {
    check(!face.families.empty());
    check(face.stretch >= 1 && face.stretch <= 9);
  }

  const auto match = database.query(database.faces().back().families.front(), 700,
                                    quorvane::kStretchNormal, quorvane::FontStyle::Normal);
  check(match.has_value());
  auto bytes = load_label_font(database, *match);
  check(bytes.has_value() && bytes->size() == size);
  auto font = quorvane::GlyphFont::load(std::move(*bytes), database.faces()[*match].index);
  if (!font) return 0;
  const quorvane::TextBox box{4, 4, 120, 40};
  const auto glyphs = font->layout_line("A1", 30.0F, box);
  if (!glyphs) return 0;
  for (const quorvane::PositionedGlyph& glyph : *glyphs) {
    const std::vector<std::uint8_t> coverage = font->rasterize(glyph);
    check(coverage.size() == std::size_t{glyph.width} * glyph.height);
  }
  return 0;
}
