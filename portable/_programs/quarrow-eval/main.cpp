// quarrow-eval: scores every level of a segmentation run against human
// ground-truth segmentations of the same image, and summarises the per-image
// tables of a dataset. Results go to standard output; a usage error or bad
// input is one line on standard error and exit status 2.

#include "_programs/CompanionErrors.h"
#include "_programs/CompanionInput.h"
#include "_programs/FragmentationCommand.h"
#include "_programs/ProgramVersion.h"
#include "_programs/RunLevels.h"
#include "common/MemoryRoom.h"
#include "common/NumberText.h"
#include "evaluation/BlockBoundaries.h"
#include "evaluation/DatasetSummary.h"
#include "evaluation/FragmentationTable.h"
#include "evaluation/EvaluationProtocol.h"
#include "evaluation/EvaluationReport.h"
#include "evaluation/HierarchyEvaluation.h"
#include "evaluation/LevelEvaluation.h"
#include "evaluation/MatchingMemory.h"
#include "evaluation/Labelling.h"
#include "evaluation/ScoreTable.h"
#include "evaluation/SegmentationList.h"
#include "evaluation/SummaryReport.h"
#include "hierarchy/HierarchyFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <utility>
#include <iostream>
#include <string>
#include <vector>

namespace {

using companion::Quoted;
using companion::Refuse;

// Turns command-line arguments into scores of segmentations against ground truths, or into
// summaries of the tables such runs print. main picks one of three paths: the two subcommands
// parse their own arguments, while ParseArguments fills a COptions for Run. Run lists the levels,
// compares image sizes, prepares the ground truths, checks the memory that matching would take,
// and only then scores and prints. Hierarchy files opened on the way live in one deque that the
// CLevelFile entries point into, so it has to outlive them. Errors leave through Refuse, and the
// code after a call relies on it not returning.
const char* const kUsage =
    "Usage: quarrow-eval [--csv] [--tolerance N] SEGMENTATION... --gt TRUTH...\n"
    "       quarrow-eval --protocol standard [--csv] [--max-dist F] SEGMENTATION... --gt TRUTH...\n"
    "       quarrow-eval summary [--csv] [--by levels|regions|scale] [--curve FILE] TABLE...\n"
    "       quarrow-eval fragmentation [--max-regions K] [--csv] RUN --gt TRUTH...\n"
    "\n"
    "Scores every level of a segmentation against one or more human ground\n"
    "truths of the same image, each score averaged over the ground truths; or,\n"
    "with summary, the whole dataset from the per-image tables.\n"
    "\n"
    "  SEGMENTATION   a run's \".sil\" list or \".qtree\" hierarchy file, or\n"
    "                 \".bsi\" (or \".seg\") files, one per level. Levels are\n"
    "                 numbered 1, 2, ... in the order of the files; for a list or\n"
    "                 a hierarchy file that is the pyramid level. Names in\n"
    "                 a list are taken relative to the list's folder. A list that\n"
    "                 holds several runs (a later run with the same output pattern\n"
    "                 appends to it; a run ends where a name repeats) is evaluated\n"
    "                 for its last run only, whose files are the ones on disk.\n"
    "  --gt TRUTH...  ground-truth \".seg\" or \".bsi\" files: every argument after\n"
    "                 --gt that is not an option.\n"
    "  --tolerance N  boundary matching radius in pixels (default 2), a number\n"
    "                 >= 0: a boundary pixel is matched when a boundary pixel of\n"
    "                 the other segmentation lies within N pixels of it.\n"
    "  --csv          print only the table, as CSV with the heading\n"
    "                 level,regions,pri,vi,covering,precision,recall,f,file\n"
    "  --protocol P   simple (the default, described here) or standard: the\n"
    "                 measures as the standard benchmark computes them. VI in\n"
    "                 bits; boundaries by the 2 by 2 block rule, thinned, matched\n"
    "                 one to one (most pairs, then least total distance); a level\n"
    "                 pixel counts as matched if any ground truth matches it,\n"
    "                 recall and covering pool the counts of all ground truths.\n"
    "                 The CSV adds the counts a dataset summary needs, and for\n"
    "                 a hierarchy file that holds them its levels' scales.\n"
    "  --max-dist F   standard protocol: the farthest a matched pair may lie\n"
    "                 apart, as a fraction of the image diagonal (default 0.0075).\n"
    "  -h, --help     print this text.\n"
    "  --version      print the version and those of the libraries it\n"
    "                 was built with.\n"
    "\n"
    "summary: TABLE... are the per-image tables of --protocol standard --csv, one\n"
    "per image. For each measure it prints ODS, the dataset score at the one\n"
    "level best for the whole set (with --by regions: the one region count; each\n"
    "image takes its first level with at most that many regions; with --by scale:\n"
    "the one scale of the build, each image taking its last level at or below\n"
    "it; the tables need a scale column), and OIS, each\n"
    "image at its own best level. Boundary and covering counts are pooled over\n"
    "the images, PRI and VI averaged; precision and recall are those where F is\n"
    "best. --csv prints measure,ods,ods_at,ois rows; --curve FILE writes the\n"
    "dataset's precision-recall curve, one row per level (or region count, scale).\n"
    "\n"
    "fragmentation: for every k from 1 to K (default 1000), the best score of a\n"
    "cut of the run's tree (RUN: its .sil list or .qtree hierarchy file) with\n"
    "exactly k regions, and beside it the score of the level with k regions\n"
    "where a level has exactly k. A cut takes regions of any levels; a region\n"
    "scores its pixels times its best overlap (intersection over union) with a\n"
    "region of each ground truth, averaged over them, and a cut the sum over\n"
    "its regions over all pixels. --csv prints regions,best_cut,level rows.\n"
    "Time grows with K times the regions of level 1; memory with the regions.\n"
    "summary of fragmentation tables (found by their columns) prints the\n"
    "dataset's mean curve in the same form.\n"
    "\n"
    "Per level: the number of regions; PRI, probabilistic Rand index (higher is\n"
    "better); VI, variation of information in nats, or bits for the standard\n"
    "protocol (lower is better); covering, segmentation covering of the ground\n"
    "truth by the level (higher is better); P, R, F, boundary precision, recall\n"
    "and F-measure (higher is better; F is that of P and R). Then the best level\n"
    "by PRI, VI, covering and F, ties going to the lower level.\n"
    "docs/evaluation.md has the formulas.\n"
    "\n"
    "Exit status: 0 on success; 2 for a usage error or input that cannot be read\n"
    "or does not match in size, reported in one line on standard error; 1 when\n"
    "the summary's curve file cannot be written.\n";

/// Flushes what was printed; an output that could not take it is refused
/// rather than reported as a success.
int FinishOutput() {
  // std::cout buffers, so a full disk may show only when the buffer is written out. Flushing first
  // makes the test below cover the last bytes too; without it a truncated table could still end in
  // status 0.
  std::cout.flush();
  if (!std::cout) Refuse("cannot write the results to standard output");
  return 0;
}

// What ParseArguments gathers for the scoring path. The two Given flags serve twice: they catch an
// option that is repeated, and they let the final protocol check tell an explicit value from the
// default, even when both are the same number.
struct COptions {
  std::vector<std::string> mSegmentations;
  // The first entry sets the image size that the other inputs are compared with.
  std::vector<std::string> mTruths;
  evaluation::CProtocol mProtocol;
  bool mToleranceGiven = false;
  bool mMaxDistanceGiven = false;
  bool mCsv = false;
  bool mHelp = false;
  bool mVersion = false;
};

/// A segment-index file to evaluate and the level it stands for; or a
/// level of a hierarchy file (`mRun`, its level `mRunLevel`).
struct CLevelFile {
  // The number in the report, counted from 1 across all arguments, so it differs from mRunLevel
  // when other levels come before the hierarchy file.
  std::int32_t mLevel;
  std::string mPath;
  // Not owned: points into the deque that ListLevelFiles fills. Null means the level is loaded
  // from the file at mPath; otherwise mPath is only a name for reports and messages.
  companion::CRunLevels* mRun = nullptr;
  std::int32_t mRunLevel = 0;
};

// A number: a decimal number (common/NumberText.h), so finite and >= 0.
double ParseNumber(const std::string& text, const std::string& need) {
  // `need` already says what is accepted, so the message is that text followed by the rejected
  // one. The upper limit is the largest double, so no finite number is too large.
  double value = 0.0;
  if (!quarrow::ReadDecimalNumber(text, 0.0, std::numeric_limits<double>::max(), value)) Refuse(need + ", not " + Quoted(text));
  return value;
}

// The value of option `name` given as "name value" or "name=value": false
// if `argv[a]` is not that option; refused if the value is missing.
bool OptionValue(int argc, char** argv, int& a, const std::string& name, const std::string& need,
                 std::string& value) {
  const std::string arg = argv[a];
  if (arg == name) {
    // The next argument is taken whatever it looks like: "--tolerance --csv" yields the value
    // --csv, and judging it is left to the caller.
    if (a + 1 >= argc) Refuse(need);
    // Advancing the caller's index steps over the value, which its loop would otherwise read again
    // as an argument of its own.
    value = argv[++a];
    return true;
  }
  // Comparing the name together with the equals sign keeps a longer option that begins the same
  // from matching. For "--tolerance=3" the first 12 characters are equal and the rest, "3", is the
  // value; an argument shorter than that compares unequal.
  if (arg.compare(0, name.size() + 1, name + "=") != 0) return false;
  // Can be empty, as for "--curve=": this form reports no missing value, so callers have to deal
  // with an empty text.
  value = arg.substr(name.size() + 1);
  return true;
}

// Options anywhere; positional arguments are segmentations until --gt, ground truths after.
COptions ParseArguments(int argc, char** argv) {
  // These texts serve both for a missing value, in OptionValue, and for one that is given but not
  // accepted.
  const std::string needTolerance = "--tolerance needs a decimal number of pixels >= 0";
  const std::string needMaxDistance = "--max-dist needs a decimal fraction of the image diagonal >= 0";
  const std::string needProtocol = "--protocol needs simple or standard";
  COptions options;
  // `truths` stays set once --gt was seen, so "a.seg --gt b.seg --csv c.seg" makes both b.seg and
  // c.seg ground truths.
  bool truths = false, protocolGiven = false;
  std::string value;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "-h" || arg == "--help") {
      // Only noted, so parsing goes on: an unknown option later on the line is refused even though
      // help was asked for.
      options.mHelp = true;
    } else if (arg == "--version") {
      options.mVersion = true;
    } else if (arg == "--csv") {
      options.mCsv = true;
    } else if (arg == "--gt") {
      truths = true;
    } else if (OptionValue(argc, argv, a, "--tolerance", needTolerance, value)) {
      if (options.mToleranceGiven) Refuse("--tolerance was given before");
      options.mProtocol.mTolerance = ParseNumber(value, needTolerance);
      options.mToleranceGiven = true;
    } else if (OptionValue(argc, argv, a, "--max-dist", needMaxDistance, value)) {
      if (options.mMaxDistanceGiven) Refuse("--max-dist was given before");
      options.mProtocol.mMaxDistance = ParseNumber(value, needMaxDistance);
      options.mMaxDistanceGiven = true;
    } else if (OptionValue(argc, argv, a, "--protocol", needProtocol, value)) {
      // A separate flag is needed because an explicit "simple" leaves the same kind as saying
      // nothing.
      if (protocolGiven) Refuse("--protocol was given before");
      protocolGiven = true;
      if (value != "simple" && value != "standard") Refuse(needProtocol + ", not " + Quoted(value));
      options.mProtocol.mKind = value == "simple" ? evaluation::protocol_simple : evaluation::protocol_standard;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // Comes after the known options, so only unknown ones get here; a negative number after
      // --tolerance was already consumed as its value. A lone "-" has size 1 and counts as a file
      // name.
      Refuse("unknown option " + Quoted(arg) + " (see --help)");
    } else {
      (truths ? options.mTruths : options.mSegmentations).push_back(arg);
    }
  }
  // Tested after the loop because options come in any order: "--tolerance 3 --protocol standard"
  // has to be refused just like the reverse.
  const bool standard = options.mProtocol.mKind == evaluation::protocol_standard;
  if (standard && options.mToleranceGiven)
    Refuse("--tolerance belongs to the simple protocol; --protocol standard takes --max-dist");
  if (!standard && options.mMaxDistanceGiven)
    Refuse("--max-dist belongs to --protocol standard");
  return options;
}

