// End-to-end runs of quarrow-eval in a temporary folder: exact tables for
// small hand-worked inputs, the last run of a list, options, and the one
// line and status 2 for bad input.

#include "cli/CliRun.h"
#include "segmentation/CImageSegmentationIndexFile.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cli_test::CRun;
using segmentation::CImageSegmentationIndexFile;
using segmentation::SEGMENTATION;

// The CSV heading of the standard protocol.
const std::string kStandardHeading =
    "level,regions,pri,vi_bits,covering,precision,recall,f,level_boundary,level_matched,"
    "truth_boundary,truth_matched,covering_sum,truth_area,file\n";

// Level segmentations of a 2 by 2 image, by their drawn regions:
//   lv_01 "aa/ab" (indexes 7 7 / 7 9), lv_02 rows "aa/bb" (4 4 / 9 9),
//   lv_03 one region (5 everywhere), lv_04 single pixels (a stale level).
// Ground truths: gt_rows.seg, the rows as text; gt_one.bsi, one region.
mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

class QuarrowEvalTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mDir.Ok());
    std::filesystem::create_directory(mDir.File("run"));
    SaveLevel("run/lv_01.bsi", {7, 7, 7, 9});
    SaveLevel("run/lv_02.bsi", {4, 4, 9, 9});
    SaveLevel("run/lv_03.bsi", {5, 5, 5, 5});
    SaveLevel("run/lv_04.bsi", {0, 1, 2, 3});
    Write("gt_rows.seg", "format ascii cr\nwidth 2\nheight 2\ndata\n0 0 0 1\n1 1 0 1\n");
    SaveLevel("gt_one.bsi", {3, 3, 3, 3});
  }
  void Write(const std::string& name, const std::string& content) {
    testsupport::WriteFile(mDir.File(name), content);
  }
  void SaveLevel(const std::string& name, const std::vector<INDEX>& indexes, int width = 2,
                 int height = 2) {
    SEGMENTATION grid(width, height);
    grid.mIndexes = indexes;
    ASSERT_TRUE(CImageSegmentationIndexFile::Save(mDir.File(name).c_str(), grid));
  }

  CRun Run(const std::vector<std::string>& args) {
    return cli_test::RunProgram(QUARROW_EVAL_BINARY, mDir, args);
  }

  cli_test::CTempDir mDir;
};

