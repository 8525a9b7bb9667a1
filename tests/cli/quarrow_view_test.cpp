// End-to-end runs of quarrow-view in temporary folders: the pictures of
// tiny hand-made results pixel by pixel, the last run of a list, one line
// and status 2 for bad input, and a real run of quarrow on a PNG image
// drawn as a contact sheet.

#include "cli/CliRun.h"
#include "image/image.h"
#include "segmentation/CImageSegmentationIndexFile.h"
#include "support/Files.h"
#include "view/CurvePicture.h"
#include "view/RegionColour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using cli_test::CRun;
using cli_test::CTempDir;
using segmentation::CImageSegmentationIndexFile;
using segmentation::SEGMENTATION;
using testsupport::WriteFile;

typedef image::TImage<unsigned char> IMAGE;

CRun RunView(const CTempDir& dir, const std::vector<std::string>& args) {
  return cli_test::RunProgram(QUARROW_VIEW_BINARY, dir, args);
}

void SaveLevel(const CTempDir& dir, const std::string& name, int width, int height,
               const std::vector<INDEX>& indexes) {
  SEGMENTATION grid(width, height);
  grid.mIndexes = indexes;
  ASSERT_TRUE(CImageSegmentationIndexFile::Save(dir.File(name).c_str(), grid));
}

std::vector<int> Pixel(const IMAGE& picture, int x, int y) {
  const unsigned char* p = picture.Data() + (y * picture.Width() + x) * 3;
  return {p[0], p[1], p[2]};
}

std::vector<int> Rgb(const view::CRgb& c) { return {c.r, c.g, c.b}; }

// A 4 by 2 colour image: a dark left half and a light right half,
//   (20,20,20) (30,30,30) | (200,200,200) (220,220,220)
//   (20,20,20) (30,30,30) | (200,200,200) (240,240,240)
const std::string kImage4x2 =
    "P6\n4 2\n255\n" + std::string("\x14\x14\x14\x1e\x1e\x1e\xc8\xc8\xc8\xdc\xdc\xdc", 12) +
    std::string("\x14\x14\x14\x1e\x1e\x1e\xc8\xc8\xc8\xf0\xf0\xf0", 12);

class QuarrowViewTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mDir.Ok());
    WriteFile(mDir.File("in.ppm"), kImage4x2);
    // Two regions, the halves of the image (indexes 4 and 9).
    SaveLevel(mDir, "halves.bsi", 4, 2, {4, 4, 9, 9, 4, 4, 9, 9});
  }
  CTempDir mDir;
};

