// The recorder's data file: the medium's own values at each written frame as one HDF5 time
// series (the slice view's cells, the amplitude curve's axis, whole levels where asked for),
// whose axes are named dimension scales, and the XDMF 3 descriptions beside it through which
// ParaView opens the series.
#pragma once

#include "record/frame_output.h"
#include "record/record_options.h"

#include <memory>
#include <string>
#include <vector>

// The output of --data, or null when the command line asks for none. It keeps the slice and the
// axis the view draws, in the medium's indices level[z][y][x] (plane, row, column):
// slices[i][z][y] = level[z][y][MEDIUM_CENTER], shown at window column z, row y;
// axis[i][z] = level[z][MEDIUM_CENTER][MEDIUM_CENTER], the curve's value at window column z.
std::unique_ptr<FrameOutput> makeDataOutput(const RecordOptions& options);

// "run.xdmf" for "run.h5": the slices' description, beside the data file.
std::string xdmfNameFor(const std::string& dataFile);

// "run.levels.xdmf" for "run.h5": the whole levels' description, beside the data file.
std::string levelsXdmfNameFor(const std::string& dataFile);

// The XDMF 3 text that describes the slices of a data file: a temporal collection whose times
// are the frames written (in order), each step one uniform grid, the plane x = 312, with origin
// and spacing in cells, so that ParaView shows it as a surface. dataName is the data file's
// name as the description refers to it.
std::string dataXdmf(const std::string& dataName, const std::vector<int>& frames);

// The same for the whole levels, at the frames of levelFrames, in the same cells: kept apart
// from the slices, since ParaView's default reader merges what a step holds into one data set
// that it shows as an outline.
std::string levelsXdmf(const std::string& dataName, const std::vector<int>& levelFrames);
