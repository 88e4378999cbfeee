// The store's work per request: open + load settings, and a job's claim with its two status
// changes, on a real database file.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/job_journal.h"
#include "store/settings_store.h"
#include "store/store.h"

namespace {

using namespace quorvane;

// A private HOME for the whole run, so that the store lands in a temporary folder.
class BenchHome {
 public:
  // mkdtemp fills in the XXXXXX of the pattern in place; if it fails, path_ stays empty and ok()
  // reports false, and HOME is left unchanged. XDG_DATA_HOME and XDG_CONFIG_HOME take precedence
  // over HOME under the XDG base directory rules, so both are cleared. The variables are set for
  // the whole process, and each benchmark makes its own BenchHome.
  BenchHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
      setenv("HOME", path_.c_str(), 1);
      unsetenv("XDG_DATA_HOME");
      unsetenv("XDG_CONFIG_HOME");
    }
  }
  // The error_code overload keeps a failed removal from throwing out of a destructor, including
  // when a failed setup left path_ empty.
  ~BenchHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Copying is deleted so that exactly one object removes the folder.
  BenchHome(const BenchHome&) = delete;
  BenchHome& operator=(const BenchHome&) = delete;

  bool ok() const { return !path_.empty(); }

 private:
  std::filesystem::path path_;
};

// The inner block stores the settings and closes that store before timing starts. Each timed
// iteration then pays for a fresh open plus a load.
void BM_OpenStoreAndLoadSettings(benchmark::State& state) {
  BenchHome home;
  {
    auto store = open_store(StoreLocation::from_known_folders());
    AppSettings settings;
    settings.printerName = "Label Printer";
    if (!home.ok() || !store || !store_settings(*store, settings)) {
      state.SkipWithError("cannot set up the store");
      return;
    }
  }
  for (auto _ : state) {
    auto store = open_store(StoreLocation::from_known_folders());
    if (!store) {
      state.SkipWithError(store.error().text().c_str());
      return;
    }
    auto settings = load_settings(*store);
    benchmark::DoNotOptimize(settings);
  }
}
BENCHMARK(BM_OpenStoreAndLoadSettings);

void BM_ClaimAndTwoStatusUpdates(benchmark::State& state) {
  BenchHome home;
  auto store = open_store(StoreLocation::from_known_folders());
  if (!home.ok() || !store) {
    state.SkipWithError("cannot open the store");
    return;
  }
  // A counter that rises each iteration gives every job a new id, so each claim has to insert. For
  // example, iteration 3 makes the code "F3", the id "show-1:F3" and the number field "3".
  std::int64_t serial = 0;
  for (auto _ : state) {
    const std::string code = "F" + std::to_string(++serial);
    const RandomLabelJob job{"show-1:" + code, "show-1", "listing", "F",
                             code.substr(1),   code,     "2026-12-15T04:59:55Z"};
    auto claimed = claim_random_job(*store, job);
    auto submitting =
        update_job_status(*store, job.jobId, JobStatus::Submitting, std::nullopt, std::nullopt);
    auto submitted =
        update_job_status(*store, job.jobId, JobStatus::Submitted, std::nullopt, "42");
    // All three calls must succeed. Since every id is new, any claim outcome other than Inserted
    // counts as a failure.
    if (!claimed || *claimed != ClaimOutcome::Inserted || !submitting || !submitted) {
      state.SkipWithError("journal operation failed");
      return;
    }
  }
  // One job is claimed and moved through two statuses per iteration, so items equal iterations.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClaimAndTwoStatusUpdates);

void BM_RecentTenOfManyJobs(benchmark::State& state) {
  BenchHome home;
  auto store = open_store(StoreLocation::from_known_folders());
  if (!home.ok() || !store) {
    state.SkipWithError("cannot open the store");
    return;
  }
  // The journal is filled with range(0) jobs before timing begins. With the argument 10'000 these
  // are A0 to A9999, so only the query for the newest ten is measured.
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    const std::string code = "A" + std::to_string(i);
    const RandomLabelJob job{"show-1:" + code, "show-1", "listing", "A", code.substr(1), code, "t"};
    if (!claim_random_job(*store, job)) {
      state.SkipWithError("cannot fill the journal");
      return;
    }
  }
  for (auto _ : state) {
    auto recent = recent_jobs(*store, 10);
    benchmark::DoNotOptimize(recent);
  }
}
BENCHMARK(BM_RecentTenOfManyJobs)->Arg(10'000);

}  // namespace

BENCHMARK_MAIN();
