#include <cups/cups.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "../label_files.h"
#include "../private_cups_test.h"
#include "platform/linux/cups_spooler_linux.h"
#include "platform/linux/printer_queries_linux.h"
#include "printing/printer_list.h"
#include "printing/spooler_print.h"
#include "support/cups_capture.h"
#include "support/local_socket.h"

// A print server that freezes part-way through a call: the call ends at the deadline that the
// test gives the spooler or the query, with the deadline's text, whatever CUPS tries inside it.

namespace quorvane {
namespace {

using namespace std::chrono_literals;

// Far above any deadline these tests set, and above nothing that a busy machine needs.
constexpr auto kHangGuard = 120s;
// Where the server never answers anything, the deadline can be short: nothing can finish in it.
constexpr std::chrono::milliseconds kDeadline = 500ms;
// Where requests pass to the scheduler and are answered before the freeze, the deadline leaves
// them room on a busy machine: else it would cut an earlier step than the row is about.
constexpr std::chrono::milliseconds kDeadlineAfterAnswers = 5s;

// Stands where the print server should be and passes every connection on to the private
// scheduler, counting the requests the clients send. The first `answered` requests are answered;
// from the next one on, the connection that carries it is frozen: what the client sends still
// reaches the scheduler, but nothing comes back. Connections opened after that are served as
// before when `later_served`, else frozen too. Without a scheduler nothing is ever answered.
class FreezingServer {
 public:
  FreezingServer(std::string path, std::optional<std::string> scheduler, int answered,
                 bool later_served)
      : path_(std::move(path)),
        scheduler_(std::move(scheduler)),
        answered_(answered),
        later_served_(later_served) {
    listener_ = testing::listen_local(path_, 16);
    EXPECT_GE(listener_, 0) << path_;
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  // Hangs up on every client, which ends any wait of theirs.
  ~FreezingServer() {
    stop_ = true;
    shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    {
      std::lock_guard lock(mutex_);
      for (int fd : clients_) shutdown(fd, SHUT_RDWR);
    }
    for (auto& relay : relays_) relay.join();
    close(listener_);
    unlink(path_.c_str());
  }
  FreezingServer(const FreezingServer&) = delete;
  FreezingServer& operator=(const FreezingServer&) = delete;

 private:
  void accept_loop() {
    while (!stop_) {
      int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::lock_guard lock(mutex_);
      clients_.insert(client);
      // A connection made after the freeze is either served throughout or frozen throughout.
      const bool after_freeze = frozen_;
      relays_.emplace_back([this, client, after_freeze] { relay(client, after_freeze); });
    }
  }

  void relay(int client, bool after_freeze) {
    bool frozen = after_freeze && !later_served_;
    int upstream = scheduler_ && !frozen ? testing::connect_local(*scheduler_) : -1;
    if (upstream < 0) frozen = true;
    std::string tail;  // the end of what the client sent, for a request line cut in two
    char buffer[16384];
    while (!stop_) {
      pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
      if (poll(fds, upstream >= 0 ? 2 : 1, 100) < 0) break;
      if (fds[0].revents != 0) {
        ssize_t n = read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        std::string seen = tail + std::string(buffer, static_cast<std::size_t>(n));
        for (auto at = seen.find("POST /"); at != std::string::npos; at = seen.find("POST /", at + 1)) {
          if (at + 6 <= tail.size()) continue;  // counted with the previous read
          if (++requests_ > answered_ && !after_freeze) {
            frozen = true;
            frozen_ = true;
          }
        }
        tail = seen.substr(seen.size() > 5 ? seen.size() - 5 : 0);
        if (upstream >= 0 && write(upstream, buffer, static_cast<std::size_t>(n)) != n) break;
      }
      if (upstream >= 0 && fds[1].revents != 0) {
        ssize_t n = read(upstream, buffer, sizeof buffer);
        if (n <= 0) break;
        if (!frozen && write(client, buffer, static_cast<std::size_t>(n)) != n) break;
      }
    }
    if (upstream >= 0) close(upstream);
    std::lock_guard lock(mutex_);
    clients_.erase(client);
    close(client);
  }

  std::string path_;
  std::optional<std::string> scheduler_;
  int answered_;
  bool later_served_;
  std::atomic<int> requests_ = 0;
  std::atomic<bool> frozen_ = false;
  std::atomic<bool> stop_ = false;
  int listener_ = -1;
  std::mutex mutex_;
  std::set<int> clients_;
  std::vector<std::thread> relays_;
  std::thread acceptor_;
};

// Runs `work` on a thread of its own, whose CUPS client state reads CUPS_SERVER afresh, and waits
// for it at most the hang guard; none when it did not return by then. The server is then taken
// down, so that a call still waiting returns and the test can end.
template <class Result, class Work>
std::optional<Result> returned(std::optional<FreezingServer>& server, Work work) {
  std::packaged_task<Result()> task(std::move(work));
  std::future<Result> result = task.get_future();
  std::thread thread(std::move(task));
  const bool in_time = result.wait_for(kHangGuard) == std::future_status::ready;
  server.reset();
  thread.join();
  if (!in_time) return std::nullopt;
  return result.get();
}

class PrintServerDeadlineTest : public testing::PrivateCupsTest {
 protected:
  std::string stand_in_path() const { return (files_.path() / "stand-in.sock").string(); }
  std::string scheduler_path() const { return (cups_.dir / "cups.sock").string(); }
};

TEST_F(PrintServerDeadlineTest, AFrozenPrintServerIsGivenUpAtTheDeadlineAtEveryStep) {
  const std::string kNoAnswer = "The print server did not answer (0x800706BE)";
  struct Row {
    const char* description;
    const char* printer;
    bool scheduler;  // requests are passed on to the private scheduler
    int answered;    // requests answered before the server freezes
    std::string failure;
    [[nodiscard]] std::chrono::milliseconds deadline() const {
      return answered > 0 ? kDeadlineAfterAnswers : kDeadline;
    }
  };
  const Row rows[] = {
      {"accepts and never answers the name look-up", testing::kLabelQueue, false, 0,
       "OpenPrinterW failed: " + kNoAnswer},
      {"never answers the look-up of an instance", testing::kLabelInstance, false, 0,
       "OpenPrinterW failed: " + kNoAnswer},
      {"freezes on the printer's attributes", testing::kLabelQueue, true, 0,
       "OpenPrinterW failed: " + kNoAnswer},
      {"freezes on the job's creation", testing::kLabelQueue, true, 1, kNoAnswer},
      // CUPS sends the document once its wait for a go-ahead has passed, so the freeze is met
      // where the document's end waits for the answer.
      {"freezes on the document", testing::kLabelQueue, true, 2,
       "Windows could not confirm print submission"},
  };
  const std::filesystem::path label_file = label(406, 203);
  for (const Row& row : rows) {
    std::optional<FreezingServer> server;
    server.emplace(stand_in_path(),
                   row.scheduler ? std::optional(scheduler_path()) : std::nullopt, row.answered,
                   false);
    testing::EnvScope env("CUPS_SERVER", stand_in_path().c_str());
    auto printed = returned<std::expected<std::string, std::string>>(server, [&] {
      auto spooler = platform::cups_spooler(row.deadline());
      return print_spooler_label(label_file, row.printer, 2.0F, 1.0F, *spooler);
    });
    ASSERT_TRUE(printed.has_value()) << row.description << ": the print did not return";
    EXPECT_EQ(*printed, std::unexpected(row.failure)) << row.description;
  }
}

TEST_F(PrintServerDeadlineTest, AFrozenPrintServerFailsThePrinterList) {
  struct Row {
    const char* description;
    bool scheduler;
  };
  const Row rows[] = {
      {"accepts and never answers", false},
      {"freezes on the list of queues", true},
  };
  for (const Row& row : rows) {
    std::optional<FreezingServer> server;
    server.emplace(stand_in_path(),
                   row.scheduler ? std::optional(scheduler_path()) : std::nullopt, 0, false);
    testing::EnvScope env("CUPS_SERVER", stand_in_path().c_str());
    auto output = returned<platform::ProcessOutput>(
        server, [] { return platform::cups_printer_query(kDeadline); });
    ASSERT_TRUE(output.has_value()) << row.description << ": the query did not return";
    EXPECT_EQ(*output, (platform::ProcessOutput{1, "", "The print server did not answer\n"}))
        << row.description;
  }

  // The list words the query's failure as its own.
  class TimedQueries final : public platform::PrinterQueries {
   public:
    std::expected<platform::ProcessOutput, std::string> run(
        const platform::PrinterQuery& query) const override {
      if (query.kind != platform::PrinterQueryKind::SystemPrinters) {
        return platform::ProcessOutput{0, "[]", ""};
      }
      return platform::cups_printer_query(kDeadline);
    }
  };
  std::optional<FreezingServer> server;
  server.emplace(stand_in_path(), std::nullopt, 0, false);
  testing::EnvScope env("CUPS_SERVER", stand_in_path().c_str());
  auto listed = returned<std::expected<std::vector<PrinterEntry>, PrintError>>(
      server, [] { return list_printers(TimedQueries()); });
  ASSERT_TRUE(listed.has_value()) << "the list did not return";
  ASSERT_FALSE(listed->has_value());
  EXPECT_EQ(listed->error().text(), "unable to enumerate printers: The print server did not answer");
}

// The ids and states of the label queue's jobs, asked of the private scheduler itself.
std::map<int, ipp_jstate_t> label_queue_jobs(const std::string& scheduler) {
  std::map<int, ipp_jstate_t> states;
  http_t* http = httpConnect2(scheduler.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED,
                              1, 30000, nullptr);
  if (http == nullptr) return states;
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(http, &jobs, testing::kLabelQueue, 0, CUPS_WHICHJOBS_ALL);
  for (int i = 0; i < count; ++i) states[jobs[i].id] = jobs[i].state;
  cupsFreeJobs(count, jobs);
  httpClose(http);
  return states;
}

TEST_F(PrintServerDeadlineTest, AJobLeftWithoutItsDocumentIsCancelledWhileTheServerCanBeReached) {
  const auto before = label_queue_jobs(scheduler_path());
  const int last_before = before.empty() ? 0 : before.rbegin()->first;
  const std::filesystem::path label_file = label(406, 203);

  std::optional<FreezingServer> server;
  // The job's creation reaches the scheduler, its answer does not; the next connection is served.
  server.emplace(stand_in_path(), scheduler_path(), 1, true);
  testing::EnvScope env("CUPS_SERVER", stand_in_path().c_str());
  auto printed = returned<std::expected<std::string, std::string>>(server, [&] {
    auto spooler = platform::cups_spooler(kDeadlineAfterAnswers);
    return print_spooler_label(label_file, testing::kLabelQueue, 2.0F, 1.0F, *spooler);
  });
  ASSERT_TRUE(printed.has_value()) << "the print did not return";
  EXPECT_EQ(*printed,
            std::unexpected(std::string("The print server did not answer (0x800706BE)")));

  std::map<int, ipp_jstate_t> made;
  for (const auto& [id, state] : label_queue_jobs(scheduler_path())) {
    if (id > last_before) made.emplace(id, state);
  }
  ASSERT_EQ(made.size(), 1U) << "the scheduler should have made the job";
  EXPECT_EQ(made.begin()->second, IPP_JSTATE_CANCELED);
}

}  // namespace
}  // namespace quorvane
