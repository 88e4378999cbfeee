#pragma once

#include <string_view>

// The two scripts exactly as PowerShell must receive them, written out here apart from the
// program's own copies, so that a change to either shows.
namespace quorvane::testing {

inline constexpr std::string_view kExpectedPrinterScript =
    R"~([Console]::OutputEncoding=[Text.UTF8Encoding]::new(); )~"
    R"~(Get-CimInstance Win32_Printer | Select-Object Name,Default | ConvertTo-Json -Compress)~";

inline constexpr std::string_view kExpectedPairedPortScript =
    R"~([Console]::OutputEncoding=[Text.UTF8Encoding]::new(); $ErrorActionPreference='Stop'; )~"
    R"~($ports=@(Get-CimInstance Win32_PnPEntity | Where-Object { $_.PNPDeviceID -like )~"
    R"~('BTHENUM\*' -and $_.Name -match '\(COM[0-9]+\)' } | ForEach-Object { if ($_.Name )~"
    R"~(-match '\((COM[0-9]+)\)') { @{name=$_.Name;address=$Matches[1]} } }); )~"
    R"~(ConvertTo-Json -InputObject $ports -Compress)~";

}  // namespace quorvane::testing