// The level files named by the segmentation arguments, numbered from 1;
// `runs` keeps the hierarchy files they name.
std::vector<CLevelFile> ListLevelFiles(const COptions& options, std::vector<std::string>& notes,
                                       std::deque<companion::CRunLevels>& runs) {
  std::vector<CLevelFile> files;
  for (const std::string& arg : options.mSegmentations) {
    if (hierarchy::IsHierarchyFileName(arg)) {
      // A deque leaves its elements in place when it grows at the end, so the &run stored below
      // stays valid when a later argument adds another hierarchy file. A vector could move them
      // and leave earlier entries dangling.
      companion::CRunLevels& run = runs.emplace_back(arg);
      notes.push_back("hierarchy file " + arg + ": " + std::to_string(run.LevelCount()) + " levels");
      // Numbering continues over the arguments: after a list of three files, a hierarchy file of
      // four levels gets mLevel 4 to 7 with mRunLevel 1 to 4.
      for (std::int32_t level = 1; level <= run.LevelCount(); ++level)
        files.push_back({std::int32_t(files.size()) + 1, run.LevelName(level), &run, level});
      continue;
    }
    if (!evaluation::IsSegmentationListName(arg)) {
      files.push_back({std::int32_t(files.size()) + 1, arg});
      continue;
    }
    evaluation::CSegmentationList list;
    if (!evaluation::ReadSegmentationList(arg, list)) Refuse("cannot read the list " + Quoted(arg));
    // Without this an empty list would drop out silently, or leave the run with no levels to
    // score.
    if (list.mFiles.empty()) Refuse("the list " + Quoted(arg) + " names no segment-index files");
    std::string note = "list " + arg + ": " + std::to_string(list.mFiles.size()) + " levels";
    if (list.mRunCount > 1)
      note += ", the last of " + std::to_string(list.mRunCount) + " runs in it (from line " +
              std::to_string(list.mFirstLine) + ")";
    // Notes are gathered here and handed to the report heading by Run, so nothing is printed
    // before the inputs have been checked.
    notes.push_back(note);
    for (const std::string& path : list.mFiles) files.push_back({std::int32_t(files.size()) + 1, path});
  }
  return files;
}

