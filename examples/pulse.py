#!/usr/bin/python3
"""A Gaussian pulse at rest in a 160^3 cube of one's own, 60 steps, against d'Alembert's exact
spherical solution: prints the L2 error and, given a file name, plots the two.

The medium's rule is a leapfrog step of the wave equation, u_next = S(u) - u_before, whose
27-cell sum S is 2u plus c^2 times a discrete Laplacian, with c^2 = (2F + 8E + 8K) / 2 from the
face, edge and corner weights: about one cell a step. A pulse at rest, u(r, 0) = f(r) =
exp(-r^2 / (2 sigma^2)), spreads in three dimensions as

    u(r, t) = ((r - ct) f(r - ct) + (r + ct) f(r + ct)) / (2r),   u(0, t) = f(ct) (1 - (ct/sigma)^2)

Start at rest: the level before the first is the one after it, u(-1) = u(1) = S(u(0)) / 2. The
cube steps on the caller's own arrays (wave_medium.Cube), 16 MB each; under a second on 15 cores.

Needs the module (the python3-wave-medium package, or PYTHONPATH=build/python in a checkout),
NumPy, and for the plot Matplotlib (python3-matplotlib).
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

N = 160
CENTRE = N // 2
STEPS = 60
SIGMA = 4.0  # cells: the front, 60 + 3 sigma from the centre, stays clear of the cube's faces
# The medium's weights of a face, an edge and a corner neighbour.
FACE, EDGE, CORNER = 0.23076923, 0.1153846, 0.076923
SPEED = np.sqrt((2 * FACE + 8 * EDGE + 8 * CORNER) / 2)  # cells a step


def profile(s):
    return np.exp(-s * s / (2 * SIGMA * SIGMA))


def exact(r, t):
    """d'Alembert's spherical solution of a pulse at rest, at distances r and time t (steps)."""
    ct = SPEED * t
    with np.errstate(invalid="ignore", divide="ignore"):
        away = ((r - ct) * profile(r - ct) + (r + ct) * profile(r + ct)) / (2 * r)
    return np.where(r == 0, profile(ct) * (1 - (ct / SIGMA) ** 2), away)


def distances():
    axis = np.arange(N, dtype=np.float64) - CENTRE
    return np.sqrt(axis[:, None, None] ** 2 + axis[None, :, None] ** 2 + axis[None, None, :] ** 2)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", nargs="?", help="the PNG to plot into (default: no plot)")
    args = parser.parse_args()
    if wave_medium is None:
        parser.exit(2, MISSING)

    r = distances()
    start = profile(r).astype(np.float32)
    start[[0, -1], :, :] = start[:, [0, -1], :] = start[:, :, [0, -1]] = 0
    before = np.zeros_like(start)
    wave_medium.step(start, before)  # before = S(start)
    before *= np.float32(0.5)
    # The cube's current level is the older one: each step exchanges the roles and overwrites
    # other, which then holds the newest level.
    cube = wave_medium.Cube(before, start)
    cube.advance(STEPS)
    got = cube.other.astype(np.float64)
    want = exact(r, STEPS)
    error = np.linalg.norm(got - want) / np.linalg.norm(want)
    print(f"L2 error after {STEPS} steps: {100 * error:.2f} % "
          f"(sigma {SIGMA:g} cells, c {SPEED:.7f} cells a step)")

    if args.output:
        try:
            import matplotlib
        except ImportError:
            sys.exit("pulse.py: the plot needs Matplotlib: sudo apt install python3-matplotlib")
        matplotlib.use("Agg")  # headless: no display needed
        import matplotlib.pyplot as plt

        figure, (field, line) = plt.subplots(1, 2, figsize=(11, 4.4))
        limit = np.abs(got[CENTRE]).max()
        shown = field.imshow(got[CENTRE], cmap="RdBu_r", vmin=-limit, vmax=limit)
        field.set_title(f"Cube: plane z = {CENTRE} after {STEPS} steps")
        field.set_xlabel("x (cells)")
        field.set_ylabel("y (cells)")
        figure.colorbar(shown, ax=field, shrink=0.85)
        x = np.arange(N) - CENTRE
        fine = np.linspace(x[0], x[-1], 2000)
        line.plot(fine, exact(np.abs(fine), STEPS), color="black", lw=1, label="d'Alembert")
        line.plot(x, got[CENTRE, CENTRE], ".", color="tab:red", ms=4, label="Cube, 60 steps")
        line.set_xlim(-STEPS - 16, STEPS + 16)
        line.set_xlabel("x - 80 (cells), along the row through the centre")
        line.set_ylabel("u")
        line.set_title(f"L2 error over the cube {100 * error:.2f} %")
        line.legend(loc="lower center")
        figure.tight_layout()
        figure.savefig(args.output, dpi=100)


if __name__ == "__main__":
    main()
