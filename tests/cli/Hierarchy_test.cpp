// The hierarchy file end to end: what `quarrow --outputs=...,tree` writes,
// the level files that `quarrow-view levels` writes back from it (the
// run's own bytes), and the readers of quarrow-eval and quarrow-view that
// take it wherever they take a run's list.

#include "cli/CliRun.h"
#include "support/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using cli_test::CRun;
using cli_test::CTempDir;
using cli_test::RunProgram;
using cli_test::RunQuarrow;
using testsupport::ReadFile;
using testsupport::WriteFile;

const std::string kSamples = std::string(QUARROW_TEST_DATA_DIR) + "/../../samples/";

CRun RunView(const CTempDir& dir, const std::vector<std::string>& args) {
  return RunProgram(QUARROW_VIEW_BINARY, dir, args);
}

CRun RunEval(const CTempDir& dir, const std::vector<std::string>& args) {
  return RunProgram(QUARROW_EVAL_BINARY, dir, args);
}

/// Every file of the folder by name, with its bytes.
std::map<std::string, std::string> Files(const CTempDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dir.Names()) files[name] = ReadFile(dir.File(name));
  return files;
}

/// Runs quarrow with QUARROW_THREADS set; `args` end with the input and the pattern's arguments.
CRun RunWithThreads(const CTempDir& dir, int threads, const std::vector<std::string>& args) {
  std::vector<std::string> full = {"QUARROW_THREADS=" + std::to_string(threads), QUARROW_BINARY};
  full.insert(full.end(), args.begin(), args.end());
  return RunProgram("/usr/bin/env", dir, full);
}

std::string Extension(const std::string& name) { return name.substr(name.rfind('.')); }

// Every bundled sample, at 1 and 3 threads: the same hierarchy file both
// times, and from it the run's own level images, segment-index files and
// list, byte for byte.
TEST(HierarchyCliTest, TreeOfEveryBundledSampleGivesBackTheRunsFiles) {
  for (const auto& entry : std::filesystem::directory_iterator(kSamples)) {
    const std::string name = entry.path().filename().string();
    if (name.find('_') == std::string::npos || (Extension(name) != ".ppm" && Extension(name) != ".pgm")) continue;
    SCOPED_TRACE(name);
    const std::string pattern = "out_%03d" + Extension(name);
    const std::string tree = "out_000" + Extension(name) + ".qtree";
    std::string trees[2];
    for (int threads : {1, 3}) {
      CTempDir run, back;
      ASSERT_TRUE(run.Ok() && back.Ok());
      const CRun made = RunWithThreads(run, threads, {"--quiet", "--outputs=images,bsi,tree", entry.path().string(), pattern});
      ASSERT_EQ(made.status, 0) << made.err;
      trees[threads == 1 ? 0 : 1] = ReadFile(run.File(tree));
      const CRun written = RunView(back, {"levels", run.File(tree), pattern});
      ASSERT_EQ(written.status, 0) << written.err;
      EXPECT_EQ(written.err, "");
      std::map<std::string, std::string> files = Files(run);
      files.erase(tree);
      ASSERT_GT(files.size(), 3u);
      EXPECT_TRUE(Files(back) == files);
    }
    EXPECT_FALSE(trees[0].empty());
    EXPECT_EQ(trees[0], trees[1]);
  }
}

