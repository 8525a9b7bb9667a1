// quarrow-view: pictures of a segmentation run's results, to look at rather
// than read: one level's boundaries over the input image, one level's
// regions in distinct colours, or a contact sheet of every level of a run.
// A usage error or bad input is one line on standard error and exit status
// 2; a picture that cannot be written, exit status 1.

#include "MST/MST_OutputPattern.h"
#include "_programs/CompanionErrors.h"
#include "_programs/CompanionInput.h"
#include "_programs/FragmentationCommand.h"
#include "_programs/HierarchyLevelFiles.h"
#include "_programs/LeadingOptions.h"
#include "_programs/OutputFolder.h"
#include "_programs/ProgramVersion.h"
#include "_programs/RunLevels.h"
#include "common/NumberText.h"
#include "evaluation/SegmentationList.h"
#include "hierarchy/HierarchyFile.h"
#include "image/image.h"
#include "view/ContactSheet.h"
#include "view/Saliency.h"
#include "view/SegmentationPicture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

using companion::Quoted;
using companion::Refuse;
using segmentation::SEGMENTATION;

// Turns the results of a segmentation run into picture files from the command line. main parses
// the arguments into a COptions, answers help and version, and hands the rest to Run, which has
// CheckArguments settle the mode, the number of files and the output name before it opens an
// input. Each picture mode fills one picture that Run saves at its end, while levels goes through
// WriteLevels and returns early. Bad usage and unusable input end in Refuse, and the code after
// such a call counts on it not returning.
const char* const kUsage =
    "Usage: quarrow-view boundaries [--colour R,G,B] [--thickness N] [--scale N]\n"
    "                   IMAGE SEGMENTS OUTPUT.png\n"
    "       quarrow-view regions [--scale N] SEGMENTS OUTPUT.png\n"
    "       quarrow-view sheet [--tiles mean|boundaries|regions|saliency] IMAGE RUN OUTPUT.png\n"
    "       quarrow-view ucm RUN OUTPUT.png\n"
    "       quarrow-view levels [--levels LIST] [--outputs KINDS] RUN.qtree PATTERN\n"
    "       quarrow-view curve TABLE... OUTPUT.png\n"
    "\n"
    "Draws the results of a segmentation run as pictures.\n"
    "\n"
    "  boundaries  the region boundaries of one level over the input image: each\n"
    "              pixel whose right or lower neighbour lies in another region,\n"
    "              black over light pixels and white over dark ones.\n"
    "              --colour: every boundary pixel in this colour instead, each\n"
    "              of R, G and B from 0 to 255. --thickness: lines 1 (the\n"
    "              default), 2 (both sides of each border) or 3 pixels wide.\n"
    "  regions     every region of one level in its own saturated colour, made\n"
    "              from the number of its first pixel in row order, so that a\n"
    "              region keeps its colour from level to level (the same\n"
    "              colours on every run).\n"
    "              --scale (boundaries and regions): enlarge by a whole factor\n"
    "              from 1 (the default) to 16, each pixel a square; boundaries\n"
    "              are drawn after the enlargement.\n"
    "  sheet       a contact sheet of a whole run: the input image as level 0,\n"
    "              then every level of the run, each tile labelled\n"
    "              \"level N: R regions\". --tiles: each region in the mean\n"
    "              colour of the image under it (the default), the boundaries\n"
    "              over the image, each region in its own colour, or the\n"
    "              boundaries of the level in their grey of the ucm picture. An\n"
    "              image whose longer side is below 120 pixels is enlarged by a\n"
    "              whole factor, one above 240 pixels shrunk to 240.\n"
    "  ucm         the saliency map of a whole run, on the doubled grid of\n"
    "              2 W - 1 by 2 H - 1 pixels for a W by H image: between two\n"
    "              neighbouring pixels, the share of the run's levels at which\n"
    "              they lie in different regions, darker the longer the\n"
    "              boundary lasts (white where they merge at level 1, black\n"
    "              where they never merge); every crossing as dark as the\n"
    "              darkest boundary beside it, the pixels themselves white.\n"
    "  levels      the level files of a run's hierarchy file, as the run writes\n"
    "              them for the output pattern PATTERN (such as out_%02d.png):\n"
    "              every level's segment-index file with its line in the list,\n"
    "              and its level image, byte for byte the run's own. --levels\n"
    "              (as 1,5,10-20,top) and --outputs (images, bsi or images,bsi)\n"
    "              choose as they do for quarrow; default: every level, both.\n"
    "  curve       the fragmentation curves of one or more tables (of\n"
    "              quarrow-eval fragmentation --csv, or its summary): each\n"
    "              table's best cut against the number of regions on a log\n"
    "              scale, its levels as marks, in its own colour, with a\n"
    "              legend that names the tables as given.\n"
    "\n"
    "  IMAGE       the run's input image: PGM, PPM, PNG or JPEG.\n"
    "  SEGMENTS    one level's segment-index file (\".bsi\", or \".seg\").\n"
    "  RUN         a run's hierarchy file (.qtree), or its list of segment-index\n"
    "              files (.sil), level 1 first; names in a list are taken\n"
    "              relative to the list's folder. A list that holds several runs\n"
    "              (a later run with the same output pattern appends to it; a run\n"
    "              ends where a name repeats) is drawn for its last run, whose\n"
    "              files are the ones on disk.\n"
    "  OUTPUT.png  the picture; its extension picks the format (.png; also .pgm,\n"
    "              .ppm, .pnm, .jpg, .jpeg).\n"
    "  -h, --help  print this text.\n"
    "  --version   print the version and those of the libraries it\n"
    "              was built with.\n"
    "\n"
    "Exit status: 0 when the picture (every level file) was written; 1 when it\n"
    "could not be written; 2 for a usage error or an input that is missing,\n"
    "unreadable or not of the image's size, reported in one line on standard error.\n";