// Every file must exist, be readable so far and show an image of the first ground truth's size.
void CheckSizes(const COptions& options, const std::vector<CLevelFile>& levels,
                std::int32_t& width, std::int32_t& height) {
  // Needs at least one ground truth, which Run makes sure of before the call.
  companion::ReadSegmentSize(options.mTruths[0], width, height);
  // Separate from `check` because a level of a hierarchy file has no file of its own to read: its
  // size comes from the run, and only the comparison is shared.
  auto checkSize = [&](const std::string& path, std::int32_t w, std::int32_t h) {
    if (w != width || h != height)
      Refuse("size mismatch: " + Quoted(path) + " is " + std::to_string(w) + " x " +
             std::to_string(h) + " pixels but " + Quoted(options.mTruths[0]) + " is " +
             std::to_string(width) + " x " + std::to_string(height));
  };
  auto check = [&](const std::string& path) {
    std::int32_t w = 0, h = 0;
    companion::ReadSegmentSize(path, w, h);
    checkSize(path, w, h);
  };
  for (const std::string& path : options.mTruths) check(path);
  for (const CLevelFile& level : levels) {
    if (!level.mRun) {
      check(level.mPath);
      continue;
    }
    std::int32_t w = 0, h = 0;
    level.mRun->LevelSize(level.mRunLevel, w, h);
    checkSize(level.mPath, w, h);
  }
}

