// The recorder's data file: the medium's own values at each written frame as one HDF5 time
// series (the slice view's cells, the amplitude curve's axis, whole levels where asked for), and
// the XDMF 3 description beside it through which ParaView opens the series.
#pragma once

#include <string>
#include <vector>

// The slice and the axis the view draws, in the medium's indices level[z][y][x] (plane, row,
// column): slices[i][z][y] = level[z][y][DATA_SLICE_COLUMN], shown at window column z, row y;
// axis[i][z] = level[z][MEDIUM_CENTER][MEDIUM_CENTER], the curve's value at window column z.
constexpr int DATA_SLICE_COLUMN = 312;

// "frame_00012" for ("frame_", 12): a frame's name in the data file and its description.
std::string frameName(const char* prefix, int frame);

// "run.xdmf" for "run.h5": the description's name beside the data file's.
std::string xdmfNameFor(const std::string& dataFile);

// The XDMF 3 text that describes a data file: a temporal collection whose times are the frames
// written (in order), each step holding the slice, the axis and, at the frames of levelFrames,
// the whole level, as uniform grids with origin and spacing in cells. dataName is the data
// file's name as the description refers to it (relative to the description's folder).
std::string dataXdmf(const std::string& dataName, const std::vector<int>& frames,
                     const std::vector<int>& levelFrames);