// LevelTile tests for the first, second and fourth of these and draws regions for whatever is
// left, so a new style needs a branch of its own there as well as a word in ParseTileStyle.
enum TILE_STYLE { tiles_boundaries, tiles_mean, tiles_regions, tiles_saliency };

// What the command line asked for. The Given flags record that an option was present, even with
// its default value, so that CheckArguments can refuse "--scale 1" for a mode that has no scale.
struct COptions {
  std::string mMode;
  // The last one is the output picture or, for levels, the output pattern.
  std::vector<std::string> mFiles;  // the positional arguments after the mode
  TILE_STYLE mTiles = tiles_mean;
  bool mTilesGiven = false;
  view::CBoundaryStyle mBoundaries;
  bool mBoundaryStyleGiven = false;
  std::int32_t mScale = 1;
  bool mScaleGiven = false;
  CLevelChoice mLevelFiles;  // levels: which levels and kinds
  bool mLevelChoiceGiven = false;
  // Read by main before CheckArguments runs, so that help needs neither a mode nor files.
  bool mHelp = false;
  bool mVersion = false;
};

// The words must match exactly, in lower case. There is no return after the last line because
// Refuse does not come back.
TILE_STYLE ParseTileStyle(const std::string& text) {
  if (text == "boundaries") return tiles_boundaries;
  if (text == "mean") return tiles_mean;
  if (text == "regions") return tiles_regions;
  if (text == "saliency") return tiles_saliency;
  Refuse("--tiles must be mean, boundaries, regions or saliency, not " + Quoted(text));
}

// Limits the factor per side. At 16 the picture has 256 times the pixels, so Enlarged still has to
// check the total.
constexpr std::int32_t kMaxScale = 16;

/// A whole number (common/NumberText.h) from `least` to `most`; -1 when the
/// text is not one.
std::int32_t ReadWholeNumber(const std::string& text, std::int32_t least, std::int32_t most) {
  // The -1 can stand for failure only while `least` is 0 or more, as it is for both callers: 0 for
  // a colour channel, 1 in ParseWhole.
  std::int32_t value = -1;
  return quarrow::ReadWholeNumber(text, least, most, value) ? value : -1;
}

// Cuts the text at its commas, one piece per pass. For "255,128,0" the first pass finds the comma
// at 3 and reads "255", the second starts at 4, finds the comma at 7 and reads "128", and the
// third starts at 8 and takes the rest, "0".
view::CRgb ParseColour(const std::string& text) {
  const std::string need = "--colour needs R,G,B, three numbers from 0 to 255, not " + Quoted(text);
  std::int32_t channels[3];
  std::size_t start = 0;
  for (int c = 0; c < 3; ++c) {
    const std::size_t comma = text.find(',', start);
    // A comma must follow the first two numbers and must not follow the third: "1,2" is refused on
    // the second pass, "1,2,3,4" on the third.
    if ((c < 2) != (comma != std::string::npos)) Refuse(need);
    channels[c] = ReadWholeNumber(text.substr(start, c < 2 ? comma - start : std::string::npos), 0, 255);
    if (channels[c] < 0) Refuse(need);
    // On the last pass `comma` is npos and the sum wraps to 0, which does no harm because the loop
    // ends there.
    start = comma + 1;
  }
  view::CRgb colour;
  // The casts lose nothing, since each channel was held to 0 to 255 above.
  colour.r = static_cast<unsigned char>(channels[0]);
  colour.g = static_cast<unsigned char>(channels[1]);
  colour.b = static_cast<unsigned char>(channels[2]);
  return colour;
}