// The standard protocol's matching holds every pair of boundary pixels within
// reach. When even the most it could hold (every truth pixel paired with
// every pixel in reach) does not fit the memory the process may use, the
// pairs of each level are counted, and a level whose matching would not fit
// is refused before any level is scored.
void CheckMatchingMemory(const COptions& options, const std::vector<CLevelFile>& levelFiles,
                         const std::vector<evaluation::CGroundTruth>& truths, std::int32_t width,
                         std::int32_t height) {
  if (options.mProtocol.mKind != evaluation::protocol_standard) return;
  // In pixels. As the help gives it, the distance is a fraction of the diagonal: a 481 x 321 image
  // has a diagonal of about 578.3 pixels, so the default 0.0075 reaches about 4.3.
  const double reach = evaluation::MatchingReach(options.mProtocol.mMaxDistance, width, height);
  const quarrow::CMemoryRoom room = quarrow::MemoryRoom();
  // The pairs take both address space and physical memory, so the tighter of the two limits
  // counts.
  const std::uint64_t available = std::min(room.mAddressSpace, room.mPhysical);
  // The largest count and not the sum, because a level is measured against one ground truth at a
  // time, as in the loop further down.
  std::int64_t mostTruthPixels = 0;
  for (const evaluation::CGroundTruth& truth : truths)
    mostTruthPixels = std::max<std::int64_t>(mostTruthPixels, truth.mThinBoundary.Count());
  // An upper bound that needs nothing from the levels, so none is loaded when it fits. With 5000
  // truth pixels and 61 offsets in reach it is 305000 pairs, times the bytes of a pair, however
  // the level looks. Taken in double because a product of three large factors could overflow an
  // integer, and a bound need not be exact.
  const double most = double(mostTruthPixels) * double(evaluation::OffsetsWithinReach(reach, width, height)) *
                      double(evaluation::kMatchingBytesPerPair);
  if (most <= double(available)) return;

  evaluation::CLabelling level;
  evaluation::PIXEL_MARKS thin;
  evaluation::CBoundaryPixels levelPixels;
  // This pass prepares each level only to count its pairs and keeps none of the results. The extra
  // work is spent so that a level that does not fit is found before time goes into scoring the
  // ones ahead of it.
  for (const CLevelFile& file : levelFiles) {
    evaluation::MakeLabelling(file.mRun ? file.mRun->Level(file.mRunLevel) : companion::LoadSegments(file.mPath), level);
    evaluation::MarkThinBoundaries(level, thin);
    evaluation::ListBoundaryPixels(thin, width, height, levelPixels);
    for (std::size_t t = 0; t < truths.size(); ++t) {
      const std::uint64_t need = std::uint64_t(evaluation::PairsWithinReach(levelPixels, truths[t].mThinBoundary,
                                                                            reach)) *
                                 evaluation::kMatchingBytesPerPair;
      if (need <= available) continue;
      char needText[32], roomText[32], reachText[32];
      std::snprintf(reachText, sizeof reachText, "%g", reach);
      // Rounding the need up and the room down keeps the first figure from reading as less than
      // the second when the two are close.
      Refuse("matching the boundaries within " + std::string(reachText) + " pixels needs about " +
             quarrow::MemoryAmountText(need, quarrow::round_up, needText) + " for " + Quoted(file.mPath) +
             " against " + Quoted(options.mTruths[t]) + ", more than the " +
             quarrow::MemoryAmountText(available, quarrow::round_down, roomText) +
             " this process may use; a smaller --max-dist needs less");
    }
  }
}

