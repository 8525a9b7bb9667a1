#ifndef QUARROW_MST_MST_BUILDCONTEXT_H
#define QUARROW_MST_MST_BUILDCONTEXT_H

#include <cstdint>
#include <functional>

#include "MST/MST_BaseLevel.h"
#include "MST/MST_BuildLines.h"
#include "MST/MST_RandomSource.h"
#include "MST/MST_RegionData.h"

/// The kernel-size reduction: MIS (default), MIES ("-m") or D3P ("-d", the
/// MIS choice with one pass per contraction step).
enum DECIMATION_STRATEGY { MIS = 0, MIES = 1, D3P = 2 };

/// What a pyramid build does with each new level besides keeping it in the
/// pyramid: writing its files, copying its regions into memory, nothing.
struct CLevelSink {
  /// Called once for every new level, right after it became the pyramid's
  /// top (its number is LevelCount() - 1), with the reserved place of its
  /// progress line. The sink must, now or later and on any thread, complete
  /// that line with the report lines of what it did (CBuildLines::Complete).
  /// An empty function completes the line with no report.
  std::function<void(const PYRAMID& pyramid, CBuildLines& lines, CBuildLines::TICKET ticket)> mOnLevel;
  /// Called once when the build has made its last level (also when it made
  /// none), with the finished pyramid; every line the sink was given must be
  /// complete when it returns.
  std::function<void(const PYRAMID& pyramid, CBuildLines& lines)> mOnBuilt;
  /// Called at every contraction step that contracts something, before its
  /// first level, with the step's scale (StepScale, MST_MergeRank.h). An
  /// empty function is not called.
  std::function<void(double scale)> mOnStep;
};

/// One pyramid build: its parameters, its random numbers, where its lines
/// go and what becomes of its levels. The functions of the build read the
/// contrast allowance from here, not from the process-wide k.
struct CBuildContext {
  /// The contrast allowance K.
  std::int32_t mK = 300;
  /// Regions of fewer pixels than this are never kept apart by the contrast
  /// condition; 0 and 1 leave the condition as it is.
  std::int32_t mMinSize = 0;
  /// The merge fraction: after the step commands, only this lightest part of
  /// the marked edges stays marked (FractionFilterEdges); 1 leaves the marks
  /// as they are.
  double mMergeFraction = 1.0;
  /// The merge fraction's allowance for small regions (MST_MergeRank.h): the
  /// fraction ranks an edge by its weight less this over the pixels of its
  /// smaller region; 0 ranks by weight alone.
  double mSmallFirst = 0.0;
  /// How the base level's weights order equal colour distances.
  TIE_ORDER mTieOrder = tie_order_index;
  DECIMATION_STRATEGY mStrategy = MIS;
  /// The step commands; null counts as "bc".
  const char* mStepCommands = "bc";
  RANDOM_SOURCE mRandom = std::rand;
  /// The build's lines ("*", " Level n: ...", the refusal of an image);
  /// must not be null while a build runs.
  CBuildLines* mLines = nullptr;
  CLevelSink mSink;
  /// Whether the progress figures are wall-clock seconds rather than the
  /// process's processor time (for builds that run worker threads).
  bool mWallClockTimes = false;
};

#endif
