/*
 * Checks the CSV reader by taking the heading first, then rows until one is refused; the reason
 * string tells a clean end from malformed text.
 */
#include "evaluation/CsvRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> FIELDS;

// Quoting, every line end, a byte-order mark and blank lines; each row
// knows the line it starts on.
TEST(CsvRecords, SplitsFieldsAndCountsLines) {
  // The literal is split after the byte-order mark because a hex escape would otherwise swallow
  // the following "a" as another digit.
  const std::string text = "\xEF\xBB\xBF" "a,b\r\n\"x,1\",\"say \"\"hi\"\"\"\r\n\n2,\"two\nlines\"\r3,\n";
  evaluation::CCsvRecords records(text);
  FIELDS heading, row;
  std::string reason;
  ASSERT_TRUE(records.Heading(heading, reason));
  EXPECT_EQ(heading, (FIELDS{"a", "b"}));
  const struct {
    FIELDS fields;
    std::int64_t line;
  } rows[] = {{{"x,1", "say \"hi\""}, 2}, {{"2", "two\nlines"}, 4}, {{"3", ""}, 6}};
  for (const auto& expected : rows) {
    ASSERT_TRUE(records.Row(row, 2, reason)) << reason;
    EXPECT_EQ(row, expected.fields);
    EXPECT_EQ(records.mLine, expected.line);
  }
  // False with an empty reason means the input simply ended.
  EXPECT_FALSE(records.Row(row, 2, reason));
  EXPECT_EQ(reason, "");
}

TEST(CsvRecords, RefusesRowsThatAreNotTheTables) {
  const struct {
    std::string text, reason;
  } cases[] = {
      {"", "no heading and no rows"},
      {"\"a,b\n", "a quote that is never closed"},
      {"a,b\n1\n", "line 2 has 1 fields, the heading 2"},
      {"a,b\n1,\"2\n", "a quote that is never closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    evaluation::CCsvRecords records(c.text);
    FIELDS heading, row;
    std::string reason;
    if (records.Heading(heading, reason))
      while (records.Row(row, heading.size(), reason)) {
      }
    EXPECT_EQ(reason, c.reason);
  }
}

}  // namespace