// The levels as one hierarchy when they nest: a hierarchy file's own when
// it is the only segmentation, else made from the segment-index files
// (those of lists and loose ones) when none is a hierarchy file's. Null
// otherwise.
const hierarchy::CHierarchy* NestedLevelsOf(const std::vector<CLevelFile>& levelFiles,
                                            std::deque<companion::CRunLevels>& runs, hierarchy::CHierarchy& built) {
  // Filled by the calls below but not reported: levels that do not nest are no error here, they
  // are scored one by one instead.
  std::string reason;
  // The count test notices other segmentations beside the one hierarchy file: a run of 10 levels
  // plus a loose file makes 11 entries, so the result is null, as the file's own tree would lack
  // the eleventh.
  if (!runs.empty()) return runs.size() == 1 && levelFiles.size() == std::size_t(runs.front().LevelCount())
                                ? runs.front().Nested(reason)
                                : nullptr;
  std::vector<std::string> paths;
  for (const CLevelFile& file : levelFiles) paths.push_back(file.mPath);
  // The result points to the caller's `built`, or in the branch above to what the run hands out,
  // so the caller has to keep both `built` and `runs` while using it.
  return companion::NestedLevels(paths, built, reason) ? &built : nullptr;
}

// The build's scale of every level read from a hierarchy file that has them.
void AddScales(const std::vector<CLevelFile>& levelFiles, std::vector<evaluation::CLevelResult>& results) {
  // One index serves both vectors, so `results` has to hold an entry for every level file in the
  // same order; both branches of ScoreLevels fill it that way.
  for (std::size_t i = 0; i < levelFiles.size(); ++i) {
    const companion::CRunLevels* run = levelFiles[i].mRun;
    // Levels from segment-index files, or from hierarchy files without scales, are passed over, so
    // one result list can mix levels with and without a scale.
    if (!run || !run->Hierarchy().mScales) continue;
    results[i].mHasScale = true;
    // mRunLevel counts from 1 and mLevels from 0: level 3 is element 2.
    results[i].mScale = run->Hierarchy().mLevels[static_cast<std::size_t>(levelFiles[i].mRunLevel - 1)].mScale;
  }
}

