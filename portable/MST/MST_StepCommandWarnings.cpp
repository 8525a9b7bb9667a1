/*
 * Replays the reading of a step command string without contracting anything and collects a message
 * for each part that would have no effect or an altered one. Each command is matched to the next
 * open place that accepts it, and the places before that one are closed. The first command without
 * a place ends the reading, so at most one message is about ignored text, and it comes last.
 */
#include "MST/MST_StepCommandWarnings.h"

#include <cmath>

#include "MST/MST_ContractionLoop.h"
#include "common/QuotedName.h"

namespace {

using quarrow::QuotedName;

/// The places of a contraction step, in their order.
const char kPlaces[] = {'r', 'b', 'r', 'c', 'r'};
const int kPlaceCount = 5;

/// The character that starts at `start`: one byte, or the whole of a UTF-8
/// sequence (a lead byte and the continuation bytes after it), so that a
/// letter such as "é" is shown as itself.
std::string FirstCharacter(const char* start) {
  const unsigned char lead = static_cast<unsigned char>(*start);
  // The lead byte tells the length: 0xC3 of "é" gives 2. The loop below still checks each
  // following byte, so a sequence cut short stops before the terminating zero or the next plain
  // character.
  const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  int taken = 1;
  while (taken < length && (static_cast<unsigned char>(start[taken]) & 0xC0) == 0x80) ++taken;
  return std::string(start, start + taken);
}

}  // namespace

std::vector<std::string> StepCommandWarnings(const char* stepCommands) {
  const char* const text = stepCommands ? stepCommands : "bc";
  std::vector<std::string> warnings;
  const char* cursor = text;
  // For "bc", b takes place 1 and leaves 2 open, then c skips the r there and takes place 3. For
  // "cb", c takes place 3 and b finds nothing from place 4 on.
  int place = 0;  // the first place still open
  char command = 0;
  double parameter = 0.0;
  while (true) {
    const char* const start = cursor;
    if (!GetNextStepCharAndParameter(cursor, command, parameter)) break;
    const std::string piece(start, cursor);
    int fit = place;
    while (fit < kPlaceCount && kPlaces[fit] != command) ++fit;
    if (fit == kPlaceCount) {
      const std::string ignored = QuotedName(start);
      // The text accepted so far, which the message quotes to show where the order broke.
      const std::string done(text, start);
      if (command == 'r' || command == 'b' || command == 'c') {
        warnings.push_back("step commands " + QuotedName(text) + ": " + QuotedName(piece) +
                           " does not fit the order [r][b][r][c][r] after " + QuotedName(done) + ", so " +
                           ignored + " is ignored");
      } else {
        warnings.push_back("step commands " + QuotedName(text) + ": " +
                           QuotedName(FirstCharacter(start)) +
                           " is not a step command (r, b or c), so " + ignored + " is ignored");
      }
      break;
    }
    // Closes the place taken and those skipped, so that no later command can go back to them.
    place = fit + 1;
    // A cursor more than one character past the start shows that something was read after the
    // command letter.
    const bool number = cursor != start + 1;
    if (command == 'r') {
      // NaN fails both comparisons, so it needs the test of its own at the end.
      if (parameter > 1.0) {
        warnings.push_back("step command " + QuotedName(piece) +
                           ": a rejection probability above 1 counts as 1 and rejects every candidate edge");
      } else if (parameter < 0.0) {
        warnings.push_back("step command " + QuotedName(piece) +
                           ": a rejection probability below 0 counts as 0 and rejects no edge");
      } else if (std::isnan(parameter)) {
        warnings.push_back("step command " + QuotedName(piece) +
                           ": a rejection probability that is not a number counts as 0 and rejects no edge");
      }
    } else if (number) {
      warnings.push_back("step command " + QuotedName(piece) + ": " + std::string(1, command) +
                         " takes no number, so the number is ignored");
    }
  }
  return warnings;
}
