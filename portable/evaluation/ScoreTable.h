#ifndef QUARROW_EVALUATION_SCORETABLE_H
#define QUARROW_EVALUATION_SCORETABLE_H

#include "evaluation/PooledCounts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace evaluation {

/// One level of an image as a dataset summary needs it.
struct CScoreRow {
  std::int32_t mLevel = 0;
  std::int64_t mRegionCount = 0;
  double mRandIndex = 0.0;
  double mVariationOfInformation = 0.0;
  CPooledCounts mCounts;
  /// The build's scale at this level (the table's scale column); 0 without one.
  double mScale = 0.0;
};

/// The per-image CSV table that `quarrow-eval --protocol standard --csv`
/// prints, read back: one image's levels.
///
/// Invariants: mRows is not empty and holds levels 1, 2, ... in order;
/// every row's counts keep the invariants of CPooledCounts.
struct CScoreTable {
  /// The name of the VI column, "vi_bits" or "vi_nats": the unit of
  /// mVariationOfInformation.
  std::string mViColumn;
  /// Whether the table has a scale column (a run read from its hierarchy file).
  bool mScales = false;
  std::vector<CScoreRow> mRows;
};

/// Parses a table from its text. The heading names the columns, in any
/// order; the summary needs level, regions, pri, vi_bits or vi_nats,
/// level_boundary, level_matched, truth_boundary, truth_matched,
/// covering_sum and truth_area, takes scale when it is there (a decimal
/// number, which may be negative, of at most 10^15 either way, never below
/// the row's before), and ignores the others; none of these may be named
/// twice. Fields may be quoted ("..." with doubled quotes inside,
/// line breaks allowed); lines end in "\n", "\r\n" or "\r"; a UTF-8
/// byte-order mark may come first. Counts are whole numbers from 0 to
/// 2^40, PRI a decimal number from 0 to 1, VI from 0 to 128, the covering
/// sum from 0 to the truth area (common/NumberText.h). False, with the
/// reason in one phrase (naming the line and the column where it can), for
/// text that is not such a table.
bool ParseScoreTable(const std::string& text, CScoreTable& table, std::string& reason);

/// Reads and parses the table in a file, a regular file only (a FIFO, a
/// device or a folder is refused at once). False, with the reason in one
/// phrase that names the file, when it cannot be read or is not a table.
bool ReadScoreTable(const std::string& path, CScoreTable& table, std::string& reason);

}  // namespace evaluation

#endif