// Levels that nest (a run's) are scored up their merge tree; any others one
// by one. Both give the same numbers.
std::vector<evaluation::CLevelResult> ScoreLevels(const std::vector<CLevelFile>& levelFiles,
                                                  std::deque<companion::CRunLevels>& runs,
                                                  const std::vector<evaluation::CGroundTruth>& truths,
                                                  const evaluation::CProtocol& protocol) {
  std::vector<evaluation::CLevelResult> results;
  // Declared outside the if because `tree` may point to it for as long as the scoring takes.
  hierarchy::CHierarchy built;
  if (const hierarchy::CHierarchy* tree = NestedLevelsOf(levelFiles, runs, built)) {
    const std::vector<evaluation::CLevelScores> scores = evaluation::EvaluateHierarchy(*tree, truths, protocol);
    // Pairs scores with level files by position, which holds only when the tree has exactly the
    // listed levels in their order; NestedLevelsOf returns null for a mix for that reason.
    for (std::size_t i = 0; i < levelFiles.size(); ++i)
      results.push_back({levelFiles[i].mLevel, levelFiles[i].mPath, scores[i]});
    AddScales(levelFiles, results);
    return results;
  }
  // Both objects live outside the loop so that their storage can be reused from level to level.
  evaluation::CLabelling level;
  evaluation::CEvaluationScratch scratch;
  for (const CLevelFile& file : levelFiles) {
    evaluation::MakeLabelling(file.mRun ? file.mRun->Level(file.mRunLevel) : companion::LoadSegments(file.mPath),
                              level);
    results.push_back({file.mLevel, file.mPath, evaluation::EvaluateLevel(level, truths, protocol, scratch)});
  }
  AddScales(levelFiles, results);
  return results;
}

