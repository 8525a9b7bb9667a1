/*
 * Turns bad input into one error line and a status: Refuse throws, and RunGuarded catches that and
 * std::bad_alloc and returns 2, while other exceptions pass through to its caller.
 */
#include "_programs/CompanionErrors.h"

#include "common/QuotedName.h"

#include <iostream>
#include <new>

namespace companion {

void Refuse(const std::string& message) { throw CInputError{message}; }

std::string Quoted(const std::string& text) { return quarrow::QuotedName(text); }

int RunGuarded(const char* program, const std::function<int()>& body) {
  try {
    return body();
  } catch (const CInputError& error) {
    std::cerr << program << ": " << error.mMessage << '\n';
  } catch (const std::bad_alloc&) {
    std::cerr << program << ": not enough memory for these files\n";
  }
  return 2;
}

}  // namespace companion
