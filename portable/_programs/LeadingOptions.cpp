/*
 * Parses the options in front of the input file one argument at a time and stores their values in
 * the run's parameters. ReadLeadingOption splits an argument into name and value, checks the name
 * and whether a value belongs to it, then passes the value to a list reader or a number reader.
 * The set of names seen is owned by the caller and must be the same one for a whole command line,
 * since duplicates are found through it. A refusal leaves one line of text for the caller, and
 * nothing is printed while parsing. The help text is kept here too, next to the names it
 * describes.
 */
#include "_programs/LeadingOptions.h"

#include <cstdint>
#include <ostream>

#include "common/NumberText.h"
#include "common/Parallel.h"
#include "common/PixelCount.h"
#include "common/QuotedName.h"
#include "image/GaussianSmoothing.h"

namespace {

using quarrow::QuotedName;

/// A whole number from `least` to 2147483647.
bool ReadWholeNumber(const std::string& text, std::int32_t least, std::int32_t& value) {
  // Fixes the upper limit for the level numbers, so that callers choose only the lower one.
  return quarrow::ReadWholeNumber(text, least, INT32_MAX, value);
}

}  // namespace

/// The kinds of output file in a list such as "images,bsi,tree".
bool ReadOutputKinds(const std::string& text, CLevelChoice& choice, std::string& reason) {
  // The list replaces the defaults and does not add to them: "tree" alone switches images and
  // segment-index files off. The kinds are cleared before the text is checked, so a refused list
  // leaves the choice changed.
  choice.mImages = false;
  choice.mSegmentIndexFiles = false;
  choice.mHierarchyFile = false;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // Without a further comma the rest of the text is the last kind. An empty text or a trailing
    // comma, as in "bsi,", yields an empty kind, which gets its own message below. Naming a kind
    // twice does no harm.
    const std::string kind = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (kind == "images") {
      choice.mImages = true;
    } else if (kind == "bsi") {
      choice.mSegmentIndexFiles = true;
    } else if (kind == "tree") {
      choice.mHierarchyFile = true;
    } else {
      reason = kind.empty() ? "it needs images, bsi or tree, or several, as in --outputs=images,bsi"
                            : QuotedName(kind) + " is not a kind of output file: images, bsi or tree";
      return false;
    }
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

bool ReadLevelList(const std::string& text, CLevelChoice& choice, std::string& reason) {
  // Only the level members are reset; the output kinds in the same choice keep their values. As
  // with the kinds, a refused list may leave the items before the bad one stored.
  choice.mRanges.clear();
  choice.mTop = false;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (item.empty()) {
      reason = "the list has an empty item";
      return false;
    }
    if (item == "top") {
      choice.mTop = true;
    } else {
      // Only the first dash splits the item, so "10-20-30" leaves "20-30" as the end of the range,
      // which is not a whole number and is refused. A single number such as "5" has no dash and
      // becomes the range 5 to 5.
      const std::size_t dash = item.find('-');
      const std::string first = item.substr(0, dash);
      const std::string last = dash == std::string::npos ? first : item.substr(dash + 1);
      std::int32_t from = 0, to = 0;
      // 0 is let through here so that the next check can explain why level 0 cannot be chosen,
      // where this message would only call it malformed.
      if (!ReadWholeNumber(first, 0, from) || !ReadWholeNumber(last, 0, to)) {
        reason = QuotedName(item) + " is not a level number, a range such as 10-20, or top";
        return false;
      }
      if (from == 0 || to == 0) {
        reason = "level 0 is the input image and is never written; levels start at 1";
        return false;
      }
      if (to < from) {
        reason = "the range " + item + " ends before it starts";
        return false;
      }
      // Ranges are kept in the order given, neither sorted nor merged: "1,5,10-20" gives (1,1),
      // (5,5) and (10,20), and overlapping ranges stay separate entries.
      choice.mRanges.emplace_back(from, to);
    }
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

LEADING_OPTION_EFFECT ReadLeadingOption(const std::string& argument, CRunParameters& parameters,
                                        std::set<std::string>& seen, std::string& refusal) {
  // The split is at the first equals sign, so any later one belongs to the value. Without one, the
  // name is the whole argument and hasValue is false, which keeps "--sigma" apart from "--sigma="
  // with its empty value.
  const std::size_t equals = argument.find('=');
  const std::string name = argument.substr(0, equals);
  const bool hasValue = equals != std::string::npos;
  const std::string value = hasValue ? argument.substr(equals + 1) : std::string();
  // Stores the message and returns the refused effect, so that each check below can refuse in a
  // single return statement. The message quotes the whole argument, value included.
  auto refuse = [&](const std::string& reason) {
    refusal = "option " + QuotedName(argument) + " refused: " + reason;
    return option_refused;
  };

  // A new option needs its name in one of these lists and a branch below. The final else takes
  // whatever valued name is left as --min-size, so a name listed without its own branch would be
  // read as a pixel count for it.
  const bool flag = name == "--help" || name == "--version" || name == "--quiet";
  const bool valued = name == "--levels" || name == "--outputs" || name == "--threads" || name == "--sigma" ||
                      name == "--min-size" || name == "--merge-fraction" || name == "--small-first" ||
                      name == "--tie-order";
  if (!flag && !valued) return refuse("there is no such option (quarrow --help lists them)");
  // The bare name is recorded, so "--sigma=1" followed by "--sigma=2" is refused although the
  // arguments differ. Unknown names have already been turned away and never enter the set.
  if (!seen.insert(name).second) return refuse(name + " was given before");
  if (flag && hasValue) return refuse(name + " takes no value");
  if (valued && !hasValue) return refuse(name + " needs a value, as in " + name + "=...");

  if (name == "--help") return option_asks_help;
  if (name == "--version") return option_asks_version;
  if (name == "--quiet") {
    parameters.mQuiet = true;
    return option_sets_parameter;
  }

  std::string reason;
  // --levels and --outputs fill different members of the same mLevelFiles, and each reader resets
  // only its own, so the two options may come in either order.
  if (name == "--levels") {
    if (!ReadLevelList(value, parameters.mLevelFiles, reason)) return refuse(reason);
  } else if (name == "--outputs") {
    if (!ReadOutputKinds(value, parameters.mLevelFiles, reason)) return refuse(reason);
  } else if (name == "--threads") {
    if (!quarrow::ReadWholeNumber(value, 1, quarrow::kMostThreads, parameters.mThreads))
      return refuse("the number of threads must be a whole number from 1 to " +
                    std::to_string(quarrow::kMostThreads));
  } else if (name == "--sigma") {
    // The cast to int keeps the limit short in the message, because std::to_string prints a double
    // with six decimals.
    if (!quarrow::ReadDecimalNumber(value, 0.0, image::kLargestSmoothingSigma, parameters.mSigma))
      return refuse("sigma must be a decimal number of pixels from 0 to " +
                    std::to_string(int(image::kLargestSmoothingSigma)));
  } else if (name == "--merge-fraction") {
    // The reader's range includes 0, which is not a valid fraction, so 0 is excluded by a second
    // test. The local variable keeps the parameter at its earlier value when that test fails.
    double fraction = 0.0;
    if (!quarrow::ReadDecimalNumber(value, 0.0, 1.0, fraction) || !(fraction > 0.0))
      return refuse("the merge fraction must be a decimal number above 0 and at most 1");
    parameters.mMergeFraction = fraction;
  } else if (name == "--small-first") {
    // The value may be a pixel count or a percentage. A share cannot be turned into pixels yet
    // because the image is not loaded during parsing, so it is stored as a share.
    if (!quarrow::ReadPixelCount(value, parameters.mSmallFirst))
      return refuse("the allowance for small regions must be a whole number from 0 to 2147483647, or a share "
                    "of the image from 0% to 100%, as in --small-first=0.5%");
  } else if (name == "--tie-order") {
    if (value == "index") {
      parameters.mTieOrder = tie_order_index;
    } else if (value == "scattered") {
      parameters.mTieOrder = tie_order_scattered;
    } else {
      return refuse("the tie order must be index or scattered");
    }
  } else {
    if (!quarrow::ReadPixelCount(value, parameters.mMinSize))
      return refuse("the minimum region size must be a whole number of pixels from 0 to 2147483647, or a "
                    "share of the image from 0% to 100%, as in --min-size=0.1%");
  }
  return option_sets_parameter;
}

// Names, limits and defaults are plain text here. A change to an option above, to a limit it
// checks or to a default in CRunParameters has to be repeated in these lines by hand.
void PrintLeadingOptions(std::ostream& out) {
  out << "Options, before the input file (\"--\" ends them):\n"
         "  --help           print this text\n"
         "  --version        print the version and those of the libraries it was built with\n"
         "  --quiet          print no banner, parameters or progress; what went wrong goes\n"
         "                   to standard error\n"
         "  --levels=LIST    write the files of these levels only: level numbers, ranges\n"
         "                   and top (the last level), as in --levels=1,5,10-20,top\n"
         "                   (default: every level)\n"
         "  --outputs=KINDS  write these kinds of file only: images (the level images),\n"
         "                   bsi (the segment-index files and their list), tree (the\n"
         "                   hierarchy file of every level), or several, as in\n"
         "                   images,bsi,tree (default: images,bsi)\n"
         "  --threads=N      worker threads, N from 1 to 4096, at most one per processor\n"
         "                   the process may use (default: QUARROW_THREADS, else one per\n"
         "                   such processor)\n"
         "  --sigma=S        smooth the input with a Gaussian of S pixels before the base\n"
         "                   level (default 0: no smoothing)\n"
         "  --min-size=N     regions of fewer than N pixels are never kept apart by the\n"
         "                   contrast condition; N may be a share of the image, as in\n"
         "                   --min-size=0.1% (default 0: no minimum)\n"
         "  --merge-fraction=Q\n"
         "                   in each contraction step, contract only the lightest part Q\n"
         "                   of the edges that the step commands leave, 0 < Q <= 1\n"
         "                   (default 1: all of them)\n"
         "  --small-first=B  the merge fraction takes edges by their weight less B over\n"
         "                   the pixels of the smaller region, so that small regions\n"
         "                   merge first; B may be a share of the image, as in\n"
         "                   --small-first=0.5% (default 0: by weight alone)\n"
         "  --tie-order=index|scattered\n"
         "                   how edges of equal colour distance are ordered: by their\n"
         "                   index (the default), or scattered, favouring no direction\n";
}
