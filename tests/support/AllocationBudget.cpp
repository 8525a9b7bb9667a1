// The replaced global allocation functions of the test programs: they
// count every allocation and, while a CAllocationBudget lives, refuse those
// past it. Every form of operator new and delete is replaced, so that each
// pointer is freed by the allocator that made it (the sanitizers check
// that).

#include "support/AllocationBudget.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> gCount{0};
std::atomic<bool> gArmed{false};
std::atomic<std::size_t> gLeft{0};
std::atomic<bool> gRanOut{false};

/// Whether the budget grants one more allocation.
bool Granted() {
  gCount.fetch_add(1, std::memory_order_relaxed);
  if (!gArmed.load(std::memory_order_acquire)) return true;
  std::size_t left = gLeft.load(std::memory_order_relaxed);
  while (left > 0) {
    if (gLeft.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) return true;
  }
  gRanOut.store(true, std::memory_order_relaxed);
  return false;
}

void* Allocate(std::size_t size) {
  void* p = Granted() ? std::malloc(size == 0 ? 1 : size) : nullptr;
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* AllocateOrNull(std::size_t size) noexcept {
  return Granted() ? std::malloc(size == 0 ? 1 : size) : nullptr;
}

}  // namespace

namespace testsupport {

CAllocationBudget::CAllocationBudget(std::size_t allocations) {
  gLeft.store(allocations, std::memory_order_relaxed);
  gRanOut.store(false, std::memory_order_relaxed);
  gArmed.store(true, std::memory_order_release);
}

CAllocationBudget::~CAllocationBudget() { gArmed.store(false, std::memory_order_release); }

bool CAllocationBudget::RanOut() const { return gRanOut.load(std::memory_order_relaxed); }

std::size_t AllocationCount() { return gCount.load(std::memory_order_relaxed); }

}  // namespace testsupport

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
