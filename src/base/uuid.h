#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  bool operator==(const Uuid&) const = default;
};

// A random version-4 UUID from the operating system's CSPRNG.
[[nodiscard]] Uuid random_uuid_v4();

// Accepts 32 hexadecimal digits, the hyphenated 8-4-4-4-12 form, that form in braces, or
// "urn:uuid:" followed by it; digits of either case, any version, nothing trimmed.
[[nodiscard]] std::optional<Uuid> parse_uuid(std::string_view text);

// The hyphenated lower-case form (36 characters).
[[nodiscard]] std::string format_uuid(const Uuid& uuid);

}  // namespace quorvane