// Reads a number from 1 to `most`, so 0 is refused like any other bad text; `option` serves only
// to name the culprit in the message.
std::int32_t ParseWhole(const std::string& text, const std::string& option, std::int32_t most) {
  const std::int32_t value = ReadWholeNumber(text, 1, most);
  if (value < 0) Refuse(option + " needs a whole number from 1 to " + std::to_string(most) + ", not " + Quoted(text));
  return value;
}

/// The value of option `name`, given as "name value" or "name=value": false
/// when argv[a] is not that option; refused when the value is missing.
bool OptionValue(int argc, char** argv, int& a, const std::string& name, std::string& value) {
  // `a` is the caller's loop index. It moves only in the two-word form, so that the loop does not
  // meet the value again as an argument of its own. The next word is taken whatever it looks like:
  // "--scale --tiles" offers "--tiles" as the scale, which ParseWhole then refuses.
  const std::string arg = argv[a];
  if (arg == name) {
    if (a + 1 >= argc) Refuse(name + " needs a value (see --help)");
    value = argv[++a];
    return true;
  }
  // The comparison includes the "=", so a longer option that merely starts with the same letters
  // does not match. For "--scale=4" the eight characters "--scale=" agree and the value is "4";
  // "--scale=" yields an empty value and leaves the verdict to the option's parser.
  if (arg.compare(0, name.size() + 1, name + "=") != 0) return false;
  value = arg.substr(name.size() + 1);
  return true;
}

// Goes through the arguments once, from left to right. Options may stand before, between or after
// the positional arguments, and a repeated --scale, --thickness, --colour or --tiles keeps its
// last value. Whether an option suits the mode is left to CheckArguments, because the mode may
// come after it.
COptions ParseArguments(int argc, char** argv) {
  COptions options;
  std::string value;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    // A call that moves `a` also returns true and ends the chain, so `arg` still is the argument
    // at `a` for all the tests that follow a false result.
    if (OptionValue(argc, argv, a, "--colour", value)) {
      options.mBoundaries.mColour = ParseColour(value);
      options.mBoundaries.mFixedColour = true;
      options.mBoundaryStyleGiven = true;
    } else if (OptionValue(argc, argv, a, "--thickness", value)) {
      options.mBoundaries.mThickness = ParseWhole(value, "--thickness", view::kMaxBoundaryThickness);
      options.mBoundaryStyleGiven = true;
    } else if (OptionValue(argc, argv, a, "--scale", value)) {
      options.mScale = ParseWhole(value, "--scale", kMaxScale);
      options.mScaleGiven = true;
    } else if (OptionValue(argc, argv, a, "--levels", value)) {
      std::string reason;
      if (!ReadLevelList(value, options.mLevelFiles, reason)) Refuse("--levels " + Quoted(value) + ": " + reason);
      options.mLevelChoiceGiven = true;
    } else if (OptionValue(argc, argv, a, "--outputs", value)) {
      std::string reason;
      if (!ReadOutputKinds(value, options.mLevelFiles, reason)) Refuse("--outputs " + Quoted(value) + ": " + reason);
      // ReadOutputKinds can also choose the hierarchy file, but that is the input of levels and
      // not something it writes. A choice that leaves neither images nor segment-index files is
      // refused too, as there would be nothing to do.
      if (options.mLevelFiles.mHierarchyFile || (!options.mLevelFiles.mImages && !options.mLevelFiles.mSegmentIndexFiles))
        Refuse("--outputs " + Quoted(value) + ": levels writes images, bsi or images,bsi");
      options.mLevelChoiceGiven = true;
    } else if (arg == "-h" || arg == "--help") {
      options.mHelp = true;
    } else if (arg == "--version") {
      options.mVersion = true;
    } else if (arg == "--tiles") {
      // Handled without OptionValue so that the message for a missing value can list the styles.
      if (a + 1 >= argc) Refuse("--tiles needs mean, boundaries, regions or saliency");
      options.mTiles = ParseTileStyle(argv[++a]);
      options.mTilesGiven = true;
    } else if (arg.compare(0, 8, "--tiles=") == 0) {
      // 8 is the length of "--tiles=", here and in the test above.
      options.mTiles = ParseTileStyle(arg.substr(8));
      options.mTilesGiven = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // This must come after the known options, or it would refuse them as well. A lone "-" is one
      // character long and passes on as a mode or file name.
      Refuse("unknown option " + Quoted(arg) + " (see --help)");
    } else if (options.mMode.empty()) {
      // The first positional argument is the mode. It is stored unchecked, so that --help still
      // answers beside a mode that does not exist.
      options.mMode = arg;
    } else {
      options.mFiles.push_back(arg);
    }
  }
  return options;
}

