/*
 * Drives the page's command bridge from end to end. Each test builds a JSON message and passes it
 * to dispatch_page_message with a RecordingResponder and a handler that forwards to
 * handle_gui_command. That handler runs over fake printer queries, a fake spooler, fake serial
 * ports and a real store in a temporary home. The call helper then turns this thread's GLib main
 * loop until the responder has answered, because some answers arrive later from the loop. Outcomes
 * are checked against the store read back directly, the spooler's call log and the journal in
 * get_app_state. A helper class makes another process hold the operations lock, so tests can tell
 * which commands wait for it.
 */
#include "shell/page_commands.h"

#include <gio/gio.h>
#include <gmock/gmock.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "base/linux/unique_fd.h"
#include "json/writer.h"
#include "platform/linux/child_pipe.h"
#include "platform/linux/owned_child.h"
#include "printing/fake_spooler.h"
#include "printing/fakes.h"
#include "store/settings_store.h"
#include "store/store.h"
#include "support/host_process.h"
#include "support/lock_waiters.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// What the page got back for one call.
struct Answer {
  // Set by resolve only; it stays empty when the call was rejected or was never answered.
  std::optional<std::string> resolved;  // a JSON text
  std::optional<std::string> rejected;
  // Counts resolve and reject calls together, so a second answer shows up as 2 instead of quietly
  // replacing the first one.
  int answers = 0;
};

// Writes into an Answer owned by the caller by reference, so that Answer must still exist whenever
// the bridge answers, including answers sent later from the main loop.
class RecordingResponder final : public CommandResponder {
 public:
  explicit RecordingResponder(Answer& answer) : answer_(answer) {}
  void resolve(std::string json_text) override {
    answer_.resolved = std::move(json_text);
    ++answer_.answers;
  }
  void reject(std::string message) override {
    answer_.rejected = std::move(message);
    ++answer_.answers;
  }

 private:
  Answer& answer_;
};

