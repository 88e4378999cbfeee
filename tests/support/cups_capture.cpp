/*
 * Gives tests the private CUPS scheduler and reads back what its capture backend stored.
 * private_cups_server checks the environment before any test may print. The PrivateCups it returns
 * names the out folder, where wait_for_captured_job polls for a job's .meta file. That file's
 * key=value lines give the title, content type and options, and name the document file beside it.
 * media_size_mm reads the size out of a media name so tests can compare it in millimetres.
 */
#include "support/cups_capture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace quorvane::testing {
namespace {

// An unset variable reads as empty, so the checks below treat unset and empty alike.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Splits on whitespace and cuts each word at its first '=': a word without '=' becomes a key with
// an empty value, "k=x=y" gives k to "x=y", and a repeated name keeps its last value, so "a=1 b
// a=2" gives a=2 and b="".
std::map<std::string, std::string> parse_options(const std::string& text) {
  std::map<std::string, std::string> options;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    auto equals = word.find('=');
    if (equals == std::string::npos) {
      options[word] = "";
    } else {
      options[word.substr(0, equals)] = word.substr(equals + 1);
    }
  }
  return options;
}

}  // namespace

std::expected<PrivateCups, std::string> private_cups_server() {
  std::string dir = env("QUORVANE_CUPS_DIR");
  std::string server = env("CUPS_SERVER");
  std::string server_root = env("CUPS_SERVERROOT");
  if (server.empty()) {
    return std::unexpected(
        "CUPS_SERVER is not set: these tests run only against the private CUPS scheduler that "
        "ctest starts (fixture cups_server), never against the machine's own");
  }
  // Both paths must be exactly the ones under the folder: with QUORVANE_CUPS_DIR /tmp/c,
  // CUPS_SERVER must be /tmp/c/cups.sock and CUPS_SERVERROOT must be /tmp/c/etc; an empty folder
  // is refused outright.
  if (dir.empty() || server != dir + "/cups.sock" || server_root != dir + "/etc") {
    return std::unexpected("CUPS_SERVER and CUPS_SERVERROOT must point into QUORVANE_CUPS_DIR (" +
                           dir + "), the private scheduler's folder");
  }
  // The scheduler's process id, which its start writes and its stop removes: Wine does not show
  // the socket itself.
  if (!std::filesystem::exists(host_path(dir + "/cupsd.pid"))) {
    return std::unexpected("the private CUPS scheduler is not running (no " + dir + "/cupsd.pid)");
  }
  return PrivateCups{host_path(dir)};
}

std::expected<CapturedJob, std::string> wait_for_captured_job(const PrivateCups& cups, int job_id,
                                                              std::chrono::milliseconds timeout) {
  std::filesystem::path meta = cups.out_dir() / ("job-" + std::to_string(job_id) + ".meta");
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Polls every 10 ms, and the deadline is checked only while the .meta file is missing, so a file
  // that is already there is read at once.
  while (!std::filesystem::exists(meta)) {
    if (std::chrono::steady_clock::now() > deadline) {
      return std::unexpected("job " + std::to_string(job_id) + " was not captured in time");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  CapturedJob job;
  std::ifstream in(meta);
  std::string line;
  std::string document;
  // Lines without '=' are skipped, the value keeps everything after the first '=', and a repeated
  // key keeps its last value.
  while (std::getline(in, line)) {
    auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    std::string value = line.substr(equals + 1);
    if (key == "title") job.title = value;
    if (key == "content-type") job.content_type = value;
    if (key == "options") job.options = parse_options(value);
    if (key == "document") document = value;
  }
  // The document's name comes from the .meta file and is looked up inside the out folder.
  std::ifstream doc(cups.out_dir() / document, std::ios::binary);
  if (!doc) return std::unexpected("the captured document of job " + std::to_string(job_id) + " is missing");
  job.document.assign(std::istreambuf_iterator<char>(doc), std::istreambuf_iterator<char>());
  return job;
}

std::optional<MediaSize> media_size_mm(const std::string& media) {
  // The size is the last part: "<w>x<h>mm" or "<w>x<h>in".
  auto underscore = media.rfind('_');
  if (underscore == std::string::npos) return std::nullopt;
  std::string size = media.substr(underscore + 1);
  double scale = 0;
  if (size.ends_with("mm")) {
    scale = 1;
  } else if (size.ends_with("in")) {
    // Inches become millimetres, so "2x1in" gives 50.8 by 25.4.
    scale = 25.4;
  } else {
    return std::nullopt;
  }
  size.resize(size.size() - 2);
  auto x = size.find('x');
  if (x == std::string::npos) return std::nullopt;
  char* end = nullptr;
  std::string width = size.substr(0, x);
  std::string length = size.substr(x + 1);
  double w = std::strtod(width.c_str(), &end);
  // Each side must parse completely as a number: "2x" has an empty length and "2ax1" has text
  // after the width, and both give none.
  if (end == width.c_str() || *end != '\0') return std::nullopt;
  double l = std::strtod(length.c_str(), &end);
  if (end == length.c_str() || *end != '\0') return std::nullopt;
  return MediaSize{w * scale, l * scale};
}

}  // namespace quorvane::testing
