/*
 * Turns a rendered gray label into a P21 print job and sends it. The label is resized with
 * Lanczos-3 and rotated a quarter turn to 284 rows of 96 pixels. Each row is packed eight pixels
 * to a byte between the job's text commands. print_p21_label refuses any other label size, loads
 * the PNG and passes the built job to send_p21_job.
 */
#include "printing/p21_job.h"

#include <cmath>
#include <string>

#include "label/label_file.h"
#include "label/resample.h"
#include "printing/p21_exchange.h"
#include "printing/p21_status.h"

namespace quorvane {
namespace {

constexpr std::uint32_t kDotsAcross = 96;  // 12 bytes a row
constexpr std::uint32_t kRows = 284;
constexpr float kWidthIn = 1.5748031F;
constexpr float kHeightIn = 0.55118114F;

void append(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

bool is_p21_label(const AppSettings& settings) {
  // Strict comparisons, so that a NaN size fails.
  return std::fabs(settings.paperWidthIn - kWidthIn) < 0.001F &&
         std::fabs(settings.paperHeightIn - kHeightIn) < 0.001F && settings.dpi == 203;
}

}  // namespace

std::vector<std::uint8_t> build_p21_job(const GrayImage& label) {
  GrayImage rotated = rotate90_clockwise(resize_lanczos3(label, kRows, kDotsAcross));

  std::vector<std::uint8_t> job;
  job.reserve(kP21JobSize);
  job.insert(job.end(), kP21StatusQuery.begin(), kP21StatusQuery.end());
  append(job, "SIZE 14.0 mm,40.0 mm\r\n");
  append(job, "GAP 5.0 mm,0 mm\r\n");
  append(job, "DIRECTION 1,1\r\n");
  append(job, "DENSITY 15\r\n");
  append(job, "CLS\r\n");
  // The 12 and 284 here must match kDotsAcross / 8 and kRows: 12 bytes a row, so 3408 bitmap bytes
  // follow.
  append(job, "BITMAP 0,0,12,284,1,");
  for (std::uint32_t y = 0; y < kRows; ++y) {
    const std::uint8_t* row = rotated.pixels.data() + std::size_t{y} * kDotsAcross;
    for (std::uint32_t byte = 0; byte < kDotsAcross / 8; ++byte) {
      std::uint8_t bits = 0;
      for (std::uint32_t bit = 0; bit < 8; ++bit) {
        // Pixels at 128 or brighter set their bit, with the leftmost pixel in the high bit. For
        // example, a row starting 255, 0, 0, 0, 0, 0, 0, 0 packs to 0x80.
        if (row[byte * 8 + bit] >= 128) bits |= static_cast<std::uint8_t>(0x80U >> bit);
      }
      job.push_back(bits);
    }
  }
  // The leading line break ends the raw bitmap bytes before the next command.
  append(job, "\r\nPRINT 1\r\n");
  return job;
}

std::expected<std::string, std::string> print_p21_label(const std::filesystem::path& label_file,
                                                        std::string_view port_name,
                                                        const AppSettings& settings,
                                                        const PrintPlatform& platform) {
  if (!is_p21_label(settings)) {
    return std::unexpected("NELKO P21 requires the 40x14mm label size at 203 DPI");
  }
  auto label = read_png_file_gray(label_file);
  if (!label) return std::unexpected("unable to load rendered label: " + label.error());
  return send_p21_job(port_name, build_p21_job(*label), platform);
}

}  // namespace quorvane
