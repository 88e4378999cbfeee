#include <cups/cups.h>
#include <png.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>
#include <variant>

#include "../label_files.h"
#include "../private_cups_test.h"
#include "json/value.h"
#include "platform/linux/cups_spooler_linux.h"
#include "platform/linux/printer_queries_linux.h"
#include "platform/spooler.h"
#include "printing/print_routing.h"
#include "printing/printer_list.h"
#include "printing/spooler_print.h"
#include "support/cups_capture.h"
#include "support/linux/cups_print_platform.h"
#include "support/local_socket.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

using testing::kLabelQueue;
using testing::kRawQueue;

struct Page {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> gray;
};

Page decode_page(const std::vector<std::uint8_t>& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Page page;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return page;
  image.format = PNG_FORMAT_GRAY;
  page.gray.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, page.gray.data(), 0, nullptr)) return page;
  page.width = image.width;
  page.height = image.height;
  return page;
}

// The job id at the end of "Windows spooler: {queue}; job {id}".
// Prints as the program does, on a platform made afresh for this print.
std::expected<std::string, PrintError> print_on_cups(const std::filesystem::path& label_file,
                                                     const AppSettings& settings) {
  const OwnedPrintPlatform platform = testing::cups_print_platform("/dev");
  return route_print_job(label_file, settings, platform.get());
}

int job_id_of(const std::string& reference, const std::string& queue) {
  std::string prefix = "Windows spooler: " + queue + "; job ";
  if (!reference.starts_with(prefix)) return 0;
  return std::atoi(reference.c_str() + prefix.size());
}

class CupsPrintTest : public testing::PrivateCupsTest {
 protected:
  AppSettings settings(const std::string& queue, float width_in, float height_in) {
    AppSettings s;
    s.printerName = queue;
    s.paperWidthIn = width_in;
    s.paperHeightIn = height_in;
    return s;
  }
};

TEST_F(CupsPrintTest, ALabelArrivesAsOnePngPageOfTheCustomSize) {
  struct Row {
    const char* description;
    const char* queue;
    float width_in;
    float height_in;
    std::uint32_t label_width;
    std::uint32_t label_height;
    double media_width_mm;
    double media_length_mm;
    std::uint32_t page_width;
    std::uint32_t page_height;
  };
  const Row rows[] = {
      {"2 x 1 in at the queue's 203 dpi", kLabelQueue, 2.0F, 1.0F, 406, 203, 50.8, 25.4, 406, 203},
      {"40 x 14 mm at 203 dpi", kLabelQueue, 1.5748031F, 0.55118114F, 320, 112, 40, 14, 320, 112},
      {"4 x 2 in stretched from a 203 dpi label", kLabelQueue, 4.0F, 2.0F, 406, 203, 101.6, 50.8,
       812, 406},
      {"a queue without a resolution prints at 300 dpi", kRawQueue, 2.0F, 1.0F, 406, 203, 50.8,
       25.4, 600, 300},
  };
  for (const Row& row : rows) {
    auto reference =
        print_on_cups(label(row.label_width, row.label_height), settings(row.queue, row.width_in, row.height_in));
    ASSERT_TRUE(reference.has_value()) << row.description << ": " << reference.error().text();
    int job_id = job_id_of(*reference, row.queue);
    ASSERT_GT(job_id, 0) << row.description << ": " << *reference;

    auto job = testing::wait_for_captured_job(cups_, job_id);
    ASSERT_TRUE(job.has_value()) << row.description << ": " << job.error();
    EXPECT_EQ(job->title, "Quorvane") << row.description;
    EXPECT_EQ(job->content_type, "image/png") << row.description;
    auto media = testing::media_size_mm(job->options["media"]);
    ASSERT_TRUE(media.has_value()) << row.description << ": " << job->options["media"];
    EXPECT_NEAR(media->width_mm, row.media_width_mm, 0.05) << row.description;
    EXPECT_NEAR(media->length_mm, row.media_length_mm, 0.05) << row.description;

    Page page = decode_page(job->document);
    EXPECT_EQ(page.width, row.page_width) << row.description;
    EXPECT_EQ(page.height, row.page_height) << row.description;
    if (page.width == 0) continue;
    // The label covers the whole page: its left half black, its right half white.
    std::size_t middle = std::size_t{page.height / 2} * page.width;
    EXPECT_EQ(page.gray[middle + 1], 0) << row.description;
    EXPECT_EQ(page.gray[middle + page.width / 2 - 2], 0) << row.description;
    EXPECT_EQ(page.gray[middle + page.width / 2 + 2], 255) << row.description;
    EXPECT_EQ(page.gray[middle + page.width - 1], 255) << row.description;
  }
}

