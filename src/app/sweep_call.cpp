// One planned call of sweeps on the medium: its levels built from the plan's frames.
#include "app/sweep_call.h"

#include "medium/medium.h"
#include "medium/source.h"
#include "medium/sweep.h"

#include <vector>

void sweepPlannedCall(const SweepCall& call, int depth,
                      const std::function<float*(const CallFrame& frame)>& gatherInto,
                      const ProbeCells* probes,
                      const std::function<float*(const CallFrame& frame)>& probeInto)
{
    // Sized once, so that the levels' pointers into it stay valid.
    std::vector<SourceImpulses> impulses(call.frames.size());
    std::vector<SweepLevel> levels;
    levels.reserve(call.frames.size());
    for (std::size_t i = 0; i < call.frames.size(); ++i) {
        const CallFrame& frame = call.frames[i];
        SweepLevel level;
        level.gathered = gatherInto(frame);
        if (probes != nullptr && probeInto) {
            level.probed = probeInto(frame);
            level.probes = level.probed != nullptr ? probes : nullptr;
        }
        if (frame.effects.source) {
            impulses[i] = sphericalSourceImpulses(SOURCE_WAVELENGTH, frame.effects.sourceFrame);
            level.source = &impulses[i];
        }
        level.reverseAfter = frame.effects.reversed;
        levels.push_back(level);
    }
    sweepMedium(levels, depth);
}
