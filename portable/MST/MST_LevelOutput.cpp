#include "MST/MST_LevelOutput.h"

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "MST/MST_BaseLevel.h"
#include "common/Assert.h"
#include "segmentation/CImageSegmentationIndexFile.h"

std::int32_t segmentIndexOutputFailures = 0;

namespace {

/// Size of every buffer that holds a file name built from the output pattern.
const std::size_t kNameBufferSize = 1024;

/// Makes the list file's name: the pattern formatted with 0, then ".sil".
/// False when that name does not fit the buffer (name then holds whatever
/// part of it did fit).
bool MakeListFileName(const char* outputPattern, char (&name)[kNameBufferSize]) {
  static const char kExtension[] = ".sil";
  const int length = std::snprintf(name, kNameBufferSize, outputPattern, 0);
  if (length < 0) {
    name[0] = '\0';
    return false;
  }
  if (static_cast<std::size_t>(length) + sizeof kExtension > kNameBufferSize) return false;
  std::memcpy(name + length, kExtension, sizeof kExtension);
  return true;
}

/// The name without its directory: the text after the last '/' or '\',
/// whichever stands later; the whole name when it holds neither.
const char* WithoutDirectory(const char* fileName) {
  const char* slash = std::strrchr(fileName, '/');
  const char* backslash = std::strrchr(fileName, '\\');
  const char* last = slash;
  if (backslash && (!last || backslash > last)) last = backslash;
  return last ? last + 1 : fileName;
}

/// The base face of pixel number p (row-major) of the base image: pixel 0 is
/// face 0, face 1 is the background, every other pixel p is face p + 1.
inline INDEX BaseFaceOfPixel(INDEX p) { return p == 0 ? 0 : p + 1; }

}  // namespace

// Paints every pixel in the packed colour of its region at `level`.
void SavePyramidLevel_toImage(const PYRAMID& pyr, long level, long gridHeight, long gridWidth,
                              image::TImage<unsigned char>& image) {
  Q_ASSERT(level>=0 && level < pyr.LevelCount());
  const std::vector<INDEX>& baseToLevel = pyr.BaseToLevelFaceChange(level);
  const MAP& mapAtLevel = pyr.GetMapAtLevel(level);

  const long width = gridWidth - 1;
  const long height = gridHeight - 1;
  const long bytesPerPixel = colorMode == 1 ? 3 : 1;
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

  if (segmentation::CImageSegmentationIndexFile::Save(fileName, grid,
                                                      segmentation::CImageSegmentationIndexFile::bsi_format)) {
    return true;
  }
  std::cout << "Could not write segment index file " << fileName << "!" << std::endl;
  ++segmentIndexOutputFailures;
  return false;
}

// Appends the file's name without its directory as one line of the list file.
bool AddSegmentIndexFile_toIndexFilesList(const char* segmentIndexFileName, const char* outputPattern) {
  const char* entry = WithoutDirectory(segmentIndexFileName);
  char listName[kNameBufferSize];
  bool written = false;
  if (MakeListFileName(outputPattern, listName)) {
    if (std::FILE* list = std::fopen(listName, "a+t")) {
      // The line goes out in one write, past the stream's buffer. Should the
      // disk fill up part way, the bytes this call added are cut off again,
      // so that the list never ends in part of a line (unless another run
      // appended after them).
      const int fd = ::fileno(list);
      struct stat before;
      const bool sized = ::fstat(fd, &before) == 0;
      std::string line(entry);
      line += '\n';
      const ssize_t count = ::write(fd, line.data(), line.size());
      written = count == static_cast<ssize_t>(line.size());
      if (!written && count > 0 && sized) {
        struct stat after;
        if (::fstat(fd, &after) == 0 && after.st_size == before.st_size + count &&
            ::ftruncate(fd, before.st_size) != 0) {
          // Nothing more can be done; the failure is reported below.
        }
      }
      if (std::fclose(list) != 0) written = false;
    }
  }
  if (!written) {
    std::cout << "Could not add " << entry << " to the list file " << listName << "!" << std::endl;
    ++segmentIndexOutputFailures;
  }
  return written;
}

// Deletes the list file; whether it existed does not matter.
void ResetIndexFilesList(const char* outputPattern) {
  char listName[kNameBufferSize];
  if (MakeListFileName(outputPattern, listName)) std::remove(listName);
}
