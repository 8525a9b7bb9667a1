#ifndef QUARROW_2MAPLIB_T2GRIDNUMBERING_H
#define QUARROW_2MAPLIB_T2GRIDNUMBERING_H

#include <cstdint>

#include "common/Assert.h"
#include "common/Index.h"

namespace t2map_detail {

/// Exact quotient and remainder of numbers below 2^31 by a divisor fixed at
/// run time, by one multiplication and a shift: with l = ceil(log2 d) and
/// m = floor(2^(31 + l) / d) + 1, floor(x / d) = floor(x m / 2^(31 + l)) for
/// every x below 2^31, and x m stays below 2^64.
class CFixedDivisor {
 public:
  CFixedDivisor() = default;
  explicit CFixedDivisor(std::uint32_t divisor) : mDivisor(divisor) {
    Q_ASSERT(divisor >= 1 && divisor < (1u << 31));
    unsigned l = 0;
    while ((std::uint64_t(1) << l) < divisor) ++l;
    mShift = 31 + l;
    mMultiplier = ((std::uint64_t(1) << mShift) / divisor) + 1;
  }
  INDEX Quotient(INDEX x) const {
    return static_cast<INDEX>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) * mMultiplier) >> mShift);
  }
  INDEX Divisor() const { return static_cast<INDEX>(mDivisor); }

 private:
  std::uint32_t mDivisor = 1;
  unsigned mShift = 31;
  std::uint64_t mMultiplier = (std::uint64_t(1) << 31) + 1;
};

}  // namespace t2map_detail

/// The numbering of the map that T2Map::CreateGrid(m, n, false) builds,
/// computed instead of stored: every dart's Alpha, Sigma, edge, vertex and
/// face, and every element's starting dart, as that map holds them.
///
/// The grid has m rows by n columns of points (m, n >= 3), one face per
/// cell and the background around them, with the vertical edge at each end
/// of the first and the last column contracted. A cell (pixel) (i, j), row i
/// of m - 1 and column j of n - 1, is face i (n - 1) + j + 1, except that
/// (0, 0) is face 0; the background is face 1. Darts come in pairs, edge k
/// holding darts 2k and 2k + 1: first the horizontal edges row by row (the
/// even dart points east), then the vertical edges that remain, column by
/// column (the even dart points south).
class T2GridNumbering {
 public:
  T2GridNumbering(long m, long n);

  // --- counts
  INDEX DartCount() const { return 2 * mEdgeCount; }
  INDEX EdgeCount() const { return mEdgeCount; }
  INDEX VertexCount() const { return mPointRows * mPointColumns - 4; }
  INDEX FaceCount() const { return mCellRows * mCellColumns + 1; }
  INDEX GetBackgroundFace() const { return 1; }
  INDEX CellRows() const { return mCellRows; }
  INDEX CellColumns() const { return mCellColumns; }

  // --- permutations
  INDEX Alpha(INDEX d) const { return d ^ 1; }
  INDEX Sigma(INDEX d) const;
  INDEX Phi(INDEX d) const { return Sigma(d ^ 1); }

  // --- elements of a dart, starting darts
  INDEX GetEdgeForDart(INDEX d) const { return d >> 1; }
  INDEX GetVertexForDart(INDEX d) const;
  INDEX GetFaceForDart(INDEX d) const;
  INDEX GetDartForEdge(INDEX e) const { return 2 * e; }
  INDEX GetDartForVertex(INDEX v) const;
  INDEX GetDartForFace(INDEX f) const;

