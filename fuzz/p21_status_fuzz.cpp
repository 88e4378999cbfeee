// The check of a P21 status reply, fed with whatever the line delivers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "printing/crc16_modbus.h"
#include "printing/p21_status.h"

namespace {

class FuzzPort final : public quorvane::platform::SerialPort {
 public:
  explicit FuzzPort(std::span<const std::uint8_t> input) : input_(input) {}

  std::expected<void, std::string> write_all(std::span<const std::uint8_t>) override { return {}; }
  std::expected<void, std::string> read_exact(std::span<std::uint8_t> bytes) override {
    if (input_.size() < bytes.size()) return std::unexpected(std::string("Operation timed out"));
    std::copy_n(input_.begin(), bytes.size(), bytes.begin());
    input_ = input_.subspan(bytes.size());
    return {};
  }
  std::expected<void, std::string> purge_input() override { return {}; }

 private:
  std::span<const std::uint8_t> input_;
};

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzPort port({data, size});
  auto status = quorvane::read_p21_status(port);
  if (status) {
    // Only a whole, intact reply of a ready printer with a 40 x 14 mm gap roll passes.
    check(size >= 16);
    std::span<const std::uint8_t> reply(data, 16);
    check(quorvane::crc16_modbus(reply.first(14)) == (reply[14] << 8 | reply[15]));
    check(reply[0] == 0 && reply[7] == 1 && reply[11] == 40 && reply[13] == 14);
  } else {
    check(!status.error().empty());
  }
  return 0;
}
