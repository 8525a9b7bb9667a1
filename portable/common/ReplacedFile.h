#ifndef QUARROW_COMMON_REPLACEDFILE_H
#define QUARROW_COMMON_REPLACEDFILE_H

/// Writing a file whole or not at all, in place of what was there: the
/// bytes go to a temporary file created anew beside it (never opened
/// through an existing name or link), which is renamed over the name once
/// complete. Only a regular file that the process may write is replaced;
/// a link, a FIFO, a device or a folder at the name is left as it is and
/// refused, so the write never lands somewhere the name merely points to.

#include <string>

namespace quarrow {

/// Writes `bytes` as the file `path` (absent, or a regular file the process
/// may write), with the permissions a new file gets under the umask. False,
/// with the reason in a short phrase, when it cannot; then `path` is as it
/// was and no temporary file is left.
bool ReplaceFile(const std::string& path, const std::string& bytes, std::string& reason);

}  // namespace quarrow

#endif
