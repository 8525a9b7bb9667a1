#ifndef QUARROW_EVALUATION_EVALUATIONREPORT_H
#define QUARROW_EVALUATION_EVALUATIONREPORT_H

#include "evaluation/EvaluationProtocol.h"
#include "evaluation/LevelEvaluation.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace evaluation {

/// One evaluated level as the report shows it.
struct CLevelResult {
  std::int32_t mLevel = 0;  ///< level number, from 1
  std::string mFile;        ///< the segment-index file it was read from
  CLevelScores mScores;
  bool mHasScale = false;   ///< whether the level's build scale is known (a hierarchy file's)
  double mScale = 0.0;
};

/// The table of levels for people: a heading line, then one line per level
/// with the level, its region count, PRI, VI, covering, P, R and F (six
/// decimals) and its file; then one line per measure naming the best level
/// ("best PRI", "best VI", "best covering", "best F"). The VI column is
/// headed "VI" (nats) for the simple protocol and "VI(bits)" for the
/// standard one.
void PrintScoreTable(std::ostream& out, const std::vector<CLevelResult>& levels, PROTOCOL protocol);

/// The same table as CSV, without the best-level lines: the heading
/// "level,regions,pri,vi,covering,precision,recall,f,file" (simple
/// protocol) or "level,regions,pri,vi_bits,covering,precision,recall,f,
/// level_boundary,level_matched,truth_boundary,truth_matched,covering_sum,
/// truth_area,file" (standard protocol, with the pooled counts), then one
/// row per level; a file name holding a comma, a quote or a line break is
/// quoted. When every level's scale is known, a column "scale" (six
/// decimals) follows "regions".
void PrintScoreCsv(std::ostream& out, const std::vector<CLevelResult>& levels, PROTOCOL protocol);

/// What the report for people says above its table.
struct CReportHeading {
  /// One line per list or hierarchy file read (how many levels it gave).
  std::vector<std::string> mNotes;
  std::size_t mTruthCount = 0;
  std::int32_t mWidth = 0;
  std::int32_t mHeight = 0;
  CProtocol mProtocol;
};

/// The whole report of an evaluation: with `csv` the CSV table alone
/// (PrintScoreCsv); otherwise the notes, a line with the ground truths'
/// number and size, a line with the matching distance, then the table and
/// the best levels (PrintScoreTable).
void PrintEvaluation(std::ostream& out, const CReportHeading& heading, const std::vector<CLevelResult>& levels,
                     bool csv);

/// Fixed six decimals, independent of any stream's settings.
std::string Decimal(double value);

/// A CSV field, quoted with doubled quotes when it holds a comma, a quote
/// or a line break.
std::string CsvField(const std::string& text);

}  // namespace evaluation

#endif