TEST_F(CupsPrintTest, OnlyNamesThePrintServerKnowsArePrinted) {
  const std::string kMissing =
      "print submission failed: OpenPrinterW failed: The printer or class does not exist. "
      "(0x80070709)";
  // Cut at the control character, each would print on the label queue.
  const std::string kUnreachable =
      "print submission failed: OpenPrinterW failed: The printer name is invalid. (0x80070709)";
  using namespace std::string_literals;
  struct Row {
    std::string name;
    std::optional<std::string> failure;  // none: the label is printed
  };
  const Row rows[] = {
      {testing::kLabelInstance, std::nullopt},
      {"Quorvane_Missing", kMissing},
      {"Quorvane_Label/nosuch", kMissing},
      {"Quorvane_Label/", kMissing},
      {"/Copy", kMissing},
      {"Quorvane_Label\0evil"s, kUnreachable},
      {"Quorvane_Label\0"s, kUnreachable},
      {"Quorvane_Label\n", kUnreachable},
      {"Quorvane_Label\x7F", kUnreachable},
      {"Quorvane_Label/Copy\x01", kUnreachable},
      // A C1 control reaches the print server whole, which knows no such queue.
      {"Quorvane_Label\u0085", kMissing},
  };
  for (const Row& row : rows) {
    auto result = print_on_cups(label(406, 203), settings(row.name, 2.0F, 1.0F));
    if (row.failure) {
      ASSERT_FALSE(result.has_value()) << row.name << ": " << *result;
      EXPECT_EQ(result.error().text(), *row.failure) << row.name;
      continue;
    }
    ASSERT_TRUE(result.has_value()) << row.name << ": " << result.error().text();
    auto job = testing::wait_for_captured_job(cups_, job_id_of(*result, row.name));
    EXPECT_TRUE(job.has_value()) << row.name << ": " << job.error();
  }
}

// A print reads the paper settings through a printer handle, closes it, then makes the device
// context; the context must draw on the queue it names, whichever handle was closed before it.
TEST_F(CupsPrintTest, ADeviceContextDrawsAtTheResolutionOfTheQueueItNames) {
  struct Row {
    const char16_t* closed;  // the printer whose handle was closed just before
    const char16_t* drawn;
    int dpi;
  };
  const Row rows[] = {
      {u"Quorvane_Label", u"Quorvane_Label", 203},
      {u"Quorvane_Label", u"Quorvane_Raw", 300},
      {u"Quorvane_Raw", u"Quorvane_Label", 203},
  };
  auto spooler = platform::cups_spooler(platform::kCupsAnswerTimeout);
  platform::DeviceMode mode{};
  mode.dmFields = platform::kDmPaperWidth | platform::kDmPaperLength;
  mode.dmPaperWidth = 508;
  mode.dmPaperLength = 254;
  for (const Row& row : rows) {
    platform::PrinterHandle handle = 0;
    ASSERT_TRUE(spooler->open_printer(row.closed, &handle));
    platform::DeviceMode defaults{};
    ASSERT_EQ(spooler->document_properties(handle, row.closed, &defaults, nullptr,
                                           platform::kDmOutBuffer),
              platform::kIdOk);
    EXPECT_EQ(std::u16string_view(defaults.dmDeviceName), row.closed);
    ASSERT_TRUE(spooler->close_printer(handle));
    platform::DeviceContext dc = spooler->create_dc(u"WINSPOOL", row.drawn, &mode);
    ASSERT_NE(dc, 0U);
    EXPECT_EQ(spooler->get_device_caps(dc, platform::kLogPixelsX), row.dpi);
    EXPECT_EQ(spooler->get_device_caps(dc, platform::kHorzRes), 2 * row.dpi);
    EXPECT_TRUE(spooler->delete_dc(dc));
  }
}