// The reductions, random filtering, the smoothing, a minimum size and a
// merge fraction, and a choice of levels and kinds, on one sample.
TEST(HierarchyCliTest, TreeGivesBackTheFilesOfEveryKindOfRun) {
  const std::string sample = kSamples + "coffee_60x40.ppm";
  const struct {
    std::vector<std::string> leading, trailing, view;
  } runs[] = {
      {{}, {"-m"}, {}},
      {{}, {"-d", "-s", "r0.3bcr0.5"}, {}},
      {{}, {"50", "-s", "b"}, {}},
      {{"--sigma=0.8", "--min-size=100", "--merge-fraction=0.1"}, {}, {}},
      {{"--min-size=20", "--levels=2,5-7,top", "--outputs=bsi"}, {"100", "-m"},
       {"--levels", "2,5-7,top", "--outputs", "bsi"}},
      {{"--levels=top", "--outputs=images"}, {}, {"--levels=top", "--outputs=images"}},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(::testing::PrintToString(r.leading) + ::testing::PrintToString(r.trailing));
    CTempDir plain, run, back;
    ASSERT_TRUE(plain.Ok() && run.Ok() && back.Ok());
    std::vector<std::string> args = r.leading;
    args.insert(args.end(), {sample, "out_%02d.png"});
    args.insert(args.end(), r.trailing.begin(), r.trailing.end());
    ASSERT_EQ(RunQuarrow(plain, args).status, 0);
    // With the tree among its kinds, a run writes the same level files.
    std::vector<std::string> withTree = {"--outputs=images,bsi,tree"};
    for (const std::string& a : args) {
      if (a.rfind("--outputs=", 0) == 0) withTree[0] = a + ",tree";
      else withTree.push_back(a);
    }
    const CRun made = RunQuarrow(run, withTree);
    ASSERT_EQ(made.status, 0) << made.out;
    std::map<std::string, std::string> files = Files(run);
    ASSERT_EQ(files.erase("out_00.png.qtree"), 1u);
    EXPECT_TRUE(files == Files(plain));

    std::vector<std::string> view = {"levels"};
    view.insert(view.end(), r.view.begin(), r.view.end());
    view.insert(view.end(), {run.File("out_00.png.qtree"), "out_%02d.png"});
    const CRun written = RunView(back, view);
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_TRUE(Files(back) == files);
  }
}

// --outputs=tree alone writes the one file, whatever levels are chosen; the
// run prints what it always prints.
TEST(HierarchyCliTest, TreeAloneIsOneFileOfEveryLevel) {
  CTempDir plain, tree;
  ASSERT_TRUE(plain.Ok() && tree.Ok());
  const std::string sample = kSamples + "camera_48x48.pgm";
  const CRun a = RunQuarrow(plain, {sample, "lv_%02d.pgm"});
  const CRun b = RunQuarrow(tree, {"--outputs=tree", "--levels=3", sample, "lv_%02d.pgm"});
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0);
  const std::regex times(R"([0-9][0-9.e+-]*s\b)");
  EXPECT_EQ(std::regex_replace(b.out, times, "<t>"), std::regex_replace(a.out, times, "<t>"));
  EXPECT_EQ(tree.Names(), std::set<std::string>{"lv_00.pgm.qtree"});

  // The levels it holds are the run's: level 3 alone, then every level.
  CTempDir back;
  ASSERT_TRUE(back.Ok());
  ASSERT_EQ(RunView(back, {"levels", "--levels", "3", tree.File("lv_00.pgm.qtree"), "lv_%02d.pgm"}).status, 0);
  EXPECT_EQ(back.Names(), (std::set<std::string>{"lv_00.pgm.sil", "lv_03.pgm", "lv_03.pgm.bsi"}));
  EXPECT_EQ(ReadFile(back.File("lv_03.pgm.bsi")), ReadFile(plain.File("lv_03.pgm.bsi")));
  std::filesystem::remove(back.File("lv_00.pgm.sil"));
  ASSERT_EQ(RunView(back, {"levels", tree.File("lv_00.pgm.qtree"), "lv_%02d.pgm"}).status, 0);
  EXPECT_TRUE(Files(back) == Files(plain));
}

// A hierarchy file that cannot be written is one line after the run, and
// the other files are written all the same; an earlier file stays whole.
TEST(HierarchyCliTest, TreeThatCannotBeWrittenEndsTheRunWithStatus1) {
  CTempDir dir;
  ASSERT_TRUE(dir.Ok());
  ASSERT_EQ(::mkdir(dir.File("out_00.ppm.qtree").c_str(), 0755), 0);
  const CRun run = RunQuarrow(dir, {"--quiet", "--outputs=bsi,tree", kSamples + "coffee_60x40.ppm", "out_%02d.ppm"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Could not write hierarchy file out_00.ppm.qtree!\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("out_00.ppm.qtree")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("out_01.ppm.bsi")));
  for (const std::string& name : dir.Names()) EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
}