  // --- cells and their sides
  /// The face of cell (i, j).
  INDEX FaceOfCell(INDEX i, INDEX j) const { return (i | j) == 0 ? 0 : i * mCellColumns + j + 1; }
  /// The horizontal edge above point row r at column c (r in 0 .. m - 1, c in 0 .. n - 2):
  /// the top side of cell (r, c).
  INDEX HorizontalEdge(INDEX r, INDEX c) const { return r * mCellColumns + c; }
  /// The vertical edge from point (r, c) to (r + 1, c) (c in 0 .. n - 1, r in
  /// 0 .. m - 2), the left side of cell (r, c); -1 for the four contracted ones.
  INDEX VerticalEdge(INDEX c, INDEX r) const;
  /// The cell (i, j) of a face other than the background.
  void CellOfFace(INDEX f, INDEX& i, INDEX& j) const {
    const INDEX cell = f == 0 ? 0 : f - 1;
    i = mByCellColumns.Quotient(cell);
    j = cell - i * mCellColumns;
  }
  /// The faces of the even and the odd dart of edge e.
  void FacesOfEdge(INDEX e, INDEX& even, INDEX& odd) const;
  /// Calls side(d, edge, faceAcross) for the darts of face f in Phi order
  /// from its starting dart until side returns false, as a walk of Phi
  /// would; returns whether it went round. A cell's darts are those of its
  /// top, right, bottom and left sides (but the contracted ones).
  template <class SIDE>
  bool ForEachSideOfFace(INDEX f, const SIDE& side) const;
  /// Calls dart(d, vertex, face, sigma) for both darts d of every edge e in
  /// [begin, end) with keep(e), in dart order: what GetVertexForDart,
  /// GetFaceForDart and Sigma give, found by stepping through the grid.
  template <class KEEP, class DART>
  void ForEachDartOfEdges(INDEX begin, INDEX end, const KEEP& keep, const DART& dart) const;

 private:
  /// A dart of the full grid before the corner contractions.
  struct CGridDart {
    bool mVertical;
    INDEX mRow;     // point row of the edge's first point (the upper or left one)
    INDEX mColumn;  // point column of that point
    INDEX mSide;    // 0: east or south dart, 1: west or north dart
  };
  CGridDart Decode(INDEX d) const;
  INDEX Encode(const CGridDart& g) const;
  bool Contracted(const CGridDart& g) const {
    return g.mVertical && (g.mColumn == 0 || g.mColumn == mPointColumns - 1) &&
           (g.mRow == 0 || g.mRow == mPointRows - 2);
  }
  /// Sigma of the full grid (counter-clockwise: east, north, west, south).
  CGridDart FullSigma(const CGridDart& g) const;
  /// The vertex of point (r, c).
  INDEX VertexOfPoint(INDEX r, INDEX c) const;
  /// The point a dart starts from, and the face on its right.
  INDEX VertexOf(const CGridDart& g) const {
    return g.mVertical ? VertexOfPoint(g.mRow + g.mSide, g.mColumn) : VertexOfPoint(g.mRow, g.mColumn + g.mSide);
  }
  INDEX FaceOf(const CGridDart& g) const;
  INDEX SigmaOf(const CGridDart& g) const;
  /// Sigma of a dart of the first or last row or column, out of line.
  INDEX SigmaNearTheBorder(INDEX d) const;

  INDEX mPointRows, mPointColumns;  // m, n
  INDEX mCellRows, mCellColumns;    // m - 1, n - 1
  INDEX mHorizontalEdges;           // m (n - 1)
  INDEX mEdgeCount;
  t2map_detail::CFixedDivisor mByCellColumns;  // n - 1
  t2map_detail::CFixedDivisor mByCellRows;     // m - 1
  t2map_detail::CFixedDivisor mByPointColumns; // n
};

inline T2GridNumbering::T2GridNumbering(long m, long n) {
  Q_ASSERT(m >= 3 && n >= 3);
  const long long edges = 2LL * m * n - m - n - 4;
  Q_ASSERT_MSG(2 * edges <= 2147483647LL, "DartCount fits a signed 32-bit index");
  mPointRows = static_cast<INDEX>(m);
  mPointColumns = static_cast<INDEX>(n);
  mCellRows = mPointRows - 1;
  mCellColumns = mPointColumns - 1;
  mHorizontalEdges = mPointRows * mCellColumns;
  mEdgeCount = static_cast<INDEX>(edges);
  mByCellColumns = t2map_detail::CFixedDivisor(static_cast<std::uint32_t>(mCellColumns));
  mByCellRows = t2map_detail::CFixedDivisor(static_cast<std::uint32_t>(mCellRows));
  mByPointColumns = t2map_detail::CFixedDivisor(static_cast<std::uint32_t>(mPointColumns));
}

// The vertical edges that remain, column by column: the first and the last
// column lose their first and last edge.
inline INDEX T2GridNumbering::VerticalEdge(INDEX c, INDEX r) const {
  const INDEX m = mPointRows;
  if (c == 0 || c == mPointColumns - 1) {
    if (r == 0 || r == m - 2) return -1;
    const INDEX first = c == 0 ? 0 : (m - 3) + (mPointColumns - 2) * (m - 1);
    return mHorizontalEdges + first + r - 1;
  }
  return mHorizontalEdges + (m - 3) + (c - 1) * (m - 1) + r;
}

