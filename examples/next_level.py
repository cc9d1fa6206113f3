#!/usr/bin/python3
"""Shows what one step does to the two levels: step(other, current) gives the medium's next one.

Before a step, other_field holds the newest level and current_field the one before it. The
step makes other_field's level the current one, and overwrites the array that was
current_field with the level after it: other_field after the step. So on copies of a block of
both levels, wave_medium.step(other_block, current_block) writes into current_block the cells
that other_field holds after the step, bit for bit, inside the block's outer layer.

The block lies beside the source's cells (which the source changes through frame 480, before
each step). Needs the module (the python3-wave-medium package, or PYTHONPATH=build/python in a
checkout) and NumPy; 1.94 GB of memory for the medium.
"""

import argparse
import sys

import numpy as np

try:
    import wave_medium
except ImportError as missing:
    wave_medium = None
    MISSING = (f"{missing}: install the python3-wave-medium package, or in a checkout run\n"
               "  PYTHONPATH=build/python /usr/bin/python3 " + __file__ + "\n")

# x 340-371 lies past the source's cells (x 288-335); y and z around the centre.
BLOCK = (slice(340, 372), slice(296, 328), slice(296, 328))
INSIDE = (slice(1, -1),) * 3


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--frame", type=int, default=100,
                        help="the frame whose step is shown (default: 100)")
    args = parser.parse_args()
    if wave_medium is None:
        parser.exit(2, MISSING)
    if args.frame < 0:
        parser.error(f"--frame {args.frame}: give a frame from 0 on")

    with wave_medium.Run(sweep_depth=1) as run:
        run.advance(args.frame)
        current = np.array(run.current_field[BLOCK])
        other = np.array(run.other_field[BLOCK])
        wave_medium.step(other, current)  # current now holds the level after other's
        run.advance(1)
        became_current = np.array_equal(run.current_field[BLOCK], other)
        next_level = run.other_field[BLOCK][INSIDE]
        computed = np.array_equal(next_level.view(np.uint32), current[INSIDE].view(np.uint32))
        largest = float(np.abs(next_level).max())
    print(f"frame {args.frame}: other_field became current_field: {became_current}")
    print(f"frame {args.frame}: step(other, current) gave other_field after the step, "
          f"bit for bit: {computed} (largest cell {largest:.6g})")
    return 0 if became_current and computed else 1


if __name__ == "__main__":
    sys.exit(main())
