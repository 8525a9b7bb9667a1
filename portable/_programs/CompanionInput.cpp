/*
 * Wraps the segment-index reader so that a caller gets either a result or a thrown refusal. Both
 * readers try the file first and call Unreadable only after a failure, to find the reason.
 */
#include "_programs/CompanionInput.h"

#include "_programs/CompanionErrors.h"
#include "common/InputFile.h"

#include <cstdio>

namespace companion {

using segmentation::CImageSegmentationIndexFile;

namespace {

// Why a segment-index file cannot be read, in one phrase.
std::string Unreadable(const std::string& path) {
  const int format = CImageSegmentationIndexFile::WhichSegmentationIndexFile(path.c_str());
  if (format < 0) return Quoted(path) + " is not a segment-index file (its name holds neither .bsi nor .seg)";
  // A device, FIFO or folder is named as such (it was never opened).
  std::string reason;
  // Opened just to learn the reason, so a file that does open is closed at once.
  if (std::FILE* file = quarrow::OpenRegularFile(path.c_str(), reason)) std::fclose(file);
  // The prefix "not a regular file" is 18 characters long; whatever follows it in the reason is
  // kept in the message.
  if (reason.compare(0, 18, "not a regular file") == 0) return "cannot read " + Quoted(path) + ": " + reason;
  return "cannot read " + Quoted(path) + ": missing, unreadable or not a valid " +
         CImageSegmentationIndexFile::segFileExt[format] + " file";
}

}  // namespace

void ReadSegmentSize(const std::string& path, std::int32_t& width, std::int32_t& height) {
  const int format = CImageSegmentationIndexFile::WhichSegmentationIndexFile(path.c_str());
  std::FILE* file = CImageSegmentationIndexFile::ReadFileHeader(format, path.c_str(), width, height);
  // Refuse does not return, so the file is open when fclose is reached.
  if (file == nullptr) Refuse(Unreadable(path));
  std::fclose(file);
}

segmentation::SEGMENTATION LoadSegments(const std::string& path) {
  segmentation::SEGMENTATION grid;
  if (CImageSegmentationIndexFile::Load(path.c_str(), grid) != 1) Refuse(Unreadable(path));
  return grid;
}

}  // namespace companion