// Checks all inputs, prepares the ground truths, scores the levels, prints.
int Run(const COptions& options) {
  if (options.mSegmentations.empty()) Refuse("no segmentation given (see --help)");
  // CheckSizes reads the first ground truth without a test of its own, so an empty list has to
  // stop here.
  if (options.mTruths.empty()) Refuse("no ground truth given: put the files after --gt");

  std::vector<std::string> notes;
  // Owns the opened hierarchy files for the whole of Run, since levelFiles holds pointers into it.
  std::deque<companion::CRunLevels> runs;
  const std::vector<CLevelFile> levelFiles = ListLevelFiles(options, notes, runs);
  std::int32_t width = 0, height = 0;
  // From here on one width and height hold for all inputs, which the later steps take for granted.
  CheckSizes(options, levelFiles, width, height);

  std::vector<evaluation::CGroundTruth> truths(options.mTruths.size());
  for (std::size_t t = 0; t < truths.size(); ++t) {
    // A new object for each ground truth, because it is moved from below and its contents cannot
    // be counted on afterwards.
    evaluation::CLabelling labelling;
    evaluation::MakeLabelling(companion::LoadSegments(options.mTruths[t]), labelling);
    evaluation::PrepareGroundTruth(std::move(labelling), options.mProtocol, truths[t]);
  }

  // Has to follow the preparation, because it counts the thinned boundary pixels of the ground
  // truths, and to precede the scoring, where the memory would be taken.
  CheckMatchingMemory(options, levelFiles, truths, width, height);
  const std::vector<evaluation::CLevelResult> results =
      ScoreLevels(levelFiles, runs, truths, options.mProtocol);

  evaluation::CReportHeading heading;
  heading.mNotes = notes;
  heading.mTruthCount = truths.size();
  heading.mWidth = width;
  heading.mHeight = height;
  heading.mProtocol = options.mProtocol;
  evaluation::PrintEvaluation(std::cout, heading, results, options.mCsv);
  return FinishOutput();
}

// quarrow-eval summary [--csv] [--by levels|regions|scale] [--curve FILE] TABLE...:
// every table is read and checked before anything is written.
int RunSummary(int argc, char** argv) {
  const std::string needAxis = "--by needs levels, regions or scale";
  const std::string needCurve = "--curve needs a file name";
  bool csv = false, axisGiven = false;
  evaluation::SUMMARY_AXIS axis = evaluation::axis_level;
  std::string curve, value;
  std::vector<std::string> paths;
  // Starts at 2 because argv[1] is the word "summary".
  for (int a = 2; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "-h" || arg == "--help") {
      // Unlike in ParseArguments, help is printed at once: arguments after it are not looked at,
      // while an unknown option before it has already been refused.
      std::cout << kUsage;
      return 0;
    } else if (arg == "--csv") {
      csv = true;
    } else if (OptionValue(argc, argv, a, "--by", needAxis, value)) {
      if (axisGiven) Refuse("--by was given before");
      axisGiven = true;
      if (value != "levels" && value != "regions" && value != "scale") Refuse(needAxis + ", not " + Quoted(value));
      // Other words were refused just above, so the last arm can only mean scale.
      axis = value == "levels" ? evaluation::axis_level
             : value == "regions" ? evaluation::axis_regions
                                  : evaluation::axis_scale;
    } else if (OptionValue(argc, argv, a, "--curve", needCurve, value)) {
      if (!curve.empty()) Refuse("--curve was given before");
      // An empty `curve` stands for "not given", both in the repeat test and when the file is
      // written, so an empty name cannot be stored.
      if (value.empty()) Refuse(needCurve);
      curve = value;
    } else if (arg.size() > 1 && arg[0] == '-') {
      Refuse("unknown option " + Quoted(arg) + " (see --help)");
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.empty()) Refuse("summary needs the per-image tables (see --help)");
  // The first table alone decides which kind of summary is made, and the rest of the paths are
  // then taken as that kind.
  if (evaluation::IsFragmentationTableFile(paths[0])) {
    if (axisGiven || !curve.empty()) Refuse("--by and --curve belong to the summary of score tables");
    companion::PrintFragmentationSummary(paths, csv, std::cout);
    return FinishOutput();
  }

  std::vector<evaluation::CScoreTable> tables(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::string reason;
    if (!evaluation::ReadScoreTable(paths[i], tables[i], reason)) Refuse(reason);
    // VI is averaged over the images, which makes sense only when the tables share one VI column.
    // Comparing with the first table is enough, and that table passes against itself.
    if (tables[i].mViColumn != tables[0].mViColumn)
      Refuse(Quoted(paths[i]) + " has " + tables[i].mViColumn + " but " + Quoted(paths[0]) +
             " has " + tables[0].mViColumn);
    if (axis == evaluation::axis_scale && !tables[i].mScales)
      Refuse(Quoted(paths[i]) + " has no scale column: --by scale needs the tables of runs read from their "
             "hierarchy files (quarrow --outputs=tree)");
  }
  const evaluation::CDatasetSummary summary = evaluation::SummariseDataset(tables, axis);

  std::string reason;
  // The curve is written before the summary is printed, so a failure leaves standard output empty.
  // It returns 1 instead of calling Refuse, which keeps an output that failed apart from bad
  // input, status 2.
  if (!curve.empty() && !evaluation::WriteCurveFile(curve, summary, axis, reason)) {
    std::cerr << "quarrow-eval: cannot write the curve " << Quoted(curve) << ": " << reason << '\n';
    return 1;
  }
  if (csv)
    evaluation::PrintSummaryCsv(std::cout, summary, tables[0].mViColumn, axis);
  else
    evaluation::PrintSummaryTable(std::cout, tables, summary, axis);
  return FinishOutput();
}

