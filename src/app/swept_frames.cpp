// Frames run by sweeps: each sweep's levels planned from the frames' stages, and the frames of
// the sweep before presented alongside it.
#include "app/swept_frames.h"

#include "medium/medium.h"
#include "medium/source.h"
#include "medium/sweep.h"

#include <cstddef>
#include <vector>

namespace {

struct SweptFrame {
    int frame;
    RunState drawn;  // the state the frame is drawn with
    bool shown;
};

// The frames of one sweep and the slices gathered for them, one per level.
struct SweepBatch {
    std::vector<SweptFrame> frames;
    std::vector<std::vector<float>> slices;
};

}  // namespace

void runSweptFrames(SDL_Surface* screen, SDL_Surface* markSurface, const LabelSet& labels,
                    const SweptRun& run)
{
    const std::size_t sliceCells = static_cast<std::size_t>(MEDIUM_SIZE) * MEDIUM_SIZE;
    // One batch is filled by the sweep while the other, the sweep before's, is presented.
    SweepBatch batches[2];
    for (SweepBatch& batch : batches) {
        batch.slices.assign(static_cast<std::size_t>(run.depth), std::vector<float>(sliceCells));
    }
    std::vector<SourceImpulses> impulses(static_cast<std::size_t>(run.depth));
    bool quit = false;
    auto present = [&](const SweepBatch& batch) {
        for (std::size_t level = 0; level < batch.frames.size() && !quit; ++level) {
            const SweptFrame& frame = batch.frames[level];
            if (frame.shown) {
                drawGatheredFrame(screen, markSurface, labels, frame.drawn,
                                  batch.slices[level].data());
            }
            quit = run.present(frame.frame, screen, frame.drawn) == Command::quit;
        }
    };

    RunState state;
    int next = 0;
    int filling = 0;
    const SweepBatch* presented = nullptr;
    while (next <= run.lastFrame && !quit) {
        SweepBatch& batch = batches[filling];
        batch.frames.clear();
        std::vector<SweepLevel> levels;
        while (static_cast<int>(levels.size()) < run.depth && next <= run.lastFrame) {
            const std::size_t level = levels.size();
            RunState after = state;
            const FrameEffects effects = advanceRunState(after, run.scripted(next));
            SweepLevel at;
            const bool shown = run.shown(next);
            at.gathered = shown ? batch.slices[level].data() : nullptr;
            if (effects.source) {
                impulses[level] = sphericalSourceImpulses(SOURCE_WAVELENGTH, effects.sourceFrame);
                at.source = &impulses[level];
            }
            at.reverseAfter = effects.reversed;
            levels.push_back(at);
            // A level the sweep cannot take starts the next one.
            if (!sweepProblem(MEDIUM_SIZE, levels).empty()) {
                levels.pop_back();
                break;
            }
            batch.frames.push_back({next, state, shown});
            state = after;
            ++next;
        }
        if (presented != nullptr) {
            sweepMedium(levels, [&] { present(*presented); });
        } else {
            sweepMedium(levels);
        }
        presented = &batch;
        filling = 1 - filling;
    }
    if (presented != nullptr && !quit) {
        present(*presented);
    }
}
