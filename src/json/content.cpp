/*
 * Each factory stores one alternative in the variant, and kind() maps the variant's index onto
 * Kind, so both must list the kinds in the same order.
 */
#include "json/content.h"

namespace quorvane::json {

Content Content::boolean(bool value) {
  Content c;
  c.data_ = value;
  return c;
}

Content Content::number(const Number& value) {
  Content c;
  c.data_ = value;
  return c;
}

Content Content::string(std::string value) {
  Content c;
  c.data_ = std::move(value);
  return c;
}

Content Content::array(Array value) {
  Content c;
  c.data_ = std::move(value);
  return c;
}

Content Content::object(Object value) {
  Content c;
  c.data_ = std::move(value);
  return c;
}

Content::Kind Content::kind() const { return static_cast<Kind>(data_.index()); }

}  // namespace quorvane::json
