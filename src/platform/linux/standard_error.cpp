#include "platform/standard_error.h"

#include <unistd.h>

#include "base/linux/write_all.h"

namespace quorvane::platform {

// Nothing is left to tell of a failure to write the error itself.
void write_standard_error(std::string_view bytes) { (void)write_all(STDERR_FILENO, bytes); }

}  // namespace quorvane::platform
