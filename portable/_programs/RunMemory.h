#ifndef QUARROW_PROGRAMS_RUNMEMORY_H
#define QUARROW_PROGRAMS_RUNMEMORY_H

/// The memory a segmentation run needs, and what becomes of a run that does
/// not get it: refused before the build when its estimated peak exceeds the
/// room the process has (quarrow::MemoryRoom), run on fewer threads when
/// only the threads' address space would not fit, and ended with one line
/// when memory runs out during the build all the same.
///
/// The estimate is the peak resident memory of runs with the default
/// parameters, measured on the 481 x 321 sample and on a 2000 x 2000
/// photograph (667 MB with all its files at the default thread count): at
/// 4 million pixels about 163 bytes per pixel over the fixed part, most of
/// it the two levels a build holds at a time (the top and the level it was
/// made from). The constants below round that up. A build holds those two
/// levels and no more whatever its level count, so small merge fractions
/// with thousands of levels need no more than a few; but a run whose first
/// levels merge little keeps two levels nearly as large as the base level,
/// and needs more than the estimate (K = 1 with random filtering about 200
/// bytes per pixel over the fixed part). It is a typical figure, not a bound: such runs end
/// with the not-enough-memory line when they run out.
///
/// Every thread beyond the first, and the level writer's thread, takes
/// address space besides: its stack (8 MiB) and the malloc arena glibc may
/// reserve for it (64 MiB); measured, 73 MB more of peak address space for
/// each added thread. That counts only against an address-space or
/// data-size limit, not against the physical memory available.

#include "common/MemoryRoom.h"

#include <cstdint>
#include <iosfwd>
#include <string>

/// Bytes of the estimated peak for every pixel of the input image.
constexpr std::uint64_t kRunPeakBytesPerPixel = 170;
/// Bytes of the estimated peak whatever the image: the program, its
/// libraries and its buffers.
constexpr std::uint64_t kRunPeakFixedBytes = 16000000;
/// Address space that each added thread takes.
constexpr std::uint64_t kThreadAddressSpaceBytes = std::uint64_t(72) << 20;

/// The estimated peak of a run on a width by height image, in bytes.
std::uint64_t EstimatedRunPeakBytes(std::uint64_t width, std::uint64_t height);

/// How a run on an image goes on, as far as memory goes.
struct CMemoryPlan {
  /// Empty when the run may go on; otherwise the one line that refuses it,
  /// which says how much it needs: "Could not build the pyramid of NAME:
  /// 2000 x 2000 pixels need about 696 MB of memory, more than the 600 MB
  /// allowed by the address-space limit!" (or "... more than the 900 MB of
  /// memory available!").
  std::string mRefusal;
  /// The threads to run on: as many as asked, or fewer so that their
  /// address space fits the limit (at least 1).
  int mThreads = 1;
};

/// The plan for a run on a width by height image with `threads` threads
/// (quarrow::ThreadCount()) in the room.
CMemoryPlan PlanRunMemory(const char* inputFile, std::int32_t width, std::int32_t height, int threads,
                          const quarrow::CMemoryRoom& room);

/// Writes the line of a run that ran out of memory, "Could not build the
/// pyramid of NAME: not enough memory!", without allocating anything.
void ReportOutOfMemory(std::ostream& out, const char* inputFile);

#endif
