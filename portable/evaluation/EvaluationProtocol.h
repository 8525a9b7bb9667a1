#ifndef QUARROW_EVALUATION_EVALUATIONPROTOCOL_H
#define QUARROW_EVALUATION_EVALUATIONPROTOCOL_H

namespace evaluation {

/// The two ways of scoring a level against ground truths.
/// - simple: boundaries look right and down (MarkBoundaries), a boundary
///   pixel is matched when the other side has one within a tolerance (no
///   one-to-one assignment), each measure is a mean over the ground truths,
///   VI in nats;
/// - standard: boundaries by the 2 by 2 block rule, thinned
///   (MarkThinBoundaries), matched one to one within a fraction of the
///   image diagonal (COneToOneMatcher), boundary and covering counts pooled
///   over the ground truths, VI in bits. docs/evaluation.md has both.
enum PROTOCOL { protocol_simple, protocol_standard };

/// A protocol and its matching distance.
struct CProtocol {
  PROTOCOL mKind = protocol_simple;
  /// simple: the matching radius in pixels.
  double mTolerance = 2.0;
  /// standard: the largest distance of a matched pair, as a fraction of the
  /// image diagonal.
  double mMaxDistance = 0.0075;
};

}  // namespace evaluation

#endif
