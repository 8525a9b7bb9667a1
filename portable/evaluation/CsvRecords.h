#ifndef QUARROW_EVALUATION_CSVRECORDS_H
#define QUARROW_EVALUATION_CSVRECORDS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace evaluation {

/// Splits CSV text into records of fields: fields separated by commas,
/// quoted ("..." with doubled quotes inside, line breaks allowed) or not;
/// records end in "\n", "\r\n" or "\r", and empty lines between them are
/// skipped. The text must outlive the splitter.
class CCsvRecords {
 public:
  /// A UTF-8 byte-order mark before the heading is no part of it.
  explicit CCsvRecords(const std::string& text) : mText(text), mAt(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0) {}

  /// The next record; false at the end of the text or for a quote that is
  /// never closed (then `broken` is set). mLine is the line the record
  /// starts on.
  bool Next(std::vector<std::string>& fields, bool& broken);

  /// The first record, a table's heading; false, with the reason, when
  /// there is none.
  bool Heading(std::vector<std::string>& heading, std::string& reason);

  /// The next row of a table whose heading has `width` fields. False at
  /// the end: with `reason` empty after the last row, or with the reason
  /// ("line N has ..." or a quote never closed) for a row that is not one.
  bool Row(std::vector<std::string>& fields, std::size_t width, std::string& reason);

  std::int64_t mLine = 0;

 private:
  const std::string& mText;
  std::size_t mAt;
  std::int64_t mNextLine = 1;
};

/// The whole text of a table's file, a regular file only (a FIFO, a device
/// or a folder is refused at once). False, with the reason "cannot read the
/// table 'PATH': ..." in one phrase.
bool ReadTableText(const std::string& path, std::string& text, std::string& reason);

/// A table read to its end (CCsvRecords::Row gave `reason`): false, with
/// the reason, when a row was not one or no row came after the heading.
bool TableEnded(bool rows, std::string& reason);

}  // namespace evaluation

#endif