// quarrow-eval fragmentation [--max-regions K] [--csv] RUN --gt TRUTH...:
// options anywhere, one run before --gt, ground truths after.
int RunFragmentation(int argc, char** argv) {
  const std::string needRegions = "--max-regions needs a whole number from 1 to 2147483647";
  companion::CFragmentationRequest request;
  // A list although only one run is allowed: a single size test then catches both none and too
  // many, and the message can give the number found.
  std::vector<std::string> runs;
  bool truths = false, regionsGiven = false;
  std::string value;
  for (int a = 2; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--csv") {
      request.mCsv = true;
    } else if (arg == "--gt") {
      truths = true;
    } else if (OptionValue(argc, argv, a, "--max-regions", needRegions, value)) {
      if (regionsGiven) Refuse("--max-regions was given before");
      regionsGiven = true;
      // INT32_MAX is the 2147483647 of the message, so 0 and 2147483648 are both refused. Without
      // the option, mMaxRegions keeps the default of the request.
      if (!quarrow::ReadWholeNumber(value, 1, INT32_MAX, request.mMaxRegions))
        Refuse(needRegions + ", not " + Quoted(value));
    } else if (arg.size() > 1 && arg[0] == '-') {
      Refuse("unknown option " + Quoted(arg) + " (see --help)");
    } else {
      (truths ? request.mTruths : runs).push_back(arg);
    }
  }
  // Files after --gt do not count here: "a.qtree b.qtree --gt c.seg" is refused with the number 2.
  if (runs.size() != 1)
    Refuse("fragmentation takes one run before --gt, not " + std::to_string(runs.size()) + " (see --help)");
  request.mRun = runs[0];
  companion::PrintFragmentation(request, std::cout);
  return FinishOutput();
}

}  // namespace

// A subcommand is recognised only as the first argument. "--csv summary" therefore takes summary
// as a segmentation name, and a file of that name in first place has to be written "./summary".
int main(int argc, char** argv) {
  return companion::RunGuarded("quarrow-eval", [&] {
    if (argc > 1 && std::string(argv[1]) == "summary") return RunSummary(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "fragmentation") return RunFragmentation(argc, argv);
    const COptions options = ParseArguments(argc, argv);
    // Help and version come before Run, which would refuse a command line without files. When both
    // are given, help wins.
    if (options.mHelp) {
      std::cout << kUsage;
      return 0;
    }
    if (options.mVersion) {
      PrintVersion(std::cout, "quarrow-eval");
      return 0;
    }
    return Run(options);
  });
}
