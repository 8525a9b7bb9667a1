#ifndef QUARROW_EVALUATION_SUMMARYREPORT_H
#define QUARROW_EVALUATION_SUMMARYREPORT_H

#include "evaluation/DatasetSummary.h"

#include <ostream>
#include <string>
#include <vector>

namespace evaluation {

/// The summary for people: a line with the number of images and of their
/// levels, then a table with one line per measure (PRI, VI, covering,
/// precision, recall, F) giving its ODS, the setting of it (a level or a
/// region count, a scale with six decimals) and its OIS, six decimals. The
/// tables' VI column names the unit.
void PrintSummaryTable(std::ostream& out, const std::vector<CScoreTable>& tables,
                       const CDatasetSummary& summary, SUMMARY_AXIS axis);

/// The same as CSV: the heading "measure,ods,ods_at,ois", then the rows
/// pri, vi_bits (or vi_nats), covering, precision, recall and f.
void PrintSummaryCsv(std::ostream& out, const CDatasetSummary& summary, const std::string& viColumn,
                     SUMMARY_AXIS axis);

/// The precision-recall curve as CSV: the heading
/// "level,precision,recall,f" (or "regions,..." or "scale,..."), then one
/// row per setting.
void PrintCurveCsv(std::ostream& out, const CDatasetSummary& summary, SUMMARY_AXIS axis);

/// Writes the curve to a file whole or not at all (common/ReplacedFile.h:
/// a temporary file created anew beside it, renamed when complete; only an
/// absent name or a writable regular file is replaced). False, with the
/// reason, if it cannot be written; the name is then as it was.
bool WriteCurveFile(const std::string& path, const CDatasetSummary& summary, SUMMARY_AXIS axis,
                    std::string& reason);

}  // namespace evaluation

#endif