inline T2GridNumbering::CGridDart T2GridNumbering::Decode(INDEX d) const {
  CGridDart g;
  g.mSide = d & 1;
  INDEX e = d >> 1;
  if (e < mHorizontalEdges) {
    g.mVertical = false;
    g.mRow = mByCellColumns.Quotient(e);
    g.mColumn = e - g.mRow * mCellColumns;
    return g;
  }
  g.mVertical = true;
  const INDEX m = mPointRows;
  e -= mHorizontalEdges;
  if (e < m - 3) {
    g.mColumn = 0;
    g.mRow = e + 1;
    return g;
  }
  e -= m - 3;
  const INDEX inner = (mPointColumns - 2) * (m - 1);
  if (e < inner) {
    const INDEX q = mByCellRows.Quotient(e);
    g.mColumn = q + 1;
    g.mRow = e - q * (m - 1);
    return g;
  }
  g.mColumn = mPointColumns - 1;
  g.mRow = e - inner + 1;
  return g;
}

inline INDEX T2GridNumbering::Encode(const CGridDart& g) const {
  const INDEX e = g.mVertical ? VerticalEdge(g.mColumn, g.mRow) : HorizontalEdge(g.mRow, g.mColumn);
  return 2 * e + g.mSide;
}

// The rules of CreateGrid: around a point, east, north, west, south.
inline T2GridNumbering::CGridDart T2GridNumbering::FullSigma(const CGridDart& g) const {
  const INDEX r = g.mRow, c = g.mColumn;
  const INDEX lastRow = mPointRows - 1, lastColumn = mPointColumns - 1;
  if (!g.mVertical) {
    if (g.mSide == 0) {  // east from (r, c)
      if (r > 0) return CGridDart{true, r - 1, c, 1};
      if (c > 0) return CGridDart{false, 0, c - 1, 1};
      return CGridDart{true, 0, 0, 0};
    }
    // west from (r, c + 1)
    if (r < lastRow) return CGridDart{true, r, c + 1, 0};
    if (c + 1 < lastColumn) return CGridDart{false, r, c + 1, 0};
    return CGridDart{true, lastRow - 1, lastColumn, 1};
  }
  if (g.mSide == 0) {  // south from (r, c)
    if (c < lastColumn) return CGridDart{false, r, c, 0};
    if (r > 0) return CGridDart{true, r - 1, c, 1};
    return CGridDart{false, 0, lastColumn - 1, 1};
  }
  // north from (r + 1, c)
  if (c > 0) return CGridDart{false, r + 1, c - 1, 1};
  if (r + 1 < lastRow) return CGridDart{true, r + 1, c, 0};
  return CGridDart{false, lastRow, 0, 0};
}

// A contracted edge joins the cycles of its two points: the dart after it
// is the one after its other dart around the other point.
inline INDEX T2GridNumbering::SigmaOf(const CGridDart& dart) const {
  CGridDart g = FullSigma(dart);
  while (Contracted(g)) {
    g.mSide ^= 1;
    g = FullSigma(g);
  }
  return Encode(g);
}

// Away from the first and last column and row the next dart is one step of
// arithmetic; the rest take the rules above.
inline INDEX T2GridNumbering::Sigma(INDEX d) const {
  const INDEX e = d >> 1;
  const INDEX m = mPointRows;
  const INDEX innerBase = mHorizontalEdges + (m - 3);  // the first vertical edge of column 1
  if (e < mHorizontalEdges) {
    const INDEX r = mByCellColumns.Quotient(e);
    const INDEX c = e - r * mCellColumns;
    if ((d & 1) == 0) {
      // East from (r, c): north from (r, c), the odd dart of vertical (c, r - 1).
      if (r > 0 && c > 0) return 2 * (innerBase + (c - 1) * (m - 1) + r - 1) + 1;
    } else if (r < m - 1 && c + 1 < mPointColumns - 1) {
      // West from (r, c + 1): south from there, the even dart of vertical (c + 1, r).
      return 2 * (innerBase + c * (m - 1) + r);
    }
  } else {
    const INDEX inner = e - innerBase;
    if (inner >= 0 && inner < (mPointColumns - 2) * (m - 1)) {
      const INDEX q = mByCellRows.Quotient(inner);
      const INDEX r = inner - q * (m - 1);
      const INDEX c = q + 1;
      // South from (r, c): east from (r, c). North from (r + 1, c): west from there.
      if ((d & 1) == 0) return 2 * HorizontalEdge(r, c);
      return 2 * HorizontalEdge(r + 1, c - 1) + 1;
    }
  }
  return SigmaNearTheBorder(d);
}

