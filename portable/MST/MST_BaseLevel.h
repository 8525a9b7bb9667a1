#ifndef QUARROW_MST_MST_BASELEVEL_H
#define QUARROW_MST_MST_BASELEVEL_H

#include <cstdint>
#include <vector>

#include "2mapLib/T2GridNumbering.h"
#include "MST/MST_RegionData.h"

/// 1 after a colour image was turned into the base level, 2 after a grey
/// one; 0 before. The level output paints 3 or 1 bytes per pixel from it.
extern std::int32_t colorMode;

/// How the base level's weights order edges of equal colour distance.
enum TIE_ORDER {
  /// The addend edge / edgeCount (0 to 1): equal distances in edge order,
  /// and distances less than 1 apart may swap (the default).
  tie_order_index,
  /// The addend ScatteredTieKey(edge) / (100 * 2^32) (below 0.01): equal
  /// distances in an order that favours no direction, different ones never
  /// swapped.
  tie_order_scattered
};

/// Builds level 0 of a pyramid that holds one empty map: the grid of
/// (height + 1) by (width + 1) points, one face per pixel (pixel (0, 0) is
/// face 0, the background face 1, pixel (i, j) otherwise face i*width + j + 1)
/// with its colour, size 1 and internal contrast 0, and the edge weights:
/// the colour distance rounded down to two decimals plus the addend of the
/// tie order (EdgeWeight, ScatteredEdgeWeight), or kInfiniteWeight for an
/// edge of the background face. Returns false, changing nothing, for a
/// pixel dimension other than 1 or 3, an image narrower or lower than 2
/// pixels, or one whose map would not fit 32-bit dart indexes.
bool InitPyramidFromImage(PYRAMID& pyramid, long width, long height, long pixelDimension,
                          const unsigned char* pixels, long& gridHeight, long& gridWidth,
                          TIE_ORDER ties = tie_order_index);

/// Whether the base level of an image of width by height pixels fits 32-bit
/// dart indexes: its (height + 1) by (width + 1) point grid has
/// 4mn - 2m - 2n - 8 darts for m by n points.
bool BaseLevelFitsIndexes(long width, long height);

/// The weight of the edge with index `edge` of `edgeCount` between two
/// regions of the packed colours a and b: the distance in hundredths,
/// truncated, plus edge / edgeCount.
double EdgeWeight(INDEX a, INDEX b, INDEX edge, INDEX edgeCount);

/// The key of an edge in the scattered tie order: quarrow::Mix32 of its
/// index (common/Mix32.h), a fixed bijection that scatters neighbouring
/// edges far apart.
std::uint32_t ScatteredTieKey(std::uint32_t edge);

/// The same weight with the tie order scattered: the distance in
/// hundredths, truncated, plus ScatteredTieKey(edge) / (100 * 2^32). Edges
/// of different distances keep their order, edges of equal distance get
/// distinct weights.
double ScatteredEdgeWeight(INDEX a, INDEX b, INDEX edge);

/// The weight of every edge of the base level of a width by height image
/// (the grid `numbering` of its (height + 1) by (width + 1) points), in
/// edge order: EdgeWeight (or with the scattered tie order
/// ScatteredEdgeWeight) of the colours of the edge's two pixels (those of
/// its even and its odd dart), or kInfiniteWeight for an edge of the
/// background face. Both the base level's map and the base grid take their
/// weights from here.
void BaseLevelEdgeWeights(const T2GridNumbering& numbering, long pixelDimension, const unsigned char* pixels,
                          std::vector<double>& weights, TIE_ORDER ties = tie_order_index);

#endif