/// The number of files a mode takes, and their names for messages.
void CheckArguments(const COptions& options) {
  // Once this returns, the mode is one of the six and mFiles has the entries that Run and
  // WriteLevels index without further tests. No input has been opened by then.
  const std::string& mode = options.mMode;
  if (mode.empty()) Refuse("no picture asked for: boundaries, regions, sheet, ucm, levels or curve (see --help)");
  std::size_t wanted;
  if (mode == "boundaries") {
    wanted = 3;
  } else if (mode == "regions") {
    wanted = 2;
  } else if (mode == "sheet") {
    wanted = 3;
  } else if (mode == "ucm") {
    wanted = 2;
  } else if (mode == "levels") {
    wanted = 2;
  } else if (mode == "curve") {
    // One table and the output are the least. With two files or more, `wanted` equals the number
    // given and the count below passes; with none or one it stays 2, and the message says "at
    // least 2 files".
    wanted = std::max<std::size_t>(2, options.mFiles.size());
  } else {
    Refuse("unknown picture " + Quoted(mode) + ": boundaries, regions, sheet, ucm, levels or curve (see --help)");
  }
  // An option that the mode would not use is refused rather than silently ignored, here and in the
  // next two tests.
  if (options.mLevelChoiceGiven && mode != "levels") Refuse("--levels and --outputs are options of levels only");
  if (options.mTilesGiven && mode != "sheet") Refuse("--tiles is an option of sheet only");
  if (options.mBoundaryStyleGiven && mode != "boundaries")
    Refuse("--colour and --thickness are options of boundaries only");
  if (options.mScaleGiven && mode != "boundaries" && mode != "regions")
    Refuse("--scale is an option of boundaries and regions only");
  if (options.mFiles.size() != wanted)
    Refuse(mode + " takes " + (mode == "curve" ? "at least " : "") + std::to_string(wanted) + " files, not " +
           std::to_string(options.mFiles.size()) + " (see --help)");
  // There is a last file, because every mode wants at least two and the count was just checked.
  const std::string& output = options.mFiles.back();
  if (mode == "levels") {
    if (!hierarchy::IsHierarchyFileName(options.mFiles[0]))
      Refuse(Quoted(options.mFiles[0]) + " is not a hierarchy file (its name must end in .qtree)");
    // `check` keeps the first failure, as the image format is looked at only when the pattern
    // itself is well formed. Both tests run whatever --outputs chose, so even "--outputs bsi"
    // needs a pattern that passes the image format test.
    PATTERN_CHECK check = CheckOutputPattern(output.c_str());
    if (check == pattern_ok) check = CheckOutputPatternImageFormat(output.c_str());
    if (check != pattern_ok) Refuse(PatternRefusalMessage(check, output.c_str()));
    return;
  }
  // The name is tested here so that a bad extension is refused before the inputs are read and
  // drawn, not when the picture is saved.
  if (!image::IsSupportedImageName(output.c_str()))
    Refuse("the picture " + Quoted(output) +
           " must be named .png (or .pgm, .ppm, .pnm, .jpg, .jpeg)");
}

// Returns the loaded image or refuses with the loader's reason, so callers need no test of their
// own.
image::TImage<unsigned char> LoadInputImage(const std::string& path) {
  image::TImage<unsigned char> loaded;
  std::string reason;
  if (!image::LoadImage(path.c_str(), loaded, reason))
    Refuse("cannot read the image " + Quoted(path) + ": " + reason);
  return loaded;
}

