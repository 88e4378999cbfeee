#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../label_files.h"
#include "../paper_sizes.h"
#include "../private_cups_test.h"
#include "base/windows/wide_text.h"
#include "platform/serial_port.h"
#include "platform/windows/system_print_services.h"
#include "printing/print_routing.h"
#include "printing/spooler_print.h"
#include "support/cups_capture.h"
#include "support/temp_dir.h"

// The spooler path on the system's spooler and GDI. Under Wine the printers are the queues of
// the private CUPS scheduler, and Wine's PostScript driver prints on them: a label goes out as
// one PostScript document that the capture backend stores.

namespace quorvane {
namespace {

using platform::DeviceMode;
using testing::kPostScriptQueue;

// A spooler that hands every call to the real one and keeps what went in and came out.
class RecordingSpooler final : public platform::Spooler {
 public:
  struct PropertiesCall {
    std::uint32_t mode = 0;
    std::int32_t result = 0;
    std::vector<std::uint8_t> input;   // the whole settings buffer as handed in
    std::vector<std::uint8_t> output;  // the whole settings buffer as the driver left it
  };

  std::vector<std::string> calls;
  std::vector<PropertiesCall> properties;
  std::vector<std::uint8_t> dc_mode;  // the settings handed to CreateDCW
  int job_id = 0;
  std::u16string document_name;
  int horz_res = 0;
  int vert_res = 0;

  bool open_printer(const char16_t* printer_name, platform::PrinterHandle* handle) override {
    calls.push_back("OpenPrinterW");
    return real_->open_printer(printer_name, handle);
  }

  std::int32_t document_properties(platform::PrinterHandle printer, const char16_t* device_name,
                                   DeviceMode* output, const DeviceMode* input,
                                   std::uint32_t mode) override {
    calls.push_back("DocumentPropertiesW(" + std::to_string(mode) + ")");
    PropertiesCall call;
    call.mode = mode;
    if (input != nullptr) call.input = bytes(input);
    call.result = real_->document_properties(printer, device_name, output, input, mode);
    if (mode == 0) driver_size_ = call.result > 0 ? static_cast<std::size_t>(call.result) : 0;
    if (output != nullptr) call.output = bytes(output);
    properties.push_back(std::move(call));
    return properties.back().result;
  }

  bool close_printer(platform::PrinterHandle printer) override {
    calls.push_back("ClosePrinter");
    return real_->close_printer(printer);
  }

  platform::DeviceContext create_dc(const char16_t* driver, const char16_t* device,
                                    const DeviceMode* mode) override {
    calls.push_back("CreateDCW");
    if (mode != nullptr) dc_mode = bytes(mode);
    return real_->create_dc(driver, device, mode);
  }

  int start_doc(platform::DeviceContext dc, const platform::DocInfo& info) override {
    calls.push_back("StartDocW");
    if (info.lpszDocName != nullptr) document_name = info.lpszDocName;
    job_id = real_->start_doc(dc, info);
    return job_id;
  }

  int start_page(platform::DeviceContext dc) override {
    calls.push_back("StartPage");
    return real_->start_page(dc);
  }

  int get_device_caps(platform::DeviceContext dc, int index) override {
    int value = real_->get_device_caps(dc, index);
    if (index == platform::kHorzRes) {
      calls.push_back("GetDeviceCaps(HORZRES)");
      horz_res = value;
    } else if (index == platform::kVertRes) {
      calls.push_back("GetDeviceCaps(VERTRES)");
      vert_res = value;
    } else {
      calls.push_back("GetDeviceCaps(" + std::to_string(index) + ")");
    }
    return value;
  }

  int stretch_dib_bits(platform::DeviceContext dc, int x_dest, int y_dest, int dest_width,
                       int dest_height, int x_src, int y_src, int src_width, int src_height,
                       const void* bits, const platform::BitmapInfo& info, std::uint32_t usage,
                       std::uint32_t rop) override {
    calls.push_back("StretchDIBits");
    return real_->stretch_dib_bits(dc, x_dest, y_dest, dest_width, dest_height, x_src, y_src,
                                   src_width, src_height, bits, info, usage, rop);
  }

