// The recorder's outputs, listed once: each comes from its own file, and is made when the
// command line asks for it.
#include "record/frame_output.h"

#include "record/data_file.h"
#include "record/png_frames.h"
#include "record/video_encoder.h"

FrameOutputs makeFrameOutputs(const RecordOptions& options)
{
    FrameOutputs outputs;
    for (auto make : {makePngOutput, makeFilmOutput, makeDataOutput}) {
        if (std::unique_ptr<FrameOutput> output = make(options)) {
            outputs.push_back(std::move(output));
        }
    }
    return outputs;
}

std::string keptFramesClause(int count, int first, int last)
{
    if (count == 0) {
        return "no frames were finished";
    }
    return "kept " + std::to_string(count) + " finished frame" + (count == 1 ? "" : "s") + " (" +
           std::to_string(first) + " to " + std::to_string(last) + ")";
}
