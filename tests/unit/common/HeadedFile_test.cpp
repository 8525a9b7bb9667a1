#include "common/HeadedFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/Files.h"
#include "support/TempFolder.h"

namespace {

using quarrow::WriteHeadAndBody;

/// Bytes that differ from place to place, so that a piece written at the
/// wrong offset shows.
std::string Pattern(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) % 251);
  return bytes;
}

// A regular file gets the body at its offset and the head before it: the
// file is head then body, also for an empty head or body, and after bytes
// already in the stream (which the direct write must not overtake).
TEST(HeadedFileTest, RegularFileHoldsHeadThenBody) {
  const struct {
    std::size_t head, body;
    std::string before;
  } cases[] = {
      {16, 617604, ""}, {15, 3 * 4096, ""}, {15, 0, ""}, {0, 5000, ""}, {3, 1, ""}, {16, 70000, "P6\n"},
  };
  testsupport::TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  for (const auto& c : cases) {
    SCOPED_TRACE("head " + std::to_string(c.head) + ", body " + std::to_string(c.body) + ", before '" +
                 c.before + "'");
    const std::string head = Pattern(c.head, 7), body = Pattern(c.body, 11);
    const std::string name = folder.File("out.bin");
    std::FILE* file = std::fopen(name.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(c.before.c_str(), file);
    EXPECT_TRUE(WriteHeadAndBody(file, head.data(), head.size(), body.data(), body.size()));
    EXPECT_EQ(std::fclose(file), 0);
    EXPECT_EQ(testsupport::ReadFile(name), c.before + head + body);
  }
}

// A pipe cannot be written at an offset: the bytes go through the stream in order.
TEST(HeadedFileTest, PipeGetsHeadThenBodyInOrder) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::FILE* writer = ::fdopen(ends[1], "wb");
  ASSERT_NE(writer, nullptr);
  const std::string head = "ISB\1", body = Pattern(20000, 3);  // within the pipe's buffer
  EXPECT_TRUE(WriteHeadAndBody(writer, head.data(), head.size(), body.data(), body.size()));
  EXPECT_EQ(std::fclose(writer), 0);
  std::string read;
  char buffer[4096];
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) read.append(buffer, static_cast<std::size_t>(n));
  ::close(ends[0]);
  EXPECT_EQ(read, head + body);
}

// A device that takes nothing is a failure, not a file written.
TEST(HeadedFileTest, FullDeviceFails) {
  std::FILE* file = std::fopen("/dev/full", "wb");
  if (file == nullptr) GTEST_SKIP() << "no /dev/full";
  const std::string head(16, 'h'), body(100000, 'b');
  const bool written = WriteHeadAndBody(file, head.data(), head.size(), body.data(), body.size());
  const bool closed = std::fclose(file) == 0;
  EXPECT_FALSE(written && closed);
}

}  // namespace
