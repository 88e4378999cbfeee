#pragma once

#include <cstdint>
#include <filesystem>

#include <gtest/gtest.h>

#include "label_files.h"
#include "support/cups_capture.h"
#include "support/temp_dir.h"

namespace quorvane::testing {

// A test that prints into the private scheduler: its queues, and a folder for label files.
class PrivateCupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto cups = private_cups_server();
    ASSERT_TRUE(cups.has_value()) << cups.error();
    cups_ = *cups;
  }

  // Left half black, right half white.
  std::filesystem::path label(std::uint32_t width, std::uint32_t height) {
    return write_label(files_.path(), gray_image(width, height, [=](auto x, auto) {
                         return static_cast<std::uint8_t>(x < width / 2 ? 0 : 255);
                       }));
  }

  PrivateCups cups_;
  TempDir files_;
};

}  // namespace quorvane::testing
