#ifndef QUARROW_COMMON_INPUTFILE_H
#define QUARROW_COMMON_INPUTFILE_H

/// Opening the files the programs read: only regular files.
///
/// A device (/dev/zero, /dev/urandom), a FIFO, a socket or a folder is
/// refused before it is opened, so that reading can neither run without
/// bound nor wait for a writer that never comes. The file is opened without
/// blocking and looked at again after opening, so that a name swapped for a
/// FIFO in between cannot make the open hang either.

#include <cstdio>
#include <string>
#include <vector>

namespace quarrow {

/// What a file of this mode (st_mode) is instead of a regular file, as a
/// reason: "not a regular file but a FIFO", "... a folder", ...
std::string NotRegular(unsigned int mode);

/// Opens a regular file for reading ("rb"). Null when the name is missing,
/// is not a regular file or cannot be opened; `reason` then says which in a
/// short phrase ("not a regular file but a FIFO", "No such file or
/// directory", ...).
std::FILE* OpenRegularFile(const char* path, std::string& reason);

/// Appends bytes of the file to `bytes` until it holds `limit` bytes or the
/// file ends; false, with the reason, on a read error.
bool ReadFromFile(std::FILE* file, std::vector<unsigned char>& bytes, std::size_t limit,
                  std::string& reason);

/// The whole content of a regular file (OpenRegularFile, then read to its
/// end). False, with the reason, when it cannot be opened or read.
bool ReadRegularFile(const char* path, std::vector<unsigned char>& bytes, std::string& reason);

}  // namespace quarrow

#endif
