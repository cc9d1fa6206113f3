// The data file's probes: the probed cells' values at every frame from the first frame written
// on, one row a frame whether the frame is written or not, beside the cells themselves.
#pragma once

#include "medium/probe_cells.h"

#include <hdf5.h>

#include <vector>

// In the file: probes (frames x points, float32, growing), probe_frame (the frame of each row,
// int32) and probe_cells (points x 3, int32: z, y, x of level[z][y][x]), their axes named by
// the dimension scales probe_frame, probe and zyx. A file without probes has none of them.
class ProbeDataset {
public:
    ProbeDataset() = default;
    ~ProbeDataset() { close(); }
    ProbeDataset(const ProbeDataset&) = delete;
    ProbeDataset& operator=(const ProbeDataset&) = delete;

    // Makes the datasets in file for cells, the first row to be frame firstFrame; nothing for no
    // cells. False when the library failed.
    bool create(hid_t file, const std::vector<ProbeCell>& cells, int firstFrame);

    // Appends the row of frame, the next one: values[k] for cell k. False when the library failed.
    bool append(int frame, const float* values);

    // Shrinks the rows back to those of the frames up to lastFrame (none when it lies before the
    // first). False when a dataset could not shrink.
    bool keepThrough(int lastFrame);

    // Closes the datasets; false when a close failed.
    bool close();

private:
    // Makes the axes' dimension scales (probe_frame, probe, zyx) and says what each holds.
    bool nameAxes(hid_t file, hid_t cells, hsize_t points);

    hid_t values_ = -1;
    hid_t frames_ = -1;
    hsize_t points_ = 0;
    hsize_t rows_ = 0;
    int firstFrame_ = 0;
};
