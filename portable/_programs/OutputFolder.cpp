#include "_programs/OutputFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "MST/MST_OutputPattern.h"
#include "common/Assert.h"
#include "common/QuotedName.h"

namespace {

std::string FolderOf(const char* name) {
  const std::string text = name;
  const std::size_t slash = text.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return text.substr(0, slash);
}

}  // namespace

bool FixedOutputFolder(const std::string& pattern, std::string& folder) {
  // Levels 0 and 1 give different texts wherever the conversion stands, so
  // their folders are the same only when the folder part holds none.
  char level0[kFileNameBufferSize], level1[kFileNameBufferSize];
  const bool formatted =
      FormatLevelFileName(pattern.c_str(), 0, level0) && FormatLevelFileName(pattern.c_str(), 1, level1);
  Q_ASSERT_MSG(formatted, "a checked pattern formats every level");
  folder = FolderOf(level0);
  return folder == FolderOf(level1);
}

std::string OutputFolderRefusal(const std::string& pattern) {
  std::string folder;
  if (!FixedOutputFolder(pattern, folder)) return "";
  // Quoted as names are in error lines, so that the refusal stays one line.
  const std::string line = "Could not write into the output folder " + quarrow::QuotedName(folder) + ": it ";
  struct stat status;
  if (::stat(folder.c_str(), &status) != 0) {
    if (errno == ENOENT) return line + "does not exist!";
    if (errno == ENOTDIR) return line + "is not a folder!";
    return line + "cannot be reached!";
  }
  if (!S_ISDIR(status.st_mode)) return line + "is not a folder!";
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return line + "is not writable!";
  return "";
}
