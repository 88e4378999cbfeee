/*
 * Builds a store error's display text from a fixed phrase for its kind plus the wrapped detail,
 * except for DataDirUnavailable, which has no detail.
 */
#include "store/store_error.h"

namespace quorvane {

std::string StoreError::text() const {
  switch (kind_) {
    case Kind::DataDirUnavailable:
      return "application data directory is unavailable";
    case Kind::Database:
      return "database error: " + detail_;
    case Kind::FileSystem:
      return "file system error: " + detail_;
    case Kind::InvalidSettings:
      return "settings data is invalid: " + detail_;
  }
  return {};
}

}  // namespace quorvane