// A label is all grays, and its page may go out as a gray image; a page with colour must not.
TEST_F(CupsPrintTest, APageKeepsItsColours) {
  using Colour = std::array<std::uint8_t, 3>;  // red, green, blue
  struct Row {
    const char* description;
    Colour top[2];  // the page's quarters: left and right of the top half
    Colour bottom[2];
  };
  const Colour dark{40, 40, 40}, gray{128, 128, 128}, colour{200, 30, 60};
  const Row rows[] = {
      {"grays only", {dark, gray}, {dark, gray}},
      {"a colour", {colour, gray}, {colour, gray}},
      // The page is drawn from the top, so that two grays are on it when the first colour comes.
      {"a colour after grays", {dark, gray}, {dark, colour}},
  };
  platform::DeviceMode mode{};
  mode.dmFields = platform::kDmPaperWidth | platform::kDmPaperLength;
  mode.dmPaperWidth = 508;
  mode.dmPaperLength = 254;
  for (const Row& row : rows) {
    auto spooler = platform::cups_spooler(platform::kCupsAnswerTimeout);
    platform::DeviceContext dc = spooler->create_dc(u"WINSPOOL", u"Quorvane_Label", &mode);
    ASSERT_NE(dc, 0U) << row.description;
    platform::DocInfo info{sizeof(platform::DocInfo), u"Quorvane", nullptr, nullptr, 0};
    const int job_id = spooler->start_doc(dc, info);
    ASSERT_GT(job_id, 0) << row.description;
    ASSERT_GT(spooler->start_page(dc), 0) << row.description;
    // Two rows of two pixels, rows from the top, blue, green, red, unused each.
    std::vector<std::uint8_t> pixels;
    for (const Colour& c : {row.top[0], row.top[1], row.bottom[0], row.bottom[1]}) {
      pixels.insert(pixels.end(), {c[2], c[1], c[0], 0});
    }
    platform::BitmapInfo bitmap{};
    bitmap.bmiHeader.biSize = 40;
    bitmap.bmiHeader.biWidth = 2;
    bitmap.bmiHeader.biHeight = -2;
    bitmap.bmiHeader.biPlanes = 1;
    bitmap.bmiHeader.biBitCount = 32;
    bitmap.bmiHeader.biCompression = platform::kBiRgb;
    const int width = spooler->get_device_caps(dc, platform::kHorzRes);
    const int height = spooler->get_device_caps(dc, platform::kVertRes);
    ASSERT_GT(spooler->stretch_dib_bits(dc, 0, 0, width, height, 0, 0, 2, 2, pixels.data(), bitmap,
                                        platform::kDibRgbColors, platform::kSrcCopy),
              0)
        << row.description;
    ASSERT_GT(spooler->end_page(dc), 0) << row.description;
    ASSERT_GT(spooler->end_doc(dc), 0) << row.description;
    EXPECT_TRUE(spooler->delete_dc(dc));

    auto job = testing::wait_for_captured_job(cups_, job_id);
    ASSERT_TRUE(job.has_value()) << row.description << ": " << job.error();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, job->document.data(), job->document.size()));
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    ASSERT_EQ(image.width, static_cast<png_uint_32>(width));
    const auto at = [&](std::size_t x, std::size_t y) {
      const std::uint8_t* p = &rgb[(y * image.width + x) * 3];
      return Colour{p[0], p[1], p[2]};
    };
    const std::size_t right = image.width - 2, last = image.height - 1;
    EXPECT_EQ(at(1, 0), row.top[0]) << row.description;
    EXPECT_EQ(at(right, 0), row.top[1]) << row.description;
    EXPECT_EQ(at(1, last), row.bottom[0]) << row.description;
    EXPECT_EQ(at(right, last), row.bottom[1]) << row.description;
  }
}

