// Build-time tool: compresses the setup page's files with Brotli and converts the application
// icon to raw RGBA, writing both as one C++ source.
//
//   embed_assets OUTPUT ICON_PNG UI_DIR FILE...

#include <brotli/encode.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// read_icon rejects any icon whose sides differ from this, and the generated application_icon()
// reports this value as both its width and its height.
constexpr std::uint32_t kIconSide = 32;

// The suffix test is case-sensitive, so "app.JS" falls back to "application/octet-stream".
std::string mime_type_of(const std::string& name) {
  auto ends_with = [&](const char* suffix) { return name.ends_with(suffix); };
  if (ends_with(".html")) return "text/html";
  if (ends_with(".js")) return "text/javascript";
  if (ends_with(".css")) return "text/css";
  if (ends_with(".png")) return "image/png";
  if (ends_with(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

// Reads the whole file as bytes. It returns false when the file cannot be opened or the read
// fails; an empty file gives an empty string and true.
bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The buffer is sized to Brotli's worst-case bound plus slack. The encoder writes the real length
// back into size, and the vector is cut to it.
bool compress(const std::string& input, std::vector<std::uint8_t>& out) {
  out.resize(BrotliEncoderMaxCompressedSize(input.size()) + 16);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                             input.size(), reinterpret_cast<const std::uint8_t*>(input.data()),
                             &size, out.data())) {
    return false;
  }
  out.resize(size);
  return true;
}

bool read_icon(const std::string& path, std::vector<std::uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Setting the format after the header is read makes finish_read convert any PNG layout to 8-bit
  // RGBA.
  image.format = PNG_FORMAT_RGBA;
  if (image.width != kIconSide || image.height != kIconSide) {
    png_image_free(&image);
    std::cerr << path << ": the icon must be " << kIconSide << " x " << kIconSide << " pixels\n";
    return false;
  }
  // PNG_IMAGE_SIZE uses the RGBA format set above: 32 * 32 * 4 = 4096 bytes.
  rgba.resize(PNG_IMAGE_SIZE(image));
  const bool ok = png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok && rgba.size() == kIconSide * kIconSide * 4;
}

// Writes one C++ array definition in decimal, 24 values to a line.
void write_bytes(std::ostream& out, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  out << "alignas(16) const std::uint8_t " << name << "[" << bytes.size() << "] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 24 == 0) out << "\n ";
    out << ' ' << static_cast<unsigned>(bytes[i]) << ',';
  }
  out << "\n};\n";
}

}  // namespace

// Exits with 2 on a usage error and 1 on any other failure. Output is built in memory and written
// only after every input succeeds, so a failed run never touches OUTPUT.
int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: embed_assets OUTPUT ICON_PNG UI_DIR FILE...\n";
    return 2;
  }
  const std::string output = argv[1];
  std::vector<std::uint8_t> icon;
  if (!read_icon(argv[2], icon)) {
    std::cerr << argv[2] << ": cannot read the application icon\n";
    return 1;
  }

  std::ostringstream out;
  out << "// Written by embed_assets at build time.\n"
      << "#include <cstdint>\n\n#include \"shell/embedded_assets.h\"\n\n"
      << "namespace quorvane {\nnamespace {\n\n";
  write_bytes(out, "kIconRgba", icon);

  struct Entry {
    std::string path, mime, array;
    std::size_t size;
  };
  std::vector<Entry> entries;
  // Arguments from the fourth onward are names relative to UI_DIR.
  for (int i = 4; i < argc; ++i) {
    const std::string name = argv[i];
    std::string content;
    if (!read_file(std::string(argv[3]) + "/" + name, content)) {
      std::cerr << name << ": cannot read the file\n";
      return 1;
    }
    std::vector<std::uint8_t> packed;
    if (!compress(content, packed)) {
      std::cerr << name << ": compression failed\n";
      return 1;
    }
    // Arrays are numbered in argument order: "index.html", given first, becomes kFile0, served as
    // "/index.html". This keeps kAssets in embedding order.
    const std::string array = "kFile" + std::to_string(entries.size());
    write_bytes(out, array, packed);
    // The uncompressed size is stored because decompress_asset uses it to size its buffer and to
    // check the result.
    entries.push_back({"/" + name, mime_type_of(name), array, content.size()});
  }

  out << "\nconst EmbeddedAsset kAssets[] = {\n";
  for (const auto& entry : entries) {
    out << "  {\"" << entry.path << "\", \"" << entry.mime << "\", {" << entry.array << ", sizeof "
        << entry.array << "}, " << entry.size << "},\n";
  }
  out << "};\n\n}  // namespace\n\n"
      << "std::span<const EmbeddedAsset> embedded_assets() { return kAssets; }\n\n"
      << "AppIcon application_icon() { return {" << kIconSide << ", " << kIconSide
      << ", kIconRgba}; }\n\n}  // namespace quorvane\n";

  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file << out.str();
  // Closing flushes the file, so the check that follows also catches write errors that occur
  // during that flush.
  file.close();
  if (!file) {
    std::cerr << output << ": cannot write\n";
    return 1;
  }
  return 0;
}
