/*
 * Builds a CreateProcessW command line by quoting the program and then each argument, separated by
 * single spaces; each UTF-8 argument is turned into wide text first, and one that will not convert
 * fails the whole line.
 */
#include "platform/windows/command_line.h"

#include "base/windows/wide_text.h"

namespace quorvane::platform {
namespace {

// Backslashes count only before a quotation mark, where each must be doubled.
void append_quoted(std::wstring& line, const std::wstring& argument) {
  // An empty argument still gets quotes, or it would vanish from the line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // A quotation mark needs its preceding backslashes doubled plus one to escape it: two
    // backslashes before it become five.
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  // Trailing backslashes are doubled so the closing quote stays a delimiter: `a b\` becomes `"a
  // b\\"`.
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

std::optional<std::wstring> command_line(const std::wstring& program,
                                         const std::vector<std::string>& arguments) {
  std::wstring line;
  append_quoted(line, program);
  for (const std::string& argument : arguments) {
    auto wide = wide_from_utf8(argument);
    if (!wide) return std::nullopt;
    line += L' ';
    append_quoted(line, *wide);
  }
  return line;
}

}  // namespace quorvane::platform