// quarrow-eval scores the levels of a hierarchy file as those of the list
// of the same run, and adds the levels' scales, which never fall;
// quarrow-view draws the same sheet and saliency map.
TEST(HierarchyCliTest, EvalAndViewReadTheTreeAsTheList) {
  CTempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string sample = kSamples + "chelsea_48x32.ppm";
  ASSERT_EQ(RunQuarrow(dir, {"--quiet", "--outputs=bsi,tree", sample, "cat_%02d.ppm"}).status, 0);
  ASSERT_EQ(RunQuarrow(dir, {"--quiet", "--levels=4", "--outputs=bsi", sample, "gt_%02d.ppm", "2000"}).status, 0);

  for (const std::vector<std::string>& options : {std::vector<std::string>{"--csv"},
                                                  std::vector<std::string>{"--csv", "--protocol", "standard"}}) {
    std::vector<std::string> list = options, tree = options;
    list.insert(list.end(), {"cat_00.ppm.sil", "--gt", "gt_04.ppm.bsi"});
    tree.insert(tree.end(), {"cat_00.ppm.qtree", "--gt", "gt_04.ppm.bsi"});
    const CRun fromList = RunEval(dir, list);
    const CRun fromTree = RunEval(dir, tree);
    ASSERT_EQ(fromList.status, 0) << fromList.err;
    ASSERT_EQ(fromTree.status, 0) << fromTree.err;
    // The same rows but for the scale after the region count and the
    // last column, which names the level.
    const std::vector<std::string> a = testsupport::Lines(fromList.out), b = testsupport::Lines(fromTree.out);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 3u);
    EXPECT_EQ(a[0].find(",scale,"), std::string::npos);
    EXPECT_EQ(b[0].rfind("level,regions,scale,", 0), 0u) << b[0];
    double before = -1e300;
    for (std::size_t i = 1; i < a.size(); ++i) {
      const std::size_t regionsEnd = b[i].find(',', b[i].find(',') + 1), scaleEnd = b[i].find(',', regionsEnd + 1);
      const std::string unscaled = b[i].substr(0, regionsEnd) + b[i].substr(scaleEnd);
      EXPECT_EQ(a[i].substr(0, a[i].rfind(',')), unscaled.substr(0, unscaled.rfind(',')));
      EXPECT_EQ(b[i].substr(b[i].rfind(',') + 1), "cat_00.ppm.qtree:" + std::to_string(i));
      const double scale = std::stod(b[i].substr(regionsEnd + 1, scaleEnd - regionsEnd - 1));
      EXPECT_GE(scale, before) << b[i];
      before = scale;
    }
  }
  const CRun table = RunEval(dir, {"cat_00.ppm.qtree", "--gt", "gt_04.ppm.bsi"});
  ASSERT_EQ(table.status, 0);
  EXPECT_EQ(table.out.rfind("hierarchy file cat_00.ppm.qtree: ", 0), 0u) << table.out;

  for (const std::vector<std::string>& picture :
       {std::vector<std::string>{"sheet", "--tiles", "regions", sample}, std::vector<std::string>{"ucm"}}) {
    std::vector<std::string> list = picture, tree = picture;
    list.insert(list.end(), {"cat_00.ppm.sil", "a.png"});
    tree.insert(tree.end(), {"cat_00.ppm.qtree", "b.png"});
    ASSERT_EQ(RunView(dir, list).status, 0);
    const CRun drawn = RunView(dir, tree);
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(ReadFile(dir.File("a.png")), ReadFile(dir.File("b.png")));
  }
}

