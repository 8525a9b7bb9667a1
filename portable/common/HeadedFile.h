#ifndef QUARROW_COMMON_HEADEDFILE_H
#define QUARROW_COMMON_HEADEDFILE_H

/// Writing a file that is a short head followed by a large body (a level's
/// image or segment-index file).

#include <cstddef>
#include <cstdio>

namespace quarrow {

/// Writes the head, then the body, to a file just opened for writing, as
/// its whole content; true when every byte was written. Into a regular file
/// with nothing in the stream's buffer, the body goes first, in one write at
/// its own offset, and the head after it: the file system then takes the
/// body's pages in large pieces, where a small first write (the stream's
/// buffer, or the head) makes it take pages one by one; on this kind of
/// output that is measurably slower. Anything else (a pipe, a device) gets
/// the head and the body in order through the stream.
bool WriteHeadAndBody(std::FILE* file, const void* head, std::size_t headBytes, const void* body,
                      std::size_t bodyBytes);

}  // namespace quarrow

#endif
