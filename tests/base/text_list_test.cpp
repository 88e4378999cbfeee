/*
 * Tests TextList, filled with push_back and read back through its iterators, against
 * std::vector<std::string> as the model: count, order, content with zero bytes, construction from
 * a vector, equality and clear.
 */
#include "base/text_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane {
namespace {

// Lengths from 127 bytes on take more than one length byte; a wrong shift or continuation bit
// would show as a wrong entry or as entries running into each other.
TEST(TextList, GivesBackEveryEntryInOrder) {
  using List = std::vector<std::string>;
  struct Case {
    const char* description;
    List texts;
  };
  // Each pair of lengths sits on either side of the point where the length needs one more byte;
  // the mebibyte entry checks that a long length does not swallow the short entry after it.
  const Case cases[] = {
      {"no entries", {}},
      {"empty texts", {"", "", ""}},
      {"one-letter texts", {"A", "b", "A"}},
      {"a zero byte inside a text", {std::string("a\0b", 3), "c"}},
      {"lengths around one length byte", {std::string(127, 'x'), std::string(128, 'y'), "z"}},
      {"lengths around two length bytes",
       {std::string(16'383, 'p'), std::string(16'384, 'q'), ""}},
      {"a text of a mebibyte", {std::string(1'048'576, 'm'), "after"}},
  };
  for (const Case& row : cases) {
    TextList list;
    for (const std::string& text : row.texts) list.push_back(text);
    EXPECT_EQ(list.size(), row.texts.size()) << row.description;
    EXPECT_EQ(list.empty(), row.texts.empty()) << row.description;
    const List read(list.begin(), list.end());
    EXPECT_EQ(read, row.texts) << row.description;
    // A list built from the vector must equal the one pushed entry by entry.
    EXPECT_EQ(TextList(row.texts), list) << row.description;
  }
}

TEST(TextList, EqualsOnlyTheSameEntriesInTheSameOrder) {
  const TextList list = {"A", "BC"};
  EXPECT_EQ(list, (std::vector<std::string>{"A", "BC"}));
  // Both hold the bytes "ABC" in the same order, so equality must compare where entries begin and
  // end, not just the joined text.
  EXPECT_NE(list, (std::vector<std::string>{"AB", "C"}));
  EXPECT_NE(list, (std::vector<std::string>{"BC", "A"}));
  EXPECT_NE(list, (std::vector<std::string>{"A"}));
  // A trailing empty entry still counts as an entry, so an empty text must be stored rather than
  // dropped.
  EXPECT_NE(list, (std::vector<std::string>{"A", "BC", ""}));
  EXPECT_NE(list, (TextList{"A", "B"}));

  TextList cleared = list;
  cleared.clear();
  EXPECT_TRUE(cleared.empty());
  EXPECT_EQ(cleared, TextList{});
  // A cleared list can be used again and holds only what is pushed after the clear.
  cleared.push_back("A");
  EXPECT_EQ(cleared, (std::vector<std::string>{"A"}));
}

}  // namespace
}  // namespace quorvane
