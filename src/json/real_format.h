#pragma once

#include <string>

namespace quorvane::json {

// The shortest decimal text that reads back as the same value. A minus sign comes first when the
// sign bit is set; plain inside the middle range (integral values end in ".0"), otherwise the
// first digit, '.', the other digits if any, 'e', the exponent's sign and the exponent.
// Single precision is plain for decimal exponents -6..12, double for 1e-5 <= |x| < 1e16.
// Non-finite values are written as null.
void append_real32(std::string& out, float value);
void append_real64(std::string& out, double value);

}  // namespace quorvane::json
