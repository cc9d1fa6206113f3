#!/usr/bin/python3
"""Saves the medium's whole level at a frame as a NumPy file (624^3 float32, 0.97 GB).

The file holds run.current_field, indexed [z, y, x]: the window shows the plane x = 312, at its
column z and row y the cell field[z, y, 312]. np.load(FILE, mmap_mode="r") reads it back
without loading it all. With --picture, the cross-section through the centre is read back from
the file and drawn.

Needs the module (the python3-wave-medium package, or PYTHONPATH=build/python in a checkout)
and NumPy; --picture needs Matplotlib (python3-matplotlib). 1.94 GB of memory for the medium.
"""

import argparse
import os
import sys

import numpy as np

try:
    import wave_medium
except ImportError as missing:
    wave_medium = None
    MISSING = (f"{missing}: install the python3-wave-medium package, or in a checkout run\n"
               "  PYTHONPATH=build/python /usr/bin/python3 " + __file__ + "\n")

CENTRE = 312


def pyplot():
    """Matplotlib's pyplot, headless; asked for before the run, so that a missing package is
    said before a minute's work."""
    try:
        import matplotlib
    except ImportError:
        sys.exit("save_field.py: --picture needs Matplotlib: sudo apt install python3-matplotlib")
    matplotlib.use("Agg")  # headless: no display needed
    import matplotlib.pyplot as plt

    return plt


def draw_cross_section(plt, field_file, frame, picture):
    field = np.load(field_file, mmap_mode="r")
    # Rows are y and columns z, as in the window.
    section = np.array(field[:, :, CENTRE]).T
    limit = float(np.abs(section).max()) or 1.0
    figure, axes = plt.subplots(figsize=(6.4, 5.6), dpi=100)
    shown = axes.imshow(section, cmap="RdBu_r", vmin=-limit, vmax=limit, origin="upper")
    figure.colorbar(shown, ax=axes, shrink=0.85, label="cell value")
    axes.set_xlabel("z (column)")
    axes.set_ylabel("y (row)")
    name = os.path.basename(field_file)
    axes.set_title(f"field[z, y, 312] at frame {frame}, read back from {name}", fontsize=9)
    figure.tight_layout()
    figure.savefig(picture)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", nargs="?", default="field.npy",
                        help="the .npy file to write (default: field.npy)")
    parser.add_argument("--frame", type=int, default=600,
                        help="the frame whose level is saved (default: 600)")
    parser.add_argument("--keys", default="r@540,r@560",
                        help="the recorder's --keys, before the frame (default: r@540,r@560)")
    parser.add_argument("--picture", metavar="PNG",
                        help="also draw the cross-section through the centre into PNG")
    args = parser.parse_args()
    if wave_medium is None:
        parser.exit(2, MISSING)
    if args.frame < 0:
        parser.error(f"--frame {args.frame}: give a frame from 0 on")
    plt = pyplot() if args.picture else None

    with wave_medium.Run() as run:
        try:
            run.advance(args.frame, keys=args.keys)
        except ValueError as error:
            parser.error(str(error))
        # Asked for after advance(): a view names one of the two arrays, not the role.
        field = run.current_field
        np.save(args.output, field)
        centre = field[CENTRE, CENTRE, CENTRE]
    print(f"{args.output}: frame {args.frame}, shape {field.shape}, {field.dtype}, "
          f"centre cell {centre:.6g}")
    if args.picture:
        draw_cross_section(plt, args.output, args.frame, args.picture)
        print(f"{args.picture}: the cross-section through the centre")


if __name__ == "__main__":
    main()