// The list holds two runs; the second, three levels long, is evaluated,
// and the first run's stale level 4 is not. Values worked by hand against
// the rows (N = 4, 6 pixel pairs, tolerance 2 covers the whole image):
//   level 1 "aa/ab": 3 of 6 pairs agree, VI = 3/4 ln 3, covering 7/12,
//     every boundary pixel within 2 of the other side's: P = R = F = 1;
//   level 2 equals the rows;
//   level 3, one region: 2 of 6 pairs agree, VI = ln 2, covering 1/2, no
//     boundary: P 1, R 0, F 0.
// Best F is shared by levels 1 and 2 and goes to the lower.
TEST_F(QuarrowEvalTest, TableForTheLastRunOfAList) {
  Write("run/lv_00.sil",
        "lv_01.bsi\nlv_02.bsi\nlv_03.bsi\nlv_04.bsi\nlv_01.bsi\nlv_02.bsi\nlv_03.bsi\n");
  const CRun run = Run({"run/lv_00.sil", "--gt", "gt_rows.seg"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "list run/lv_00.sil: 3 levels, the last of 2 runs in it (from line 5)\n"
            "ground truths: 1, 2 x 2 pixels\n"
            "boundary tolerance: 2 pixels\n"
            "level  regions       PRI        VI  covering         P         R         F  file\n"
            "    1        2  0.500000  0.823959  0.583333  1.000000  1.000000  1.000000  run/lv_01.bsi\n"
            "    2        2  1.000000  0.000000  1.000000  1.000000  1.000000  1.000000  run/lv_02.bsi\n"
            "    3        1  0.333333  0.693147  0.500000  1.000000  0.000000  0.000000  run/lv_03.bsi\n"
            "best PRI: level 2 (1.000000)\n"
            "best VI: level 2 (0.000000)\n"
            "best covering: level 2 (1.000000)\n"
            "best F: level 1 (1.000000)\n");
}

// Files named one by one are levels 1, 2, ... in argument order; options
// may follow the ground truths. At tolerance 0, level "aa/ab" has boundary
// pixels top-right and bottom-left, the rows top-left and top-right: one
// in common, P = R = F = 1/2.
TEST_F(QuarrowEvalTest, CsvOfFilesInArgumentOrder) {
  const CRun run = Run({"run/lv_03.bsi", "run/lv_01.bsi", "--csv", "--gt", "gt_rows.seg",
                            "--tolerance", "0"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "level,regions,pri,vi,covering,precision,recall,f,file\n"
            "1,1,0.333333,0.693147,0.500000,1.000000,0.000000,0.000000,run/lv_03.bsi\n"
            "2,2,0.500000,0.823959,0.583333,0.500000,0.500000,0.500000,run/lv_01.bsi\n");
}

// Two ground truths, the rows (text) and one region (binary); scores are
// means over both, F that of mean P and mean R. Against one region (worked
// by hand): "aa/ab" agrees on 3 of 6 pairs, VI = H("aa/ab") =
// ln 4 - 3/4 ln 3, covering 3/4, P 0, R 1; the rows agree on 2, VI ln 2,
// covering 1/2, P 0, R 1; one region equals it.
//   level 1: PRI (1/2 + 1/2)/2, VI (3/4 ln 3 + ln 4 - 3/4 ln 3)/2 = ln 2,
//     covering (7/12 + 3/4)/2 = 2/3, P 1/2, R 1, F 2/3;
//   level 2: PRI (1 + 1/3)/2, VI ln 2 / 2, covering 3/4, P 1/2, R 1, F 2/3;
//   level 3: PRI (1/3 + 1)/2, VI ln 2 / 2, covering 3/4, P 1, R 1/2, F 2/3.
TEST_F(QuarrowEvalTest, AveragesOverSeveralGroundTruths) {
  Write("run/lv_00.sil", "lv_01.bsi\nlv_02.bsi\nlv_03.bsi\n");
  const CRun run = Run({"--csv", "run/lv_00.sil", "--gt", "gt_rows.seg", "gt_one.bsi"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "level,regions,pri,vi,covering,precision,recall,f,file\n"
            "1,2,0.500000,0.693147,0.666667,0.500000,1.000000,0.666667,run/lv_01.bsi\n"
            "2,2,0.666667,0.346574,0.750000,0.500000,1.000000,0.666667,run/lv_02.bsi\n"
            "3,1,0.666667,0.346574,0.750000,1.000000,0.500000,0.666667,run/lv_03.bsi\n");
}

// The standard protocol on the same levels against the rows, reach 0.0075
// of the diagonal sqrt(8) (the same pixel only). Thinned block boundaries,
// worked by hand: "aa/ab" marks all but the bottom-right pixel, and
// thinning takes the top-left one, leaving top-right and bottom-left; the
// rows mark the top row. Level 1 pairs the top-right pixel: P = R = F =
// 1/2; VI = 3/4 log2 3 bits, covering sum 4 * 7/12. Level 2 equals the
// rows. Level 3 has no boundary pixel: P 0 (nothing found), R 0. At half
// the diagonal (1.41 pixels) level 1's bottom-left pixel pairs with the
// top-left one: P = R = 1.
TEST_F(QuarrowEvalTest, StandardProtocolCountsForPooling) {
  Write("run/lv_00.sil", "lv_01.bsi\nlv_02.bsi\nlv_03.bsi\n");
  const CRun run = Run({"--protocol", "standard", "--csv", "run/lv_00.sil", "--gt", "gt_rows.seg"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, kStandardHeading +
                         "1,2,0.500000,1.188722,0.583333,0.500000,0.500000,0.500000,2,1,2,1,2.333333,4,run/lv_01.bsi\n"
                         "2,2,1.000000,0.000000,1.000000,1.000000,1.000000,1.000000,2,2,2,2,4.000000,4,run/lv_02.bsi\n"
                         "3,1,0.333333,1.000000,0.500000,0.000000,0.000000,0.000000,0,0,2,0,2.000000,4,run/lv_03.bsi\n");

  const CRun near = Run({"--protocol=standard", "--max-dist=0.5", "run/lv_01.bsi", "--gt", "gt_rows.seg"});
  EXPECT_EQ(near.status, 0);
  EXPECT_EQ(near.out,
            "ground truths: 1, 2 x 2 pixels\n"
            "protocol: standard, boundaries matched one to one within 0.5 of the diagonal (1.41421 pixels)\n"
            "level  regions       PRI  VI(bits)  covering         P         R         F  file\n"
            "    1        2  0.500000  1.188722  0.583333  1.000000  1.000000  1.000000  run/lv_01.bsi\n"
            "best PRI: level 1 (0.500000)\n"
            "best VI: level 1 (1.188722)\n"
            "best covering: level 1 (0.583333)\n"
            "best F: level 1 (1.000000)\n");
}

// Two per-image tables of two levels (the summary reads only the counts,
// PRI and VI). Pooled by level, worked by hand:
//   level 1: PRI (0.5 + 0.9)/2, VI (2 + 1.5)/2, covering 80/200,
//     P 44/70, R 40/60, F = 2 * 44 * 40 / (44 * 60 + 70 * 40) = 3520/5440;
//   level 2: PRI 0.65, VI 1.75 (equal: level 1 keeps it), covering 100/200,
//     P 26/30, R 18/60, F = 936/2100.
// OIS: PRI (0.7 + 0.9)/2, VI (1 + 1.5)/2, covering (60 + 50)/200; by F
// image a takes level 2 (8/15 against 1/2), image b level 1: P 40/50,
// R 38/60, F = 3040/4300.
TEST_F(QuarrowEvalTest, SummaryOfADataset) {
  Write("a.csv", kStandardHeading +
                     "1,9,0.500000,2.000000,0.300000,0.500000,0.500000,0.500000,40,20,20,10,30.000000,100,a1.bsi\n"
                     "2,3,0.700000,1.000000,0.600000,0.800000,0.400000,0.533333,20,16,20,8,60.000000,100,a2.bsi\n");
  Write("b.csv", kStandardHeading +
                     "1,6,0.900000,1.500000,0.500000,0.800000,0.750000,0.774194,30,24,40,30,50.000000,100,b1.bsi\n"
                     "2,2,0.600000,2.500000,0.400000,1.000000,0.250000,0.400000,10,10,40,10,40.000000,100,b2.bsi\n");
  const CRun text = Run({"summary", "a.csv", "b.csv"});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.out,
            "dataset: 2 images, 2 levels each\n"
            "measure         ODS   at level       OIS\n"
            "PRI        0.700000          1  0.800000\n"
            "VI(bits)   1.750000          1  1.250000\n"
            "covering   0.500000          2  0.550000\n"
            "precision  0.628571          1  0.800000\n"
            "recall     0.666667          1  0.633333\n"
            "F          0.647059          1  0.706977\n"
            "precision and recall are those where F is best\n");

  const CRun csv = Run({"summary", "--csv", "--curve", "curve.csv", "a.csv", "b.csv"});
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.out,
            "measure,ods,ods_at,ois\n"
            "pri,0.700000,1,0.800000\n"
            "vi_bits,1.750000,1,1.250000\n"
            "covering,0.500000,2,0.550000\n"
            "precision,0.628571,1,0.800000\n"
            "recall,0.666667,1,0.633333\n"
            "f,0.647059,1,0.706977\n");
  EXPECT_EQ(testsupport::ReadFile(mDir.File("curve.csv")),
            "level,precision,recall,f\n"
            "1,0.628571,0.666667,0.647059\n"
            "2,0.866667,0.300000,0.445714\n");
  EXPECT_EQ(mDir.Names(), (std::set<std::string>{"a.csv", "b.csv", "curve.csv", "gt_one.bsi", "gt_rows.seg", "run"}));
  EXPECT_EQ(std::filesystem::status(mDir.File("curve.csv")).permissions(),
            std::filesystem::perms(0666 & ~CurrentUmask()));

  // A curve that cannot be written: status 1, nothing on standard output,
  // the reason; whatever is at the name is left as it was, and nothing is
  // written through a link, neither at the name nor at a temporary name.
  Write("victim.txt", "keep");
  std::filesystem::create_symlink("victim.txt", mDir.File("link.csv"));
  std::filesystem::create_symlink("victim.txt", mDir.File("curve.csv.partial"));
  ASSERT_EQ(mkfifo(mDir.File("fifo.csv").c_str(), 0600), 0);
  std::filesystem::create_directory(mDir.File("folder.csv"));
  const struct {
    std::string curve, reason;
  } unwritable[] = {
      {"nowhere/curve.csv", "No such file or directory"},
      {"link.csv", "not a regular file but a symbolic link"},
      {"fifo.csv", "not a regular file but a FIFO"},
      {"folder.csv", "not a regular file but a folder"},
      {"/dev/null", "not a regular file but a character device"},
  };
  for (const auto& c : unwritable) {
    SCOPED_TRACE(c.curve);
    const std::set<std::string> before = mDir.Names();
    const CRun run = Run({"summary", "--curve=" + c.curve, "a.csv", "b.csv"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quarrow-eval: cannot write the curve '" + c.curve + "': " + c.reason + "\n");
    EXPECT_EQ(mDir.Names(), before);
  }
  EXPECT_EQ(testsupport::ReadFile(mDir.File("victim.txt")), "keep");
  // A temporary name taken by a link does not stop the curve either.
  EXPECT_EQ(Run({"summary", "--curve=curve.csv", "a.csv", "b.csv"}).status, 0);
  EXPECT_EQ(testsupport::ReadFile(mDir.File("victim.txt")), "keep");

  // By region count: 9, 6, 3, 2 are tried. At 6 the images take levels 2
  // and 1, the per-image best by F: F = 3040/4300.
  const CRun regions = Run({"summary", "--csv", "--by=regions", "a.csv", "b.csv"});
  EXPECT_EQ(regions.status, 0);
  EXPECT_NE(regions.out.find("\nf,0.706977,6,0.706977\n"), std::string::npos) << regions.out;

  // By scale, with the scales a 1.5, 3 and b 2, 2.5: 1.5, 2, 2.5, 3 are
  // tried; at 1.5 and 2 both images take level 1, at 2.5 b takes level 2,
  // at 3 both do. Covering 80, 80, 70, 100 of 200; PRI 1.4, 1.4, 1.1, 1.3
  // over 2 images.
  const std::string scaled = "level,regions,scale," + kStandardHeading.substr(std::string("level,regions,").size());
  Write("as.csv", scaled +
                      "1,9,1.500000,0.500000,2.000000,0.300000,0.500000,0.500000,0.500000,40,20,20,10,30.000000,100,a1\n"
                      "2,3,3.000000,0.700000,1.000000,0.600000,0.800000,0.400000,0.533333,20,16,20,8,60.000000,100,a2\n");
  Write("bs.csv", scaled +
                      "1,6,2.000000,0.900000,1.500000,0.500000,0.800000,0.750000,0.774194,30,24,40,30,50.000000,100,b1\n"
                      "2,2,2.500000,0.600000,2.500000,0.400000,1.000000,0.250000,0.400000,10,10,40,10,40.000000,100,b2\n");
  const CRun scales = Run({"summary", "--csv", "--by", "scale", "--curve", "scales.csv", "as.csv", "bs.csv"});
  EXPECT_EQ(scales.status, 0) << scales.err;
  EXPECT_NE(scales.out.find("\npri,0.700000,1.500000,0.800000\n"), std::string::npos) << scales.out;
  EXPECT_NE(scales.out.find("\ncovering,0.500000,3.000000,0.550000\n"), std::string::npos) << scales.out;
  EXPECT_EQ(testsupport::ReadFile(mDir.File("scales.csv")).substr(0, 43),
            "scale,precision,recall,f\n1.500000,0.628571,");
  const CRun scaleText = Run({"summary", "--by=scale", "as.csv", "bs.csv"});
  EXPECT_NE(scaleText.out.find("measure         ODS   at scale       OIS\n"), std::string::npos) << scaleText.out;
  EXPECT_NE(scaleText.out.find("covering   0.500000   3.000000  0.550000\n"), std::string::npos) << scaleText.out;
}

// The standard protocol pairs every boundary pixel with those in reach: on
// 400 x 300 pixels of small squares a reach of the whole diagonal asks for
// some 6 10^9 pairs, hundreds of gigabytes. Refused at once in one line,
// whatever the machine; a reach that fits is scored as always.
TEST_F(QuarrowEvalTest, AMatchingThatCannotFitIsRefusedBeforeTheWork) {
  const int width = 400, height = 300;
  std::vector<INDEX> columns(width * height), rows(width * height);
  for (int p = 0; p < width * height; ++p) {
    columns[p] = (p % width) / 2 + width * ((p / width) / 2);
    rows[p] = (p % width) / 3 + width * ((p / width) / 3);
  }
  SaveLevel("columns.bsi", columns, width, height);
  SaveLevel("rows.bsi", rows, width, height);
  const CRun refused = Run({"--protocol=standard", "--max-dist=1", "columns.bsi", "--gt", "rows.bsi"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_TRUE(std::regex_match(refused.err,
                               std::regex("quarrow-eval: matching the boundaries within 500 pixels needs about "
                                          "[0-9.]+ GB for 'columns.bsi' against 'rows.bsi', more than the [0-9.]+ "
                                          "[MG]B this process may use; a smaller --max-dist needs less\n")))
      << refused.err;
  const CRun scored = Run({"--protocol=standard", "--csv", "--max-dist=0.002", "columns.bsi", "--gt", "rows.bsi"});
  EXPECT_EQ(scored.status, 0) << scored.err;
}

TEST_F(QuarrowEvalTest, HelpNamesTheOptionsAndTheDefaultTolerance) {
  const CRun run = Run({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("Usage: quarrow-eval [--csv] [--tolerance N] SEGMENTATION... --gt TRUTH...\n", 0), 0u);
  EXPECT_NE(run.out.find("(default 2)"), std::string::npos);
  EXPECT_NE(run.out.find("last run only"), std::string::npos);
}

// Every refusal: status 2, nothing on standard output, one line on
// standard error that names the problem.
TEST_F(QuarrowEvalTest, BadInputIsOneLineAndStatusTwo) {
  SaveLevel("wide.bsi", {1, 1, 2}, 3, 1);
  Write("bad_magic.bsi", std::string(20, 'x'));
  Write("uncovered.seg", "format ascii cr\nwidth 2\nheight 2\ndata\n0 0 0 1\n");
  Write("run/missing.sil", "lv_01.bsi\nlv_09.bsi\n");
  Write("empty.sil", "\n");
  ASSERT_EQ(mkfifo(mDir.File("fifo.csv").c_str(), 0600), 0);
  Write("plain.txt", "");
  Write("simple.csv", "level,regions,pri,vi,covering,precision,recall,f,file\n1,1,1,0,1,1,1,1,a.bsi\n");
  const std::string counts =
      "level,regions,pri,level_boundary,level_matched,truth_boundary,truth_matched,covering_sum,"
      "truth_area,";
  Write("bits.csv", counts + "vi_bits\n1,1,1,0,0,0,0,4,4,0\n");
  Write("nats.csv", counts + "vi_nats\n1,1,1,0,0,0,0,4,4,0\n");
  Write("run/lv.sil", "lv_01.bsi\nlv_02.bsi\nlv_03.bsi\n");
  Write("frag.csv", "regions,best_cut,level\n1,0.5,\n");
  Write("score.csv", kStandardHeading + "1,1,1.000000,0.000000,1.000000,1.000000,1.000000,1.000000,0,0,0,0,4.0,4,x\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;  // the whole line
  };
  const Case cases[] = {
      {{"run/lv_01.bsi", "--gt", "wide.bsi"},
       "size mismatch: 'run/lv_01.bsi' is 2 x 2 pixels but 'wide.bsi' is 3 x 1"},
      {{"run/lv_01.bsi", "wide.bsi", "--gt", "gt_rows.seg"},
       "size mismatch: 'wide.bsi' is 3 x 1 pixels but 'gt_rows.seg' is 2 x 2"},
      {{"run/missing.sil", "--gt", "gt_rows.seg"},
       "cannot read 'run/lv_09.bsi': missing, unreadable or not a valid .bsi file"},
      {{"bad_magic.bsi", "--gt", "gt_rows.seg"},
       "cannot read 'bad_magic.bsi': missing, unreadable or not a valid .bsi file"},
      {{"run/lv_01.bsi", "--gt", "uncovered.seg"},
       "cannot read 'uncovered.seg': missing, unreadable or not a valid .seg file"},
      {{"run/lv_01.bsi", "--gt", "plain.txt"},
       "'plain.txt' is not a segment-index file (its name holds neither .bsi nor .seg)"},
      {{"nowhere.sil", "--gt", "gt_rows.seg"}, "cannot read the list 'nowhere.sil'"},
      {{"empty.sil", "--gt", "gt_rows.seg"}, "the list 'empty.sil' names no segment-index files"},
      {{}, "no segmentation given (see --help)"},
      {{"run/lv_01.bsi"}, "no ground truth given: put the files after --gt"},
      {{"run/lv_01.bsi", "--gt"}, "no ground truth given: put the files after --gt"},
      {{"--gt", "gt_rows.seg"}, "no segmentation given (see --help)"},
      {{"run/lv_01.bsi", "--gt", "gt_rows.seg", "--tolerance", "-1"},
       "--tolerance needs a decimal number of pixels >= 0, not '-1'"},
      {{"run/lv_01.bsi", "--gt", "gt_rows.seg", "--tolerance=2px"},
       "--tolerance needs a decimal number of pixels >= 0, not '2px'"},
      {{"run/lv_01.bsi", "--gt", "gt_rows.seg", "--tolerance"},
       "--tolerance needs a decimal number of pixels >= 0"},
      {{"run/lv_01.bsi", "--gt", "gt_rows.seg", "--verbose"},
       "unknown option '--verbose' (see --help)"},
      {{"--protocol", "strict", "run/lv_01.bsi", "--gt", "gt_rows.seg"},
       "--protocol needs simple or standard, not 'strict'"},
      {{"--protocol=standard", "--tolerance=1", "run/lv_01.bsi", "--gt", "gt_rows.seg"},
       "--tolerance belongs to the simple protocol; --protocol standard takes --max-dist"},
      {{"--max-dist=0.01", "run/lv_01.bsi", "--gt", "gt_rows.seg"},
       "--max-dist belongs to --protocol standard"},
      {{"--protocol=standard", "--max-dist=-0.1", "run/lv_01.bsi", "--gt", "gt_rows.seg"},
       "--max-dist needs a decimal fraction of the image diagonal >= 0, not '-0.1'"},
      // Numbers as every option reads them; each valued option once.
      {{"run/lv_01.bsi", "--gt", "gt_rows.seg", "--tolerance", " 1"},
       "--tolerance needs a decimal number of pixels >= 0, not ' 1'"},
      {{"--protocol=standard", "--max-dist=0x10", "run/lv_01.bsi", "--gt", "gt_rows.seg"},
       "--max-dist needs a decimal fraction of the image diagonal >= 0, not '0x10'"},
      {{"--protocol=standard", "--max-dist=inf", "run/lv_01.bsi", "--gt", "gt_rows.seg"},
       "--max-dist needs a decimal fraction of the image diagonal >= 0, not 'inf'"},
      {{"--protocol=standard", "--max-dist=0.01", "--max-dist", "0.02", "run/lv_01.bsi", "--gt", "gt_rows.seg"},
       "--max-dist was given before"},
      {{"--tolerance=1", "run/lv_01.bsi", "--tolerance=1", "--gt", "gt_rows.seg"}, "--tolerance was given before"},
      {{"--protocol=standard", "--protocol=simple", "run/lv_01.bsi", "--gt", "gt_rows.seg"},
       "--protocol was given before"},
      {{"summary", "--by", "levels", "--by=regions", "t.csv"}, "--by was given before"},
      {{"summary", "--curve=a.csv", "--curve=b.csv", "t.csv"}, "--curve was given before"},
      {{"summary"}, "summary needs the per-image tables (see --help)"},
      {{"summary", "--by", "pixels", "t.csv"}, "--by needs levels, regions or scale, not 'pixels'"},
      {{"summary", "--by=scale", "bits.csv"},
       "'bits.csv' has no scale column: --by scale needs the tables of runs read from their hierarchy files "
       "(quarrow --outputs=tree)"},
      {{"summary", "--curve"}, "--curve needs a file name"},
      {{"summary", "nowhere.csv"}, "cannot read the table 'nowhere.csv': No such file or directory"},
      // Refused at once, never waited on: only regular files are tables.
      {{"summary", "fifo.csv"}, "cannot read the table 'fifo.csv': not a regular file but a FIFO"},
      {{"summary", "run"}, "cannot read the table 'run': not a regular file but a folder"},
      {{"summary", "/dev/zero"}, "cannot read the table '/dev/zero': not a regular file but a character device"},
      {{"summary", "simple.csv"},
       "'simple.csv' is not a per-image table: no column level_boundary (the per-image tables come "
       "from quarrow-eval --protocol standard --csv)"},
      {{"summary", "bits.csv", "nats.csv"}, "'nats.csv' has vi_nats but 'bits.csv' has vi_bits"},
      {{"fragmentation", "run/lv.sil", "--gt", "wide.bsi"},
       "size mismatch: 'wide.bsi' is 3 x 1 pixels but 'run/lv_01.bsi' is 2 x 2"},
      {{"fragmentation", "run/lv_01.bsi", "--gt", "gt_rows.seg"},
       "'run/lv_01.bsi' is not a run's list or hierarchy file (its name must end in .sil or .qtree)"},
      {{"fragmentation", "run/lv.sil", "run/lv.sil", "--gt", "gt_rows.seg"},
       "fragmentation takes one run before --gt, not 2 (see --help)"},
      {{"fragmentation", "--gt", "gt_rows.seg"}, "fragmentation takes one run before --gt, not 0 (see --help)"},
      {{"fragmentation", "run/lv.sil"}, "no ground truth given: put the files after --gt"},
      {{"fragmentation", "nowhere.qtree", "--gt", "gt_rows.seg"},
       "cannot read the hierarchy file 'nowhere.qtree': No such file or directory"},
      {{"fragmentation", "--max-regions=0", "run/lv.sil", "--gt", "gt_rows.seg"},
       "--max-regions needs a whole number from 1 to 2147483647, not '0'"},
      {{"fragmentation", "--max-regions", "2147483648", "run/lv.sil", "--gt", "gt_rows.seg"},
       "--max-regions needs a whole number from 1 to 2147483647, not '2147483648'"},
      {{"fragmentation", "--max-regions=5", "--max-regions=6", "run/lv.sil", "--gt", "gt_rows.seg"},
       "--max-regions was given before"},
      {{"fragmentation", "--tolerance=1", "run/lv.sil", "--gt", "gt_rows.seg"},
       "unknown option '--tolerance=1' (see --help)"},
      {{"summary", "frag.csv", "score.csv"},
       "'score.csv' is not a fragmentation table: no column best_cut (fragmentation tables come from "
       "quarrow-eval fragmentation --csv)"},
      {{"summary", "--by=regions", "frag.csv"}, "--by and --curve belong to the summary of score tables"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    const CRun run = Run(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quarrow-eval: " + c.message + "\n");
  }
}

// Fragmentation of the six-pixel run of the hand-worked example (levels
// abcdef, aabbcc, aaaabb, aaaaaa against the truth xxxyyy; docs/evaluation.md):
// the cut {0123}{4}{5} scores (4 * 3/4 + 1/3 + 1/3) / 6 = 11/18, level 2 only
// (2 * 2/3 + 2 * 1/4 + 2 * 2/3) / 6 = 19/36; no level has 4 or 5 regions.
TEST_F(QuarrowEvalTest, FragmentationOfAHandWorkedRun) {
  const std::vector<std::vector<INDEX>> levels = {
      {0, 1, 2, 3, 4, 5}, {0, 0, 1, 1, 2, 2}, {0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 0, 0}};
  std::string list;
  for (std::size_t l = 0; l < levels.size(); ++l) {
    SaveLevel("six_0" + std::to_string(l + 1) + ".bsi", levels[l], 6, 1);
    list += "six_0" + std::to_string(l + 1) + ".bsi\n";
  }
  Write("six.sil", list);
  SaveLevel("xy.bsi", {1, 1, 1, 2, 2, 2}, 6, 1);
  const CRun text = Run({"fragmentation", "six.sil", "--gt", "xy.bsi"});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.out,
            "list six.sil: 4 levels, 6 regions at level 1\n"
            "ground truths: 1, 6 x 1 pixels\n"
            "score: each region's pixels times its best overlap with a ground-truth region, over all pixels\n"
            "regions  best_cut     level\n"
            "      1  0.500000  0.500000  level 4\n"
            "      2  0.722222  0.722222  level 3\n"
            "      3  0.611111  0.527778  level 2\n"
            "      4  0.555556         -\n"
            "      5  0.444444         -\n"
            "      6  0.333333  0.333333  level 1\n"
            "best cut: 2 regions (0.722222)\n"
            "best level: level 3, 2 regions (0.722222)\n");
  const CRun csv = Run({"fragmentation", "--csv", "--max-regions=4", "six.sil", "--gt", "xy.bsi"});
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.out, "regions,best_cut,level\n1,0.500000,0.500000\n2,0.722222,0.722222\n3,0.611111,0.527778\n"
                     "4,0.555556,\n");

  // Levels that do not nest make no tree.
  Write("crossed.sil", "six_02.bsi\ncrossed.bsi\n");
  SaveLevel("crossed.bsi", {0, 1, 1, 2, 2, 2}, 6, 1);
  const CRun crossed = Run({"fragmentation", "crossed.sil", "--gt", "xy.bsi"});
  EXPECT_EQ(crossed.status, 2);
  EXPECT_EQ(crossed.out, "");
  EXPECT_EQ(crossed.err.rfind("quarrow-eval: the levels of 'crossed.sil' make no tree: 'six_02.bsi' and "
                              "'crossed.bsi' do not nest",
                              0),
            0u)
      << crossed.err;
}

// A run of the real program: its list and its hierarchy file give the same
// table; no level beats the best cut of its region count; and the summary
// of two images' tables is their mean, row by row.
TEST_F(QuarrowEvalTest, FragmentationOfARealRunAndItsSummary) {
  const std::string sample = std::string(QUARROW_TEST_DATA_DIR) + "/../../samples/coffee_60x40.ppm";
  const CRun built = cli_test::RunProgram(QUARROW_BINARY, mDir, {"--quiet", "--outputs=tree,bsi", sample, "c_%02d.ppm"});
  ASSERT_EQ(built.status, 0) << built.err;
  const CRun fromList = Run({"fragmentation", "--csv", "--max-regions=300", "c_00.ppm.sil", "--gt", "c_08.ppm.bsi",
                             "c_14.ppm.bsi"});
  const CRun fromTree = Run({"fragmentation", "--csv", "--max-regions=300", "c_00.ppm.qtree", "--gt",
                             "c_08.ppm.bsi", "c_14.ppm.bsi"});
  ASSERT_EQ(fromList.status, 0) << fromList.err;
  EXPECT_EQ(fromTree.out, fromList.out);
  std::istringstream rows(fromList.out);
  std::string line;
  std::getline(rows, line);
  EXPECT_EQ(line, "regions,best_cut,level");
  int count = 0, levels = 0;
  while (std::getline(rows, line)) {
    ++count;
    const std::size_t first = line.find(','), second = line.find(',', first + 1);
    ASSERT_EQ(std::stoi(line.substr(0, first)), count);
    const std::string best = line.substr(first + 1, second - first - 1), level = line.substr(second + 1);
    if (level.empty()) continue;
    ++levels;
    EXPECT_LE(std::stod(level), std::stod(best)) << line;
  }
  EXPECT_EQ(count, 300);
  EXPECT_GT(levels, 3);

  Write("a.csv", "regions,best_cut,level\n1,0.5,0.5\n2,0.7,\n3,0.6,0.55\n");
  Write("b.csv", "level,best_cut,regions,note\n,,1,x\n0.8,0.8,2,y\n");
  const CRun mean = Run({"summary", "--csv", "a.csv", "b.csv"});
  EXPECT_EQ(mean.status, 0) << mean.err;
  EXPECT_EQ(mean.out, "regions,best_cut,level\n1,,\n2,0.750000,0.650000\n3,,0.675000\n");
  const CRun text = Run({"summary", "a.csv", "b.csv"});
  EXPECT_EQ(text.out,
            "dataset: 2 images, the mean of their best cuts and levels\n"
            "regions  best_cut     level\n"
            "      1         -         -\n"
            "      2  0.750000  0.650000\n"
            "      3         -  0.675000\n"
            "best cut: 2 regions (0.750000)\n"
            "best level: 3 regions (0.675000)\n");
}

// Tables that are not a fragmentation table's, each with its reason.
TEST_F(QuarrowEvalTest, FragmentationTablesThatAreNotOneAreRefused) {
  Write("frag.csv", "regions,best_cut,level\n1,0.5,\n");
  const struct {
    std::string text, reason;
  } tables[] = {
      {"regions,best_cut\n1,0.5\n", "no column level (fragmentation tables come from quarrow-eval fragmentation --csv)"},
      {"regions,best_cut,level,level\n1,0.5,,\n", "the column level appears twice in the heading"},
      {"regions,best_cut,level\n2,0.5,\n", "line 2: regions '2' where 1 comes next"},
      {"regions,best_cut,level\n1,1.5,\n", "line 2: best_cut is neither empty nor a decimal number from 0 to 1"},
      {"regions,best_cut,level\n1,0.5,-0\n", "line 2: level is neither empty nor a decimal number from 0 to 1"},
      {"regions,best_cut,level\n1,0.5\n", "line 2 has 2 fields, the heading 3"},
      {"regions,best_cut,level\n", "a heading but no rows"},
  };
  for (const auto& t : tables) {
    SCOPED_TRACE(t.text);
    Write("bad.csv", t.text);
    const CRun run = Run({"summary", "frag.csv", "bad.csv"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "quarrow-eval: 'bad.csv' is not a fragmentation table: " + t.reason + "\n");
  }
}

}  // namespace
