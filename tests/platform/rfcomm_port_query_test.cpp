/*
 * Checks rfcomm_port_query, which scans a device folder and prints a JSON list of COM ports on
 * standard output with exit code 0. Only entries named rfcomm followed by a plain number that are
 * not regular files count, and each becomes COM(N+1).
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/linux/printer_queries_linux.h"
#include "support/temp_dir.h"

namespace quorvane::platform {
namespace {

TEST(RfcommPortQueryTest, ListsRfcommDevicesInNumberOrderAsComPorts) {
  quorvane::testing::TempDir devices;
  const auto& dir = devices.path();
  // Character devices named rfcomm<N> count; everything else is not a port.
  for (const char* name : {"rfcomm10", "rfcomm0", "rfcomm2", "rfcomm007", "rfcommX", "rfcomm-1",
                           "ttyS0"}) {
    // Each link points at /dev/null, a character device, so only the name decides; rfcomm007,
    // rfcommX, rfcomm-1 and ttyS0 are all left out.
    std::filesystem::create_symlink("/dev/null", dir / name);
  }
  // The name fits, but it is a regular file, so it is skipped.
  std::ofstream(dir / "rfcomm3") << "a regular file";

  ProcessOutput output = rfcomm_port_query(dir);
  std::string d = dir.string();
  EXPECT_EQ(output.exit_code, 0);
  EXPECT_EQ(output.standard_error, "");
  // The list is sorted by number, not by name text, and each COM number is N + 1: rfcomm0 is COM1
  // and rfcomm10 is COM11.
  EXPECT_EQ(output.standard_output,
            "[{\"name\":\"Standard Serial over Bluetooth link " + d + "/rfcomm0 (COM1)\",\"address\":\"COM1\"},"
            "{\"name\":\"Standard Serial over Bluetooth link " + d + "/rfcomm2 (COM3)\",\"address\":\"COM3\"},"
            "{\"name\":\"Standard Serial over Bluetooth link " + d + "/rfcomm10 (COM11)\",\"address\":\"COM11\"}]\n");
}

TEST(RfcommPortQueryTest, NoDevicesIsAnEmptyList) {
  quorvane::testing::TempDir devices;
  EXPECT_EQ(rfcomm_port_query(devices.path()), (ProcessOutput{0, "[]\n", ""}));
  // A folder that does not exist gives the same empty list, not an error.
  EXPECT_EQ(rfcomm_port_query(devices.path() / "missing"), (ProcessOutput{0, "[]\n", ""}));
}

}  // namespace
}  // namespace quorvane::platform
