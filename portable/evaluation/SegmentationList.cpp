#include "evaluation/SegmentationList.h"

#include "common/InputFile.h"

#include <strings.h>

#include <cstdio>
#include <sstream>
#include <vector>
#include <unordered_set>

namespace evaluation {

namespace detail {

// The folder part of a path, with its trailing slash; empty for a bare name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace detail

// Lines in order; a name already in the current run starts the next run.
bool ReadSegmentationList(const std::string& path, CSegmentationList& list) {
  list = CSegmentationList();
  // Only a regular file: a FIFO would block the open, a device never end.
  std::string reason;
  std::FILE* file = quarrow::OpenRegularFile(path.c_str(), reason);
  if (file == nullptr) return false;
  std::vector<unsigned char> bytes;
  const bool read = quarrow::ReadFromFile(file, bytes, bytes.max_size(), reason);
  std::fclose(file);
  if (!read) return false;
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  const std::string folder = detail::FolderOf(path);

  std::unordered_set<std::string> namesInRun;
  std::string line;
  std::int32_t lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    ++list.mEntryCount;
    if (list.mRunCount == 0 || !namesInRun.insert(line).second) {
      ++list.mRunCount;
      list.mFirstLine = lineNumber;
      list.mFiles.clear();
      namesInRun.clear();
      namesInRun.insert(line);
    }
    list.mFiles.push_back(line[0] == '/' ? line : folder + line);
  }
  return true;
}

// Compared without regard to case, like the segment-file extensions.
bool IsSegmentationListName(const std::string& path) {
  return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".sil") == 0;
}

}  // namespace evaluation