TEST(HierarchyCliTest, BadHierarchyFilesAndLevelsArgumentsAreOneLine) {
  CTempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string sample = kSamples + "coffee_60x40.ppm";
  ASSERT_EQ(RunQuarrow(dir, {"--quiet", "--outputs=tree", sample, "lv_%02d.ppm"}).status, 0);
  const std::string good = ReadFile(dir.File("lv_00.ppm.qtree"));
  WriteFile(dir.File("cut.qtree"), good.substr(0, good.size() - 7));
  WriteFile(dir.File("text.qtree"), "this text is plainly not a hierarchy\n");
  ASSERT_EQ(RunQuarrow(dir, {"--quiet", "--outputs=tree", sample, "none_%02d.ppm", "1", "-s", "r1"}).status, 0);
  ::mkdir(dir.File("folder.qtree").c_str(), 0755);
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"levels", "cut.qtree", "o_%02d.ppm"}, "cannot read the hierarchy file 'cut.qtree': level "},
      {{"levels", "text.qtree", "o_%02d.ppm"},
       "cannot read the hierarchy file 'text.qtree': not a hierarchy file: it does not begin with QTRE"},
      {{"levels", "folder.qtree", "o_%02d.ppm"},
       "cannot read the hierarchy file 'folder.qtree': not a regular file but a folder"},
      {{"levels", "gone.qtree", "o_%02d.ppm"},
       "cannot read the hierarchy file 'gone.qtree': No such file or directory"},
      {{"levels", "none_00.ppm.qtree", "o_%02d.ppm"},
       "the hierarchy file 'none_00.ppm.qtree' holds no level above the image"},
      {{"levels", "lv_00.ppm.sil", "o_%02d.ppm"}, "'lv_00.ppm.sil' is not a hierarchy file (its name must end in .qtree)"},
      {{"levels", "lv_00.ppm.qtree", "o_%s.ppm"},
       "Output pattern 'o_%s.ppm' refused: it must hold exactly one integer conversion such as %d or %02d (write %% "
       "for a percent sign)"},
      {{"levels", "lv_00.ppm.qtree", "o_%02d.tif"},
       "Output pattern 'o_%02d.tif' refused: its names must end in .pgm, .ppm, .pnm, .png, .jpg or .jpeg"},
      {{"levels", "--levels", "0", "lv_00.ppm.qtree", "o_%02d.ppm"},
       "--levels '0': level 0 is the input image and is never written; levels start at 1"},
      {{"levels", "--outputs=tree", "lv_00.ppm.qtree", "o_%02d.ppm"},
       "--outputs 'tree': levels writes images, bsi or images,bsi"},
      {{"levels", "--outputs=png", "lv_00.ppm.qtree", "o_%02d.ppm"},
       "--outputs 'png': 'png' is not a kind of output file: images, bsi or tree"},
      {{"levels", "lv_00.ppm.qtree"}, "levels takes 2 files, not 1 (see --help)"},
      {{"ucm", "--levels=2", "lv_00.ppm.qtree", "o.png"}, "--levels and --outputs are options of levels only"},
      {{"ucm", "cut.qtree", "o.png"}, "cannot read the hierarchy file 'cut.qtree': level "},
      {{"ucm", "none_00.ppm.qtree", "o.png"}, "the hierarchy file 'none_00.ppm.qtree' holds no level above the image"},
      {{"sheet", sample, "lv_00.ppm.bsi", "o.png"},
       "'lv_00.ppm.bsi' is not a run's list or hierarchy file (its name must end in .sil or .qtree)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const std::set<std::string> before = dir.Names();
    const CRun run = RunView(dir, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.substr(0, 14 + c.message.size()), "quarrow-view: " + c.message) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    EXPECT_EQ(dir.Names(), before);
  }
  const CRun eval = RunEval(dir, {"cut.qtree", "--gt", "lv_00.ppm.qtree"});
  EXPECT_EQ(eval.status, 2);
  EXPECT_EQ(eval.err.rfind("quarrow-eval: cannot read the hierarchy file 'cut.qtree': level ", 0), 0u) << eval.err;

  // An output folder that is missing is one line and status 1, as for quarrow.
  const CRun folder = RunView(dir, {"levels", "lv_00.ppm.qtree", "no/such/o_%02d.ppm"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "quarrow-view: Could not write into the output folder 'no/such': it does not exist!\n");
}

}  // namespace
