#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace quorvane::testing {

// A NELKO P21's 16-byte answer to a status query.
using P21ReplyBytes = std::array<std::uint8_t, 16>;
// A reply to one status query: 16 bytes, or silence (nothing at all).
using P21Reply = std::optional<P21ReplyBytes>;

// A reply with a correct CRC: the status byte, the roll type (byte 7) and the label size in
// millimetres (bytes 11 and 13); every other byte 0.
[[nodiscard]] P21ReplyBytes make_p21_reply(std::uint8_t status, std::uint8_t roll_type = 1,
                                           std::uint8_t width_mm = 40, std::uint8_t height_mm = 14);
// The same reply with its CRC bytes spoiled.
[[nodiscard]] P21ReplyBytes with_bad_crc(P21ReplyBytes reply);
// A ready printer with a 40 x 14 mm gap roll.
[[nodiscard]] inline P21ReplyBytes ready_p21_reply() { return make_p21_reply(0); }

}  // namespace quorvane::testing