TEST_F(CupsPrintTest, AnAbortedDocumentCancelsItsJob) {
  auto spooler = platform::cups_spooler(platform::kCupsAnswerTimeout);
  const char16_t* queue = u"Quorvane_Label";
  platform::DeviceContext dc = spooler->create_dc(u"WINSPOOL", queue, nullptr);
  ASSERT_NE(dc, 0U);
  platform::DocInfo info{sizeof(platform::DocInfo), u"Quorvane", nullptr, nullptr, 0};
  int job_id = spooler->start_doc(dc, info);
  ASSERT_GT(job_id, 0);
  EXPECT_GT(spooler->start_page(dc), 0);
  EXPECT_GT(spooler->abort_doc(dc), 0);
  EXPECT_TRUE(spooler->delete_dc(dc));

  cups_job_t* jobs = nullptr;
  int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kLabelQueue, 0, CUPS_WHICHJOBS_ALL);
  std::optional<ipp_jstate_t> state;
  for (int i = 0; i < count; ++i) {
    if (jobs[i].id == job_id) state = jobs[i].state;
  }
  cupsFreeJobs(count, jobs);
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(*state, IPP_JSTATE_CANCELED);
  // A cancelled job is over: whatever the backend stored for it, it stored before.
  EXPECT_FALSE(testing::wait_for_captured_job(cups_, job_id, std::chrono::milliseconds(0)).has_value());
}

TEST_F(CupsPrintTest, ThePrinterQueryListsTheQueuesAndTheDefault) {
  platform::ProcessOutput output = platform::cups_printer_query(platform::kCupsAnswerTimeout);
  ASSERT_EQ(output.exit_code, 0) << output.standard_error;
  auto value = json::parse_value(output.standard_output);
  ASSERT_TRUE(value.has_value()) << value.error().text();
  // Printers found on the network may be listed too.
  ASSERT_TRUE(value->is_array()) << output.standard_output;

  auto listed = list_printers(*testing::cups_printer_queries("/dev"));
  ASSERT_TRUE(listed.has_value()) << listed.error().text();
  auto contains = [&](const PrinterEntry& entry) {
    return std::find(listed->begin(), listed->end(), entry) != listed->end();
  };
  EXPECT_TRUE(contains({kLabelQueue, kLabelQueue, true}));
  EXPECT_TRUE(contains({kRawQueue, kRawQueue, false}));
  EXPECT_TRUE(contains({testing::kLabelInstance, testing::kLabelInstance, false}));
  // A queue name that is not UTF-8 is listed as far as it can be read, and keeps no one else out.
  EXPECT_TRUE(contains({"Quorvane_\uFFFD", "Quorvane_\uFFFD", false}));
}

// Runs `work` on a thread of its own, whose CUPS client state starts afresh and so reads
// CUPS_SERVER anew.
template <class Work>
void with_server(const std::string& server, Work work) {
  testing::EnvScope env("CUPS_SERVER", server.c_str());
  std::thread(work).join();
}

// Something that listens on a local socket where the print server should be and answers every
// connection the same way: by hanging up at once, by reading whatever comes and never answering
// until the client hangs up, or by sending a reply once the request's header has arrived (and
// hanging up when the client does, or after 2 s).
class StandInServer {
 public:
  struct HangUp {};
  struct Silence {};
  using Answer = std::variant<HangUp, Silence, std::string>;

  StandInServer(std::string path, Answer answer)
      : path_(std::move(path)), answer_(std::move(answer)) {
    listener_ = testing::listen_local(path_, 8);
    EXPECT_GE(listener_, 0) << path_;
    thread_ = std::thread([this] { serve(); });
  }
  ~StandInServer() {
    stop_ = true;
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
    unlink(path_.c_str());
  }
  StandInServer(const StandInServer&) = delete;
  StandInServer& operator=(const StandInServer&) = delete;

 private:
  void serve() {
    while (!stop_) {
      int client = accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      if (std::holds_alternative<Silence>(answer_)) {
        char buffer[4096];
        while (!stop_ && read(client, buffer, sizeof buffer) > 0) {
        }
      } else if (const auto* reply = std::get_if<std::string>(&answer_)) {
        std::string request;
        char buffer[4096];
        timeval wait{2, 0};
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        while (request.find("\r\n\r\n") == std::string::npos) {
          ssize_t n = read(client, buffer, sizeof buffer);
          if (n <= 0) break;
          request.append(buffer, static_cast<std::size_t>(n));
        }
        (void)!write(client, reply->data(), reply->size());
        // Hanging up only once the client has read the reply and closed its end keeps the
        // client from seeing a hang-up first.
        while (read(client, buffer, sizeof buffer) > 0) {
        }
      }
      close(client);
    }
  }

