#include "label/sans_serif_family.h"

namespace quorvane {

// The metric-compatible stand-in for the family a Windows system would use.
std::string sans_serif_family_name() { return "Liberation Sans"; }

}  // namespace quorvane
