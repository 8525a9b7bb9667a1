/*
 * Checks how an output pattern is turned into the folder its files go to, and how an unusable
 * folder is refused. FixedOutputFolder works on the pattern's text, so its cases name paths that
 * need not exist. OutputFolderRefusal is tried on real entries made in a temporary folder, and an
 * empty refusal there means that nothing stands against the run.
 */
#include "_programs/OutputFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/Files.h"
#include "support/TempFolder.h"

namespace {

TEST(OutputFolderTest, TheFolderIsWhatStandsBeforeTheLastSlash) {
  const struct Case {
    const char* pattern;
    // False when a level conversion stands in the folder part; a %% there is a plain percent sign
    // and leaves it true.
    bool fixed;
    const char* folder;
  } cases[] = {
      {"out_%02d.ppm", true, "."},
      {"runs/out_%02d.ppm", true, "runs"},
      {"a/b/c/lv%d.png", true, "a/b/c"},
      {"/out%d.pgm", true, "/"},
      {"/tmp/x/out%d.pgm", true, "/tmp/x"},
      {"100%%/out%d.pgm", true, "100%"},
      {"a\\b%d.ppm", true, "."},  // a backslash is part of a Linux name
      // The level number in the folder part: one folder per level.
      {"level%d/out.ppm", false, "level0"},
      {"run/%02d/out.ppm", false, "run/00"},
      {"x%.0d/out.ppm", false, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::string folder;
    EXPECT_EQ(FixedOutputFolder(c.pattern, folder), c.fixed);
    // The folder is filled in for level 0 even when the result is false: level%d gives level0, and
    // %.0d prints nothing for a zero, so x%.0d gives x.
    EXPECT_EQ(folder, c.folder);
  }
}

TEST(OutputFolderTest, MissingOrNonFolderIsRefusedInOneLine) {
  testsupport::TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  std::filesystem::create_directory(dir.File("sub"));
  // A regular file where a folder is expected: both file/ and the path below it, file/sub/, must
  // be told apart from a missing name.
  testsupport::WriteFile(dir.File("file"), "x");
  const std::string root = dir.Path() + "/";
  const struct Case {
    std::string pattern;
    std::string refusal;
  } cases[] = {
      {root + "out_%02d.ppm", ""},
      {root + "sub/out_%02d.ppm", ""},
      {root + "missing/out_%02d.ppm",
       "Could not write into the output folder '" + root + "missing': it does not exist!"},
      {root + "missing/deeper/out_%02d.ppm",
       "Could not write into the output folder '" + root + "missing/deeper': it does not exist!"},
      {root + "file/out_%02d.ppm",
       "Could not write into the output folder '" + root + "file': it is not a folder!"},
      {root + "file/sub/out_%02d.ppm",
       "Could not write into the output folder '" + root + "file/sub': it is not a folder!"},
      // The name is quoted, escaped, so that the refusal stays one line.
      {root + "new\nline/out_%02d.ppm",
       "Could not write into the output folder '" + root + "new\\nline': it does not exist!"},
      // A folder per level is not checked beforehand.
      {root + "missing%d/out.ppm", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(OutputFolderRefusal(c.pattern), c.refusal);
  }
}

TEST(OutputFolderTest, FolderWithoutWriteRightsIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into any folder (the end-to-end tests run it as nobody)";
  testsupport::TempFolder dir;
  ASSERT_TRUE(dir.Ok());
  const std::string ro = dir.File("ro");
  std::filesystem::create_directory(ro);
  ::chmod(ro.c_str(), 0555);
  // Mode 0555 keeps the folder readable and searchable but takes the write bit from its owner too,
  // so neither of the other two refusals can apply.
  EXPECT_EQ(OutputFolderRefusal(ro + "/out_%02d.ppm"),
            "Could not write into the output folder '" + ro + "': it is not writable!");
}

}  // namespace
