#ifndef QUARROW_MST_MST_SEGM_FILE_IO_H
#define QUARROW_MST_MST_SEGM_FILE_IO_H

/// The segmentation's input and output: the base level built from an image,
/// the level images, the segment-index files and their list.
#include "MST/MST_BaseLevel.h"
#include "MST/MST_LevelOutput.h"

#endif
