/*
 * Turns the text of a table file into a heading and rows of equal width, with failures given as
 * short phrases. A caller loads the text, takes the heading first, then asks for rows until one is
 * refused, and passes the last reason on to the end check. Both kinds of record come from one
 * splitter, which keeps its place in the text and the line count between calls.
 */
#include "evaluation/CsvRecords.h"

#include "common/InputFile.h"
#include "common/QuotedName.h"

namespace evaluation {

// Character by character: a quote opens or closes a quoted stretch, a
// comma or a line break outside one ends a field.
bool CCsvRecords::Next(std::vector<std::string>& fields, bool& broken) {
  fields.clear();
  broken = false;
  // Empty lines between records (and a last line break) are skipped.
  while (mAt < mText.size() && (mText[mAt] == '\n' || mText[mAt] == '\r')) {
    // Counts "\r\n" once, at its '\n'; a '\r' counts only when no '\n' follows.
    if (mText[mAt] == '\n' || mAt + 1 == mText.size() || mText[mAt + 1] != '\n') ++mNextLine;
    ++mAt;
  }
  if (mAt >= mText.size()) return false;
  mLine = mNextLine;
  std::string field;
  bool quoted = false;
  for (; mAt < mText.size(); ++mAt) {
    const char c = mText[mAt];
    if (quoted) {
      // A doubled quote stands for one: "a""b" in the text gives a"b.
      if (c == '"' && mAt + 1 < mText.size() && mText[mAt + 1] == '"') {
        field += '"';
        ++mAt;
      } else if (c == '"') {
        quoted = false;
      } else {
        if (c == '\n' || (c == '\r' && (mAt + 1 == mText.size() || mText[mAt + 1] != '\n'))) ++mNextLine;
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.push_back(field);
      field.clear();
    } else if (c == '\n' || c == '\r') {
      // Steps past the whole break before returning, since the loop's own increment no longer
      // runs.
      mAt += (c == '\r' && mAt + 1 < mText.size() && mText[mAt + 1] == '\n') ? 2 : 1;
      ++mNextLine;
      fields.push_back(field);
      return true;
    } else {
      field += c;
    }
  }
  if (quoted) {
    broken = true;
    return false;
  }
  // The last record may end with the text instead of a line break.
  fields.push_back(field);
  return true;
}

bool CCsvRecords::Heading(std::vector<std::string>& heading, std::string& reason) {
  bool broken = false;
  if (Next(heading, broken)) return true;
  reason = broken ? "a quote that is never closed" : "no heading and no rows";
  return false;
}

bool CCsvRecords::Row(std::vector<std::string>& fields, std::size_t width, std::string& reason) {
  // Cleared first, so that an empty reason after false can only mean the end of the text.
  reason.clear();
  bool broken = false;
  if (!Next(fields, broken)) {
    if (broken) reason = "a quote that is never closed";
    return false;
  }
  if (fields.size() == width) return true;
  reason = "line " + std::to_string(mLine) + " has " + std::to_string(fields.size()) + " fields, the heading " +
           std::to_string(width);
  return false;
}

// The whole file (a FIFO would wait for a writer, a device never end).
bool ReadTableText(const std::string& path, std::string& text, std::string& reason) {
  std::vector<unsigned char> bytes;
  if (!quarrow::ReadRegularFile(path.c_str(), bytes, reason)) {
    reason = "cannot read the table " + quarrow::QuotedName(path) + ": " + reason;
    return false;
  }
  text.assign(bytes.begin(), bytes.end());
  return true;
}

bool TableEnded(bool rows, std::string& reason) {
  // Tested before the row count, so a bad first row keeps its own reason.
  if (!reason.empty()) return false;
  if (!rows) {
    reason = "a heading but no rows";
    return false;
  }
  return true;
}

}  // namespace evaluation