  int end_page(platform::DeviceContext dc) override {
    calls.push_back("EndPage");
    return real_->end_page(dc);
  }

  int end_doc(platform::DeviceContext dc) override {
    calls.push_back("EndDoc");
    return real_->end_doc(dc);
  }

  int abort_doc(platform::DeviceContext dc) override {
    calls.push_back("AbortDoc");
    return real_->abort_doc(dc);
  }

  bool delete_dc(platform::DeviceContext dc) override {
    calls.push_back("DeleteDC");
    return real_->delete_dc(dc);
  }

  [[nodiscard]] std::uint32_t last_error() const override { return real_->last_error(); }

  [[nodiscard]] std::optional<std::string> error_message(std::uint32_t code) const override {
    return real_->error_message(code);
  }

 private:
  // The settings buffer is as large as the driver said, and never smaller than the record.
  std::vector<std::uint8_t> bytes(const DeviceMode* mode) const {
    std::size_t size = std::max(driver_size_, sizeof(DeviceMode));
    const auto* start = reinterpret_cast<const std::uint8_t*>(mode);
    return {start, start + size};
  }

  std::unique_ptr<platform::Spooler> real_ = platform::system_spooler();
  std::size_t driver_size_ = 0;
};

DeviceMode record_of(const std::vector<std::uint8_t>& buffer) {
  DeviceMode mode{};
  if (buffer.size() >= sizeof mode) std::memcpy(&mode, buffer.data(), sizeof mode);
  return mode;
}

// The buffer with the members that the print path edits set to zero.
std::vector<std::uint8_t> without_edited_members(std::vector<std::uint8_t> buffer) {
  auto clear = [&](std::size_t offset, std::size_t size) {
    if (offset + size <= buffer.size()) std::memset(buffer.data() + offset, 0, size);
  };
  clear(offsetof(DeviceMode, dmFields), sizeof(DeviceMode::dmFields));
  clear(offsetof(DeviceMode, dmOrientation), sizeof(DeviceMode::dmOrientation));
  clear(offsetof(DeviceMode, dmPaperSize), sizeof(DeviceMode::dmPaperSize));
  clear(offsetof(DeviceMode, dmPaperLength), sizeof(DeviceMode::dmPaperLength));
  clear(offsetof(DeviceMode, dmPaperWidth), sizeof(DeviceMode::dmPaperWidth));
  clear(offsetof(DeviceMode, dmCopies), sizeof(DeviceMode::dmCopies));
  return buffer;
}

// The system's own text for an error code, trailing white space removed.
std::string system_message(DWORD code) {
  wchar_t* message = nullptr;
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text = length > 0 ? utf8_from_wide_lossy(std::wstring_view(message, length)) : "";
  if (message != nullptr) ::LocalFree(message);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// The job id at the end of "Windows spooler: {queue}; job {id}", or 0.
// Prints as the program does, on the system's services made afresh for this print.
std::expected<std::string, PrintError> print_on_system(const std::filesystem::path& label_file,
                                                       const AppSettings& settings) {
  const OwnedPrintPlatform services(platform::system_spooler(), platform::system_printer_queries(),
                                    platform::system_serial_ports());
  return route_print_job(label_file, settings, services.get());
}

int job_id_of(const std::string& reference, const std::string& queue) {
  std::string prefix = "Windows spooler: " + queue + "; job ";
  if (!reference.starts_with(prefix)) return 0;
  std::string digits = reference.substr(prefix.size());
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
  return std::stoi(digits);
}

// The ids of the jobs that the capture backend has stored completely.
std::set<int> captured_jobs(const testing::PrivateCups& cups) {
  std::set<int> ids;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(cups.out_dir(), ignored)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with("job-") && name.ends_with(".meta")) {
      ids.insert(std::atoi(name.c_str() + 4));
    }
  }
  return ids;
}

// The CUPS job ids that appear beyond `before` within `timeout`: Wine's job identifiers are its
// own, so a job is known by its arrival.
std::vector<int> new_jobs(const testing::PrivateCups& cups, const std::set<int>& before,
                          std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<int> arrived;
  for (;;) {
    arrived.clear();
    for (int id : captured_jobs(cups)) {
      if (!before.contains(id)) arrived.push_back(id);
    }
    if (!arrived.empty() || std::chrono::steady_clock::now() > deadline) return arrived;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string text_of(const std::vector<std::uint8_t>& document) {
  return {document.begin(), document.end()};
}

// The samples of the first image that Wine's PostScript driver wrote: ASCII85 text of
// run-length-encoded bytes, between "image" and "~>". None when the document has no such image.
std::optional<std::vector<std::uint8_t>> first_image_samples(const std::string& document) {
  std::size_t start = document.find("\nimage\n");
  if (start == std::string::npos) return std::nullopt;
  start += 7;
  std::size_t end = document.find("~>", start);
  if (end == std::string::npos) return std::nullopt;

  std::vector<std::uint8_t> encoded;
  std::uint32_t group = 0;
  int digits = 0;
  for (std::size_t i = start; i < end; ++i) {
    char c = document[i];
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (c == 'z' && digits == 0) {
      encoded.insert(encoded.end(), 4, 0);
      continue;
    }
    if (c < '!' || c > 'u') return std::nullopt;
    group = group * 85 + static_cast<std::uint32_t>(c - '!');
    if (++digits == 5) {
      for (int shift = 24; shift >= 0; shift -= 8) encoded.push_back((group >> shift) & 0xFF);
      group = 0;
      digits = 0;
    }
  }
  if (digits == 1) return std::nullopt;
  if (digits > 0) {
    for (int k = digits; k < 5; ++k) group = group * 85 + 84;
    for (int k = 0; k < digits - 1; ++k) encoded.push_back((group >> (24 - 8 * k)) & 0xFF);
  }

  std::vector<std::uint8_t> samples;
  for (std::size_t i = 0; i < encoded.size();) {
    std::uint8_t length = encoded[i++];
    if (length == 128) break;
    if (length < 128) {
      if (i + length + 1 > encoded.size()) return std::nullopt;
      samples.insert(samples.end(), encoded.begin() + i, encoded.begin() + i + length + 1);
      i += length + 1;
    } else {
      if (i >= encoded.size()) return std::nullopt;
      samples.insert(samples.end(), 257 - length, encoded[i++]);
    }
  }
  return samples;
}

class WindowsSpoolerCupsTest : public testing::PrivateCupsTest {
 protected:
  // The one job that arrives after `before`, as the backend stored it.
  std::optional<testing::CapturedJob> the_new_job(const std::set<int>& before) {
    std::vector<int> arrived = new_jobs(cups_, before, std::chrono::seconds(120));
    EXPECT_EQ(arrived.size(), 1U);
    if (arrived.size() != 1) return std::nullopt;
    auto job = testing::wait_for_captured_job(cups_, arrived.front());
    EXPECT_TRUE(job.has_value()) << job.error();
    if (!job) return std::nullopt;
    return *job;
  }

  // Prints a blank page titled `marker` on the PostScript queue and waits until it is stored;
  // the titles of the other jobs stored since `before`, none when the marker never came. The
  // queue prints its jobs one after another in the order they came, so a job handed over
  // before the marker is stored before it: what is not among these was never handed over.
  std::optional<std::vector<std::string>> titles_stored_before_a_marker(const std::set<int>& before,
                                                                        const std::string& marker) {
    auto spooler = platform::system_spooler();
    platform::DeviceContext dc = spooler->create_dc(u"WINSPOOL", u"Quorvane_PostScript", nullptr);
    EXPECT_NE(dc, 0U);
    const std::u16string name(marker.begin(), marker.end());  // ASCII
    platform::DocInfo info{sizeof(platform::DocInfo), name.c_str(), nullptr, nullptr, 0};
    EXPECT_GT(spooler->start_doc(dc, info), 0);
    EXPECT_GT(spooler->start_page(dc), 0);
    EXPECT_GT(spooler->end_page(dc), 0);
    EXPECT_GT(spooler->end_doc(dc), 0);
    EXPECT_TRUE(spooler->delete_dc(dc));

    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < give_up) {
      std::vector<std::string> titles;
      bool marked = false;
      for (int id : new_jobs(cups_, before, std::chrono::milliseconds(0))) {
        auto job = testing::wait_for_captured_job(cups_, id);
        if (!job) continue;
        if (job->title == marker) {
          marked = true;
        } else {
          titles.push_back(job->title);
        }
      }
      if (marked) return titles;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the marker job was not stored";
    return std::nullopt;
  }
};

TEST_F(WindowsSpoolerCupsTest, ALabelArrivesAtTheQueueAsOnePostScriptDocumentNamedQuorvane) {
  std::set<int> before = captured_jobs(cups_);
  AppSettings settings;
  settings.printerName = kPostScriptQueue;
  settings.paperWidthIn = 2.0F;
  settings.paperHeightIn = 1.0F;
  auto reference = print_on_system(label(406, 203), settings);
  ASSERT_TRUE(reference.has_value()) << reference.error().text();
  EXPECT_GT(job_id_of(*reference, kPostScriptQueue), 0) << *reference;

  auto job = the_new_job(before);
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(job->title, "Quorvane");
  EXPECT_EQ(job->content_type, "application/postscript");
  std::string document = text_of(job->document);
  EXPECT_TRUE(document.starts_with("%!PS-Adobe-3.0")) << document.substr(0, 200);
  EXPECT_NE(document.find("\n%%Title: Quorvane"), std::string::npos);
  EXPECT_NE(document.find("\n%%Page: 1 1"), std::string::npos);
  EXPECT_EQ(document.find("\n%%Page: 2 2"), std::string::npos);

  // The label, 406 x 203 gray samples, drawn over the page's 406 x 203 device pixels: its left
  // half black, its right half white.
  EXPECT_NE(document.find("\n406 203 scale\n"), std::string::npos);
  EXPECT_NE(document.find("/Width 406\n /Height 203\n /BitsPerComponent 8\n"), std::string::npos);
  auto samples = first_image_samples(document);
  ASSERT_TRUE(samples.has_value());
  ASSERT_EQ(samples->size(), std::size_t{406} * 203);
  for (std::size_t row : {std::size_t{0}, std::size_t{101}, std::size_t{202}}) {
    const std::uint8_t* line = samples->data() + row * 406;
    EXPECT_EQ(line[0], 0) << "row " << row;
    EXPECT_EQ(line[201], 0) << "row " << row;
    EXPECT_EQ(line[204], 255) << "row " << row;
    EXPECT_EQ(line[405], 255) << "row " << row;
    EXPECT_EQ(std::count(line, line + 406, 0), 203) << "row " << row;
  }
}

TEST_F(WindowsSpoolerCupsTest, TheDriverIsAskedForTheLabelSizeInPortraitWithOneCopy) {
  const std::vector<std::string> kCalls = {
      "OpenPrinterW",           "DocumentPropertiesW(0)", "DocumentPropertiesW(2)",
      "DocumentPropertiesW(10)", "ClosePrinter",          "CreateDCW",
      "StartDocW",              "StartPage",              "GetDeviceCaps(HORZRES)",
      "GetDeviceCaps(VERTRES)", "StretchDIBits",          "EndPage",
      "EndDoc",                 "DeleteDC"};
  for (const testing::LabelPaperSize& row : testing::kLabelPaperSizes) {
    std::set<int> before = captured_jobs(cups_);
    RecordingSpooler spooler;
    auto reference =
        print_spooler_label(label(406, 203), kPostScriptQueue, row.width_in, row.height_in, spooler);
    ASSERT_TRUE(reference.has_value()) << row.description << ": " << reference.error();
    EXPECT_EQ(spooler.calls, kCalls) << row.description;
    ASSERT_EQ(spooler.properties.size(), 3U) << row.description;

    // The size of the driver's settings: the public record and the driver's private data.
    const auto& size = spooler.properties[0];
    ASSERT_GE(size.result, static_cast<std::int32_t>(sizeof(DeviceMode))) << row.description;

    const auto& read = spooler.properties[1];
    EXPECT_EQ(read.result, platform::kIdOk) << row.description;
    DeviceMode driver = record_of(read.output);
    EXPECT_EQ(driver.dmSize, sizeof(DeviceMode)) << row.description;
    EXPECT_EQ(driver.dmSize + driver.dmDriverExtra, size.result) << row.description;

    const auto& write = spooler.properties[2];
    EXPECT_EQ(write.result, platform::kIdOk) << row.description;
    DeviceMode asked = record_of(write.input);
    EXPECT_EQ(asked.dmFields, (driver.dmFields & ~0x10FU) | 0x10DU) << row.description;
    EXPECT_EQ(asked.dmFields & platform::kDmPaperSize, 0U) << row.description;
    EXPECT_EQ(asked.dmOrientation, platform::kDmOrientPortrait) << row.description;
    EXPECT_EQ(asked.dmPaperSize, 0) << row.description;
    EXPECT_EQ(asked.dmPaperWidth, row.paper_width) << row.description;
    EXPECT_EQ(asked.dmPaperLength, row.paper_length) << row.description;
    EXPECT_EQ(asked.dmCopies, 1) << row.description;
    // Everything else, the driver's private data included, is handed back as the driver wrote it.
    EXPECT_EQ(without_edited_members(write.input), without_edited_members(read.output))
        << row.description;

    // The driver keeps the orientation and the copies it was given (Wine keeps a paper size of
    // its own choosing), and the device context is made with the settings it answered.
    DeviceMode answered = record_of(write.output);
    EXPECT_EQ(answered.dmOrientation, platform::kDmOrientPortrait) << row.description;
    EXPECT_EQ(answered.dmCopies, 1) << row.description;
    EXPECT_EQ(spooler.dc_mode, write.output) << row.description;

    EXPECT_EQ(spooler.document_name, u"Quorvane") << row.description;
    EXPECT_GT(spooler.job_id, 0) << row.description;
    EXPECT_EQ(*reference, "Windows spooler: " + std::string(kPostScriptQueue) + "; job " +
                              std::to_string(spooler.job_id))
        << row.description;
    auto job = the_new_job(before);
    ASSERT_TRUE(job.has_value()) << row.description;
    EXPECT_EQ(job->title, "Quorvane") << row.description;
  }
}

TEST_F(WindowsSpoolerCupsTest, APageOfTheQueuesDefaultSizeHasItsPixelsAt203Dpi) {
  // The queue's default paper is 2 x 1 in at 203 dpi.
  std::set<int> before = captured_jobs(cups_);
  RecordingSpooler spooler;
  auto reference = print_spooler_label(label(406, 203), kPostScriptQueue, 2.0F, 1.0F, spooler);
  ASSERT_TRUE(reference.has_value()) << reference.error();
  EXPECT_EQ(spooler.horz_res, 406);
  EXPECT_EQ(spooler.vert_res, 203);
  EXPECT_TRUE(the_new_job(before).has_value());
}

TEST_F(WindowsSpoolerCupsTest, TheJobTitleIsTheDocumentNameOfTheDocInfo) {
  std::set<int> before = captured_jobs(cups_);
  auto spooler = platform::system_spooler();
  platform::DeviceContext dc = spooler->create_dc(u"WINSPOOL", u"Quorvane_PostScript", nullptr);
  ASSERT_NE(dc, 0U);
  ASSERT_NE(dc, platform::kInvalidDeviceContext);
  platform::DocInfo info{sizeof(platform::DocInfo), u"Another title", nullptr, nullptr, 0};
  EXPECT_GT(spooler->start_doc(dc, info), 0);
  EXPECT_GT(spooler->start_page(dc), 0);
  EXPECT_GT(spooler->end_page(dc), 0);
  EXPECT_GT(spooler->end_doc(dc), 0);
  EXPECT_TRUE(spooler->delete_dc(dc));

  auto job = the_new_job(before);
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(job->title, "Another title");
}

TEST_F(WindowsSpoolerCupsTest, AnAbortedDocumentIsNotPrinted) {
  std::set<int> before = captured_jobs(cups_);
  auto spooler = platform::system_spooler();
  platform::DeviceContext dc = spooler->create_dc(u"WINSPOOL", u"Quorvane_PostScript", nullptr);
  ASSERT_NE(dc, 0U);
  platform::DocInfo info{sizeof(platform::DocInfo), u"Quorvane aborted", nullptr, nullptr, 0};
  EXPECT_GT(spooler->start_doc(dc, info), 0);
  EXPECT_GT(spooler->start_page(dc), 0);
  // Wine's PostScript driver has no AbortDoc of its own, and Wine answers 0 for it; the
  // document, never ended, is dropped with its device context all the same.
  (void)spooler->abort_doc(dc);
  EXPECT_TRUE(spooler->delete_dc(dc));
  auto titles = titles_stored_before_a_marker(before, "Quorvane marker");
  ASSERT_TRUE(titles.has_value());
  EXPECT_EQ(std::count(titles->begin(), titles->end(), "Quorvane aborted"), 0);
}

TEST_F(WindowsSpoolerCupsTest, AnUnknownPrinterIsTheSystemsDescriptionWithItsHresult) {
  const std::string description = system_message(ERROR_INVALID_PRINTER_NAME);
  ASSERT_FALSE(description.empty());

  std::set<int> before = captured_jobs(cups_);
  AppSettings settings;
  settings.printerName = "Quorvane_Missing";
  auto result = print_on_system(label(406, 203), settings);
  ASSERT_FALSE(result.has_value()) << *result;
  EXPECT_EQ(result.error().text(),
            "print submission failed: OpenPrinterW failed: " + description + " (0x80070709)");

  auto spooler = platform::system_spooler();
  platform::PrinterHandle handle = 0x1234;
  EXPECT_FALSE(spooler->open_printer(u"Quorvane_Missing", &handle));
  EXPECT_EQ(handle, 0U);
  EXPECT_EQ(spooler->last_error(), static_cast<std::uint32_t>(ERROR_INVALID_PRINTER_NAME));
  auto message = spooler->error_message(ERROR_INVALID_PRINTER_NAME);
  ASSERT_TRUE(message.has_value());
  EXPECT_TRUE(message->starts_with(description)) << *message;
  // Nor was a label sent to the queue that the labels here print on.
  auto titles = titles_stored_before_a_marker(before, "Quorvane marker");
  ASSERT_TRUE(titles.has_value());
  EXPECT_EQ(std::count(titles->begin(), titles->end(), "Quorvane"), 0);
}

TEST_F(WindowsSpoolerCupsTest, AnErrorCodeWithoutSystemTextHasNoMessage) {
  auto spooler = platform::system_spooler();
  EXPECT_EQ(spooler->error_message(0x2000ABCDU), std::nullopt);
  auto known = spooler->error_message(ERROR_ACCESS_DENIED);
  ASSERT_TRUE(known.has_value());
  EXPECT_FALSE(known->empty());
}

}  // namespace
}  // namespace quorvane
