#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/spooler.h"

namespace quorvane {

// Prints the label file on a system printer through the spooler: a custom paper of the given
// size (inches), one portrait copy, the label stretched over the whole printable area, as one
// document "Quorvane" of one page. Returns "Windows spooler: {printer}; job {id}", or the failure
// text of the step that failed. The printer's name is UTF-8; the spooler is handed U+FFFD for
// what is not.
[[nodiscard]] std::expected<std::string, std::string> print_spooler_label(
    const std::filesystem::path& label_file, std::string_view printer_name, float paper_width_in,
    float paper_height_in, platform::Spooler& spooler);

}  // namespace quorvane
