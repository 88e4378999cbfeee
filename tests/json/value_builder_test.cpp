/*
 * Checks that ValueBuilder, given the same sink calls as Writer, builds a Value whose compact text
 * differs from the writer's stream only where the Value model differs. Object keys come out in
 * byte order, single-precision reals are widened to double and print with a double's shortest
 * text, and non-finite reals become null values. write_sample is the one shared call sequence, so
 * editing it changes what both expectations must match.
 */
#include "json/value_builder.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "json/value.h"
#include "json/writer.h"

namespace quorvane::json {
namespace {

// The same calls for either sink, nested as a record with a list of records would be.
template <class Sink>
void write_sample(Sink& sink) {
  sink.begin_object();
  sink.key("z");
  sink.real32(0.1F);
  sink.key("list");
  sink.begin_array();
  sink.begin_object();
  sink.key("b");
  // A missing optional string is written as a null, the same as calling null().
  sink.optional_string(std::nullopt);
  sink.key("a");
  sink.optional_string(std::string("x\"y"));
  sink.end_object();
  sink.begin_array();
  sink.end_array();
  sink.unsigned_integer(18446744073709551615ULL);
  sink.signed_integer(-3);
  sink.end_array();
  sink.key("inf");
  sink.real32(std::numeric_limits<float>::infinity());
  sink.key("nan");
  sink.real64(std::numeric_limits<double>::quiet_NaN());
  sink.key("d");
  sink.real64(2.5);
  sink.key("empty");
  sink.begin_object();
  sink.end_object();
  sink.key("t");
  sink.boolean(true);
  sink.key("n");
  sink.null();
  sink.key("s");
  sink.string("");
  sink.end_object();
}

TEST(ValueBuilder, BuildsWhatTheWriterWritesWithKeysSortedAndRealsWidened) {
  std::string written;
  Writer writer(written);
  write_sample(writer);
  EXPECT_EQ(written,
            R"({"z":0.1,"list":[{"b":null,"a":"x\"y"},[],18446744073709551615,-3],)"
            R"("inf":null,"nan":null,"d":2.5,"empty":{},"t":true,"n":null,"s":""})");

  ValueBuilder builder;
  write_sample(builder);
  const Value built = builder.take();
  // 0.1F widened to double is 0.10000000149011612, so the built tree prints that, while the writer
  // printed the float's own shortest text, 0.1.
  EXPECT_EQ(to_compact(built),
            R"({"d":2.5,"empty":{},"inf":null,"list":[{"a":"x\"y","b":null},[],)"
            R"(18446744073709551615,-3],"n":null,"nan":null,"s":"","t":true,)"
            R"("z":0.10000000149011612})");
  // Non-finite reals are null values, not numbers that merely print as null.
  EXPECT_TRUE(built.find("inf")->is_null());
  EXPECT_TRUE(built.find("nan")->is_null());
  // 18446744073709551615 is the largest 64-bit unsigned value, and it must stay Unsigned rather
  // than becoming a real; -3 stays Signed.
  EXPECT_EQ(built.find("list")->as_array()[2].as_number().kind, Number::Kind::Unsigned);
  EXPECT_EQ(built.find("list")->as_array()[3].as_number().kind, Number::Kind::Signed);
}

}  // namespace
}  // namespace quorvane::json
