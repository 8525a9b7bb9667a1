#ifndef QUARROW_SEGMENTATION_CIMAGESEGMENTATIONINDEXFILE_H
#define QUARROW_SEGMENTATION_CIMAGESEGMENTATIONINDEXFILE_H

#include "common/Index.h"
#include "segmentation/TImageSegmentation.h"

#include <cstdint>
#include <cstdio>

namespace segmentation {

/// The segment-index grid the program produces: 32-bit indexes, -1 = none.
typedef TImageSegmentation<INDEX, -1> SEGMENTATION;

/// Reading and writing segment-index files (see docs/file-formats.md).
///
/// Two formats: the binary ".bsi" (read and written; every field a 32-bit
/// little-endian value, whatever the host's byte order) and the line-oriented
/// text ".seg" (read only). All functions are static.
///
/// Readers never trust a file: only a regular file is opened (a device or a
/// FIFO is refused before it is opened), and a header whose sizes are not
/// positive, whose pixel count exceeds maxPixelCount, or (".bsi") whose
/// indexes would run past the end of the file, or (".seg") whose runs leave
/// the grid or do not add up to its pixel count, is rejected before anyone
/// sizes a buffer from it. Failures are reported by the result only (null, false or -1); nothing
/// is printed. After a failed data read the buffer may be partly written.
///
/// A header reader that fails closes the file it opened; a data reader
/// never closes the file it is given; Load and Save close every file they
/// open.
class CImageSegmentationIndexFile {
 public:
  enum FILE_FORMAT {
    bsi_format = 0,  ///< binary, ".bsi"
    seg_format = 1   ///< text, ".seg"
  };

  /// File extensions indexed by FILE_FORMAT: ".bsi", ".seg".
  static const char segFileExt[2][9];

  /// The largest pixel count a file may declare: (2^31 - 1) / 4. The program
  /// builds about four darts per pixel with 32-bit indexes, so it can never
  /// produce a larger grid; this also caps the buffer a reader asks for.
  static const std::int32_t maxPixelCount = 0x7fffffff / 4;

  // --- format

  /// The format named by the file name: the first of ".bsi", ".seg" found
  /// anywhere in the lower-cased name (so "a.bsi.seg" is binary and
  /// "x.seg.txt" text), or -1 if neither occurs.
  static int WhichSegmentationIndexFile(const char* path);

  // --- binary ".bsi"

  /// Opens the file, checks magic number and version and returns it left at
  /// the first index, with the stored width and height. Null (file closed)
  /// if the header is missing, wrong, declares a non-positive size or more
  /// than maxPixelCount pixels, or more indexes than the file holds.
  static std::FILE* ReadBSIFileHeader(const char* path, std::int32_t& width,
                                      std::int32_t& height);
  /// Reads exactly width * height indexes into data; true on success.
  static bool ReadBSIFileData(std::FILE* file, INDEX* data, std::int32_t width,
                              std::int32_t height);

  // --- text ".seg"

  /// Opens the file and reads header lines up to and including "data".
  /// Null (file closed) if the header is unsupported, ends before "data",
  /// or gives no positive width and height, or more than maxPixelCount
  /// pixels, or if the data lines are too few for the rows, a run leaves the
  /// grid or the runs' lengths do not add up to width * height (the runs are
  /// read once here, without storing them).
  static std::FILE* ReadSEGFileHeader(const char* path, std::int32_t& width,
                                      std::int32_t& height);
  /// Sets every entry to -1, then fills the runs of the data lines. False
  /// if a run leaves the grid, covers a pixel twice, or any pixel stays -1.
  static bool ReadSEGFileData(std::FILE* file, INDEX* data, std::int32_t width,
                              std::int32_t height);

  // --- either format

  /// ReadBSIFileHeader or ReadSEGFileHeader by format; null for any other.
  static std::FILE* ReadFileHeader(int format, const char* path, std::int32_t& width,
                                   std::int32_t& height);
  /// ReadBSIFileData or ReadSEGFileData by format; false for any other.
  static bool ReadFileData(int format, std::FILE* file, INDEX* data, std::int32_t width,
                           std::int32_t height);

  /// Size query and read into a caller's buffer. Returns -1 if the file
  /// cannot be read; 0 with width and height set to the file's size if data
  /// is null or width, height differ from it (call again with a buffer of
  /// width * height entries); 1 once data holds the file's indexes.
  static std::int32_t Load(const char* path, std::int32_t& width, std::int32_t& height,
                           INDEX* data);
  /// Sizes the grid to the file and reads it; 1 on success, -1 otherwise.
  static std::int32_t Load(const char* path, SEGMENTATION& grid);

  /// Writes a binary file: magic number, version, width, height, then the
  /// width * height indexes of data. Asserts that format is bsi_format.
  /// False if a size is negative, or on any failure to open, write, flush
  /// or close the file (a full disk included); a partly written file is
  /// left in place.
  static bool Save(const char* path, std::int32_t width, std::int32_t height,
                   const INDEX* data, int format = bsi_format);
  /// Save(path, grid.mWidth, grid.mHeight, the grid's indexes, format).
  static bool Save(const char* path, const SEGMENTATION& grid, int format = bsi_format);
};

}  // namespace segmentation

#endif
