#ifndef QUARROW_COMMON_QUOTEDNAME_H
#define QUARROW_COMMON_QUOTEDNAME_H

/// Names in error lines. A name may come from a file (a line of a ".sil"
/// list) and hold anything: control characters would act on the terminal,
/// and a megabyte line would flood it.

#include <cstddef>
#include <string>

namespace quarrow {

/// The longest part of a name that QuotedName shows, in bytes.
constexpr std::size_t kQuotedNameBytes = 300;

/// The text in single quotes, safe to print: control characters (below 32,
/// 127, and the C1 controls U+0080 to U+009F), backslashes and bytes that
/// are not UTF-8 are written as \n, \r, \t, \\ or \xHH; a text longer than
/// kQuotedNameBytes is cut there, at a character boundary, and "..." follows
/// the closing quote. Other UTF-8 characters are kept.
std::string QuotedName(const std::string& text);

}  // namespace quarrow

#endif
