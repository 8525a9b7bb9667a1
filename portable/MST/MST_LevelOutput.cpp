#include "MST/MST_LevelOutput.h"

#include <cstdio>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "MST/MST_BaseLevel.h"
#include "MST/MST_OutputPattern.h"
#include "common/Assert.h"
#include "segmentation/CImageSegmentationIndexFile.h"

namespace {

/// The base face of pixel number p (row-major) of the base image: pixel 0 is
/// face 0, face 1 is the background, every other pixel p is face p + 1.
inline INDEX BaseFaceOfPixel(INDEX p) { return p == 0 ? 0 : p + 1; }

}  // namespace

void SavePyramidLevel_toImage(const PYRAMID& pyr, long level, long gridHeight, long gridWidth,
                              image::TImage<unsigned char>& image) {
  SavePyramidLevel_toImage(pyr, level, gridHeight, gridWidth, colorMode == 1 ? 3 : 1, image);
}

// Paints every pixel in the packed colour of its region at `level`.
void SavePyramidLevel_toImage(const PYRAMID& pyr, long level, long gridHeight, long gridWidth, long bytesPerPixel,
                              image::TImage<unsigned char>& image) {
  Q_ASSERT(level>=0 && level < pyr.LevelCount());
  const std::vector<INDEX>& baseToLevel = pyr.BaseToLevelFaceChange(level);
  const MAP& mapAtLevel = pyr.GetMapAtLevel(level);

  const long width = gridWidth - 1;
  const long height = gridHeight - 1;
  image.Reset(width, height, bytesPerPixel, 0);
  // The base level has one face per pixel plus the background face.
  Q_ASSERT_MSG(static_cast<long>(baseToLevel.size()) == width * height + 1,
               "baseToLevel.size()==width*height+1");

  // Reset succeeded, so the pixel and sample counts fit 32 bits.
  const INDEX pixelCount = static_cast<INDEX>(width * height);
  unsigned char* out = image.Data();
  for (INDEX p = 0; p < pixelCount; ++p, out += bytesPerPixel) {
    const INDEX newIndex = baseToLevel[BaseFaceOfPixel(p)];
    Q_ASSERT(newIndex>=0 && newIndex<mapAtLevel.FaceCount());
    const INDEX color = mapAtLevel.GetFaceData(newIndex).mColor;
    out[0] = static_cast<unsigned char>(color & 0xff);
    if (bytesPerPixel == 3) {
      out[1] = static_cast<unsigned char>((color >> 8) & 0xff);
      out[2] = static_cast<unsigned char>((color >> 16) & 0xff);
    }
  }
}

// Writes the region index of every pixel at the top level as a binary file.
bool SavePyramidTopLevel_toSegmentIndexFile(const char* fileName, const PYRAMID& pyr, long gridHeight,
                                            long gridWidth) {
  const long top = pyr.LevelCount() - 1;
  const std::vector<INDEX>& baseToTop = pyr.BaseToLevelFaceChange(top);
  const MAP& topMap = pyr.GetTopMap();

  const long width = gridWidth - 1;
  const long height = gridHeight - 1;
  segmentation::SEGMENTATION grid;
  if (width > 0 && height > 0) {
    grid.Init(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    Q_ASSERT_MSG(static_cast<long>(baseToTop.size()) == width * height + 1,
                 "baseToTop.size()==width*height+1");
  }

  // The grid is row-major like the pixel numbering, so one pass fills it.
  const INDEX pixelCount = static_cast<INDEX>(grid.mIndexes.size());
  for (INDEX p = 0; p < pixelCount; ++p) {
    const INDEX newIndex = baseToTop[BaseFaceOfPixel(p)];
    Q_ASSERT(newIndex>=0 && newIndex<topMap.FaceCount());
    grid.mIndexes[p] = newIndex;
  }
  return segmentation::CImageSegmentationIndexFile::Save(fileName, grid,
                                                         segmentation::CImageSegmentationIndexFile::bsi_format);
}

// Appends the file's name without its directory as one line of the list file.
bool AddSegmentIndexFile_toIndexFilesList(const char* segmentIndexFileName, const char* outputPattern) {
  char listName[kFileNameBufferSize];
  if (!FormatListFileName(outputPattern, listName)) return false;
  std::FILE* list = std::fopen(listName, "a+t");
  if (!list) return false;
  // The line goes out in one write, past the stream's buffer. Should the
  // disk fill up part way, the bytes this call added are cut off again, so
  // that the list never ends in part of a line (unless another run appended
  // after them).
  const int fd = ::fileno(list);
  struct stat before;
  const bool sized = ::fstat(fd, &before) == 0;
  // Made in a buffer of its own, so that running out of memory cannot leave
  // a segment-index file written whole but without its line.
  char line[kFileNameBufferSize + 1];
  const int length = std::snprintf(line, sizeof line, "%s\n", WithoutDirectory(segmentIndexFileName));
  if (length <= 0 || std::size_t(length) >= sizeof line) {
    std::fclose(list);
    return false;
  }
  const ssize_t count = ::write(fd, line, std::size_t(length));
  bool written = count == length;
  if (!written && count > 0 && sized) {
    struct stat after;
    if (::fstat(fd, &after) == 0 && after.st_size == before.st_size + count &&
        ::ftruncate(fd, before.st_size) != 0) {
      // Nothing more can be done; the caller reports the failure.
    }
  }
  if (std::fclose(list) != 0) written = false;
  return written;
}

// Deletes the list file; whether it existed does not matter.
void ResetIndexFilesList(const char* outputPattern) {
  char listName[kFileNameBufferSize];
  if (FormatListFileName(outputPattern, listName)) std::remove(listName);
}
