#include "_programs/HierarchyLevelFiles.h"

#include <ostream>
#include <utility>
#include <vector>

#include "_programs/CompanionErrors.h"
#include "common/InputFile.h"
#include "common/Parallel.h"
#include "hierarchy/HierarchyFile.h"

namespace companion {

namespace {

/// Decodes every level of the file in turn and hands each, with the face
/// change that leads to it, to `use` (null: only checks). Refuses a file
/// that does not check out.
template <class USE>
void DecodeLevels(const std::string& path, const std::vector<unsigned char>& bytes, USE use) {
  const auto refuse = [&](const std::string& reason) {
    Refuse("cannot read the hierarchy file " + Quoted(path) + ": " + reason);
  };
  std::string reason;
  hierarchy::CHierarchyDecoder decoder;
  if (!decoder.Begin(bytes.data(), bytes.size(), reason)) refuse(reason);
  if (decoder.LevelCount() == 0) Refuse("the hierarchy file " + Quoted(path) + " holds no level above the image");
  hierarchy::CLevel levels[2];
  for (INDEX l = 0; l < decoder.LevelCount(); ++l) {
    std::vector<INDEX> up;
    hierarchy::CLevel& level = levels[l % 2];
    if (!decoder.Next(up, l == 0 ? nullptr : &levels[(l + 1) % 2], level, reason)) refuse(reason);
    use(decoder, l + 1, std::move(up), level);
  }
  if (!decoder.End(reason)) refuse(reason);
}

}  // namespace

// A first pass checks the whole file, so that a file damaged part way
// writes nothing; the second hands the levels to the writer.
bool WriteHierarchyLevelFiles(const std::string& hierarchyPath, const std::string& pattern,
                              const CLevelChoice& choice, std::ostream& reports) {
  std::vector<unsigned char> bytes;
  std::string reason;
  if (!quarrow::ReadRegularFile(hierarchyPath.c_str(), bytes, reason))
    Refuse("cannot read the hierarchy file " + Quoted(hierarchyPath) + ": " + reason);
  DecodeLevels(hierarchyPath, bytes, [](const hierarchy::CHierarchyDecoder&, INDEX, std::vector<INDEX>,
                                        const hierarchy::CLevel&) {});

  CBuildLines lines(nullptr, &reports);
  std::unique_ptr<CLevelFiles> files;
  DecodeLevels(hierarchyPath, bytes, [&](const hierarchy::CHierarchyDecoder& decoder, INDEX number,
                                         std::vector<INDEX> up, const hierarchy::CLevel& level) {
    if (!files) {
      CLevelChoice levelFiles = choice;
      levelFiles.mHierarchyFile = false;
      files.reset(new CLevelFiles(pattern, decoder.Width(), decoder.Height(), decoder.Channels(), levelFiles,
                                  quarrow::ThreadCount()));
    }
    std::vector<INDEX> change;
    if (number == 1) {
      // From the base faces: pixel 0 is face 0, face 1 the background, pixel p > 0 face p + 1.
      change.resize(up.size() + 1);
      for (std::size_t p = 0; p < up.size(); ++p) change[p == 0 ? 0 : p + 1] = up[p];
      change[1] = level.mBackground;
    } else {
      change = std::move(up);
    }
    const CBuildLines::TICKET ticket = lines.Reserve();
    lines.SetText(ticket, std::string());
    files->HandOver(number, std::move(change), level.mColour, lines, ticket);
  });
  files->EndLevels();
  for (const std::string& line : files->ImageReports()) reports << line << std::endl;
  return files->SegmentIndexFilesWritten() && files->ImagesWritten();
}

}  // namespace companion
