/*
 * Runs handle_request end to end against a simulated P21 printer. The fixture builds a CUPS print
 * platform over a scratch devices folder, and inside that folder the simulator is linked as COM
 * port 3. Each call builds a ServiceEnvironment from the temporary home's store location and that
 * platform. The tests save a setup naming p21:COM3, send PrintRandomLabel requests, and then
 * inspect the reply, the jobs the simulator received and the job journal in the store.
 */
#include <gtest/gtest.h>

#include "service/request_dispatch.h"
#include "store/job_journal.h"
#include "store/store.h"
#include "support/linux/cups_print_platform.h"
#include "support/p21_simulator.h"
#include "support/temp_dir.h"

namespace quorvane {
namespace {

// The request service printing on a NELKO P21 simulator that the serial layer finds as COM3.
class P21Print : public ::testing::Test {
 protected:
  // cups_ is declared after devices_, so devices_ already exists when its path is used here.
  P21Print()
      : cups_(testing::cups_print_platform(devices_.path())) {
    simulator_.link_as_com_port(devices_.path(), 3);
  }

  ServiceResponse handle(NativeRequest request) {
    const ServiceEnvironment environment{
        home_.store_location(), cups_.get(),
        [] { return std::expected<void, std::string>(std::unexpected(std::string("not here"))); }};
    return handle_request(std::move(request), environment);
  }

  static AppSettings p21_settings() {
    AppSettings settings;
    settings.printerName = "p21:COM3";
    // 40 mm by 14 mm, converted to inches.
    settings.paperWidthIn = static_cast<float>(40.0 / 25.4);
    settings.paperHeightIn = static_cast<float>(14.0 / 25.4);
    settings.prefixes = {"F"};
    return settings;
  }

  static RandomLabelJob job(const std::string& code) {
    // For "F24" this gives jobId "s1:F24", showId "s1", groupPrefix "F", sequence "24", code "F24"
    // and detectedAt "t".
    return {"s1:" + code, "s1", "listing", code.substr(0, 1), code.substr(1), code, "t"};
  }

  testing::TempHome home_;
  testing::TempDir devices_;
  testing::P21Simulator simulator_;
  OwnedPrintPlatform cups_;
};

TEST_F(P21Print, LabelIsSentToThePairedPortAndJournaled) {
  const auto saved = handle(request::SaveSetup{1, p21_settings()});
  ASSERT_TRUE(saved.ok) << serialize_response(saved);
  ASSERT_NE(serialize_response(saved).find(R"("name":"p21:COM3")"), std::string::npos)
      << "the simulator is listed as a paired P21";

  EXPECT_EQ(serialize_response(handle(request::PrintRandomLabel{1, job("F24")})),
            R"({"ok":true,"jobId":"s1:F24","status":"submitted","message":"P21 Bluetooth COM3; job sent, check physical paper output"})");
  const auto jobs = simulator_.jobs();
  ASSERT_EQ(jobs.size(), 1U);
  EXPECT_EQ(jobs[0].bitmap_width_bytes * jobs[0].bitmap_height, 3408U);

  auto store = open_store(home_.store_location());
  ASSERT_TRUE(store.has_value());
  auto last = last_submitted_job(*store);
  ASSERT_TRUE(last.has_value() && last->has_value());
  // The journal keeps the reply's message as the job's spool reference.
  EXPECT_EQ((*last)->spoolReference, "P21 Bluetooth COM3; job sent, check physical paper output");
}

TEST_F(P21Print, SilentPrinterLeavesTheJobUncertain) {
  ASSERT_TRUE(handle(request::SaveSetup{1, p21_settings()}).ok);
  // With no default reply the simulator stays silent, so the send times out, the simulator records
  // no job, and the reply is PRINT_UNCONFIRMED.
  simulator_.set_default_reply(std::nullopt);
  const auto reply = handle(request::PrintRandomLabel{1, job("F24")});
  EXPECT_EQ(reply.code, "PRINT_UNCONFIRMED");
  ASSERT_TRUE(reply.message.has_value());
  EXPECT_TRUE(reply.message->starts_with("print submission failed: ")) << *reply.message;
  EXPECT_NE(reply.message->find("Operation timed out"), std::string::npos) << *reply.message;
  EXPECT_TRUE(simulator_.jobs().empty());
  // Once a job's result is uncertain, printing the same job again is refused with a message that
  // asks for a check of the paper.
  EXPECT_EQ(serialize_response(handle(request::PrintRandomLabel{1, job("F24")})),
            R"({"ok":false,"status":"failed","code":"PRINT_UNCONFIRMED","message":"Previous print result is uncertain. Check paper output and manually reprint if needed."})");
}

}  // namespace
}  // namespace quorvane
