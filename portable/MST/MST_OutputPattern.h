#ifndef QUARROW_MST_MST_OUTPUTPATTERN_H
#define QUARROW_MST_MST_OUTPUTPATTERN_H

/// The output pattern: a printf format that turns a level number into a file
/// name ("cup_level_%02d.ppm" gives "cup_level_01.ppm" for level 1). Every
/// name made from it is made here: the level image, its segment-index file
/// (the image name with ".bsi" appended), the list file (the name for
/// level 0 with ".sil" appended) and the hierarchy file (the same with
/// ".qtree").
///
/// A usable pattern holds exactly one integer conversion: "%", then any of the
/// flags "-+ #0", an optional width, an optional "." with a precision, and one
/// of "d i o u x X" (no length modifier, no "*"); "%%" stands for a percent
/// sign. Every name it gives for a level from 0 to 2147483647 has at most
/// kMaxFormattedNameLength characters, so that the name with ".bsi" or ".sil"
/// appended still fits a buffer of kFileNameBufferSize bytes.

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t kFileNameBufferSize = 1024;
constexpr int kMaxFormattedNameLength = 1019;

/// What CheckOutputPattern found.
enum PATTERN_CHECK {
  pattern_ok,
  pattern_bad_conversions,    // not exactly one integer conversion, or another one
  pattern_too_long,           // some level number gives a name that is too long
  pattern_unsupported_format  // the names end in no image format that is written
};

PATTERN_CHECK CheckOutputPattern(const char* pattern);

/// For a pattern that passed CheckOutputPattern: pattern_ok when the names it
/// gives end in an extension that image::SaveImage writes (".pgm", ".ppm",
/// ".pnm", ".png", ".jpg", ".jpeg", in any case), pattern_unsupported_format
/// otherwise. The name for level 1 is tested: the digits of a level number
/// can never make or unmake one of these extensions.
PATTERN_CHECK CheckOutputPatternImageFormat(const char* pattern);

/// The one line (without line end) that tells the user why `pattern` was
/// refused; empty for pattern_ok.
std::string PatternRefusalMessage(PATTERN_CHECK check, const char* pattern);

/// Formats `pattern` with `level` into `name`. Returns false, with `name`
/// holding an empty text, when the result would be longer than
/// kMaxFormattedNameLength characters. Only for checked patterns.
bool FormatLevelFileName(const char* pattern, std::int32_t level, char (&name)[kFileNameBufferSize]);

/// The segment-index file of a level: the level image name with ".bsi"
/// appended. False, with an empty name, where FormatLevelFileName fails.
bool FormatSegmentIndexFileName(const char* pattern, std::int32_t level, char (&name)[kFileNameBufferSize]);

/// The list file: the name for level 0 with ".sil" appended. False, with an
/// empty name, where FormatLevelFileName fails.
bool FormatListFileName(const char* pattern, char (&name)[kFileNameBufferSize]);

/// The hierarchy file: the name for level 0 with ".qtree" appended (the
/// list file's name with ".qtree" in place of ".sil"). Empty where
/// FormatLevelFileName fails.
std::string FormatHierarchyFileName(const char* pattern);

/// The name without its directory: the text after the last '/' or '\',
/// whichever stands later; the whole name when it holds neither.
const char* WithoutDirectory(const char* fileName);

#endif