// A parse failure is recorded as a test failure that shows the text, and an empty json::Value
// comes back so the test can carry on.
json::Value parsed(const std::string& text) {
  auto value = json::parse_value(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : json::Value();
}

// Settings that pass every rule checked below. Tests edit copies of this text by finding and
// replacing fragments, so each fragment they look for must appear here exactly as written.
const std::string kValidSettings =
    R"({"printerName":"Label","paperWidthIn":2,"paperHeightIn":1,"dpi":203,"offsetXMm":0,)"
    R"("offsetYMm":0,"scalePercent":100,"logoData":null,"paused":false,"prefixes":["A"]})";
// A well-formed request id. Sending it again with the same code is what makes a manual print count
// as a repeat.
const std::string kRequestId = "6f1d2c3b-4a59-4e6f-8a7b-9c0d1e2f3a4b";

// Each test gets a fresh temporary home, fakes that report one default printer named Label, and a
// task runtime whose results are delivered on this thread's main loop.
class PageCommandsTest : public ::testing::Test {
 protected:
  PageCommandsTest() {
    queries.printers(R"({"Name":"Label","Default":true})");
    use_store(home.store_location());
  }

  // Replaces the environment used by all later calls. The last member is a callable that always
  // reports success.
  void use_store(StoreLocation location) {
    service = std::make_shared<const ServiceEnvironment>(ServiceEnvironment{
        std::move(location), PrintPlatform{spooler, queries, serial_ports},
        [] { return std::expected<void, std::string>{}; }});
  }

  // One call through the bridge, waited for on this thread's main loop.
  Answer call(const std::string& command, const std::string& args = "{}") {
    Answer answer;
    const PageServices services{service, *runtime};
    // The message is built by concatenation, so `command` goes in unescaped and `args` must
    // already be JSON text.
    dispatch_page_message(R"({"command":")" + command + R"(","args":)" + args + "}",
                          std::make_shared<RecordingResponder>(answer),
                          [&](CommandRequest request) { return handle_gui_command(std::move(request), services); });
    // Later answers are posted to the GLib default context, so without turning it here they would
    // never arrive. The 30 second cap turns a lost answer into a failure instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (answer.answers == 0 && std::chrono::steady_clock::now() < deadline) {
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Zero answers means the wait timed out; two means the responder was answered twice.
    EXPECT_EQ(answer.answers, 1) << command;
    return answer;
  }

  void save_valid_settings() {
    // An ASSERT inside a void helper only returns from the helper, so the calling test goes on
    // even when the save failed.
    ASSERT_TRUE(call("save_settings", R"({"settings":)" + kValidSettings + "}").resolved);
  }

  // Reads the journal back through get_app_state rather than from the store, copying only jobId,
  // code and status from each entry of recentJobs.
  std::vector<PrintJobRecord> journal() {
    auto state = call("get_app_state");
    std::vector<PrintJobRecord> jobs;
    const json::Value view = parsed(state.resolved.value_or("{}"));
    for (const auto& job : view.find("recentJobs")->as_array()) {
      PrintJobRecord record;
      record.jobId = job.find("jobId")->as_string();
      record.code = job.find("code")->as_string();
      record.status = job.find("status")->as_string();
      jobs.push_back(record);
    }
    return jobs;
  }

  int documents_started() const {
    // One StartDocW entry in the fake's call log per document the print path began.
    return static_cast<int>(std::count(spooler.calls.begin(), spooler.calls.end(), "StartDocW"));
  }

  testing::TempHome home;
  testing::FakeSpooler spooler;
  testing::FakeQueries queries;
  testing::FakeSerialPorts serial_ports;
  std::shared_ptr<const ServiceEnvironment> service;
  std::unique_ptr<TaskRuntime> runtime = main_loop_task_runtime();
};

// A fresh home has no printer chosen and the default prefixes A to G, while the printer list still
// comes from the fake queries.
TEST_F(PageCommandsTest, GetAppStateAnswersTheSettingsPrintersAndJobs) {
  const Answer answer = call("get_app_state");
  ASSERT_TRUE(answer.resolved);
  EXPECT_EQ(*answer.resolved,
            R"({"settings":{"printerName":null,"paperWidthIn":2.0,"paperHeightIn":1.0,"dpi":203,)"
            R"("offsetXMm":0.0,"offsetYMm":0.0,"scalePercent":100.0,"logoData":null,"paused":false,)"
            R"("prefixes":["A","B","C","D","E","F","G"]},"printers":[{"name":"Label","displayName":"Label",)"
            R"("isDefault":true}],"recentJobs":[]})");
}

// With HOME unset the known-folder location has no data directory, and the store's error text
// reaches the page unchanged.
TEST_F(PageCommandsTest, GetAppStateRejectsWithTheStoresText) {
  testing::EnvScope no_home("HOME", nullptr);
  use_store(StoreLocation::from_known_folders());
  EXPECT_EQ(call("get_app_state").rejected, "application data directory is unavailable");
}

// Both the object form and the positional array form are accepted. Either way, the prefixes come
// back as [A,B,C], in the answer and in what load_settings reads from the store.
TEST_F(PageCommandsTest, SaveSettingsStoresNormalisedPrefixesAndAnswersTheView) {
  std::string settings = kValidSettings;
  // Swaps the 5 characters of ["A"] for a list with padding, lower case, a repeat and "zz".
  settings.replace(settings.find(R"(["A"])"), 5, R"([" c","a","b ","a","zz"])");
  for (const std::string& form :
       {settings, std::string(R"(["Label",2,1,203,0,0,100,null,true,[" c","a","b ","a"]])")}) {
    const Answer answer = call("save_settings", R"({"settings":)" + form + "}");
    ASSERT_TRUE(answer.resolved) << answer.rejected.value_or("");
    const json::Value view = parsed(*answer.resolved);
    EXPECT_EQ(json::to_compact(*view.find("settings")->find("prefixes")), R"(["A","B","C"])") << form;
    auto store = open_store(home.store_location());
    ASSERT_TRUE(store);
    auto stored = load_settings(*store);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->prefixes, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(stored->printerName, "Label");
  }
}

TEST_F(PageCommandsTest, SaveSettingsRefusesBrokenRulesBeforeOpeningAnything) {
  struct Row {
    std::string from;
    std::string to;
    std::string message;
  };
  // Each row is a fragment of kValidSettings, its broken replacement and the exact text the page
  // must receive.
  const std::vector<Row> rows = {
      {R"("paperWidthIn":2)", R"("paperWidthIn":2.5)",
       "Paper size must be 2x1, 3x2, 4x2 inches, or NELKO P21 40x14mm"},
      {R"("dpi":203)", R"("dpi":600)", "DPI must be 203 or 300"},
      {R"("scalePercent":100)", R"("scalePercent":0)", "Scale must be between 95% and 105%"},
      {R"(["A"])", R"([" ","1"])", "At least one random listing prefix is required"},
  };
  for (const auto& row : rows) {
    std::string settings = kValidSettings;
    settings.replace(settings.find(row.from), row.from.size(), row.to);
    EXPECT_EQ(call("save_settings", R"({"settings":)" + settings + "}").rejected, row.message) << row.to;
  }
  // The data folder is still absent, so the rules were checked before the store was opened or
  // created.
  EXPECT_FALSE(fs::exists(home.data_dir()));
}

// Argument errors name the command and the key; a key with the wrong spelling counts as missing.
TEST_F(PageCommandsTest, SaveSettingsArgumentErrorsNameTheCommandAndTheKey) {
  struct Row {
    std::string args;
    std::string message;
  };
  const std::vector<Row> rows = {
      {"{}", "command `save_settings` missing required key `settings`"},
      {R"({"setting":{}})", "command `save_settings` missing required key `settings`"},
      {R"({"settings":"Label"})",
       "invalid args `settings` for command `save_settings`: invalid type: string \"Label\", "
       "expected struct AppSettings"},
      {R"({"settings":{"printerName":null}})",
       "invalid args `settings` for command `save_settings`: missing field `paperWidthIn`"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(call("save_settings", row.args).rejected, row.message) << row.args;
  }
  EXPECT_FALSE(fs::exists(home.data_dir()));
}

// Another process holds the operations lock until this test lets it go: as soon as a request
// of this process waits for the lock (or when the test ends), and not before.
class LockHeldByAnotherProcess {
 public:
  // Runs flock on the lock file with a shell that prints "held" and then blocks on read. The
  // child's stdin is the read end of to_holder, so closing release_ ends that read, the shell
  // exits and flock drops the lock.
  explicit LockHeldByAnotherProcess(const fs::path& lock) : lock_(lock) {
    auto to_holder = platform::make_pipe();
    auto from_holder = platform::make_pipe();
    const std::optional<fs::path> flock = program_on_path("flock");
    if (!to_holder || !from_holder || !flock) return;
    // The holder says when it has the lock and keeps it until its input ends.
    auto holder = platform::OwnedChild::spawn(
        flock->string(), {"flock", lock.string(), "sh", "-c", "echo held; read line"},
        testing::merged_environment({}), {to_holder->read.get(), from_holder->write.get(), STDERR_FILENO});
    // Drops this process's copies of the child's pipe ends. Otherwise closing release_ would not
    // give the child end of input, and the held line could not be told from end of file.
    to_holder->read.reset();
    from_holder->write.reset();
    if (!holder) return;
    holder_.emplace(std::move(*holder));
    release_ = std::move(to_holder->write);
    char byte = 0;
    pollfd ready{from_holder->read.get(), POLLIN, 0};
    // Waits up to 120 seconds for the first byte of "held". held_ stays false on a timeout, on a
    // read error or after any earlier failure, and tests check held() before relying on the lock.
    held_ = poll(&ready, 1, 120'000) == 1 && read(from_holder->read.get(), &byte, 1) == 1;
    if (!held_) return;
    // The thread only starts once the lock is known to be held. Until the lock is released, it
    // checks in 20 ms slices for a waiter from this process, and stop_ ends the checks early.
    releaser_ = std::thread([this] {
      // A request that waits unseen is let go at the end, so that the test fails instead of hanging.
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (!stop_ && std::chrono::steady_clock::now() < give_up) {
        if (testing::wait_for_lock_waiters(lock_, 1, std::chrono::milliseconds(20))) {
          released_for_a_waiter_ = true;
          break;
        }
      }
      // Runs whichever way the loop ended: a waiter appeared, 120 seconds passed, or the
      // destructor set stop_.
      release();
    });
  }
  // Order matters: the thread is stopped and joined before release() runs here, so both never
  // close the pipe at once. Then the child is reaped after its input has ended.
  ~LockHeldByAnotherProcess() {
    stop_ = true;
    if (releaser_.joinable()) releaser_.join();
    release();
    if (holder_) (void)holder_->wait();
  }
  LockHeldByAnotherProcess(const LockHeldByAnotherProcess&) = delete;
  LockHeldByAnotherProcess& operator=(const LockHeldByAnotherProcess&) = delete;

  bool held() const { return held_; }
  // True once the holder has let the lock go because a request of this process waited for it.
  bool released_for_a_waiter() const { return released_for_a_waiter_; }

 private:
  void release() { release_.reset(); }

  // The first `name` on the search path, as a shell would find it.
  static std::optional<fs::path> program_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "";
    while (!folders.empty()) {
      const std::string_view folder = folders.substr(0, folders.find(':'));
      // Removes the folder and its colon; min keeps the last entry, which has no colon after it,
      // from removing past the end.
      folders.remove_prefix(std::min(folders.size(), folder.size() + 1));
      const fs::path candidate = fs::path(folder) / name;
      if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
  }

  fs::path lock_;
  std::optional<platform::OwnedChild> holder_;
  UniqueFd release_;
  bool held_ = false;
  // Atomic because the destructor writes it while the releaser thread reads it.
  std::atomic<bool> stop_ = false;
  // Written by the releaser thread and read by the test thread.
  std::atomic<bool> released_for_a_waiter_ = false;
  std::thread releaser_;
};

// The first call creates the data folder that holds the lock file. The holder only lets go once it
// sees a waiter, so a resolved save together with released_for_a_waiter proves the save waited for
// the other process.
TEST_F(PageCommandsTest, SaveSettingsWaitsForTheLockOfAnotherProcess) {
  ASSERT_TRUE(call("get_app_state").resolved);  // makes the data folder
  LockHeldByAnotherProcess holder(home.data_dir() / "operations.lock");
  ASSERT_TRUE(holder.held());

  const Answer answer = call("save_settings", R"({"settings":)" + kValidSettings + "}");
  EXPECT_TRUE(holder.released_for_a_waiter()) << "answered without waiting for the other process's lock";
  EXPECT_TRUE(answer.resolved);
}

// If either read had waited for the lock, the holder would have seen it and let go, and the last
// check would fail.
TEST_F(PageCommandsTest, ViewAndDiagnosticsDoNotWaitForTheLock) {
  ASSERT_TRUE(call("get_app_state").resolved);  // makes the data folder
  LockHeldByAnotherProcess holder(home.data_dir() / "operations.lock");
  ASSERT_TRUE(holder.held());

  EXPECT_TRUE(call("get_app_state").resolved);
  EXPECT_TRUE(call("export_diagnostics").resolved);
  EXPECT_FALSE(holder.released_for_a_waiter()) << "a command that takes no lock waited for it";
}

TEST_F(PageCommandsTest, SaveSettingsFailingAfterTheStoreKeepsTheStoredSettings) {
  // The system printer query now exits with status 1 and "spooler down" on stderr.
  queries.answer(platform::PrinterQueryKind::SystemPrinters, platform::ProcessOutput{1, "", "spooler down"});
  const Answer answer = call("save_settings", R"({"settings":)" + kValidSettings + "}");
  EXPECT_EQ(answer.rejected, "unable to enumerate printers: spooler down");
  auto store = open_store(home.store_location());
  ASSERT_TRUE(store.has_value());
  auto stored = load_settings(*store);
  ASSERT_TRUE(stored.has_value());
  // Rejected, yet the store holds Label: the settings were written before the failing printer view
  // was built.
  EXPECT_EQ(stored->printerName, "Label") << "the settings were stored before the view failed";
}

TEST_F(PageCommandsTest, SaveSettingsPassesTheLockFailureOn) {
  ASSERT_TRUE(call("get_app_state").resolved);  // makes the data folder
  // A directory where the lock file should be makes taking the lock fail, and the OS error text
  // reaches the page unchanged.
  fs::create_directories(home.data_dir() / "operations.lock");
  const Answer answer = call("save_settings", R"({"settings":)" + kValidSettings + "}");
  EXPECT_EQ(answer.rejected, "Is a directory (os error 21)");
}

TEST_F(PageCommandsTest, PrintTestLabelNeedsAPrinter) {
  // No printer has been saved, so the command refuses before any document is started.
  EXPECT_EQ(call("print_test_label").rejected, "Select a printer first");
  EXPECT_EQ(documents_started(), 0);
}

// The fake spooler answers job 17 every time, yet each label gets its own journal entry. Each id
// is the prefix manual:A1:reprint: plus 36 characters, the length of a textual UUID, and the two
// ids differ.
TEST_F(PageCommandsTest, PrintTestLabelTwiceMakesTwoJobs) {
  save_valid_settings();
  EXPECT_EQ(call("print_test_label").resolved, R"("Windows spooler: Label; job 17")");
  EXPECT_EQ(call("print_test_label").resolved, R"("Windows spooler: Label; job 17")");
  EXPECT_EQ(documents_started(), 2);
  const auto jobs = journal();
  ASSERT_EQ(jobs.size(), 2U);
  std::set<std::string> ids;
  for (const auto& job : jobs) {
    EXPECT_THAT(job.jobId, StartsWith("manual:A1:reprint:"));
    EXPECT_EQ(job.jobId.size(), std::string("manual:A1:reprint:").size() + 36);
    EXPECT_EQ(job.status, "submitted");
    ids.insert(job.jobId);
  }
  EXPECT_EQ(ids.size(), 2U);
}

TEST_F(PageCommandsTest, PrintTestLabelRejectsWithTheReplysMessage) {
  save_valid_settings();
  // With end_doc_result at 0, the fake spooler's last step reports failure; the reply's message is
  // then passed on as the rejection text.
  spooler.end_doc_result = 0;
  const Answer answer = call("print_test_label");
  ASSERT_TRUE(answer.rejected);
  EXPECT_EQ(*answer.rejected,
            "print submission failed: Windows could not confirm print submission. Check paper output "
            "before manually reprinting; automatic retry is disabled.");
}

// "f 24" comes back as F24 inside the job id, and the whole reply object is the resolved JSON.
TEST_F(PageCommandsTest, ManualLabelIsNormalisedAndAnsweredWithTheWholeReply) {
  save_valid_settings();
  const Answer answer =
      call("print_manual_label", R"({"code":"f 24","requestId":")" + kRequestId + R"("})");
  EXPECT_EQ(answer.resolved, R"({"ok":true,"jobId":"manual:F24:reprint:)" + kRequestId +
                                 R"(","status":"submitted","message":"Windows spooler: Label; job 17"})");
  EXPECT_EQ(documents_started(), 1);
}

// A refused manual print resolves instead of rejecting: the page gets ok false, status failed and
// a code. Here the refusal comes before any document is started.
TEST_F(PageCommandsTest, RefusedManualLabelResolvesWithTheErrorReply) {
  save_valid_settings();
  const Answer answer = call("print_manual_label", R"({"code":"F24","requestId":"not-a-uuid"})");
  ASSERT_TRUE(answer.resolved);
  const json::Value reply = parsed(*answer.resolved);
  EXPECT_FALSE(reply.find("ok")->as_bool());
  EXPECT_EQ(reply.find("status")->as_string(), "failed");
  EXPECT_EQ(reply.find("code")->as_string(), "INVALID_CODE");
  EXPECT_EQ(documents_started(), 0);
}

// The same code with the same request id answers duplicate and starts no second document.
TEST_F(PageCommandsTest, RepeatedManualRequestIsNotPrintedTwice) {
  save_valid_settings();
  const std::string args = R"({"code":"F24","requestId":")" + kRequestId + R"("})";
  ASSERT_TRUE(call("print_manual_label", args).resolved);
  const Answer again = call("print_manual_label", args);
  ASSERT_TRUE(again.resolved);
  EXPECT_EQ(parsed(*again.resolved).find("status")->as_string(), "duplicate");
  EXPECT_EQ(documents_started(), 1);

  // An uncertain outcome is never retried either.
  spooler.end_doc_result = 0;
  // A new code with the same request id: the first attempt ends unconfirmed, and the repeat
  // answers PRINT_UNCONFIRMED without printing, so the count goes from 1 to 2, not 3.
  const std::string other = R"({"code":"F25","requestId":")" + kRequestId + R"("})";
  ASSERT_TRUE(call("print_manual_label", other).resolved);
  const Answer uncertain = call("print_manual_label", other);
  ASSERT_TRUE(uncertain.resolved);
  EXPECT_EQ(parsed(*uncertain.resolved).find("code")->as_string(), "PRINT_UNCONFIRMED");
  EXPECT_THAT(parsed(*uncertain.resolved).find("message")->as_string(),
              StartsWith("Previous print result is uncertain"));
  EXPECT_EQ(documents_started(), 2);
}

// Argument errors are rejected with the bridge's message and leave both the spooler and the
// journal untouched.
TEST_F(PageCommandsTest, ManualLabelArgumentErrorsPrintNothing) {
  save_valid_settings();
  struct Row {
    std::string args;
    std::string message;
  };
  const std::vector<Row> rows = {
      {R"({"code":"F24"})", "command `print_manual_label` missing required key `requestId`"},
      {R"({"requestId":"x"})", "command `print_manual_label` missing required key `code`"},
      {R"({"code":24,"requestId":"x"})",
       "invalid args `code` for command `print_manual_label`: invalid type: integer `24`, expected a string"},
      {R"({"code":"F24","requestId":null})",
       "invalid args `requestId` for command `print_manual_label`: invalid type: null, expected a string"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(call("print_manual_label", row.args).rejected, row.message) << row.args;
  }
  EXPECT_EQ(documents_started(), 0);
  EXPECT_TRUE(journal().empty());
}

// Names must match exactly: a change of case or a trailing space misses, and nothing creates the
// data folder.
TEST_F(PageCommandsTest, CommandsOutsideTheFiveAreRejectedByTheBridge) {
  for (const std::string command : {"print_foo", "Get_App_State", "get_app_state "}) {
    EXPECT_EQ(call(command).rejected, "command `" + command + "` not found");
  }
  EXPECT_FALSE(fs::exists(home.data_dir()));
}

TEST_F(PageCommandsTest, ExportDiagnosticsAnswersTheWrittenFile) {
  // The resolved JSON is a string: the path of a diagnostics-… file written into the data folder.
  const Answer answer = call("export_diagnostics");
  ASSERT_TRUE(answer.resolved);
  const std::string path = parsed(*answer.resolved).as_string();
  EXPECT_EQ(fs::path(path).parent_path(), home.data_dir());
  EXPECT_THAT(fs::path(path).filename().string(), StartsWith("diagnostics-"));
  EXPECT_TRUE(fs::exists(path));
}

// Empty text, a non-object, a missing command and a non-string command are all rejected before the
// handler would be called.
TEST(PageMessages, MalformedMessagesAreRejected) {
  for (const std::string message : {"", "[]", R"({"args":{}})", R"({"command":5})"}) {
    Answer answer;
    bool handled = false;
    dispatch_page_message(message, std::make_shared<RecordingResponder>(answer),
                          [&](CommandRequest) { return handled = true; });
    EXPECT_FALSE(handled) << message;
    EXPECT_EQ(answer.rejected, "the page sent a malformed command message") << message;
  }
}

// spawn_blocking returns before the job finishes and runs the job on another thread. The result is
// delivered on the calling thread through the main loop. When the job throws, the result is an
// unexpected holding "the print task failed: " plus the exception's message.
TEST(TaskRuntime, JobRunsOffTheLoopAndItsFailureBecomesAText) {
  auto runtime = main_loop_task_runtime();
  std::atomic<bool> may_finish = false;
  std::optional<std::expected<ServiceResponse, std::string>> results[2];
  const auto caller = std::this_thread::get_id();
  std::thread::id worker;
  runtime->spawn_blocking(
      [&] {
        worker = std::this_thread::get_id();
        while (!may_finish) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return job_response("j", "submitted", std::nullopt);
      },
      [&](auto result) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        results[0] = std::move(result);
      });
  runtime->spawn_blocking([]() -> ServiceResponse { throw std::runtime_error("boom"); },
                          [&](auto result) { results[1] = std::move(result); });
  // The first job spins until may_finish is set, so a result already present here would mean
  // spawn_blocking ran the job inline.
  EXPECT_FALSE(results[0]) << "spawn_blocking waited for the job";
  may_finish = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((!results[0] || !results[1]) && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(results[0] && *results[0]);
  EXPECT_EQ((*results[0])->status, "submitted");
  EXPECT_NE(worker, caller);
  ASSERT_TRUE(results[1]);
  EXPECT_EQ(*results[1], std::unexpected(std::string("the print task failed: boom")));
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

// Only the manual print is answered later, from the main loop; every other command has been
// answered when the handler returns.
TEST_F(PageCommandsTest, OnlyTheManualPrintIsAnsweredAfterTheHandlerReturns) {
  // Saved settings let both print commands reach the spooler instead of refusing early.
  save_valid_settings();
  const struct {
    const char* command;
    std::string args;
    // Answers already counted right after dispatch_page_message returns, before the loop has
    // turned once.
    int answers_on_return;
  } cases[] = {
      {"get_app_state", "{}", 1},
      {"save_settings", R"({"settings":)" + kValidSettings + "}", 1},
      {"print_test_label", "{}", 1},
      {"export_diagnostics", "{}", 1},
      {"print_manual_label", R"({"code":"F24","requestId":")" + kRequestId + R"("})", 0},
  };
  for (const auto& row : cases) {
    Answer answer;
    const PageServices services{service, *runtime};
    dispatch_page_message(std::string(R"({"command":")") + row.command + R"(","args":)" + row.args + "}",
                          std::make_shared<RecordingResponder>(answer),
                          [&](CommandRequest request) { return handle_gui_command(std::move(request), services); });
    EXPECT_EQ(answer.answers, row.answers_on_return) << row.command;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (answer.answers == 0 && std::chrono::steady_clock::now() < deadline) {
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(answer.answers, 1) << row.command;
  }
}

}  // namespace
}  // namespace quorvane
