#!/usr/bin/python3
"""Plots how the run retraces itself after time reverses at frame 576: the centre cell over
frames 0-1153, and the largest difference along the centre axis between frame 576 + k and
frame 577 - k.

Reaching frame 576 reverses time: from frame 578 on, frame 576 + k shows the level of frame
577 - k up to rounding, back to frame 672 (the mirror of 481). The source ran forwards through
frame 480 and is not run backwards, so from frame 673 on the retrace departs from the forward
run. About a minute on 15 cores, and 1.94 GB of memory for the medium.

Needs the module (the python3-wave-medium package, or PYTHONPATH=build/python in a checkout),
NumPy and Matplotlib (python3-matplotlib).
"""

import argparse
import sys

import numpy as np

try:
    import matplotlib
except ImportError:
    sys.exit("time_reversal.py: the plot needs Matplotlib: sudo apt install python3-matplotlib")
matplotlib.use("Agg")  # headless: no display needed
import matplotlib.pyplot as plt  # noqa: E402

try:
    import wave_medium
except ImportError as missing:
    wave_medium = None
    MISSING = (f"{missing}: install the python3-wave-medium package, or in a checkout run\n"
               "  PYTHONPATH=build/python /usr/bin/python3 " + __file__ + "\n")

CENTRE = 312
TURN = 576     # reaching this frame reverses time
MIRROR = 1153  # frame f >= 578 shows the level of frame MIRROR - f
LAST = MIRROR  # the retrace's mirror of frame 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", nargs="?", default="time-reversal.png",
                        help="the PNG to write (default: time-reversal.png)")
    args = parser.parse_args()
    if wave_medium is None:
        parser.exit(2, MISSING)

    with wave_medium.Run() as run:
        axes_over_time = np.array([frame.axis for frame in
                                   run.frames(f"0-{LAST}", picture=False, axis=True)])
    centre = axes_over_time[:, CENTRE]
    retraced = np.arange(TURN + 2, LAST + 1)
    mirrored = MIRROR - retraced
    difference = np.abs(axes_over_time[retraced] - axes_over_time[mirrored]).max(axis=1)
    departs = int(retraced[np.argmax(difference > 1e-3 * np.abs(axes_over_time).max())])

    figure, (top, bottom) = plt.subplots(2, 1, figsize=(9, 6), dpi=100, sharex=True)
    top.plot(np.arange(LAST + 1), centre, linewidth=0.8, color="tab:blue", label="frame f")
    top.plot(mirrored, centre[retraced], linewidth=0.8, color="tab:orange", linestyle="--",
             label=f"frame {MIRROR} - f, drawn at f")
    top.set_ylabel(f"centre cell [{CENTRE}, {CENTRE}, {CENTRE}]")
    top.legend(loc="upper left", fontsize=8)
    bottom.semilogy(mirrored, np.maximum(difference, 1e-7), linewidth=0.8, color="tab:red")
    bottom.set_ylabel(f"max |axis(f) - axis({MIRROR} - f)|")
    bottom.set_xlabel("frame f of the forward run")
    for axes in (top, bottom):
        axes.axvline(480, color="grey", linestyle=":", linewidth=1)
    bottom.text(480, 0.9, " source's last frame", transform=bottom.get_xaxis_transform(),
                va="top", fontsize=8, color="grey")
    top.set_title(f"Time reverses at frame {TURN}: frame {TURN} + k retraces frame {TURN + 1} - k (k >= 2)",
                  fontsize=10)
    top.set_xlim(0, TURN)
    figure.tight_layout()
    figure.savefig(args.output)
    print(f"{args.output}: frames {TURN + 2}-{departs - 1} retrace frames "
          f"{MIRROR - departs + 1}-{TURN - 1} within {difference[:departs - TURN - 2].max():.3g}; "
          f"from frame {departs} on the retrace departs")


if __name__ == "__main__":
    main()
