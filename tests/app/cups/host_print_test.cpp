/*
 * Drives the real native-host executable against a private CUPS server to check printing end to
 * end. It checks that each job prints at most once, that a repeat is reported as a duplicate, that
 * a failed or uncertain result is never retried on its own, and that a job that reached no printer
 * prints when sent again. Most tests send a batch of framed requests through HostSession; LiveHost
 * instead keeps one host running, so its open sockets can be inspected or it can be killed in the
 * middle of a request. Results are checked three ways: the JSON replies, the jobs the print server
 * captured, and the print_jobs rows read directly through SQLite, where triggers added from
 * outside make chosen status updates fail.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <chrono>
#include <optional>
#include <thread>

#include "base/linux/unique_fd.h"
#include "base/linux/write_all.h"
#include "host_session.h"
#include "json/value.h"
#include "platform/file_lock.h"
#include "platform/linux/child_pipe.h"
#include "platform/linux/owned_child.h"
#include "support/cups_capture.h"
#include "support/lock_waiters.h"

namespace quorvane::testing {
namespace {

// A 2 by 1 inch label at 203 dpi with no logo, not paused and the single prefix F;
// expect_printed_label relies on these sizes.
std::string save_setup(std::string_view printer) {
  return std::string(R"({"type":"save_setup","version":1,"settings":{"printerName":")") +
         std::string(printer) +
         R"(","paperWidthIn":2,"paperHeightIn":1,"dpi":203,"offsetXMm":0,"offsetYMm":0,"scalePercent":100,"logoData":null,"paused":false,"prefixes":["F"]}})";
}

// The code is split into group prefix and sequence: show s1 with "F24" gives groupPrefix F,
// sequence 24 and jobId s1:F24.
std::string random_job(std::string_view show, std::string_view code) {
  const std::string letter(code.substr(0, 1));
  const std::string digits(code.substr(1));
  return std::string(R"({"type":"print_random_label","version":1,"job":{"jobId":")") +
         std::string(show) + ":" + std::string(code) + R"(","showId":")" + std::string(show) +
         R"(","listingId":"listing","groupPrefix":")" + letter + R"(","sequence":")" + digits +
         R"(","code":")" + std::string(code) + R"(","detectedAt":"2026-12-16T05:00:00Z"}})";
}

// Sent twice in the first test, where the second copy must come back as a duplicate.
const std::string kManualX07 =
    R"({"type":"print_manual_label","version":1,"code":"x07","requestId":"{0B7C3F8E-2A51-4C1E-9B7A-3F2D1E0C9A8B}"})";

// A reply that does not parse records a failure showing its text and yields a default value, so
// the test goes on.
json::Value parse(const std::string& reply) {
  auto value = json::parse_value(reply);
  EXPECT_TRUE(value.has_value()) << reply;
  return value ? *value : json::Value();
}

// An absent or non-string member reads as an empty string, so a comparison with it simply fails.
std::string member(const json::Value& reply, std::string_view name) {
  const json::Value* value = reply.find(name);
  return value != nullptr && value->is_string() ? value->as_string() : std::string();
}

// Reads the number after the prefix, queue name and "; job ", so "...; job 17" gives 17; a
// reference with another prefix gives 0, which callers assert against.
int job_id_of(const std::string& reference) {
  const std::string prefix = std::string("Windows spooler: ") + kLabelQueue + "; job ";
  if (!reference.starts_with(prefix)) return 0;
  return std::atoi(reference.c_str() + prefix.size());
}

// Runs one statement on the program's database, as another program would.
void run_sql(const std::filesystem::path& database, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  // sqlite3_exec runs every statement in the text, as the trigger setup needs; the error text is
  // copied before it is freed, so the assertion can still show it after the connection closes.
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string text = error != nullptr ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << text;
}

// Joins column 0 of every row with "|" and writes NULL for a null value, so two rows give
// "queued|submitted". No row gives an empty string, which the kill test reads as "not inserted
// yet"; a failed open gives "open failed".
std::string query_text(const std::filesystem::path& database, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) return "open failed";
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      if (!out.empty()) out += "|";
      const auto* text = sqlite3_column_text(statement, 0);
      out += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
    }
  }
  // Finalizing the null statement left by a failed prepare does nothing.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return out;
}

// The real executable as a browser keeps it: its input stays open between requests, so that
// what it holds between them can be seen, and it can be killed in the middle of one.
class LiveHost {
 public:
  // The host reads one pipe and writes the other, and the test keeps the opposite ends. If a pipe
  // or the spawn fails, child_ stays empty and started() reports false.
  explicit LiveHost(const std::map<std::string, std::string>& overrides) {
    auto in = platform::make_pipe();
    auto out = platform::make_pipe();
    if (!in || !out) return;
    const std::string program = kExecutable.string();
    auto child = platform::OwnedChild::spawn(program, {program, "--native-host"},
                                             merged_environment(overrides),
                                             {in->read.get(), out->write.get(), STDERR_FILENO});
    if (!child) return;
    child_.emplace(std::move(*child));
    input_ = std::move(in->write);
    output_ = std::move(out->read);
  }
  // With its input closed the host ends by itself; one that has not within 10 s is killed.
  ~LiveHost() {
    // Closing the input lets the host see end of input and exit. The wait uses a process
    // descriptor that becomes readable when the child ends, and it retries a poll cut short by a
    // signal; child_ is destroyed afterwards, which kills and reaps a host still running.
    input_.reset();
    if (!child_) return;
    UniqueFd ended(static_cast<int>(::syscall(SYS_pidfd_open, child_->pid(), 0)));
    pollfd ready{ended.get(), POLLIN, 0};
    while (ended.valid() && poll(&ready, 1, 10'000) < 0 && errno == EINTR) {
    }
  }
  LiveHost(const LiveHost&) = delete;
  LiveHost& operator=(const LiveHost&) = delete;

  [[nodiscard]] bool started() const { return child_.has_value(); }

  bool send(std::string_view body) {
    // With SIGPIPE ignored, writing to a host that has already exited returns an error instead of
    // ending the test process.
    signal(SIGPIPE, SIG_IGN);
    return write_all(input_.get(), native_frame(body)).error == 0;
  }

  // The next reply body; none when none comes within 30 s.
  std::optional<std::string> reply() {
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      // A message is a 4-byte little-endian length and then the body: the bytes 05 00 00 00
      // followed by five bytes return those five. Anything after the first message is dropped with
      // the local buffer.
      if (bytes.size() >= 4) {
        const std::uint32_t length = static_cast<unsigned char>(bytes[0]) |
                                     static_cast<unsigned char>(bytes[1]) << 8 |
                                     static_cast<unsigned char>(bytes[2]) << 16 |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[3])) << 24;
        if (bytes.size() >= 4 + length) return bytes.substr(4, length);
      }
      pollfd ready{output_.get(), POLLIN, 0};
      // Polling in 100 ms steps lets the 30 s deadline be checked even when nothing arrives.
      if (poll(&ready, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(output_.get(), buffer, sizeof buffer);
      // End of output or a read error ends the wait at once rather than at the deadline.
      if (n <= 0) return std::nullopt;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return std::nullopt;
  }

  // Dropping the child kills and reaps it; the destructor then finds no child and skips its wait.
  void kill_now() { child_.reset(); }

  // What the host's open descriptors that are sockets point at.
  [[nodiscard]] std::vector<std::string> open_sockets() const {
    std::vector<std::string> sockets;
    std::error_code error;
    const std::filesystem::path folder = "/proc/" + std::to_string(child_->pid()) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      const auto target = std::filesystem::read_symlink(entry.path(), error);
      if (!error && target.string().starts_with("socket:")) sockets.push_back(target.string());
    }
    return sockets;
  }

 private:
  // Dropping the child kills it and reaps it.
  std::optional<platform::OwnedChild> child_;
  UniqueFd input_;
  UniqueFd output_;
};

class HostPrint : public ::testing::Test {
 protected:
  // Every test needs the private print server. The test process's own CUPS_SERVER and
  // CUPS_SERVERROOT are copied into the session environment so that the hosts it starts use that
  // server.
  void SetUp() override {
    auto cups = private_cups_server();
    ASSERT_TRUE(cups.has_value()) << cups.error();
    cups_ = *cups;
    for (const char* name : {"CUPS_SERVER", "CUPS_SERVERROOT"}) {
      session_.environment()[name] = std::getenv(name);
    }
  }

  std::filesystem::path database() const { return session_.data_dir() / "quorvane.sqlite3"; }

  // The reference must name a job the server captured: a PNG titled Quorvane on media of 2 × 25.4
  // = 50.8 mm by 25.4 mm, matching the 2 by 1 inch setup.
  void expect_printed_label(const std::string& reference) {
    const int id = job_id_of(reference);
    ASSERT_GT(id, 0) << reference;
    auto job = wait_for_captured_job(cups_, id);
    ASSERT_TRUE(job.has_value()) << job.error();
    EXPECT_EQ(job->title, "Quorvane");
    EXPECT_EQ(job->content_type, "image/png");
    auto size = media_size_mm(job->options["media"]);
    ASSERT_TRUE(size.has_value()) << job->options["media"];
    EXPECT_NEAR(size->width_mm, 50.8, 0.1);
    EXPECT_NEAR(size->length_mm, 25.4, 0.1);
  }

  // Rendered label files must not remain after a request; a missing or empty labels folder passes.
  void expect_no_label_files() const {
    const auto labels = session_.data_dir() / "labels";
    EXPECT_TRUE(!std::filesystem::exists(labels) || std::filesystem::is_empty(labels));
  }

  PrivateCups cups_;
  HostSession session_;
};

// One session covers the duplicate and pause rules: the repeated F24 is suppressed, reprint_last
// prints a fresh copy even while paused, the automatic F25 is refused while paused, and the second
// identical manual request is a duplicate.
TEST_F(HostPrint, EachJobPrintsOnceAndReprintsStayOneLevelDeep) {
  const auto replies = session_.replies({
      save_setup(kLabelQueue),
      random_job("s1", "F24"),
      random_job("s1", "F24"),
      R"({"type":"reprint_last","version":1})",
      R"({"type":"set_paused","version":1,"paused":true})",
      R"({"type":"reprint_last","version":1})",
      random_job("s1", "F25"),
      kManualX07,
      kManualX07,
  });
  ASSERT_EQ(replies.size(), 9U);

  const auto setup = parse(replies[0]);
  ASSERT_NE(setup.find("setup"), nullptr) << replies[0];
  bool listed = false;
  // The saved queue must appear among the printers listed in the setup reply.
  for (const auto& printer : setup.find("setup")->find("printers")->as_array()) {
    listed = listed || member(printer, "name") == kLabelQueue;
  }
  EXPECT_TRUE(listed) << "the private queue is in the printer list: " << replies[0];

  const auto first = parse(replies[1]);
  EXPECT_EQ(member(first, "status"), "submitted") << replies[1];
  EXPECT_EQ(member(first, "jobId"), "s1:F24");
  expect_printed_label(member(first, "message"));
  EXPECT_EQ(query_text(database(), "SELECT spool_reference FROM print_jobs WHERE job_id='s1:F24'"),
            member(first, "message"));

  EXPECT_EQ(replies[2],
            R"({"ok":true,"jobId":"s1:F24","status":"duplicate","message":"Duplicate automatic print suppressed"})");

  const auto reprint = parse(replies[3]);
  const auto paused_reprint = parse(replies[5]);
  for (const auto* reply : {&reprint, &paused_reprint}) {
    EXPECT_EQ(member(*reply, "status"), "submitted");
    const std::string id = member(*reply, "jobId");
    // A reprint id is "s1:F24:reprint:" (15 characters) plus 36 more, 51 in all.
    ASSERT_EQ(id.size(), std::string("s1:F24:reprint:").size() + 36) << id;
    EXPECT_TRUE(id.starts_with("s1:F24:reprint:")) << id;
    expect_printed_label(member(*reply, "message"));
  }
  // Each reprint gets its own id, so two reprints of one job are two rows.
  EXPECT_NE(member(reprint, "jobId"), member(paused_reprint, "jobId"));

  EXPECT_EQ(replies[6],
            R"({"ok":false,"status":"failed","code":"PRINTING_PAUSED","message":"Automatic printing is paused"})");

  const auto manual = parse(replies[7]);
  // The manual job id carries the code in upper case and the request id in lower case without
  // braces.
  EXPECT_EQ(member(manual, "jobId"), "manual:X07:reprint:0b7c3f8e-2a51-4c1e-9b7a-3f2d1e0c9a8b");
  EXPECT_EQ(member(manual, "status"), "submitted");
  expect_printed_label(member(manual, "message"));
  EXPECT_EQ(member(parse(replies[8]), "status"), "duplicate");

  // Reprints keep the source job id of the job they copy, so s1:F24 appears three times; the
  // refused F25 and the duplicate manual request left no row.
  EXPECT_EQ(query_text(database(), "SELECT source_job_id FROM print_jobs ORDER BY created_at"),
            "s1:F24|s1:F24|s1:F24|manual:X07");
  expect_no_label_files();
}

// A print to a missing queue leaves the job 'uncertain' with the failure text stored as its error,
// and a repeat of the job is answered from that row without printing.
TEST_F(HostPrint, FailedPrintIsNeverRetriedAutomatically) {
  const auto replies = session_.replies({
      save_setup("No_Such_Queue"),
      random_job("s1", "F24"),
      random_job("s1", "F24"),
  });
  ASSERT_EQ(replies.size(), 3U);
  const auto failed = parse(replies[1]);
  const std::string message = member(failed, "message");
  EXPECT_EQ(member(failed, "code"), "PRINT_UNCONFIRMED");
  EXPECT_TRUE(message.starts_with("print submission failed: OpenPrinterW failed: ")) << message;
  EXPECT_TRUE(message.ends_with(". Check paper output before manually reprinting; automatic retry is disabled."))
      << message;
  EXPECT_EQ(replies[2],
            R"({"ok":false,"status":"failed","code":"PRINT_UNCONFIRMED","message":"Previous print result is uncertain. Check paper output and manually reprint if needed."})");
  EXPECT_EQ(query_text(database(), "SELECT status || ':' || error FROM print_jobs"), "uncertain:" + message);
  expect_no_label_files();
}

// Nothing of a 'queued' job has reached a printer; a 'submitting' one may have.
TEST_F(HostPrint, AJobWhoseMarkCouldNotBeWrittenPrintsOnceWhenSentAgain) {
  ASSERT_EQ(session_.replies({save_setup(kLabelQueue)}).size(), 1U);
  // The disk fills up just as F24 is marked as printing, as F26 is marked as failed and as F30 is
  // marked as printed.
  run_sql(database(),
          "CREATE TRIGGER full_at_submitting BEFORE UPDATE ON print_jobs WHEN NEW.status='submitting' "
          "AND NEW.job_id='s1:F24' BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;"
          "CREATE TRIGGER full_at_failed BEFORE UPDATE ON print_jobs WHEN NEW.status='failed' "
          "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;"
          "CREATE TRIGGER full_at_submitted BEFORE UPDATE ON print_jobs WHEN NEW.status='submitted' "
          "AND NEW.job_id='s1:F30' BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;");
  // F24 fails before anything reaches the printer and is reported as a plain database error; F30
  // is submitted but cannot be marked printed, so its reply warns that it may have printed.
  const auto marks_fail = session_.replies({random_job("s1", "F24"), random_job("s1", "F30")});
  ASSERT_EQ(marks_fail.size(), 2U);
  EXPECT_EQ(marks_fail[0],
            R"({"ok":false,"status":"failed","code":"DATABASE_ERROR","message":"database error: database or disk is full"})");
  EXPECT_EQ(marks_fail[1],
            R"({"ok":false,"status":"failed","code":"PRINT_UNCONFIRMED","message":"Print may have completed. Check the label before reprinting: database error: database or disk is full"})");
  // F26's label cannot be written: where its folder should be is a file.
  const auto labels = session_.data_dir() / "labels";
  // A file in place of the labels folder makes rendering fail before the job is marked as
  // printing; the 'failed' mark is then refused by its trigger, so F26 stays queued.
  std::filesystem::remove_all(labels);
  { std::ofstream(labels) << "in the way"; }
  const auto render_fails = session_.replies({random_job("s1", "F26")});
  ASSERT_EQ(render_fails.size(), 1U);
  EXPECT_EQ(member(parse(render_fails[0]), "code"), "RENDER_FAILED") << render_fails[0];
  // The file is removed so that later renders can create the folder.
  std::filesystem::remove(labels);
  EXPECT_EQ(query_text(database(), "SELECT job_id || ':' || status FROM print_jobs ORDER BY job_id"),
            "s1:F24:queued|s1:F26:queued|s1:F30:submitting");

  run_sql(database(), "DROP TRIGGER full_at_submitting; DROP TRIGGER full_at_failed; "
                      "DROP TRIGGER full_at_submitted;");
  // With the triggers gone, each queued job prints once and its repeat is a duplicate, while F30,
  // still 'submitting', is answered as uncertain and left unchanged.
  const auto again = session_.replies({random_job("s1", "F24"), random_job("s1", "F24"),
                                       random_job("s1", "F26"), random_job("s1", "F26"),
                                       random_job("s1", "F30")});
  ASSERT_EQ(again.size(), 5U);
  // Replies 0 and 2 are the first sends of F24 and F26; the reply after each is its repeat.
  for (std::size_t printed : {0U, 2U}) {
    const auto reply = parse(again[printed]);
    EXPECT_EQ(member(reply, "status"), "submitted") << again[printed];
    expect_printed_label(member(reply, "message"));
    EXPECT_EQ(member(parse(again[printed + 1]), "status"), "duplicate") << again[printed + 1];
  }
  EXPECT_EQ(again[4],
            R"({"ok":false,"status":"failed","code":"PRINT_UNCONFIRMED","message":"Previous print result is uncertain. Check paper output and manually reprint if needed."})");
  EXPECT_EQ(query_text(database(), "SELECT job_id || ':' || status FROM print_jobs ORDER BY job_id"),
            "s1:F24:submitted|s1:F26:submitted|s1:F30:submitting");
  expect_no_label_files();
}

TEST_F(HostPrint, AJobWhoseHostWasKilledBeforePrintingPrintsOnceWhenSentAgain) {
  ASSERT_EQ(session_.replies({save_setup(kLabelQueue)}).size(), 1U);
  // The host is killed as soon as the job is claimed, which is while its label is rendered. A
  // kill that comes too late to find the row still 'queued' is tried again with another job.
  std::string stranded;
  // Each attempt uses a new code from F50 to F69, so a job printed in an earlier attempt cannot be
  // taken for the stranded one.
  for (int attempt = 0; attempt < 20 && stranded.empty(); ++attempt) {
    const std::string code = "F" + std::to_string(50 + attempt);
    const std::string status_query = "SELECT status FROM print_jobs WHERE job_id='s1:" + code + "'";
    LiveHost host(session_.environment());
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(host.send(random_job("s1", code)));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Busy-waits, reopening the database each time, until the job's row exists or 30 s pass. The
    // host is killed right after, and only a row still 'queued' counts.
    while (query_text(database(), status_query).empty() &&
           std::chrono::steady_clock::now() < deadline) {
    }
    host.kill_now();
    if (query_text(database(), status_query) == "queued") stranded = code;
  }
  ASSERT_FALSE(stranded.empty()) << "no host was killed before its job was marked as printing";

  // The stranded job, sent twice, must print once and then be reported as a duplicate.
  const auto replies = session_.replies({random_job("s1", stranded), random_job("s1", stranded)});
  ASSERT_EQ(replies.size(), 2U);
  const auto printed = parse(replies[0]);
  EXPECT_EQ(member(printed, "status"), "submitted") << replies[0];
  expect_printed_label(member(printed, "message"));
  EXPECT_EQ(member(parse(replies[1]), "status"), "duplicate") << replies[1];
}

// Sockets are checked after each reply, while the host waits for its next request, so any print
// server connection opened for a request must already be closed.
TEST_F(HostPrint, NoConnectionToThePrintServerOutlivesARequest) {
  LiveHost host(session_.environment());
  ASSERT_TRUE(host.started());
  for (const std::string& body : {std::string(R"({"type":"get_setup","version":1})"),
                                  save_setup(kLabelQueue), random_job("s1", "F44")}) {
    ASSERT_TRUE(host.send(body));
    const auto reply = host.reply();
    ASSERT_TRUE(reply.has_value()) << body;
    EXPECT_TRUE(parse(*reply).find("ok")->as_bool()) << *reply;
    EXPECT_EQ(host.open_sockets(), std::vector<std::string>{}) << "after " << body;
  }
}

TEST_F(HostPrint, HostsPrintingTogetherWaitForTheLockAndPrintEachJobOnce) {
  ASSERT_EQ(session_.replies({save_setup(kLabelQueue)}).size(), 1U);
  // While the test holds operations.lock, every host must block before its job; the four hosts
  // serve F41 and F42 twice each, one per thread.
  auto held = platform::FileLock::acquire(session_.data_dir() / "operations.lock");
  ASSERT_TRUE(held.has_value()) << held.error();

  std::atomic<int> answered = 0;
  std::vector<std::string> replies(4);
  std::vector<std::thread> hosts;
  const std::vector<std::string> jobs = {random_job("s1", "F41"), random_job("s1", "F42"),
                                         random_job("s1", "F41"), random_job("s1", "F42")};
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    hosts.emplace_back([&, i] {
      // Each thread writes only its own slot, and the slots are read only after every thread is
      // joined.
      const auto frames = split_frames(session_.serve({jobs[i]}).standard_output);
      replies[i] = frames.empty() ? std::string() : frames[0];
      ++answered;
    });
  }
  // All four hosts must be waiting on the lock, and none may have answered, before the lock is
  // released.
  EXPECT_TRUE(wait_for_lock_waiters(session_.data_dir() / "operations.lock", jobs.size()))
      << "the hosts did not all wait for the lock";
  EXPECT_EQ(answered.load(), 0) << "a host answered while another held the lock";
  { auto released = std::move(*held); }
  for (auto& host : hosts) host.join();

  int submitted = 0;
  int duplicates = 0;
  for (const auto& reply : replies) {
    const auto value = parse(reply);
    // HELPER_BUSY would mean a host gave up instead of waiting for the lock.
    EXPECT_NE(member(value, "code"), "HELPER_BUSY") << reply;
    submitted += member(value, "status") == "submitted" ? 1 : 0;
    duplicates += member(value, "status") == "duplicate" ? 1 : 0;
  }
  // Whichever host wins, each of F41 and F42 prints once and its second sender sees a duplicate.
  EXPECT_EQ(submitted, 2);
  EXPECT_EQ(duplicates, 2);
  EXPECT_EQ(query_text(database(), "SELECT count(*) FROM print_jobs WHERE status='submitted'"), "2");
}

}  // namespace
}  // namespace quorvane::testing