TEST_F(QuarrowViewTest, BoundariesAreDrawnOverTheImage) {
  const CRun run = RunView(mDir, {"boundaries", "in.ppm", "halves.bsi", "out.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  IMAGE picture;
  ASSERT_TRUE(image::LoadImage(mDir.File("out.png").c_str(), picture));
  ASSERT_EQ(picture.Width(), 4);
  ASSERT_EQ(picture.Height(), 2);
  ASSERT_EQ(picture.PixelDimension(), 3);
  // Column 1 has the other half on its right: white over its dark pixels.
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(Pixel(picture, 0, y), (std::vector<int>{20, 20, 20}));
    EXPECT_EQ(Pixel(picture, 1, y), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(Pixel(picture, 2, y), (std::vector<int>{200, 200, 200}));
  }
  EXPECT_EQ(Pixel(picture, 3, 0), (std::vector<int>{220, 220, 220}));
  EXPECT_EQ(Pixel(picture, 3, 1), (std::vector<int>{240, 240, 240}));
}

TEST_F(QuarrowViewTest, BoundaryColourThicknessAndScale) {
  const CRun run = RunView(mDir, {"boundaries", "--scale=2", "--colour", "0,255,0", "--thickness", "2", "in.ppm",
                                  "halves.bsi", "out.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  IMAGE picture;
  ASSERT_TRUE(image::LoadImage(mDir.File("out.png").c_str(), picture));
  ASSERT_EQ(picture.Width(), 8);
  ASSERT_EQ(picture.Height(), 4);
  // Each pixel a 2 by 2 square; the border between columns 3 and 4 of the
  // enlarged picture, drawn on both sides in green.
  const std::vector<int> green = {0, 255, 0};
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(Pixel(picture, 0, y), (std::vector<int>{20, 20, 20}));
    EXPECT_EQ(Pixel(picture, 2, y), (std::vector<int>{30, 30, 30}));
    EXPECT_EQ(Pixel(picture, 3, y), green);
    EXPECT_EQ(Pixel(picture, 4, y), green);
    EXPECT_EQ(Pixel(picture, 5, y), (std::vector<int>{200, 200, 200}));
    EXPECT_EQ(Pixel(picture, 7, y), (std::vector<int>{y < 2 ? 220 : 240, y < 2 ? 220 : 240, y < 2 ? 220 : 240}));
  }

  const CRun regions = RunView(mDir, {"regions", "--scale", "3", "halves.bsi", "regions.png"});
  ASSERT_EQ(regions.status, 0) << regions.err;
  ASSERT_TRUE(image::LoadImage(mDir.File("regions.png").c_str(), picture));
  ASSERT_EQ(picture.Width(), 12);
  ASSERT_EQ(picture.Height(), 6);
  // The colours of the level as it is: first pixels 0 and 2.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 12; ++x) EXPECT_EQ(Pixel(picture, x, y), Rgb(view::RegionColour(x < 6 ? 0 : 2)));
}

// A region is coloured by the number of its first pixel in row order:
// region 4 by pixel 0, region 9 by pixel 2.
TEST_F(QuarrowViewTest, RegionsAreDrawnInTheirOwnColours) {
  const CRun run = RunView(mDir, {"regions", "halves.bsi", "regions.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  IMAGE picture;
  ASSERT_TRUE(image::LoadImage(mDir.File("regions.png").c_str(), picture));
  ASSERT_EQ(picture.Width(), 4);
  ASSERT_EQ(picture.Height(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(picture, x, y), Rgb(view::RegionColour(x < 2 ? 0 : 2)));
}

TEST_F(QuarrowViewTest, SheetShowsTheLastRunOfTheList) {
  // A first run reached four levels; a second run with the same pattern
  // wrote lv_01 and lv_02 again and appended them to the list.
  SaveLevel(mDir, "lv_01.bsi", 4, 2, {1, 1, 2, 3, 1, 1, 2, 3});  // 3 regions
  SaveLevel(mDir, "lv_02.bsi", 4, 2, {6, 6, 6, 6, 6, 6, 6, 6});  // 1 region
  SaveLevel(mDir, "lv_03.bsi", 4, 2, {0, 0, 0, 0, 1, 1, 1, 1});  // stale
  SaveLevel(mDir, "lv_04.bsi", 4, 2, {0, 0, 0, 0, 0, 0, 0, 0});  // stale
  WriteFile(mDir.File("lv_00.sil"), "lv_01.bsi\nlv_02.bsi\nlv_03.bsi\nlv_04.bsi\nlv_01.bsi\nlv_02.bsi\n");
  const CRun run = RunView(mDir, {"sheet", "in.ppm", "lv_00.sil", "sheet.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  IMAGE sheet;
  ASSERT_TRUE(image::LoadImage(mDir.File("sheet.png").c_str(), sheet));
  // Three tiles (levels 0, 1, 2) of 120 by 60 pixels (4 by 2 enlarged 30
  // times), labels narrower than that: a cell is 120 by 60 + 4 + 13 (a
  // line of text); two columns and two rows, 10 pixels around and between.
  // Five tiles (the first run) would need three columns.
  ASSERT_EQ(sheet.Width(), 10 + 2 * (120 + 10));
  ASSERT_EQ(sheet.Height(), 10 + 2 * (77 + 10));
  // Level 0 is the image: its top-left pixel repeated over 30 by 30 pixels.
  EXPECT_EQ(Pixel(sheet, 10, 10), (std::vector<int>{20, 20, 20}));
  EXPECT_EQ(Pixel(sheet, 10 + 119, 10 + 59), (std::vector<int>{240, 240, 240}));
  // Level 1 in mean colours: region 1 is columns 0 and 1, (20 + 30) / 2 = 25;
  // region 3 is column 3, (220 + 240) / 2 = 230.
  EXPECT_EQ(Pixel(sheet, 140, 10), (std::vector<int>{25, 25, 25}));
  EXPECT_EQ(Pixel(sheet, 140 + 119, 10), (std::vector<int>{230, 230, 230}));
  // Level 2 is one region, in the image's mean:
  // (20 + 30 + 200 + 220 + 20 + 30 + 200 + 240) / 8 = 120.
  for (int x : {10, 70, 129}) EXPECT_EQ(Pixel(sheet, x, 97), (std::vector<int>{120, 120, 120})) << x;

  // The other tile styles draw the same layout.
  for (const char* style : {"boundaries", "saliency", "regions"}) {
    SCOPED_TRACE(style);
    const CRun styled = RunView(mDir, {"sheet", "--tiles", style, "in.ppm", "lv_00.sil", "styled.png"});
    ASSERT_EQ(styled.status, 0) << styled.err;
    IMAGE picture;
    ASSERT_TRUE(image::LoadImage(mDir.File("styled.png").c_str(), picture));
    EXPECT_EQ(picture.Width(), sheet.Width());
    EXPECT_EQ(picture.Height(), sheet.Height());
  }
  // In region colours, the region of pixel 0 keeps its colour: region 1
  // of level 1 and region 6 of level 2.
  IMAGE regions;
  ASSERT_TRUE(image::LoadImage(mDir.File("styled.png").c_str(), regions));
  EXPECT_EQ(Pixel(regions, 140, 10), Rgb(view::RegionColour(0)));
  EXPECT_EQ(Pixel(regions, 140 + 60, 10), Rgb(view::RegionColour(2)));
  EXPECT_EQ(Pixel(regions, 70, 97), Rgb(view::RegionColour(0)));
}

// The two levels of the list's last run, on the doubled grid of 7 by 3:
//   level 1   1 1 2 3      level 2   6 6 6 6
//             1 1 2 3                6 6 6 6
// Columns 1|2 and 2|3 are apart at one level of two: 1/2, grey
// 255 (1 - 1/2) = 127.5, rounded 128; so are the crossings between them.
// Everything else merges at level 1: white.
TEST_F(QuarrowViewTest, UcmDrawsTheSaliencyOfTheRun) {
  SaveLevel(mDir, "lv_01.bsi", 4, 2, {1, 1, 2, 3, 1, 1, 2, 3});
  SaveLevel(mDir, "lv_02.bsi", 4, 2, {6, 6, 6, 6, 6, 6, 6, 6});
  WriteFile(mDir.File("lv_00.sil"), "lv_01.bsi\nlv_02.bsi\n");
  const CRun run = RunView(mDir, {"ucm", "lv_00.sil", "ucm.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  IMAGE picture;
  ASSERT_TRUE(image::LoadImage(mDir.File("ucm.png").c_str(), picture));
  ASSERT_EQ(picture.Width(), 7);
  ASSERT_EQ(picture.Height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) {
      const int grey = x == 3 || x == 5 ? 128 : 255;
      EXPECT_EQ(Pixel(picture, x, y), (std::vector<int>{grey, grey, grey})) << x << "," << y;
    }

  // The sheet's saliency tiles: level 1's boundary pixels (column 1, its
  // right neighbour apart; column 2 likewise) in that grey, level 2 white.
  const CRun sheet = RunView(mDir, {"sheet", "--tiles=saliency", "in.ppm", "lv_00.sil", "sheet.png"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  ASSERT_TRUE(image::LoadImage(mDir.File("sheet.png").c_str(), picture));
  EXPECT_EQ(Pixel(picture, 140, 10), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(Pixel(picture, 140 + 30, 10), (std::vector<int>{128, 128, 128}));
  EXPECT_EQ(Pixel(picture, 140 + 60, 69), (std::vector<int>{128, 128, 128}));
  EXPECT_EQ(Pixel(picture, 140 + 90, 10), (std::vector<int>{255, 255, 255}));
  for (int x : {10, 70, 129}) EXPECT_EQ(Pixel(picture, x, 97), (std::vector<int>{255, 255, 255})) << x;
}

// Two tables, the first lower (0.55 against 0.75) and with a level mark:
// a page of the plot's size with the legend's three lines under it, each
// curve in its colour, the first one's line everywhere below the second's.
TEST_F(QuarrowViewTest, CurvesOfTablesAreDrawnInTheirColours) {
  std::string low = "regions,best_cut,level\n", high = low;
  for (int k = 1; k <= 30; ++k) {
    low += std::to_string(k) + ",0.55," + (k == 4 ? "0.5" : "") + "\n";
    high += std::to_string(k) + ",0.75,\n";
  }
  WriteFile(mDir.File("low.csv"), low);
  WriteFile(mDir.File("high.csv"), high);
  const CRun run = RunView(mDir, {"curve", "low.csv", "high.csv", "curves.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  IMAGE picture;
  ASSERT_TRUE(image::LoadImage(mDir.File("curves.png").c_str(), picture));
  EXPECT_EQ(picture.Width(), 56 + 640 + 24);
  EXPECT_EQ(picture.Height(), 26 + 400 + 46 + 3 * 18 + 8);
  int lowest[2] = {-1, -1}, highest[2] = {1 << 30, 1 << 30};
  for (int y = 26; y < 26 + 400; ++y)
    for (int x = 57; x < 56 + 639; ++x)
      for (int c = 0; c < 2; ++c)
        if (Pixel(picture, x, y) == Rgb(view::kCurveColours[c])) {
          lowest[c] = std::max(lowest[c], y);
          highest[c] = std::min(highest[c], y);
        }
  ASSERT_GE(lowest[0], 0);
  ASSERT_GE(lowest[1], 0);
  EXPECT_GT(highest[0], lowest[1]);
}

TEST_F(QuarrowViewTest, BadInputIsOneLineAndStatus2) {
  SaveLevel(mDir, "small.bsi", 3, 2, {0, 0, 0, 0, 0, 0});
  WriteFile(mDir.File("broken.bsi"), "not a segment-index file");
  WriteFile(mDir.File("missing.sil"), "halves.bsi\nnone.bsi\n");
  WriteFile(mDir.File("mismatch.sil"), "halves.bsi\nsmall.bsi\n");
  WriteFile(mDir.File("empty.sil"), "\n");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "no picture asked for: boundaries, regions, sheet, ucm, levels or curve (see --help)"},
      {{"contour", "in.ppm", "halves.bsi", "o.png"},
       "unknown picture 'contour': boundaries, regions, sheet, ucm, levels or curve (see --help)"},
      {{"curve", "o.png"}, "curve takes at least 2 files, not 1 (see --help)"},
      {{"curve", "none.csv", "o.png"}, "cannot read the table 'none.csv': No such file or directory"},
      {{"curve", "in.ppm", "o.png"},
       "'in.ppm' is not a fragmentation table: no column regions (fragmentation tables come from quarrow-eval "
       "fragmentation --csv)"},
      {{"curve", "none.csv", "o.tif"}, "the picture 'o.tif' must be named .png (or .pgm, .ppm, .pnm, .jpg, .jpeg)"},
      {{"boundaries", "in.ppm", "o.png"}, "boundaries takes 3 files, not 2 (see --help)"},
      {{"regions", "halves.bsi", "in.ppm", "o.png"}, "regions takes 2 files, not 3 (see --help)"},
      {{"boundaries", "--fast", "in.ppm", "halves.bsi", "o.png"}, "unknown option '--fast' (see --help)"},
      {{"sheet", "--tiles", "edges", "in.ppm", "lv.sil", "o.png"},
       "--tiles must be mean, boundaries, regions or saliency, not 'edges'"},
      {{"regions", "--tiles", "mean", "halves.bsi", "o.png"}, "--tiles is an option of sheet only"},
      {{"boundaries", "--colour", "0,255", "in.ppm", "halves.bsi", "o.png"},
       "--colour needs R,G,B, three numbers from 0 to 255, not '0,255'"},
      {{"boundaries", "--colour=0,256,0", "in.ppm", "halves.bsi", "o.png"},
       "--colour needs R,G,B, three numbers from 0 to 255, not '0,256,0'"},
      {{"boundaries", "--thickness=4", "in.ppm", "halves.bsi", "o.png"},
       "--thickness needs a whole number from 1 to 3, not '4'"},
      {{"boundaries", "in.ppm", "halves.bsi", "o.png", "--scale"}, "--scale needs a value (see --help)"},
      {{"regions", "--scale", "0", "halves.bsi", "o.png"}, "--scale needs a whole number from 1 to 16, not '0'"},
      {{"regions", "--thickness", "2", "halves.bsi", "o.png"},
       "--colour and --thickness are options of boundaries only"},
      {{"sheet", "--scale", "2", "in.ppm", "lv.sil", "o.png"},
       "--scale is an option of boundaries and regions only"},
      {{"regions", "halves.bsi", "o.tif"},
       "the picture 'o.tif' must be named .png (or .pgm, .ppm, .pnm, .jpg, .jpeg)"},
      {{"boundaries", "none.ppm", "halves.bsi", "o.png"},
       "cannot read the image 'none.ppm': No such file or directory"},
      {{"boundaries", "in.ppm", "none.bsi", "o.png"},
       "cannot read 'none.bsi': missing, unreadable or not a valid .bsi file"},
      {{"regions", "broken.bsi", "o.png"},
       "cannot read 'broken.bsi': missing, unreadable or not a valid .bsi file"},
      {{"regions", "in.ppm", "o.png"},
       "'in.ppm' is not a segment-index file (its name holds neither .bsi nor .seg)"},
      {{"boundaries", "in.ppm", "small.bsi", "o.png"},
       "size mismatch: 'small.bsi' is 3 x 2 pixels but the image 'in.ppm' is 4 x 2"},
      {{"sheet", "in.ppm", "missing.sil", "o.png"},
       "cannot read 'none.bsi': missing, unreadable or not a valid .bsi file"},
      {{"sheet", "in.ppm", "mismatch.sil", "o.png"},
       "size mismatch: 'small.bsi' is 3 x 2 pixels but the image 'in.ppm' is 4 x 2"},
      {{"sheet", "in.ppm", "empty.sil", "o.png"}, "the list 'empty.sil' names no segment-index files"},
      {{"sheet", "in.ppm", "gone.sil", "o.png"}, "cannot read the list 'gone.sil'"},
      {{"sheet", "in.ppm", "halves.bsi", "o.png"},
       "'halves.bsi' is not a run's list or hierarchy file (its name must end in .sil or .qtree)"},
      {{"ucm", "in.ppm", "lv.sil", "o.png"}, "ucm takes 2 files, not 3 (see --help)"},
      {{"ucm", "halves.bsi", "o.png"}, "'halves.bsi' is not a run's list or hierarchy file (its name must end in .sil or .qtree)"},
      {{"ucm", "--scale=2", "mismatch.sil", "o.png"}, "--scale is an option of boundaries and regions only"},
      {{"ucm", "mismatch.sil", "o.png"}, "size mismatch: 'small.bsi' is 3 x 2 pixels but 'halves.bsi' is 4 x 2"},
      {{"ucm", "missing.sil", "o.png"}, "cannot read 'none.bsi': missing, unreadable or not a valid .bsi file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const std::set<std::string> before = mDir.Names();
    const CRun run = RunView(mDir, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "quarrow-view: " + c.message + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(mDir.Names(), before);
  }
}

TEST_F(QuarrowViewTest, HelpAndUnwritablePictures) {
  const CRun help = RunView(mDir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: quarrow-view boundaries [--colour R,G,B]", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");

  const CRun run = RunView(mDir, {"regions", "halves.bsi", "no/such/folder/o.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quarrow-view: cannot write the picture 'no/such/folder/o.png'\n");
}

TEST(QuarrowViewRunTest, ARunOnAPngImageBecomesAContactSheet) {
  CTempDir dir;
  ASSERT_TRUE(dir.Ok());
  IMAGE sample;
  const std::string samples = std::string(QUARROW_TEST_DATA_DIR) + "/../../samples/";
  ASSERT_TRUE(image::LoadImage((samples + "chelsea_48x32.ppm").c_str(), sample));
  ASSERT_TRUE(image::SaveImage(dir.File("cat.png").c_str(), sample));

  // quarrow reads the PNG and writes PNG level images.
  const CRun segmented = cli_test::RunQuarrow(dir, {"cat.png", "cat_%02d.png"});
  ASSERT_EQ(segmented.status, 0) << segmented.out;
  int levels = 0;
  for (char name[32];; ++levels) {
    std::snprintf(name, sizeof name, "cat_%02d.png.bsi", levels + 1);
    if (!std::filesystem::exists(dir.File(name))) break;
  }
  ASSERT_GE(levels, 4);
  IMAGE level;
  ASSERT_TRUE(image::LoadImage(dir.File("cat_01.png").c_str(), level));
  EXPECT_EQ(level.Width(), 48);
  EXPECT_EQ(level.Height(), 32);
  EXPECT_EQ(level.PixelDimension(), 3);

  const CRun viewed = RunView(dir, {"sheet", "cat.png", "cat_00.png.sil", "sheet.png"});
  ASSERT_EQ(viewed.status, 0) << viewed.err;
  IMAGE sheet;
  ASSERT_TRUE(image::LoadImage(dir.File("sheet.png").c_str(), sheet));
  // Tiles of 144 by 96 (three times 48 by 32), levels + 1 of them, the
  // labels ("level 12: 345 regions") narrower; a line of text 13 high.
  const int tiles = levels + 1;
  int columns = 1;
  while (columns * columns < tiles) ++columns;
  const int rows = (tiles + columns - 1) / columns;
  EXPECT_EQ(sheet.Width(), 10 + columns * (144 + 10));
  EXPECT_EQ(sheet.Height(), 10 + rows * (96 + 4 + 13 + 10));
  // The first tile is the input, enlarged three times.
  for (int y : {0, 31})
    for (int x : {0, 47}) {
      const unsigned char* p = sample.Data() + (y * 48 + x) * 3;
      EXPECT_EQ(Pixel(sheet, 10 + 3 * x + 2, 10 + 3 * y + 1), (std::vector<int>{p[0], p[1], p[2]}));
    }
}

}  // namespace