/// Refused unless the segmentation of `path` (of `width` by `height` pixels) is of the picture's size.
void CheckSize(const std::string& path, std::int32_t width, std::int32_t height, const std::string& imagePath,
               const image::TImagePointer<unsigned char>& picture) {
  // Width and height are compared one by one, since an equal number of pixels is not enough: 640 x
  // 480 against 480 x 640 is refused.
  if (width != picture.Width() || height != picture.Height())
    Refuse("size mismatch: " + Quoted(path) + " is " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels but the image " + Quoted(imagePath) + " is " +
           std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()));
}

/// A run's levels from its list or hierarchy file.
companion::CRunLevels ReadRun(const std::string& path) {
  if (!companion::CRunLevels::IsRunName(path))
    Refuse(Quoted(path) + " is not a run's list or hierarchy file (its name must end in .sil or .qtree)");
  return companion::CRunLevels(path);
}

/// Refused unless every level has the size of the first.
void CheckLevelSizes(const companion::CRunLevels& run) {
  // Used for ucm, which has no input image to compare with, so level 1 sets the size. DrawSheet
  // checks each level against the image instead.
  std::int32_t width = 0, height = 0;
  run.LevelSize(1, width, height);
  for (std::int32_t level = 2; level <= run.LevelCount(); ++level) {
    std::int32_t w = 0, h = 0;
    run.LevelSize(level, w, h);
    if (w != width || h != height)
      Refuse("size mismatch: " + Quoted(run.LevelName(level)) + " is " + std::to_string(w) + " x " +
             std::to_string(h) + " pixels but " + Quoted(run.LevelName(1)) + " is " + std::to_string(width) +
             " x " + std::to_string(height));
  }
}

/// The saliency counts of every level, whose sizes were checked.
view::CSaliencyCounter CountSaliency(companion::CRunLevels& run) {
  // The counter takes its size from level 1 and is then fed every level, so the sizes must have
  // been compared first: by CheckLevelSizes for ucm, by the CheckSize loop in DrawSheet. Callers
  // read the result as Grid() for the doubled grid or Pixels() for one value per pixel.
  std::int32_t width = 0, height = 0;
  run.LevelSize(1, width, height);
  view::CSaliencyCounter counter(width, height);
  for (std::int32_t level = 1; level <= run.LevelCount(); ++level) counter.AddLevel(run.Level(level));
  return counter;
}

/// The saliency picture of the pixels, where a boundary pixel of the level.
view::PICTURE SaliencyOfLevel(const std::vector<float>& pixels, const SEGMENTATION& level) {
  // Starts at 0, which stays the value of each pixel that is not on a boundary of this level.
  // `pixels` must have one entry per pixel of `level`, row by row: at width 5 the pixel x = 3, y =
  // 2 is entry 13.
  std::vector<float> kept(pixels.size(), 0.0f);
  for (std::int32_t y = 0; y < level.Height(); ++y)
    for (std::int32_t x = 0; x < level.Width(); ++x)
      if (view::IsBoundaryPixel(level, x, y)) kept[std::size_t(y) * level.Width() + x] = pixels[std::size_t(y) * level.Width() + x];
  view::PICTURE picture;
  view::SaliencyPicture(kept, level.Width(), level.Height(), picture);
  return picture;
}

/// One level's tile: the level in the chosen style at the tile's size;
/// `saliency` holds the pixels' saliency for the saliency tiles.
view::PICTURE LevelTile(const image::TImage<unsigned char>& input, const SEGMENTATION& level,
                        TILE_STYLE style, std::int32_t tileWidth, std::int32_t tileHeight,
                        const std::vector<float>& saliency) {
  // The level at tile size, which the boundary and region styles draw from. Colours are still
  // worked out from the full-size `level`, so they do not depend on the tile size.
  SEGMENTATION small;
  view::ResizeSegmentation(level, tileWidth, tileHeight, small);
  view::PICTURE tile;
  if (style == tiles_saliency) {
    // Drawn at full size and then resized, because `saliency` has an entry for each pixel of the
    // full-size level.
    view::ResizeImage(SaliencyOfLevel(saliency, level), tileWidth, tileHeight, tile);
  } else if (style == tiles_boundaries) {
    view::PICTURE resized;
    view::ResizeImage(input, tileWidth, tileHeight, resized);
    view::ToColourPicture(resized, tile);
    // Drawn after the image was resized, so that the lines are not shrunk or enlarged along with
    // it.
    view::DrawBoundaries(small, tile);
  } else if (style == tiles_mean) {
    // The colours are listed by the regions of `level` but painted through `small`, so this and
    // the regions style rely on ResizeSegmentation keeping the region numbers.
    view::PaintRegions(small, view::MeanColours(input, level), tile);
  } else {
    view::PaintRegions(small, view::FirstPixelColours(level), tile);
  }
  return tile;
}

