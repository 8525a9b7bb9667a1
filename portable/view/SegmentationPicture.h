#ifndef QUARROW_VIEW_SEGMENTATIONPICTURE_H
#define QUARROW_VIEW_SEGMENTATIONPICTURE_H

/// Pictures of one segmentation: its region boundaries over the image, its
/// regions in distinct colours or in their mean colours, and the resizing
/// that makes contact-sheet tiles of them.
///
/// Pictures are three-channel images (TImage<unsigned char> with pixel
/// dimension 3); a segmentation and the image it belongs to have the same
/// width and height (the callers check this).

#include "image/TImage.h"
#include "image/TImagePointer.h"
#include "segmentation/CImageSegmentationIndexFile.h"
#include "view/RegionColour.h"

#include <unordered_map>

namespace view {

typedef image::TImage<unsigned char> PICTURE;
typedef std::unordered_map<INDEX, CRgb> REGION_COLOURS;

/// The number of distinct indexes in the grid.
INDEX CountRegions(const segmentation::SEGMENTATION& regions);

/// True when the pixel's right or lower neighbour lies in another region, so
/// that every border between two regions is one pixel wide and drawn on the
/// upper or left side.
bool IsBoundaryPixel(const segmentation::SEGMENTATION& regions, std::int32_t x, std::int32_t y);

/// A colour picture of the image: a grey image repeats its value in all
/// three channels.
void ToColourPicture(const image::TImagePointer<unsigned char>& source, PICTURE& picture);

/// How boundaries are drawn: their width in pixels, and their colour.
struct CBoundaryStyle {
  /// 1 to kMaxBoundaryThickness. Width 1 draws the boundary pixels
  /// (IsBoundaryPixel) only; width t draws every pixel that a boundary pixel
  /// reaches with a shift of -(t-1)/2 to t/2 pixels in x and in y (for 2: the
  /// pixels on both sides of each border; for 3: one more on the upper and
  /// left side).
  std::int32_t mThickness = 1;
  /// Whether every boundary pixel gets `mColour`; otherwise each gets the
  /// ContrastingColour of the pixel below it.
  bool mFixedColour = false;
  CRgb mColour;
};
constexpr std::int32_t kMaxBoundaryThickness = 3;

/// Draws the boundaries of `regions` over the picture in the style.
void DrawBoundaries(const segmentation::SEGMENTATION& regions, PICTURE& picture,
                    const CBoundaryStyle& style = CBoundaryStyle());

/// The mean colour of every region over the image's pixels, each channel
/// rounded to the nearest integer (halves up). A grey image gives grey means.
REGION_COLOURS MeanColours(const image::TImagePointer<unsigned char>& source,
                           const segmentation::SEGMENTATION& regions);

/// A colour for every region that stays with it from level to level: the
/// RegionColour of the number (y * width + x) of its first pixel in row-major
/// order. When regions merge, the merged region's first pixel is the first
/// of theirs, so it keeps the colour of the region that held that pixel.
REGION_COLOURS FirstPixelColours(const segmentation::SEGMENTATION& regions);

/// Paints each pixel in its region's colour from `colours`; a region missing
/// from the table is painted in the RegionColour of its index.
void PaintRegions(const segmentation::SEGMENTATION& regions, const REGION_COLOURS& colours,
                  PICTURE& picture);
/// Paints each pixel in its region's colour from FirstPixelColours.
void PaintRegions(const segmentation::SEGMENTATION& regions, PICTURE& picture);

/// Which source columns (or rows) target column t of a resize from `from`
/// to `to` pixels covers: [first, last). Enlarging gives the one source
/// pixel that the target pixel lies in; shrinking, the source pixels of its
/// footprint (at least one).
void SourceSpan(std::int32_t t, std::int32_t from, std::int32_t to, std::int32_t& first,
                std::int32_t& last);

/// Resizes an image (1 or 3 channels) to width by height pixels with the
/// same channels: each target sample is the rounded mean over its source
/// span in both directions, so enlarging repeats pixels and shrinking
/// averages them.
void ResizeImage(const image::TImagePointer<unsigned char>& source, std::int32_t width,
                 std::int32_t height, PICTURE& resized);

/// Resizes a segmentation with the same spans: each target pixel takes the
/// region of the first source pixel of its spans.
void ResizeSegmentation(const segmentation::SEGMENTATION& source, std::int32_t width,
                        std::int32_t height, segmentation::SEGMENTATION& resized);

/// The size of a contact-sheet tile for an image of width by height pixels:
/// an image whose longer side is below kMinTileSide is enlarged by the
/// smallest whole factor that reaches it; one whose longer side exceeds
/// kMaxTileSide is shrunk to that (the other side rounded, at least 1);
/// anything between keeps its size.
constexpr std::int32_t kMinTileSide = 120;
constexpr std::int32_t kMaxTileSide = 240;
void TileSize(std::int32_t width, std::int32_t height, std::int32_t& tileWidth,
              std::int32_t& tileHeight);

}  // namespace view

#endif
