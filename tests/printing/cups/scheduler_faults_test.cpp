#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "../label_files.h"
#include "platform/linux/cups_spooler_linux.h"
#include "printing/spooler_print.h"
#include "support/cups_capture.h"
#include "support/local_socket.h"
#include "support/temp_dir.h"

// What the label path reports when the scheduler goes away or stops answering while it holds
// the document: these tests kill, restart and freeze a scheduler of their own, so that the
// scheduler the other tests share is never disturbed.

extern char** environ;

namespace quorvane {
namespace {

using namespace std::chrono_literals;

// Far above what any step here takes on a busy machine; only a step that hangs meets it.
constexpr auto kHangGuard = 60s;

// The state letter of a process or thread, from its stat file; none once it is gone.
std::optional<char> process_state(const std::string& stat_path) {
  std::ifstream stat(stat_path);
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // The name before it is in parentheses and may hold anything, a ')' too.
  const auto name_end = line.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= line.size()) return std::nullopt;
  return line[name_end + 2];
}

bool process_gone(pid_t pid) {
  const auto state = process_state("/proc/" + std::to_string(pid) + "/stat");
  return !state || *state == 'Z' || *state == 'X';
}

// Whether thread `tid` of this process sleeps in a wait on its sockets, as a CUPS client does
// once its request has gone out and it waits for the answer.
bool waits_on_a_socket(pid_t tid) {
  const std::string task = "/proc/self/task/" + std::to_string(tid);
  if (process_state(task + "/stat") != 'S') return false;
  std::ifstream syscall_file(task + "/syscall");
  long number = -1;
  if (!(syscall_file >> number)) return false;  // "running"
  for (long waiting : {
#ifdef SYS_poll
           long{SYS_poll},
#endif
#ifdef SYS_select
           long{SYS_select},
#endif
           long{SYS_ppoll}, long{SYS_pselect6}, long{SYS_read}, long{SYS_recvfrom}}) {
    if (number == waiting) return true;
  }
  return false;
}

// Polls `done` until it holds or the hang guard has passed; whether it held.
template <class Done>
bool eventually(Done done) {
  const auto give_up = std::chrono::steady_clock::now() + kHangGuard;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

bool accepts_connections(const std::string& socket_path) {
  const int fd = testing::connect_local(socket_path);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

// A private scheduler with the fixture's queues, in a folder of its own. The scheduler that the
// start script launched can be killed or frozen, and a new one started in its place.
class OwnScheduler {
 public:
  OwnScheduler() {
    char folder[] = "/tmp/qvsf-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    dir_ = folder;
    const std::string command = "bash '" QUORVANE_CUPS_SCRIPTS "/start-server.sh' '" +
                                dir_.string() + "' > '" + dir_.string() + ".log' 2>&1";
    if (std::system(command.c_str()) != 0) return;
    std::ifstream launcher_file(dir_ / "cupsd.pid");
    pid_t launcher = 0;
    launcher_file >> launcher;
    std::ifstream children("/proc/" + std::to_string(launcher) + "/task/" +
                           std::to_string(launcher) + "/children");
    children >> scheduler_;
  }

  ~OwnScheduler() {
    if (restarted_ && !process_gone(scheduler_)) {
      kill(scheduler_, SIGCONT);
      kill(scheduler_, SIGTERM);
    }
    if (restarted_) waitpid(scheduler_, nullptr, 0);
    if (!dir_.empty()) {
      const std::string command = "bash '" QUORVANE_CUPS_SCRIPTS "/stop-server.sh' '" +
                                  dir_.string() + "' > /dev/null 2>&1";
      (void)std::system(command.c_str());
      std::filesystem::remove(dir_.string() + ".log");
    }
  }
  OwnScheduler(const OwnScheduler&) = delete;
  OwnScheduler& operator=(const OwnScheduler&) = delete;

  [[nodiscard]] bool running() const { return scheduler_ > 0 && !process_gone(scheduler_); }
  [[nodiscard]] std::string socket_path() const { return (dir_ / "cups.sock").string(); }
  [[nodiscard]] testing::PrivateCups cups() const { return {dir_}; }

  void kill_scheduler() {
    kill(scheduler_, SIGKILL);
    frozen_ = false;
    if (restarted_) {
      waitpid(scheduler_, nullptr, 0);
      return;
    }
    EXPECT_TRUE(eventually([&] { return process_gone(scheduler_); }))
        << "the killed scheduler did not go";
  }
  // Returns once the scheduler has stopped, so that nothing sent after it is answered.
  void freeze() {
    kill(scheduler_, SIGSTOP);
    frozen_ = true;
    EXPECT_TRUE(eventually([&] {
      return process_state("/proc/" + std::to_string(scheduler_) + "/stat") == 'T';
    })) << "the scheduler did not stop";
  }
  void thaw() {
    if (frozen_) kill(scheduler_, SIGCONT);
    frozen_ = false;
  }

  // Starts a scheduler on the same configuration, state and socket; true once it answers.
  bool restart() {
    if (restarted_) waitpid(scheduler_, nullptr, 0);
    const std::string program = (dir_ / "cupsd").string();
    const std::string config = (dir_ / "etc" / "cupsd.conf").string();
    const std::string files = (dir_ / "etc" / "cups-files.conf").string();
    std::vector<std::string> texts = {program, "-f", "-c", config, "-s", files};
    std::vector<char*> argv;
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return false;
    scheduler_ = pid;
    restarted_ = true;
    return eventually([&] { return accepts_connections(socket_path()); });
  }

 private:
  std::filesystem::path dir_;
  pid_t scheduler_ = 0;
  bool restarted_ = false;  // scheduler_ is our own child
  bool frozen_ = false;
};

// The machine's spooler, with a chance to act just before the document is finished.
class FinishStepSpooler final : public platform::Spooler {
 public:
  FinishStepSpooler(std::unique_ptr<platform::Spooler> inner, std::function<void()> before_end_doc)
      : inner_(std::move(inner)), before_end_doc_(std::move(before_end_doc)) {}

  bool open_printer(const char16_t* name, platform::PrinterHandle* handle) override {
    return inner_->open_printer(name, handle);
  }
  std::int32_t document_properties(platform::PrinterHandle printer, const char16_t* device,
                                   platform::DeviceMode* output, const platform::DeviceMode* input,
                                   std::uint32_t mode) override {
    return inner_->document_properties(printer, device, output, input, mode);
  }
  bool close_printer(platform::PrinterHandle printer) override {
    return inner_->close_printer(printer);
  }
  platform::DeviceContext create_dc(const char16_t* driver, const char16_t* device,
                                    const platform::DeviceMode* mode) override {
    return inner_->create_dc(driver, device, mode);
  }
  int start_doc(platform::DeviceContext dc, const platform::DocInfo& info) override {
    return inner_->start_doc(dc, info);
  }
  int start_page(platform::DeviceContext dc) override { return inner_->start_page(dc); }
  int get_device_caps(platform::DeviceContext dc, int index) override {
    return inner_->get_device_caps(dc, index);
  }
  int stretch_dib_bits(platform::DeviceContext dc, int x_dest, int y_dest, int dest_width,
                       int dest_height, int x_src, int y_src, int src_width, int src_height,
                       const void* bits, const platform::BitmapInfo& info, std::uint32_t usage,
                       std::uint32_t rop) override {
    return inner_->stretch_dib_bits(dc, x_dest, y_dest, dest_width, dest_height, x_src, y_src,
                                    src_width, src_height, bits, info, usage, rop);
  }
  int end_page(platform::DeviceContext dc) override { return inner_->end_page(dc); }
  int end_doc(platform::DeviceContext dc) override {
    if (before_end_doc_) before_end_doc_();
    return inner_->end_doc(dc);
  }
  int abort_doc(platform::DeviceContext dc) override { return inner_->abort_doc(dc); }
  bool delete_dc(platform::DeviceContext dc) override { return inner_->delete_dc(dc); }
  std::uint32_t last_error() const override { return inner_->last_error(); }
  std::optional<std::string> error_message(std::uint32_t code) const override {
    return inner_->error_message(code);
  }

 private:
  std::unique_ptr<platform::Spooler> inner_;
  std::function<void()> before_end_doc_;
};

TEST(SchedulerFaults, ALabelIsSubmittedOnlyOnTheSchedulersAnswerToItsDocument) {
  OwnScheduler scheduler;
  ASSERT_TRUE(scheduler.running()) << "the scheduler of this test did not start";
  testing::TempDir files;
  const auto label = testing::write_label(
      files.path(), testing::gray_image(406, 203, [](auto x, auto) {
        return static_cast<std::uint8_t>(x < 203 ? 0 : 255);
      }));

  // The scheduler stops just before the document's end goes out, so that it holds the whole
  // document unanswered; then it stays stopped, or, once the print waits for the answer, is
  // killed, or is killed and started again.
  std::thread later;
  auto at_finish_then = [&](std::function<void()> action) {
    return [&, action] {
      scheduler.freeze();
      const pid_t printing = gettid();
      later = std::thread([action, printing] {
        EXPECT_TRUE(eventually([&] { return waits_on_a_socket(printing); }))
            << "the print never waited for the scheduler's answer";
        action();
      });
    };
  };
  // Only the row that is about the time-out meets it; the others end before it on any machine.
  constexpr std::chrono::milliseconds kTimeOut = 2s;
  constexpr std::chrono::milliseconds kUnmet = kHangGuard;
  struct Row {
    const char* description;
    std::function<void()> at_finish;  // none: the scheduler answers
    std::chrono::milliseconds answer_timeout;
  };
  const Row rows[] = {
      {"the scheduler answers", {}, kUnmet},
      {"the scheduler stays frozen past the answer's time-out", at_finish_then([] {}), kTimeOut},
      {"the scheduler is restarted", at_finish_then([&] {
         scheduler.kill_scheduler();
         EXPECT_TRUE(scheduler.restart());
       }), kUnmet},
      {"the scheduler is killed", at_finish_then([&] { scheduler.kill_scheduler(); }), kUnmet},
  };
  for (const Row& row : rows) {
    std::expected<std::string, std::string> printed;
    {
      testing::EnvScope server("CUPS_SERVER", scheduler.socket_path().c_str());
      testing::EnvScope root("CUPS_SERVERROOT", (scheduler.cups().dir / "etc").c_str());
      // A thread of its own, whose CUPS client state reads the variables afresh.
      std::thread([&] {
        FinishStepSpooler spooler(platform::cups_spooler(row.answer_timeout), row.at_finish);
        printed = print_spooler_label(label, testing::kLabelQueue, 2.0F, 1.0F, spooler);
      }).join();
    }
    if (later.joinable()) later.join();
    scheduler.thaw();
    if (!row.at_finish) {
      ASSERT_TRUE(printed.has_value()) << row.description << ": " << printed.error();
      const std::string prefix = std::string("Windows spooler: ") + testing::kLabelQueue + "; job ";
      ASSERT_TRUE(printed->starts_with(prefix)) << *printed;
      auto job = testing::wait_for_captured_job(scheduler.cups(),
                                                std::atoi(printed->c_str() + prefix.size()));
      EXPECT_TRUE(job.has_value()) << row.description << ": " << job.error();
      continue;
    }
    EXPECT_EQ(printed, std::unexpected(std::string("Windows could not confirm print submission")))
        << row.description;
  }
}

}  // namespace
}  // namespace quorvane
