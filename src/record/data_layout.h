// The data file's layout in HDF5: its datasets and dimension scales, made at once when the file
// is created, a frame's rows appended, the probes' rows, and the rows trimmed back to the frames
// completed after a failure.
#pragma once

#include "record/frame_output.h"
#include "record/hdf5_calls.h"
#include "record/probe_dataset.h"
#include "record/record_options.h"

#include <cstdint>
#include <string>

class DataLayout {
public:
    DataLayout() = default;
    ~DataLayout() { close(); }
    DataLayout(const DataLayout&) = delete;
    DataLayout& operator=(const DataLayout&) = delete;

    // Creates the file at path, replacing any there, with every dataset, dimension scale and
    // attribute that options ask for, flushed and open to readers that follow it. Answers the
    // library's reason when that failed.
    std::string create(const std::string& path, const RecordOptions& options);

    // Whether the file is open.
    bool open() const { return file_.ok(); }

    // Whether the frame (or a row of the probes) and the file's closing leave the file below
    // the largest size it may have: a file cut short by a file-size limit could not be closed,
    // so a frame that would take it there is not begun.
    bool fits(const WrittenFrame& frame) const;
    bool fitsProbeRow() const;

    // Appends the rows of frame, the one after the frames completed, its whole level's too when
    // it has one, and flushes the file. False when the library failed.
    bool append(const WrittenFrame& frame);

    // Appends the probes' row of frame. False when the library failed.
    bool appendProbes(int frame, const float* values);

    // Shrinks the probes' rows back to those of the frames up to lastFrame. False when a
    // dataset could not shrink.
    bool keepProbesThrough(int lastFrame);

    // After a failed frame: the datasets shrink back to the frames completed. Answers false
    // when a dataset could not shrink.
    bool trimToCompleted();

    // Closes every handle; answers false when the file did not close whole.
    bool close();

private:
    bool fits(std::uint64_t bytes) const;

    Handle file_;
    Handle slices_;
    Handle axis_;
    Handle frame_;
    Handle direction_;
    Handle source_;
    Handle z_;
    Handle y_;
    Handle x_;
    Handle levels_;
    Handle levelFrame_;
    ProbeDataset probes_;
    std::size_t probeCount_ = 0;
    std::uint64_t largest_ = UINT64_MAX;  // the largest size the file may have
    hsize_t rows_ = 0;                    // the frames completed
    hsize_t levelRows_ = 0;               // those of them with a whole level
    int lastFrame_ = -1;                  // the last of them, -1 before the first
};
