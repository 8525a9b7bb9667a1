#ifndef QUARROW_2MAPLIB_T2KERNELAPPLICATION_H
#define QUARROW_2MAPLIB_T2KERNELAPPLICATION_H

#include <cstdint>
#include <vector>

#include "common/Index.h"

namespace t2map_detail {

/// A removal kernel applied together with its two cleanup passes (the
/// dangling edges the removal leaves, then the chains of two-dart vertices)
/// in one build of the next map, straight from the map the kernel was made
/// for. The result, map and index change record alike, is exactly what the
/// three passes give one after the other, each compacted: the same
/// numbering, the same Sigma, the same starting darts, the same merged data.
///
/// The passes are not carried out on maps of their own. Each dart of the
/// source gets its fate: alive, removed by the kernel, removed as a dangling
/// edge, or contracted in a chain (selected or partner). The permutations of
/// the maps between the passes are read off the source through those fates
/// (Sigma after the removals skips the removed darts; after the contractions
/// it jumps across the contracted edges, which is the face walk of the
/// dual), and only the elements that change are walked. Every element is
/// then renumbered once and the new map written in one pass per array.
///
/// The one-pass build needs a source in reduced form (T2Map::InReducedForm:
/// connected, no vertex with one dart, two-dart vertices only on loops),
/// which the grid and every map built here are, and a kernel that merges
/// faces only (no selected edge with one face on both sides) and leaves two
/// faces at least. Then which dart of a dangling tree is removed, and which
/// vertex starts a chain, does not depend on the order of the scans, and the
/// work is proportional to the changes besides one pass over the arrays.
/// Otherwise Run declines and the caller applies the passes one by one.
///
/// The source is a MAP, or any type that answers the same questions
/// (counts, Alpha, Sigma, Phi, the elements of a dart, the starting dart and
/// the data of an element, InReducedForm, AlphaPairsDarts) and names the
/// controller whose hooks merge its data (KERNEL_CONTROLLER): a map whose
/// numbering is computed rather than stored is built from in the same way.
template <class MAP, class SOURCE>
class CKernelApplication {
 public:
  typedef typename MAP::CContractionIndexChangeInfo RECORD;
  typedef typename SOURCE::KERNEL_CONTROLLER CONTROLLER;

  /// `selected` holds one entry per dart of the source: the kernel's selection.
  CKernelApplication(const SOURCE& source, const std::vector<bool>& selected)
      : mSource(source), mSelected(selected) {}

  /// Builds the next map into the empty `target` and, when `change` is not
  /// null, fills its vectors of the kinds with `kinds[kind]` set (all kinds
  /// for null; the others are left empty): for every element of the source,
  /// its index in `target` or the mark of its fate, vertex and face links
  /// pointing straight at the survivor when `optimizeLinks` is set and as
  /// the passes made them otherwise. Returns false, having changed nothing,
  /// when the one-pass build does not apply (see above).
  bool Run(MAP& target, RECORD* change, const bool* kinds, bool optimizeLinks);

 private:
  enum FATE : unsigned char {
    alive = 0,
    removedByKernel = 1,
    removedAsDangling = 2,
    contractedPartner = 3,  // the unselected dart of a contracted edge
    contractedSelected = 4  // the selected dart of a contracted edge
  };

  // --- the source seen through the fates
  bool AliveAfterRemovals(INDEX d) const { return mFate[d] != removedByKernel && mFate[d] != removedAsDangling; }
  /// Sigma after the kernel's removal: the next dart around the vertex that the kernel left.
  INDEX Sigma1(INDEX d) const;
  /// Sigma after both removals (kernel and dangling edges).
  INDEX Sigma2(INDEX d) const;
  /// Sigma of the result: Sigma2 with the contracted edges jumped over.
  INDEX Sigma3(INDEX d) const;
  /// The first dart from `d` on around its vertex (d included) that both removals left.
  INDEX FirstAliveAfterRemovals(INDEX d) const;
  /// The face that the face f merged into (f itself when it did not merge).
  INDEX FaceTerminal(INDEX f) const;
  INDEX VertexTerminal(INDEX v) const;

  // --- the passes
  bool MarkKernelRemoval();
  void PruneDanglingEdges();
  void ContractChains();
  /// One chain's contraction into chainFate, its selected darts into
  /// `selections`, its merging vertices into `merging`; see ContractChains.
  void ContractChainOf(INDEX v, std::vector<unsigned char>& chainFate, std::vector<unsigned char>* handled,
                       INDEX_LIST& merging, INDEX_LIST& selections, INDEX_LIST& forwardEdges,
                       INDEX_LIST& edgeIdxList) const;
  /// The number of darts that both removals left at vertex v; computed on first use.
  INDEX& Degree(INDEX v);
  /// The same, walked around the vertex.
  INDEX WalkDegree(INDEX v) const;

  // --- the new map
  void Number();
  void WriteDarts(MAP& target) const;
  void WriteEdges(MAP& target) const;
  void WriteVertices(MAP& target) const;
  void WriteFaces(MAP& target) const;
  /// Last: hands the numbering's vectors over to the record.
  void WriteRecord(RECORD& change, const bool* kinds, bool optimizeLinks);
  INDEX NewDart(INDEX d) const { return mPaired ? 2 * mNewEdge[d >> 1] + (d & 1) : mNewDart[d]; }
  INDEX FaceStartDart(INDEX face, const INDEX* merged, const INDEX* mergedEnd) const;
  INDEX VertexStartDart(INDEX vertex) const;

  const SOURCE& mSource;
  const std::vector<bool>& mSelected;
  bool mPaired = false;

  std::vector<unsigned char> mFate;   // per source dart
  std::vector<INDEX> mFaceTarget;     // per source face: the face it merged into, -1 for none
  std::vector<INDEX> mMergedFaces;    // the faces that merged, in increasing index
  std::vector<INDEX> mDegree;         // per source vertex: darts left by both removals, -1 unknown
  std::vector<INDEX> mTouched;        // the vertices whose degree is known
  std::vector<INDEX> mVertexTarget;   // per source vertex: merged into (contraction), -1 none
  std::vector<INDEX> mMergedVertices; // the vertices that merged into another, in increasing index
  std::vector<char> mVertexRemoved;   // per source vertex: every dart removed
  INDEX mRemovedDarts = 0;            // by both removals

  // Numbering: the new index of every surviving element, or its mark.
  std::vector<INDEX> mNewEdge;    // >= 0, removed (-1) or contracted (-2)
  std::vector<INDEX> mNewDart;    // only for a source whose Alpha is not the pairing
  std::vector<INDEX> mNewVertex;  // >= 0 for survivors, -1 for the others
  std::vector<INDEX> mNewFace;    // >= 0 for survivors, -1 for the others
  INDEX mEdgeCount = 0, mVertexCount = 0, mFaceCount = 0;
};

}  // namespace t2map_detail

#endif
