#ifndef QUARROW_PROGRAMS_COMPANIONERRORS_H
#define QUARROW_PROGRAMS_COMPANIONERRORS_H

/// Error reporting shared by the companion programs quarrow-eval and
/// quarrow-view: a usage error or bad input is thrown as a CInputError, and
/// the guarded main body turns it into one line "PROGRAM: message" on
/// standard error and exit status 2.

#include <functional>
#include <string>

namespace companion {

/// Thrown for any usage error or bad input; RunGuarded prints it.
struct CInputError {
  std::string mMessage;
};

/// Throws a CInputError with the message.
[[noreturn]] void Refuse(const std::string& message);

/// The text in single quotes, as names appear in messages, with control
/// characters escaped and cut at a few hundred bytes (quarrow::QuotedName).
std::string Quoted(const std::string& text);

/// Runs the body and returns its status. A CInputError, or running out of
/// memory, is printed as one line "PROGRAM: message" on standard error and
/// gives status 2.
int RunGuarded(const char* program, const std::function<int()>& body);

}  // namespace companion

#endif
