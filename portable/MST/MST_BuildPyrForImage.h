#ifndef QUARROW_MST_MST_BUILDPYRFORIMAGE_H
#define QUARROW_MST_MST_BUILDPYRFORIMAGE_H

/// The segmentation: region data and its merge rule, edge selection, the
/// kernel-size reductions, the stepwise contraction and the contraction loop.
#include "MST/MST_ContractionLoop.h"
#include "MST/MST_EdgeSelection.h"
#include "MST/MST_KernelReductionMIES.h"
#include "MST/MST_KernelReductionMIS.h"
#include "MST/MST_RegionData.h"
#include "MST/MST_StepwiseContraction.h"

#endif
