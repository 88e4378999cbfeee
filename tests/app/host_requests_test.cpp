/*
 * Sends requests through HostSession to the real host, which runs on its own home folder with no
 * printer and no print server. The tests compare its exact JSON replies, and at times its data
 * folder, against what each request should change. They cover version checks, stored settings and
 * their rules, the checks a print request must pass before it is taken up, render failures and
 * oversized replies, and two hosts waiting on the operations lock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include "app/desktop_start.h"
#include "host_session.h"
#include "platform/file_lock.h"
#include "support/lock_waiters.h"

namespace quorvane::testing {
namespace {

// Each argument is spliced into the JSON as written, so strings must carry their own quotes and
// "null" gives a JSON null. The default prefixes hold a duplicate and padding; once stored they
// become ["A","B","C"], as the saved-settings replies show.
std::string save_setup(std::string_view printer, std::string_view prefixes = R"(["a"," c ","b","a"])",
                       std::string_view logo = "null", std::string_view dpi = "203") {
  return std::string(R"({"type":"save_setup","version":1,"settings":{"printerName":)") +
         std::string(printer) + R"(,"paperWidthIn":2,"paperHeightIn":1,"dpi":)" + std::string(dpi) +
         R"(,"offsetXMm":0,"offsetYMm":0,"scalePercent":100,"logoData":)" + std::string(logo) +
         R"(,"paused":false,"prefixes":)" + std::string(prefixes) + "}}";
}

std::string random_job(std::string_view job_id, std::string_view listing = "listing-1") {
  return std::string(R"({"type":"print_random_label","version":1,"job":{"jobId":")") +
         std::string(job_id) +
         R"(","showId":"s1","listingId":")" + std::string(listing) +
         R"(","groupPrefix":"F","sequence":"24","code":"F24","detectedAt":"2026-12-16T05:00:00Z"}})";
}

const std::string kGetStatus = R"({"type":"get_status","version":1})";

const std::string kDefaultSetup =
    R"({"ok":true,"setup":{"printers":[],"recentJobs":[],"settings":{"dpi":203,"logoData":null,"offsetXMm":0.0,"offsetYMm":0.0,"paperHeightIn":1.0,"paperWidthIn":2.0,"paused":false,"prefixes":["A","B","C","D","E","F","G"],"printerName":null,"scalePercent":100.0}},"status":"ready"})";

TEST(HostRequests, UnsupportedVersionOpensNothing) {
  HostSession session;
  const auto replies = session.replies({R"({"type":"get_status","version":2})",
                                        R"({"type":"set_paused","version":0,"paused":true})"});
  const std::string refused =
      R"({"ok":false,"status":"failed","code":"UNSUPPORTED_VERSION","message":"Only protocol version 1 is supported"})";
  EXPECT_EQ(replies, (std::vector<std::string>{refused, refused}));
  // The requests are refused before the data folder is ever created.
  EXPECT_FALSE(std::filesystem::exists(session.data_dir()));
}

TEST(HostRequests, StatusPauseAndPrefixesFollowTheStoredSettings) {
  HostSession session;
  // The first four replies come before anything is configured. set_prefixes accepts a list with
  // blanks, repeats and long entries, but rejects ["1",""] because no usable prefix is left. An
  // empty printer name is stored yet leaves configured false. The last request is a JSON array
  // rather than an object and is still answered as get_status.
  const auto replies = session.replies({
      R"({"type":"get_status","version":1})",
      R"({"type":"get_setup","version":1})",
      R"({"type":"set_paused","version":1,"paused":true})",
      R"({"type":"get_status","version":1})",
      R"({"type":"set_paused","version":1,"paused":false})",
      R"({"type":"set_prefixes","version":1,"prefixes":[" g","b","b","zz","é"]})",
      R"({"type":"set_prefixes","version":1,"prefixes":["1",""]})",
      save_setup(R"("")"),
      R"({"type":"get_status","version":1})",
      save_setup(R"("Label")"),
      R"(["get_status",1])",
  });
  const std::vector<std::string> expected = {
      R"({"ok":true,"status":"ready","configured":false})",
      kDefaultSetup,
      R"({"ok":true,"status":"paused"})",
      R"({"ok":true,"status":"paused","configured":false})",
      R"({"ok":true,"status":"ready"})",
      R"({"ok":true,"status":"ready"})",
      R"({"ok":false,"status":"failed","code":"INVALID_SETTINGS","message":"settings data is invalid: At least one random listing prefix is required"})",
      R"({"ok":true,"setup":{"printers":[],"recentJobs":[],"settings":{"dpi":203,"logoData":null,"offsetXMm":0.0,"offsetYMm":0.0,"paperHeightIn":1.0,"paperWidthIn":2.0,"paused":false,"prefixes":["A","B","C"],"printerName":"","scalePercent":100.0}},"status":"ready"})",
      R"({"ok":true,"status":"ready","configured":false,"printerName":""})",
      R"({"ok":true,"setup":{"printers":[],"recentJobs":[],"settings":{"dpi":203,"logoData":null,"offsetXMm":0.0,"offsetYMm":0.0,"paperHeightIn":1.0,"paperWidthIn":2.0,"paused":false,"prefixes":["A","B","C"],"printerName":"Label","scalePercent":100.0}},"status":"ready"})",
      R"({"ok":true,"status":"ready","configured":true,"printerName":"Label"})",
  };
  ASSERT_EQ(replies.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(replies[i], expected[i]) << "reply " << i;
  }
}

TEST(HostRequests, SettingsBreakingARuleAreNotStored) {
  HostSession session;
  // DPI 250 is rejected, and the get_status that follows still reports configured false, so
  // nothing was stored.
  const auto replies = session.replies({
      save_setup("null", R"(["A"])", "null", "250"),
      R"({"type":"get_status","version":1})",
  });
  ASSERT_EQ(replies.size(), 2U);
  EXPECT_EQ(replies[0],
            R"({"ok":false,"status":"failed","code":"INVALID_SETTINGS","message":"settings data is invalid: DPI must be 203 or 300"})");
  EXPECT_EQ(replies[1], R"({"ok":true,"status":"ready","configured":false})");
}

TEST(HostRequests, JobGatesAnswerBeforeAnythingIsJournaled) {
  HostSession session;
  // Each request is stopped by a different check. A job is refused while no printer is chosen, a
  // reprint while no label has been submitted, and a manual label for a malformed request ID or
  // code; the hyphen-free ID on the 13-digit code gets past the ID check. Pausing refuses jobs.
  // After setup the saved prefixes are only ["A"], and both jobs, with group prefix F, fail
  // validation.
  const auto replies = session.replies({
      random_job("s1:F24"),
      R"({"type":"reprint_last","version":1})",
      R"({"type":"print_manual_label","version":1,"code":"F24","requestId":"not-a-uuid"})",
      R"({"type":"print_manual_label","version":1,"code":"24","requestId":"0b7c3f8e-2a51-4c1e-9b7a-3f2d1e0c9a8b"})",
      R"({"type":"print_manual_label","version":1,"code":"F1234567890123","requestId":"0b7c3f8e2a514c1e9b7a3f2d1e0c9a8b"})",
      R"({"type":"set_paused","version":1,"paused":true})",
      random_job("s1:F24"),
      R"({"type":"set_paused","version":1,"paused":false})",
      save_setup(R"("Label")", R"(["A"])"),
      random_job("s1:F24"),
      random_job("s2:F24"),
  });
  const std::vector<std::string> expected = {
      R"({"ok":false,"status":"failed","code":"SETUP_REQUIRED","message":"Select a printer first"})",
      R"({"ok":false,"status":"failed","code":"NO_LAST_JOB","message":"No submitted label is available to reprint"})",
      R"({"ok":false,"status":"failed","code":"INVALID_CODE","message":"Invalid print request ID"})",
      R"({"ok":false,"status":"failed","code":"INVALID_CODE","message":"Enter a letter and number, such as F24 or I1"})",
      R"({"ok":false,"status":"failed","code":"INVALID_CODE","message":"Enter a letter followed by 1–12 digits, such as F24 or I1"})",
      R"({"ok":true,"status":"paused"})",
      R"({"ok":false,"status":"failed","code":"PRINTING_PAUSED","message":"Automatic printing is paused"})",
      R"({"ok":true,"status":"ready"})",
      R"({"ok":true,"setup":{"printers":[],"recentJobs":[],"settings":{"dpi":203,"logoData":null,"offsetXMm":0.0,"offsetYMm":0.0,"paperHeightIn":1.0,"paperWidthIn":2.0,"paused":false,"prefixes":["A"],"printerName":"Label","scalePercent":100.0}},"status":"ready"})",
      R"({"ok":false,"status":"failed","code":"INVALID_JOB","message":"The random label job failed validation"})",
      R"({"ok":false,"status":"failed","code":"INVALID_JOB","message":"The random label job failed validation"})",
  };
  ASSERT_EQ(replies.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(replies[i], expected[i]) << "reply " << i;
  }
}

TEST(HostRequests, RenderFailureIsRequeuedAndOversizeSetupReplyIsReplaced) {
  HostSession session;
  // A logo that passes the stored rules but cannot be decoded makes rendering fail; the job's
  // payload stays in the journal, which together with the logo outgrows the reply limit.
  const std::string logo = "\"data:image/png;" + std::string(600'000, 'A') + "\"";
  const std::string listing(500'000, 'L');
  const auto replies = session.replies({
      save_setup(R"("Label")", R"(["F"])", logo),
      random_job("s1:F24", listing),
      random_job("s1:F24", listing),
      R"({"type":"get_setup","version":1})",
  });
  ASSERT_EQ(replies.size(), 4U);
  // The save reply alone is still within bounds, because it starts as a normal setup reply.
  EXPECT_EQ(replies[0].substr(0, 30), R"({"ok":true,"setup":{"printers")");
  const std::string render_failed =
      R"({"ok":false,"status":"failed","code":"RENDER_FAILED","message":"logo data is missing or invalid"})";
  EXPECT_EQ(replies[1], render_failed);
  // The second identical job is rendered again instead of being refused as a repeat, so a failed
  // render does not use up its job ID.
  EXPECT_EQ(replies[2], render_failed) << "a failed render lets the same job be tried again";
  EXPECT_EQ(replies[3],
            R"({"ok":false,"status":"failed","code":"RESPONSE_TOO_LARGE","message":"Saved settings are too large. Remove the old logo in the print helper and upload it again in the extension."})");
  const auto labels = session.data_dir() / "labels";
  // A failed render leaves no label file behind.
  EXPECT_TRUE(!std::filesystem::exists(labels) || std::filesystem::is_empty(labels));
}

// The program finds its SVG renderer beside itself: the document's own fault comes back, not a
// failure to start the renderer.
TEST(HostRequests, SvgLogoGoesToTheRendererBesideTheProgram) {
  HostSession session;
  // 30000 by 30000 is well-formed markup that the renderer refuses. The reply therefore carries
  // the renderer's own message, which shows the renderer was found and started.
  const std::string logo = R"("data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg' width='30000' height='30000'/>")";
  const auto replies = session.replies({save_setup(R"("Label")", R"(["F"])", logo), random_job("s1:F24")});
  ASSERT_EQ(replies.size(), 2U);
  EXPECT_EQ(replies[1],
            R"({"ok":false,"status":"failed","code":"RENDER_FAILED","message":"SVG error: SVG has invalid dimensions"})");
}

TEST(HostRequests, HostsWaitForTheOperationsLockAndThenBothAnswer) {
  HostSession session;
  const std::string ready = R"({"ok":true,"status":"ready","configured":false})";
  // This first run creates the data folder, which the lock file below needs to exist in.
  ASSERT_EQ(session.replies({kGetStatus}), std::vector<std::string>{ready});
  auto lock = platform::FileLock::acquire(session.data_dir() / "operations.lock");
  ASSERT_TRUE(lock) << lock.error();
  // The lock is held in an optional so that reset() releases it at a chosen point, after both
  // hosts are seen waiting.
  std::optional<platform::FileLock> held(std::move(*lock));

  auto first = std::async(std::launch::async, [&] { return session.serve({kGetStatus}); });
  auto second = std::async(std::launch::async, [&] { return session.serve({kGetStatus}); });
  // The hosts are first confirmed to be blocked on the lock; only then does a not-yet-ready future
  // show that neither host answered while the lock was held.
  EXPECT_TRUE(wait_for_lock_waiters(session.data_dir() / "operations.lock", 2))
      << "the hosts did not both wait for the lock";
  for (auto* run : {&first, &second}) {
    EXPECT_EQ(run->wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "a host answered while another process held the lock";
  }
  held.reset();

  // Once the lock is released, each host takes it in turn and gives the same ready reply, with
  // nothing on standard error.
  for (auto* run : {&first, &second}) {
    const auto result = run->get();
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(split_frames(result.standard_output), std::vector<std::string>{ready});
  }
}

}  // namespace
}  // namespace quorvane::testing
