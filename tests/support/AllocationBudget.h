#ifndef QUARROW_TESTS_SUPPORT_ALLOCATIONBUDGET_H
#define QUARROW_TESTS_SUPPORT_ALLOCATIONBUDGET_H

// Memory that runs out on purpose. The test programs replace the global
// operator new (AllocationBudget.cpp); while a CAllocationBudget lives, it
// grants that many allocations and then throws std::bad_alloc for every one
// after, on any thread, until the budget goes. So the paths that handle
// running out of memory can be reached at every allocation of a small run,
// without using memory up.

#include <cstddef>

namespace testsupport {

class CAllocationBudget {
 public:
  /// Grants `allocations` more allocations through operator new, then
  /// refuses every one; only one budget may live at a time.
  explicit CAllocationBudget(std::size_t allocations);
  /// Lifts the budget: allocations succeed again.
  ~CAllocationBudget();
  CAllocationBudget(const CAllocationBudget&) = delete;
  CAllocationBudget& operator=(const CAllocationBudget&) = delete;

  /// Whether an allocation was refused.
  bool RanOut() const;
};

/// The allocations through operator new since the program started, on all
/// threads: the difference over a run is what a budget must grant for the
/// run to get through.
std::size_t AllocationCount();

}  // namespace testsupport

#endif
