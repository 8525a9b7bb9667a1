#ifndef QUARROW_VIEW_CONTACTSHEET_H
#define QUARROW_VIEW_CONTACTSHEET_H

/// A contact sheet: pictures of equal size laid out in a grid on a white
/// page, each with a line of text under it.
///
/// Layout: ceil(sqrt(n)) columns, filled row by row. Every cell is as wide
/// as the widest of the tile and the labels, and as high as the tile plus
/// kLabelGap and one line of text; the tile stands centred at the top of its
/// cell and the label centred under it. kSheetMargin pixels around the grid
/// and between cells.

#include "view/SegmentationPicture.h"

#include <string>
#include <vector>

namespace view {

constexpr std::int32_t kSheetMargin = 10;
constexpr std::int32_t kLabelGap = 4;
constexpr CRgb kSheetBackground = {255, 255, 255};
constexpr CRgb kSheetText = {32, 32, 32};

struct CSheetTile {
  PICTURE mPicture;  // three channels, the same size for every tile
  std::string mLabel;
};

/// The label under a level's tile: "level 3: 12 regions" ("1 region").
std::string LevelLabel(std::int32_t level, INDEX regionCount);

/// Lays the tiles out as described above; at least one tile.
void ComposeContactSheet(const std::vector<CSheetTile>& tiles, PICTURE& sheet);

}  // namespace view

#endif
