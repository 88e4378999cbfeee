/*
 * Turns a PrintError into display text, putting a fixed prefix before the detail of Enumerate and
 * Submission.
 */
#include "printing/print_error.h"

namespace quorvane {

std::string PrintError::text() const {
  switch (kind_) {
    case Kind::NotConfigured:
      return "printer is not configured";
    case Kind::Enumerate:
      return "unable to enumerate printers: " + detail_;
    case Kind::Submission:
      return "print submission failed: " + detail_;
  }
  // Reached only for a kind outside the enumeration.
  return {};
}

}  // namespace quorvane