// Loads the image and the run, checks all sizes, and only then draws: tile 0 from the image, the
// others level by level through LevelTile.
view::PICTURE DrawSheet(const std::string& imagePath, const std::string& runPath, TILE_STYLE style) {
  const image::TImage<unsigned char> input = LoadInputImage(imagePath);
  companion::CRunLevels run = ReadRun(runPath);
  // Every level is checked before the first tile is drawn, so that a mismatch in the last level
  // does not surface after the work on the others.
  for (std::int32_t level = 1; level <= run.LevelCount(); ++level) {
    std::int32_t width = 0, height = 0;
    run.LevelSize(level, width, height);
    CheckSize(run.LevelName(level), width, height, imagePath, input);
  }

  std::int32_t tileWidth = 0, tileHeight = 0;
  view::TileSize(input.Width(), input.Height(), tileWidth, tileHeight);
  // One tile more than there are levels: the image takes index 0, so level l sits at index l.
  std::vector<view::CSheetTile> tiles(static_cast<std::size_t>(run.LevelCount()) + 1);
  view::PICTURE resized;
  view::ResizeImage(input, tileWidth, tileHeight, resized);
  view::ToColourPicture(resized, tiles[0].mPicture);
  // At level 0 each pixel counts as a region of its own, so a 640 x 480 image is labelled with
  // 307200 regions.
  tiles[0].mLabel = view::LevelLabel(0, input.Width() * input.Height());
  std::vector<float> saliency;
  // The saliency depends on all levels together, so this style takes a full pass over the run
  // before the tile loop. For the other styles the vector stays empty, and LevelTile does not read
  // it.
  if (style == tiles_saliency) saliency = CountSaliency(run).Pixels();
  for (std::int32_t l = 1; l <= run.LevelCount(); ++l) {
    const SEGMENTATION level = run.Level(l);
    tiles[l].mPicture = LevelTile(input, level, style, tileWidth, tileHeight, saliency);
    // Counted on the full-size level, because a small region can vanish from a shrunken tile.
    tiles[l].mLabel = view::LevelLabel(l, view::CountRegions(level));
  }
  view::PICTURE sheet;
  view::ComposeContactSheet(tiles, sheet);
  return sheet;
}

/// The segmentation enlarged by the factor (itself for 1); refused when the
/// picture would hold more samples than an image can.
SEGMENTATION Enlarged(const SEGMENTATION& regions, std::int32_t factor) {
  if (factor == 1) return regions;
  // Widened before the multiplication, so that the sides and their product cannot overflow before
  // they are tested.
  const std::int64_t width = std::int64_t(regions.Width()) * factor, height = std::int64_t(regions.Height()) * factor;
  // The division by 3 allows for three colour samples per pixel and gives a limit of 715827882
  // pixels. A 4000 x 3000 level at factor 7 has 588000000 and passes; at factor 8 it has 768000000
  // and is refused.
  if (width * height > INT32_MAX / 3)
    Refuse("--scale " + std::to_string(factor) + " would make a picture of " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels, more than it can hold");
  SEGMENTATION enlarged;
  // The casts back to 32 bits are exact, since the product of the two sides passed the limit
  // above.
  view::ResizeSegmentation(regions, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), enlarged);
  return enlarged;
}

/// The level files of a hierarchy file; 1 when one could not be written.
int WriteLevels(const COptions& options) {
  const std::string& pattern = options.mFiles[1];
  // An output folder that cannot be used counts as a failure to write. It is therefore printed
  // here with status 1 and does not go through Refuse, which stands for status 2.
  const std::string folderRefusal = OutputFolderRefusal(pattern);
  if (!folderRefusal.empty()) {
    std::cerr << "quarrow-view: " << folderRefusal << '\n';
    return 1;
  }
  return companion::WriteHierarchyLevelFiles(options.mFiles[0], pattern, options.mLevelFiles, std::cerr) ? 0 : 1;
}