// Points numbered in row-major order, without the four that merged into the
// point above them: (1, 0), (1, n - 1), (m - 1, 0) and (m - 1, n - 1).
inline INDEX T2GridNumbering::VertexOfPoint(INDEX r, INDEX c) const {
  const INDEX m = mPointRows, n = mPointColumns;
  const bool side = c == 0 || c == n - 1;
  if (side && (r == 1 || r == m - 1)) return VertexOfPoint(r - 1, c);
  const INDEX q = r * n + c;
  return q - (q > n) - (q > 2 * n - 1) - (q > (m - 1) * n) - (q > m * n - 1);
}

inline INDEX T2GridNumbering::GetVertexForDart(INDEX d) const { return VertexOf(Decode(d)); }

inline INDEX T2GridNumbering::GetFaceForDart(INDEX d) const { return FaceOf(Decode(d)); }

// East and south darts have the cell below or to the left of them on their
// right; west and north darts the cell above or to the right.
inline INDEX T2GridNumbering::FaceOf(const CGridDart& g) const {
  if (!g.mVertical) {
    const INDEX i = g.mSide == 0 ? g.mRow : g.mRow - 1;
    if (i < 0 || i >= mCellRows) return 1;
    return FaceOfCell(i, g.mColumn);
  }
  const INDEX j = g.mSide == 0 ? g.mColumn - 1 : g.mColumn;
  if (j < 0 || j >= mCellColumns) return 1;
  return FaceOfCell(g.mRow, j);
}

// The smallest dart of a vertex is that of its upper point, and the
// smallest of a point is its west dart, or its east dart in the first column.
inline INDEX T2GridNumbering::GetDartForVertex(INDEX v) const {
  const INDEX m = mPointRows, n = mPointColumns;
  INDEX q = v;
  const INDEX merged[4] = {n, 2 * n - 1, (m - 1) * n, m * n - 1};
  for (INDEX s : merged) q += q >= s;
  const INDEX r = mByPointColumns.Quotient(q);
  const INDEX c = q - r * n;
  const INDEX east = 2 * HorizontalEdge(r, c == n - 1 ? c - 1 : c);
  return c == 0 ? east : (c == n - 1 ? east + 1 : east - 1);
}

inline void T2GridNumbering::FacesOfEdge(INDEX e, INDEX& even, INDEX& odd) const {
  const CGridDart g = Decode(2 * e);
  if (!g.mVertical) {
    even = g.mRow < mCellRows ? FaceOfCell(g.mRow, g.mColumn) : 1;
    odd = g.mRow > 0 ? FaceOfCell(g.mRow - 1, g.mColumn) : 1;
    return;
  }
  even = g.mColumn > 0 ? FaceOfCell(g.mRow, g.mColumn - 1) : 1;
  odd = g.mColumn < mCellColumns ? FaceOfCell(g.mRow, g.mColumn) : 1;
}

template <class SIDE>
bool T2GridNumbering::ForEachSideOfFace(INDEX f, const SIDE& side) const {
  if (f == 1) {
    const INDEX start = GetDartForFace(f);
    INDEX d = start;
    do {
      if (!side(d, d >> 1, GetFaceForDart(d ^ 1))) return false;
      d = Phi(d);
    } while (d != start);
    return true;
  }
  INDEX i, j;
  CellOfFace(f, i, j);
  const INDEX top = HorizontalEdge(i, j);
  if (i >= 1 && i + 2 <= mCellRows && j >= 1 && j + 2 <= mCellColumns) {
    // A cell away from the border: all four sides, its neighbours' faces
    // one row or one column away (none of them is cell (0, 0)).
    const INDEX w = mCellColumns;
    const INDEX left = mHorizontalEdges + (mPointRows - 3) + (j - 1) * (mPointRows - 1) + i;
    return side(2 * top, top, f - w) && side(2 * (left + mPointRows - 1), left + mPointRows - 1, f + 1) &&
           side(2 * (top + w) + 1, top + w, f + w) && side(2 * left + 1, left, f - 1);
  }
  if (!side(2 * top, top, i > 0 ? FaceOfCell(i - 1, j) : 1)) return false;
  const INDEX right = VerticalEdge(j + 1, i);
  if (right >= 0 && !side(2 * right, right, j + 1 < mCellColumns ? FaceOfCell(i, j + 1) : 1)) return false;
  const INDEX bottom = top + mCellColumns;
  if (!side(2 * bottom + 1, bottom, i + 1 < mCellRows ? FaceOfCell(i + 1, j) : 1)) return false;
  const INDEX left = VerticalEdge(j, i);
  if (left >= 0 && !side(2 * left + 1, left, j > 0 ? FaceOfCell(i, j - 1) : 1)) return false;
  return true;
}

