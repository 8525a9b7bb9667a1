#include "_programs/RunMemory.h"

#include <ostream>

namespace {

/// The line that refuses a run that needs `need` bytes where `room` are.
std::string Refusal(const char* inputFile, std::int32_t width, std::int32_t height, std::uint64_t need,
                    std::uint64_t room, const std::string& roomSetBy) {
  char needText[32], roomText[32];
  return std::string("Could not build the pyramid of ") + inputFile + ": " + std::to_string(width) + " x " +
         std::to_string(height) + " pixels need about " +
         quarrow::MemoryAmountText(need, quarrow::round_up, needText) + " of memory, more than the " +
         quarrow::MemoryAmountText(room, quarrow::round_down, roomText) + " " + roomSetBy + "!";
}

/// The address space a run on `threads` threads takes besides its memory:
/// with more than one, every worker and the level writer have their own.
std::uint64_t ThreadsAddressSpace(int threads) {
  return threads > 1 ? std::uint64_t(threads) * kThreadAddressSpaceBytes : 0;
}

}  // namespace

std::uint64_t EstimatedRunPeakBytes(std::uint64_t width, std::uint64_t height) {
  return kRunPeakFixedBytes + kRunPeakBytesPerPixel * width * height;
}

CMemoryPlan PlanRunMemory(const char* inputFile, std::int32_t width, std::int32_t height, int threads,
                          const quarrow::CMemoryRoom& room) {
  CMemoryPlan plan;
  const std::uint64_t need = EstimatedRunPeakBytes(std::uint64_t(width), std::uint64_t(height));
  // The tighter of the two is the one named.
  if (need > room.mAddressSpace && room.mAddressSpace <= room.mPhysical) {
    plan.mRefusal = Refusal(inputFile, width, height, need, room.mAddressSpace,
                            std::string("allowed by ") + room.mAddressSpaceLimit);
    return plan;
  }
  if (need > room.mPhysical) {
    plan.mRefusal = Refusal(inputFile, width, height, need, room.mPhysical,
                            room.mPhysicalLimit[0] ? std::string("allowed by ") + room.mPhysicalLimit
                                                   : std::string("of memory available"));
    return plan;
  }
  plan.mThreads = threads < 1 ? 1 : threads;
  while (plan.mThreads > 1 && need + ThreadsAddressSpace(plan.mThreads) > room.mAddressSpace) --plan.mThreads;
  return plan;
}

void ReportOutOfMemory(std::ostream& out, const char* inputFile) {
  out << "Could not build the pyramid of " << inputFile << ": not enough memory!" << std::endl;
}
