/*
 * Builds one RGB page from equally sized tile pictures and their labels. A first pass over the
 * tiles checks their shape and finds the cell width, and the grid and page size follow from that.
 * The page is then sized and painted with the background before tiles and labels go on, so the
 * order of these steps matters.
 */
#include "view/ContactSheet.h"

#include "common/Assert.h"
#include "view/LabelText.h"

#include <algorithm>
#include <cmath>

namespace view {

std::string LevelLabel(std::int32_t level, INDEX regionCount) {
  return "level " + std::to_string(level) + ": " + std::to_string(regionCount) +
         (regionCount == 1 ? " region" : " regions");
}

void ComposeContactSheet(const std::vector<CSheetTile>& tiles, PICTURE& sheet) {
  Q_ASSERT(!tiles.empty());
  const std::int32_t count = static_cast<std::int32_t>(tiles.size());
  const std::int32_t tileWidth = tiles[0].mPicture.Width(), tileHeight = tiles[0].mPicture.Height();
  std::int32_t cellWidth = tileWidth;
  for (const CSheetTile& tile : tiles) {
    // The row copies below take their length from the first tile and assume three bytes per pixel,
    // so each tile must match it.
    Q_ASSERT(tile.mPicture.Width()==tileWidth && tile.mPicture.Height()==tileHeight && tile.mPicture.PixelDimension()==3);
    cellWidth = std::max(cellWidth, TextWidth(tile.mLabel));
  }
  const std::int32_t cellHeight = tileHeight + kLabelGap + kTextHeight;
  std::int32_t columns = static_cast<std::int32_t>(std::ceil(std::sqrt(double(count))));
  while (columns * columns < count) ++columns;  // guards the square root's rounding
  // Rounds up: 5 tiles get ceil(2.236) = 3 columns and (5 + 3 - 1) / 3 = 2 rows, the second with
  // one empty cell.
  const std::int32_t rows = (count + columns - 1) / columns;

  sheet.Reset(kSheetMargin + columns * (cellWidth + kSheetMargin),
              kSheetMargin + rows * (cellHeight + kSheetMargin), 3, 0);
  for (std::size_t i = 0; i < sheet.mBuffer.size(); i += 3) {
    sheet.mBuffer[i] = kSheetBackground.r;
    sheet.mBuffer[i + 1] = kSheetBackground.g;
    sheet.mBuffer[i + 2] = kSheetBackground.b;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t cellX = kSheetMargin + (i % columns) * (cellWidth + kSheetMargin);
    const std::int32_t cellY = kSheetMargin + (i / columns) * (cellHeight + kSheetMargin);
    // Not negative, since cellWidth starts at tileWidth and only grows.
    const std::int32_t tileX = cellX + (cellWidth - tileWidth) / 2;
    const PICTURE& picture = tiles[i].mPicture;
    for (std::int32_t y = 0; y < tileHeight; ++y)
      std::copy(picture.mData + std::int64_t(y) * tileWidth * 3,
                picture.mData + std::int64_t(y + 1) * tileWidth * 3,
                sheet.mData + (std::int64_t(cellY + y) * sheet.Width() + tileX) * 3);
    const std::string& label = tiles[i].mLabel;
    DrawText(sheet, cellX + (cellWidth - TextWidth(label)) / 2, cellY + tileHeight + kLabelGap, label,
             kSheetText);
  }
}

}  // namespace view
