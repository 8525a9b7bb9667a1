#include "common/QuotedName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using quarrow::kQuotedNameBytes;
using quarrow::QuotedName;

TEST(QuotedNameTest, EscapesWhatWouldActOnATerminal) {
  const struct {
    std::string name, quoted;
  } cases[] = {
      {"levels/out_01.ppm.bsi", "'levels/out_01.ppm.bsi'"},
      {"", "''"},
      {"tab\there", "'tab\\there'"},
      {"line\nbreak\r", "'line\\nbreak\\r'"},
      {"back\\slash", "'back\\\\slash'"},
      {std::string("nul\0bell\a", 9), "'nul\\x00bell\\x07'"},
      {"\x1b[2Jclear", "'\\x1B[2Jclear'"},  // an escape sequence that would clear the screen
      {"del\x7f", "'del\\x7F'"},
      // UTF-8 letters stay; C1 controls (U+009B is a one-byte CSI) and bytes
      // that are not UTF-8 are escaped.
      {"caf\xc3\xa9 \xe2\x82\xac", "'caf\xc3\xa9 \xe2\x82\xac'"},
      {"csi\xc2\x9b", "'csi\\xC2\\x9B'"},
      {"latin1 \xe9t\xe9", "'latin1 \\xE9t\\xE9'"},
      {"overlong \xc0\xaf", "'overlong \\xC0\\xAF'"},
      {"cut \xe2\x82", "'cut \\xE2\\x82'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(QuotedName(c.name), c.quoted);
  }
}

TEST(QuotedNameTest, CutsLongNamesAtACharacterBoundary) {
  const std::string exact(kQuotedNameBytes, 'a');
  EXPECT_EQ(QuotedName(exact), "'" + exact + "'");
  EXPECT_EQ(QuotedName(exact + "b"), "'" + exact + "'...");
  // A megabyte line from a damaged list gives a line of a few hundred bytes.
  EXPECT_EQ(QuotedName(std::string(1 << 20, 'x')).size(), kQuotedNameBytes + 5);
  // A two-byte letter that would straddle the limit is left out whole.
  const std::string straddling = std::string(kQuotedNameBytes - 1, 'a') + "\xc3\xa9";
  EXPECT_EQ(QuotedName(straddling), "'" + std::string(kQuotedNameBytes - 1, 'a') + "'...");
}

}  // namespace
