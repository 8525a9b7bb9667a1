#ifndef QUARROW_COMMON_ASSERT_H
#define QUARROW_COMMON_ASSERT_H

/// Always-on checks of internal invariants.
///
/// A failed check prints "Assertion failed: <expression>" on standard error
/// and aborts the program, in release builds as well as in debug builds
/// (NDEBUG has no effect here). User input never reaches these checks; they
/// guard the contracts between the parts of the program.

namespace quarrow {
namespace detail {
[[noreturn]] void AssertionFailed(const char* expression, const char* file, int line);
}  // namespace detail
}  // namespace quarrow

/// Checks `condition`; the message is the expression as written.
#define Q_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) \
               : ::quarrow::detail::AssertionFailed(#condition, __FILE__, __LINE__))

/// Checks `condition`; the message is the given text (for checks whose
/// customary wording differs from the code that tests them).
#define Q_ASSERT_MSG(condition, message) \
  ((condition) ? static_cast<void>(0) \
               : ::quarrow::detail::AssertionFailed(message, __FILE__, __LINE__))

#endif
