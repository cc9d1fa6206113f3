// The 27-point update written in Halide, as a peer for the benchmark: every cell widened to double,
// the face, edge and corner groups each summed from their first entry on, then
// ((F*face + E*edge) + K*corner) + centre*c - o, one rounding to float. Built ahead of time with
// strict_float in the target, so that no sum is reordered or fused and the result matches the
// literal update bit for bit.
//
// The output is the interior of the older level, which it overwrites: a cell reads only its own
// older value, so no tail strategy may compute a cell twice (the second pass would read the new
// value). Columns end in predicated vectors, rows and planes in guarded splits.
#include "medium/stencil.h"

#include <Halide.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace Halide;

class WaveStep : public Generator<WaveStep> {
public:
    // planes: planes in parallel, each swept row by row.
    // bands: bands of rows in parallel, each streamed through the planes (runs of planes when
    // plane_runs > 1, so that there is work for every thread).
    GeneratorParam<std::string> layout{"schedule", "planes"};
    GeneratorParam<int> vector_floats{"vector_floats", 8};  // x vector width in cells
    GeneratorParam<int> band_rows{"band_rows", 32};
    GeneratorParam<int> plane_runs{"plane_runs", 1};

    Input<Buffer<float>> current{"current", 3};  // the whole n^3 cube, [x][y][z]
    Input<Buffer<float>> older{"older", 3};      // the whole n^3 cube of the level overwritten
    Output<Buffer<float>> next{"next", 3};       // its interior

    void generate()
    {
        Func wide("wide");
        wide(x, y, z) = cast<double>(current(x, y, z));
        auto at = [&](int dz, int dy, int dx) { return wide(x + dx, y + dy, z + dz); };

        Expr face = at(-1, 0, 0);
        face = face + at(0, -1, 0);
        face = face + at(0, +1, 0);
        face = face + at(0, 0, -1);
        face = face + at(0, 0, +1);
        face = face + at(+1, 0, 0);

        Expr edge = at(-1, -1, 0);
        edge = edge + at(0, -1, -1);
        edge = edge + at(+1, -1, 0);
        edge = edge + at(-1, 0, -1);
        edge = edge + at(0, -1, +1);
        edge = edge + at(+1, 0, -1);
        edge = edge + at(-1, 0, +1);
        edge = edge + at(0, +1, -1);
        edge = edge + at(+1, 0, +1);
        edge = edge + at(-1, +1, 0);
        edge = edge + at(0, +1, +1);
        edge = edge + at(+1, +1, 0);

        Expr corner = at(-1, -1, -1);
        corner = corner + at(-1, -1, +1);
        corner = corner + at(-1, +1, -1);
        corner = corner + at(-1, +1, +1);
        corner = corner + at(+1, -1, -1);
        corner = corner + at(+1, -1, +1);
        corner = corner + at(+1, +1, -1);
        corner = corner + at(+1, +1, +1);

        Expr value = face * Expr(FACE_WEIGHT);
        value = value + edge * Expr(EDGE_WEIGHT);
        value = value + corner * Expr(CORNER_WEIGHT);
        value = value + Expr(CENTRE_WEIGHT) * at(0, 0, 0);
        value = value - cast<double>(older(x, y, z));
        next(x, y, z) = cast<float>(value);
    }

    void schedule()
    {
        const std::string kind = layout;
        next.vectorize(x, vector_floats, TailStrategy::Predicate);
        if (kind == "planes") {
            next.parallel(z);
        } else if (kind == "bands") {
            Var yo("yo"), yi("yi"), zo("zo"), zi("zi"), piece("piece");
            next.split(y, yo, yi, band_rows, TailStrategy::GuardWithIf);
            if (plane_runs > 1) {
                // Runs of planes: the band's extent in z is unknown here, so the run length
                // follows from the output's extent.
                Expr run = (next.dim(2).extent() + plane_runs - 1) / plane_runs;
                next.split(z, zo, zi, run, TailStrategy::GuardWithIf)
                    .reorder(x, yi, zi, yo, zo)
                    .fuse(yo, zo, piece)
                    .parallel(piece);
            } else {
                next.reorder(x, yi, z, yo).parallel(yo);
            }
        } else {
            std::fprintf(stderr, "wave_step: unknown schedule %s (planes or bands)\n",
                         kind.c_str());
            std::exit(1);
        }
    }

private:
    Var x{"x"}, y{"y"}, z{"z"};
};

}  // namespace

HALIDE_REGISTER_GENERATOR(WaveStep, wave_step)
