#ifndef QUARROW_MST_MST_LEVELOUTPUT_H
#define QUARROW_MST_MST_LEVELOUTPUT_H

#include <cstdint>

#include "MST/MST_RegionData.h"
#include "image/TImage.h"

/// Paints one level: every pixel gets the mean colour of the region that
/// holds it at that level (3 bytes per pixel after a colour base level, 1
/// otherwise); the image gets the size of the base image.
void SavePyramidLevel_toImage(const PYRAMID& pyr, long level, long gridHeight, long gridWidth,
                              image::TImage<unsigned char>& image);
/// The same with the bytes per pixel (1 or 3) given instead of read from colorMode.
void SavePyramidLevel_toImage(const PYRAMID& pyr, long level, long gridHeight, long gridWidth, long bytesPerPixel,
                              image::TImage<unsigned char>& image);

/// Writes the top level as a binary segment-index file: for every pixel the
/// index of its region in the top map. Returns whether the file was written
/// whole; prints nothing.
bool SavePyramidTopLevel_toSegmentIndexFile(const char* fileName, const PYRAMID& pyr, long gridHeight,
                                            long gridWidth);

/// Appends the segment-index file's name without its directory, and a line
/// end, to the list file (the output pattern formatted with 0, then ".sil").
/// Returns whether the line was written; prints nothing.
bool AddSegmentIndexFile_toIndexFilesList(const char* segmentIndexFileName, const char* outputPattern);

/// Deletes the list file of the output pattern; a missing file is no error.
void ResetIndexFilesList(const char* outputPattern);

#endif
