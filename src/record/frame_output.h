// One shape for the recorder's outputs: the frame each is handed, and the calls of a recording.
#pragma once

#include "app/frame_loop.h"
#include "app/memory_check.h"
#include "record/record_options.h"
#include "view/slice_view.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A frame that the recorder writes, as the writing thread hands it to every output.
struct WrittenFrame {
    int frame = 0;   // counted from 0, whatever the counter says
    RunState drawn;  // the counter, source flag and direction of time drawn with
    const std::vector<std::uint8_t>* rgb = nullptr;  // the picture, packed red, green, blue
    int width = 0;                                   // of the picture, in pixels
    int height = 0;
    GatheredSlice slice;           // the cells the slice view colours; empty when not gathered
    const float* level = nullptr;  // the whole level the view reads, when it was asked for
};

// One way the recorder keeps frames. Each call answers "" or one line saying what failed.
class FrameOutput {
public:
    virtual ~FrameOutput() = default;
    // Before any work: the place is checked and reserved, so that a fault shows before the
    // medium is touched.
    virtual std::string prepare() = 0;
    virtual std::string write(const WrittenFrame& frame) = 0;
    // The values of options.probes at frame, for every frame from the first written to the last
    // in order, written or not, each before the frame itself is written.
    virtual std::string probe(int /*frame*/, const float* /*values*/) { return {}; }
    // Commits what was written under the final name.
    virtual std::string finish() = 0;
    // After a failure of the run or before any frame: nothing half-written stays.
    virtual void abandon() = 0;
    // What abandon leaves of this output, as a clause of the failure's line ("in DIR: kept 3
    // finished frames (0 to 2)"); empty when there is nothing to say.
    virtual std::string kept() const = 0;
    // What this output takes beyond the recorder's own while the run goes.
    virtual MemoryNeeds needs() const { return {}; }
};

using FrameOutputs = std::vector<std::unique_ptr<FrameOutput>>;

// The outputs that options ask for, in the order they are prepared and written.
FrameOutputs makeFrameOutputs(const RecordOptions& options);

// "kept 3 finished frames (0 to 2)", or "no frames were finished".
std::string keptFramesClause(int count, int first, int last);
