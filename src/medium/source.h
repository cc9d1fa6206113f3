// The driven spherical source at the centre of the medium, and its radial profile.
#pragma once

#include "medium/medium_size.h"

#include <array>
#include <vector>

constexpr int SOURCE_WAVELENGTH = 48;   // cells per wavelength, frames per period
constexpr int SOURCE_LAST_FRAME = 480;  // the last frame on which the source is applied
constexpr int SOURCE_AMPLITUDE_NUMERATOR = 1000000;  // over the cubed wavelength, in integers
constexpr float TWO_PI = 6.2831855f;                 // 2 pi in single precision, 6.2831854820251465
constexpr double SMALL_ANGLE = 0.001;                // below this the profile's angle is replaced

// sin(angle) / angle rounded to single precision. Angles below SMALL_ANGLE are replaced by
// 0.001 in single precision, so the centre gets 0.99999982 rather than 1.
float impulseProfile(double angle);

// The source's phase on a frame, TWO_PI * frame / wavelength rounded to single precision.
float sourcePhase(int wavelength, int frame);

// What one application of a source adds to the cells of a block of a cube: cell (first[0] + z,
// first[1] + y, first[2] + x) of the block's size[0] planes, size[1] rows and size[2] columns
// gets impulses[(z * size[1] + y) * size[2] + x], where that is not NaN; NaN marks a cell the
// source leaves alone.
struct SourceImpulses {
    std::array<int, 3> first{};  // the block's first plane, row and column
    std::array<int, 3> size{};   // its planes, rows and columns
    std::vector<double> impulses;
};

// The impulses that the process-wide medium's injectSphericalSource applies on the given frame, on
// the block centre - wavelength / 2 ... centre + wavelength / 2 - 1 along each axis.
SourceImpulses sphericalSourceImpulses(int wavelength, int frame, int centre = MEDIUM_CENTER);

// Whether a block of the given first cell and size lies inside the interior of an n*n*n cube,
// cells 1 ... n-2 along each axis (an empty block anywhere there).
bool blockInsideCube(const std::array<int, 3>& first, const std::array<int, 3>& size, int n);

// Whether the source's block lies inside the cube's interior and its impulses are as many as
// its cells.
bool sourceFitsCube(const SourceImpulses& source, int n);

// Rows [yBegin, yEnd) of plane z of an n*n*n cube: where the impulses' block holds a cell, it
// becomes float(cell + impulse) (sign +1) or float(cell - impulse) (sign -1). Cells outside the
// block are not touched.
void applyImpulseRows(float* cube, int n, const SourceImpulses& source, int sign, int z, int yBegin,
                      int yEnd);

// applyImpulseRows on every row of every plane of the block, on all threads.
void applyImpulseBlock(float* cube, int n, const SourceImpulses& source, int sign);