// Checks the options, draws the picture of the chosen mode and saves it; the result is the exit
// status. The last branch takes sheet without testing for it, which holds because CheckArguments
// has refused unknown modes.
int Run(const COptions& options) {
  CheckArguments(options);
  // Leaves before the shared saving step below, since the last argument of levels is a pattern and
  // not the name of one picture.
  if (options.mMode == "levels") return WriteLevels(options);
  const std::vector<std::string>& files = options.mFiles;
  view::PICTURE picture;
  if (options.mMode == "boundaries") {
    const image::TImage<unsigned char> input = LoadInputImage(files[0]);
    std::int32_t width = 0, height = 0;
    // The size is read on its own first, so that a mismatch is refused before the level is loaded
    // and enlarged.
    companion::ReadSegmentSize(files[1], width, height);
    CheckSize(files[1], width, height, files[0], input);
    const SEGMENTATION regions = Enlarged(companion::LoadSegments(files[1]), options.mScale);
    if (options.mScale == 1) {
      view::ToColourPicture(input, picture);
    } else {
      view::PICTURE enlarged;
      // The image is brought to the size of the enlarged level, so that the two match pixel for
      // pixel when the boundaries are drawn.
      view::ResizeImage(input, regions.Width(), regions.Height(), enlarged);
      view::ToColourPicture(enlarged, picture);
    }
    // Comes after the enlargement, so --thickness counts pixels of the output: a line of 1 stays
    // one pixel wide at scale 16.
    view::DrawBoundaries(regions, picture, options.mBoundaries);
  } else if (options.mMode == "regions") {
    // Colours from the level as it is, so that every scale shows the same.
    const SEGMENTATION regions = companion::LoadSegments(files[0]);
    // A region whose first pixel is x = 0, y = 1 at width 10 has number 10. Enlarged by 2 it would
    // start at y = 2 of width 20, number 40, and so get another colour.
    view::PaintRegions(Enlarged(regions, options.mScale), view::FirstPixelColours(regions), picture);
  } else if (options.mMode == "ucm") {
    companion::CRunLevels run = ReadRun(files[0]);
    CheckLevelSizes(run);
    const view::CSaliencyCounter counter = CountSaliency(run);
    // A row of W pixels has W - 1 gaps between them, so W = 3 gives 5 columns. The limit is the
    // one in Enlarged: a 20000 x 10000 run would need 39999 x 19999 = 799940001 pixels and is
    // refused.
    const std::int64_t width = 2 * std::int64_t(counter.Width()) - 1, height = 2 * std::int64_t(counter.Height()) - 1;
    if (width * height > INT32_MAX / 3)
      Refuse("the saliency map would be a picture of " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels, more than it can hold");
    // Plain 32-bit arithmetic is enough here, because the same sides passed the limit above.
    view::SaliencyPicture(counter.Grid(), 2 * counter.Width() - 1, 2 * counter.Height() - 1, picture);
  } else if (options.mMode == "curve") {
    std::vector<view::CCurveSeries> curves;
    // Stops one short of the end, as the last file is the output picture.
    for (std::size_t i = 0; i + 1 < files.size(); ++i) curves.push_back(companion::ReadFragmentationCurve(files[i]));
    view::DrawCurvePicture(curves, companion::kFragmentationLineText, companion::kFragmentationMarkText, picture);
  } else {
    picture = DrawSheet(files[0], files[1], options.mTiles);
  }
  const std::string& output = files.back();
  // The inputs were good at this point, so a failure is reported here with status 1 instead of
  // being refused.
  if (!image::SaveImage(output.c_str(), picture)) {
    std::cerr << "quarrow-view: cannot write the picture " << Quoted(output) << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

// Parsing runs inside the guard too, because ParseArguments can already refuse. The value the
// lambda returns is the program's status.
int main(int argc, char** argv) {
  return companion::RunGuarded("quarrow-view", [&] {
    const COptions options = ParseArguments(argc, argv);
    // Help wins when both help and version are asked for. Since all arguments are parsed first, an
    // unknown option beside --help is still refused.
    if (options.mHelp) {
      std::cout << kUsage;
      return 0;
    }
    if (options.mVersion) {
      PrintVersion(std::cout, "quarrow-view");
      return 0;
    }
    return Run(options);
  });
}