// The horizontal edges row by row, then the vertical ones column by column:
// the first and the last column hold rows 1 .. m - 3, the others 0 .. m - 2.
// Away from the first and last row and column, vertex, face and Sigma are a
// few additions; the darts there take the general rules.
template <class KEEP, class DART>
void T2GridNumbering::ForEachDartOfEdges(INDEX begin, INDEX end, const KEEP& keep, const DART& dart) const {
  const INDEX m = mPointRows, n = mPointColumns, w = mCellColumns;
  const INDEX innerBase = mHorizontalEdges + (m - 3);
  auto general = [&](INDEX d) {
    const CGridDart g = Decode(d);
    dart(d, VertexOf(g), FaceOf(g), SigmaOf(g));
  };
  // The vertex of point (r, c) for 1 <= c <= n - 2: the points merged into
  // others before it are (1, 0) from row 1 on, (1, n - 1) from row 2 on and
  // (m - 1, 0) in the last row.
  auto innerVertex = [&](INDEX r, INDEX c) { return r * n + c - (r >= 1) - (r >= 2) - (r >= m - 1); };
  INDEX e = begin;
  const INDEX horizontalEnd = end < mHorizontalEdges ? end : mHorizontalEdges;
  if (e < horizontalEnd) {
    INDEX r = mByCellColumns.Quotient(e);
    INDEX c = e - r * w;
    for (; e < horizontalEnd; ++e) {
      if (keep(e)) {
        const INDEX d = 2 * e;
        if (r >= 1 && r <= m - 2 && c >= 1 && c + 1 <= n - 2) {
          // East from (r, c), the cell (r, c) below; west from (r, c + 1), the cell above.
          dart(d, innerVertex(r, c), FaceOfCell(r, c), 2 * (innerBase + (c - 1) * (m - 1) + r - 1) + 1);
          dart(d + 1, innerVertex(r, c + 1), FaceOfCell(r - 1, c), 2 * (innerBase + c * (m - 1) + r));
        } else {
          general(d);
          general(d + 1);
        }
      }
      if (++c == w) {
        c = 0;
        ++r;
      }
    }
  }
  if (e >= end) return;
  // Vertical edges of the inner columns: south from (r, c) with the cell to
  // the left, north from (r + 1, c) with the cell to the right.
  const INDEX innerEnd = innerBase + (n - 2) * (m - 1);
  for (; e < end && e < innerBase; ++e) {
    if (keep(e)) {
      general(2 * e);
      general(2 * e + 1);
    }
  }
  if (e < end && e < innerEnd) {
    INDEX q = mByCellRows.Quotient(e - innerBase);
    INDEX r = e - innerBase - q * (m - 1);
    INDEX c = q + 1;
    for (; e < end && e < innerEnd; ++e) {
      if (keep(e)) {
        const INDEX d = 2 * e;
        dart(d, innerVertex(r, c), FaceOfCell(r, c - 1), 2 * HorizontalEdge(r, c));
        dart(d + 1, innerVertex(r + 1, c), FaceOfCell(r, c), 2 * HorizontalEdge(r + 1, c - 1) + 1);
      }
      if (++r == m - 1) {
        r = 0;
        ++c;
      }
    }
  }
  for (; e < end; ++e) {
    if (keep(e)) {
      general(2 * e);
      general(2 * e + 1);
    }
  }
}

// A cell starts at the east dart of its top side; the background at the
// west dart of the first top side.
inline INDEX T2GridNumbering::GetDartForFace(INDEX f) const {
  if (f == 1) return 1;
  const INDEX cell = f == 0 ? 0 : f - 1;
  return 2 * cell;
}

#endif
