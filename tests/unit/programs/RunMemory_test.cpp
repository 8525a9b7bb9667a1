/*
 * Tests how a run is planned against the memory it may use, and the wording a user sees when it
 * does not fit. Each case builds a room from made-up limits and passes it to the planner with an
 * image size and a thread count; the plan that comes back holds either a refusal or the number of
 * threads to run. Refusals are compared word for word, so changing the estimate, the rounding or
 * the text means changing the table too. The message for memory running out during a run is
 * checked separately.
 */
#include "_programs/RunMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace {

// Limits are set in binary units but messages count decimal megabytes: 600 * kMiB is 629,145,600
// bytes, reported as 629 MB.
const std::uint64_t kMiB = std::uint64_t(1) << 20;
// Stands for a side that has no limit.
const std::uint64_t kUnlimited = UINT64_MAX;

// An empty physicalLimit gives the wording "of memory available"; a named one gives "allowed by"
// and the name.
quarrow::CMemoryRoom Room(std::uint64_t addressSpace, const char* limit, std::uint64_t physical,
                          const char* physicalLimit = "") {
  quarrow::CMemoryRoom room;
  room.mAddressSpace = addressSpace;
  room.mAddressSpaceLimit = limit;
  room.mPhysical = physical;
  room.mPhysicalLimit = physicalLimit;
  return room;
}

// The tighter of the limits is the one a refusal names, with the need
// rounded up and the room rounded down; threads that only the address space
// cannot hold are given up one by one, down to one.
TEST(RunMemoryTest, RefusesWhatTheTighterLimitCannotHoldAndFitsTheThreads) {
  const std::string prefix = "Could not build the pyramid of in.ppm: ";
  const std::uint64_t need = EstimatedRunPeakBytes(2000, 2000);
  // The byte limits and the "696 MB" texts below are chosen around this estimate, so a different
  // value stops the test here instead of failing case after case.
  ASSERT_EQ(need, 696000000u);
  const struct {
    const char* what;
    std::int32_t width, height;
    int threads;
    quarrow::CMemoryRoom room;
    std::string refusal;
    // Compared only when the refusal is empty. Room for the need plus 3 * 72 MiB must give 3
    // threads, not 1 + 3, while room for the bare need still gives 1.
    int threadsLeft;
  } cases[] = {
      {"no limit", 2000, 2000, 8, Room(kUnlimited, "", kUnlimited), "", 8},
      {"no thread asked", 2000, 2000, 0, Room(kUnlimited, "", kUnlimited), "", 1},
      {"address space", 2000, 2000, 8, Room(600 * kMiB, "the address-space limit", kUnlimited),
       "2000 x 2000 pixels need about 696 MB of memory, more than the 629 MB allowed by the address-space limit!",
       1},
      {"physical", 2000, 2000, 8, Room(kUnlimited, "", 600000000),
       "2000 x 2000 pixels need about 696 MB of memory, more than the 600 MB of memory available!", 1},
      {"control group", 2000, 2000, 8, Room(kUnlimited, "", 600000000, "the control group's memory limit"),
       "2000 x 2000 pixels need about 696 MB of memory, more than the 600 MB allowed by the control group's memory "
       "limit!",
       1},
      {"physical tighter", 2000, 2000, 1, Room(620000000, "the data-size limit", 600000000),
       "2000 x 2000 pixels need about 696 MB of memory, more than the 600 MB of memory available!", 1},
      {"data size tighter", 2000, 2000, 1, Room(600000000, "the data-size limit", 620000000),
       "2000 x 2000 pixels need about 696 MB of memory, more than the 600 MB allowed by the data-size limit!", 1},
      {"one byte short", 2000, 2000, 1, Room(need - 1, "the address-space limit", kUnlimited),
       "2000 x 2000 pixels need about 696 MB of memory, more than the 695 MB allowed by the address-space limit!",
       1},
      {"tens of gigabytes", 16000, 16000, 4, Room(kUnlimited, "", 24250000000),
       "16000 x 16000 pixels need about 43.6 GB of memory, more than the 24.2 GB of memory available!", 1},
      // Exactly the need fits, on one thread; each added thread takes 72 MiB.
      {"room for the need", 2000, 2000, 8, Room(need, "the address-space limit", kUnlimited), "", 1},
      {"room for three threads", 2000, 2000, 8, Room(need + 3 * 72 * kMiB, "the address-space limit", need), "", 3},
      {"physical memory holds no threads back", 2000, 2000, 8,
       Room(kUnlimited, "", need), "", 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CMemoryPlan plan = PlanRunMemory("in.ppm", c.width, c.height, c.threads, c.room);
    // The prefix is joined only to a real refusal, because a plan that fits must leave the text
    // wholly empty.
    EXPECT_EQ(plan.mRefusal, c.refusal.empty() ? "" : prefix + c.refusal);
    if (c.refusal.empty()) {
      EXPECT_EQ(plan.mThreads, c.threadsLeft);
    }
  }
}

// The path appears with its folder, as given, and the line brings its own line end.
TEST(RunMemoryTest, OutOfMemoryLineNamesTheInput) {
  std::ostringstream out;
  ReportOutOfMemory(out, "dir/in.png");
  EXPECT_EQ(out.str(), "Could not build the pyramid of dir/in.png: not enough memory!\n");
}

}  // namespace