  std::string path_;
  Answer answer_;
  int listener_ = -1;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

TEST_F(CupsPrintTest, APrintServerThatFailsIsNamedAsTheCause) {
  struct Row {
    const char* description;
    StandInServer::Answer answer;
    std::string cause;
    const char* code;  // the cause's code when printing
    // Also right: a hang-up is met while the request is written or while the answer is read,
    // as the two sides happen to meet, and a request is sent only once.
    std::string other_cause = {};
  };
  const Row rows[] = {
      {"hangs up", StandInServer::HangUp{},
       "The connection to the print server failed: Broken pipe (os error 32)", "0x800706BE",
       "The connection to the print server failed: Connection reset by peer (os error 104)"},
      {"answers something that is not HTTP", "hello\r\n\r\n",
       "The print server's answer could not be read", "0x800706BE"},
      {"answers with an HTTP error",
       "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n",
       "The print server answered HTTP 500 Internal Server Error", "0x800706BE"},
      {"answers HTTP with a body that is not IPP",
       "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: 5\r\n\r\nxxxxx",
       "The print server's answer could not be read", "0x800706BE"},
  };
  const std::filesystem::path label_file = label(406, 203);
  for (const Row& row : rows) {
    const std::string path = (files_.path() / "stand-in.sock").string();
    StandInServer server(path, row.answer);
    platform::ProcessOutput output;
    std::expected<std::string, PrintError> printed;
    with_server(path, [&] {
      output = platform::cups_printer_query(platform::kCupsAnswerTimeout);
      printed = print_on_cups(label_file, settings(kLabelQueue, 2.0F, 1.0F));
    });
    const auto is_cause = [&](const std::string& text, const std::string& prefix,
                              const std::string& suffix) {
      return text == prefix + row.cause + suffix ||
             (!row.other_cause.empty() && text == prefix + row.other_cause + suffix);
    };
    EXPECT_EQ(output.exit_code, 1) << row.description;
    EXPECT_EQ(output.standard_output, "") << row.description;
    EXPECT_PRED3(is_cause, output.standard_error, "", "\n") << row.description;
    ASSERT_FALSE(printed.has_value()) << row.description;
    EXPECT_PRED3(is_cause, printed.error().text(), "print submission failed: OpenPrinterW failed: ",
                 std::string(" (") + row.code + ")")
        << row.description;
  }
}

TEST_F(CupsPrintTest, APrintServerThatNeverAnswersIsGivenUpAtTheAnswerTimeOut) {
  const std::string path = (files_.path() / "silent.sock").string();
  StandInServer server(path, StandInServer::Silence{});
  const std::filesystem::path label_file = label(406, 203);
  std::expected<std::string, std::string> printed;
  const auto start = std::chrono::steady_clock::now();
  with_server(path, [&] {
    auto spooler = platform::cups_spooler(std::chrono::milliseconds(300));
    // An instance is looked up in the list of destinations, which CUPS asks for once; a queue
    // name alone would, after the failed lookup, go on to search the network for as long as
    // CUPS's own wait.
    printed = print_spooler_label(label_file, "Quorvane_Label/Copy", 2.0F, 1.0F, *spooler);
  });
  EXPECT_EQ(printed, std::unexpected(std::string(
                         "OpenPrinterW failed: The print server did not answer (0x800706BE)")));
  // Below CUPS's own 60 s, so that a wait it bounds itself cannot pass for this one, and far
  // above what the call takes on a busy machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(45));
}

TEST_F(CupsPrintTest, NoPrintServerMeansNoPrintersAndNoService) {
  const std::string path = (files_.path() / "nobody.sock").string();
  platform::ProcessOutput output;
  std::expected<std::string, PrintError> printed;
  const std::filesystem::path label_file = label(406, 203);
  with_server(path, [&] {
    output = platform::cups_printer_query(platform::kCupsAnswerTimeout);
    printed = print_on_cups(label_file, settings(kLabelQueue, 2.0F, 1.0F));
  });
  EXPECT_EQ(output, (platform::ProcessOutput{0, "", ""}));
  ASSERT_FALSE(printed.has_value());
  EXPECT_EQ(printed.error().text(), "print submission failed: OpenPrinterW failed: The print "
                                    "service at " + path + " is not reachable (0x800706BA)");
}

}  // namespace
}  // namespace quorvane
