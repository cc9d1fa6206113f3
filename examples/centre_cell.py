#!/usr/bin/python3
"""Plots the centre cell of the medium over frames 0-1200, with r pressed at frame 540.

The frames run as the recorder runs them, by sweeps; each frame brings only the centre axis
(axis[z] = current_field[z, 312, 312]), so the centre cell is axis[312]. About a minute on 15
cores, and 1.94 GB of memory for the medium.

Needs the module (the python3-wave-medium package, or PYTHONPATH=build/python in a checkout),
NumPy and Matplotlib (python3-matplotlib).
"""

import argparse
import sys

import numpy as np

try:
    import matplotlib
except ImportError:
    sys.exit("centre_cell.py: the plot needs Matplotlib: sudo apt install python3-matplotlib")
matplotlib.use("Agg")  # headless: no display needed
import matplotlib.pyplot as plt  # noqa: E402

try:
    import wave_medium
except ImportError as missing:
    wave_medium = None
    MISSING = (f"{missing}: install the python3-wave-medium package, or in a checkout run\n"
               "  PYTHONPATH=build/python /usr/bin/python3 " + __file__ + "\n")

CENTRE = 312


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", nargs="?", default="centre-cell.png",
                        help="the PNG to write (default: centre-cell.png)")
    parser.add_argument("--last", type=int, default=1200, help="the last frame (default: 1200)")
    parser.add_argument("--keys", default="r@540",
                        help="the recorder's --keys, before the last frame (default: r@540)")
    args = parser.parse_args()
    if wave_medium is None:
        parser.exit(2, MISSING)

    numbers, values = [], []
    with wave_medium.Run() as run:
        try:
            frames = run.frames(f"0-{args.last}", keys=args.keys, picture=False, axis=True)
        except ValueError as error:
            parser.error(str(error))
        for frame in frames:
            numbers.append(frame.number)
            values.append(frame.axis[CENTRE])
    values = np.array(values)

    figure, axes = plt.subplots(figsize=(9, 4), dpi=100)
    axes.plot(numbers, values, linewidth=0.8, color="tab:blue")
    axes.axvline(480, color="grey", linestyle=":", linewidth=1)
    axes.text(480, 1, " source stops", transform=axes.get_xaxis_transform(), va="top",
              fontsize=8, color="grey")
    for key in args.keys.split(",") if args.keys else []:
        at = int(key.split("@")[1])
        axes.axvline(at, color="tab:red", linestyle="--", linewidth=1)
        axes.text(at, 0.92, f" r at {at}", transform=axes.get_xaxis_transform(), va="top",
                  fontsize=8, color="tab:red")
    axes.axvline(576, color="tab:green", linestyle="--", linewidth=1)
    axes.text(576, 0.84, " reversal at 576", transform=axes.get_xaxis_transform(), va="top",
              fontsize=8, color="tab:green")
    axes.set_xlabel("frame")
    axes.set_ylabel("current_field[312, 312, 312]")
    axes.set_title(f"The centre cell, frames 0-{args.last}, keys {args.keys or 'none'}")
    axes.set_xlim(0, args.last)
    figure.tight_layout()
    figure.savefig(args.output)
    print(f"{args.output}: frames 0-{args.last}, centre cell from {values.min():.6g} "
          f"to {values.max():.6g}")


if __name__ == "__main__":
    main()
