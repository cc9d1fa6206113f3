// The driven spherical source: a sin(x)/x ball at the centre, its strength the cosine of the phase.
#include "medium/source.h"

#include "medium/medium_size.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

// Blocks from this many cells up (32^3) are applied on all threads.
constexpr long long SHARED_BLOCK_CELLS = 32 * 32 * 32;

}  // namespace

float impulseProfile(double angle)
{
    if (angle < SMALL_ANGLE) {
        angle = static_cast<float>(SMALL_ANGLE);
    }
    return static_cast<float>(std::sin(angle) / angle);
}

float sourcePhase(int wavelength, int frame)
{
    return static_cast<float>(static_cast<double>(TWO_PI) * frame / wavelength);
}

SourceImpulses sphericalSourceImpulses(int wavelength, int frame, int centre)
{
    // The integer quotient: 9 for the wavelength 48, not 9.04.
    const auto amplitude =
        static_cast<float>(SOURCE_AMPLITUDE_NUMERATOR / (wavelength * wavelength * wavelength));
    const int h = wavelength / 2;
    const auto radiusLimit = static_cast<float>(h);
    const double strength = std::cos(static_cast<double>(sourcePhase(wavelength, frame)));

    // The radius, and so the impulse, depends only on i*i + j*j + k*k: each of the values up to
    // 3 h^2 is worked out once, in the same arithmetic, instead of once per cell. NaN marks a
    // radius beyond h, whose cells are skipped.
    std::vector<double> impulseBySquare(static_cast<std::size_t>(3 * h * h + 1));
    for (std::size_t square = 0; square < impulseBySquare.size(); ++square) {
        const auto r = static_cast<float>(std::sqrt(static_cast<double>(square)));
        impulseBySquare[square] =
            r > radiusLimit
                ? std::numeric_limits<double>::quiet_NaN()
                : strength * impulseProfile(static_cast<double>(r) * TWO_PI / wavelength) *
                      amplitude;
    }

    // The offset +h is never visited, so three cells of the ball's surface stay untouched.
    SourceImpulses source;
    source.first = {centre - h, centre - h, centre - h};
    source.size = {2 * h, 2 * h, 2 * h};
    source.impulses.resize(static_cast<std::size_t>(8) * h * h * h);
    std::size_t cell = 0;
    for (int i = -h; i < h; ++i) {
        for (int j = -h; j < h; ++j) {
            for (int k = -h; k < h; ++k, ++cell) {
                source.impulses[cell] =
                    impulseBySquare[static_cast<std::size_t>(i * i + j * j + k * k)];
            }
        }
    }
    return source;
}

bool blockInsideCube(const std::array<int, 3>& first, const std::array<int, 3>& size, int n)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (size[axis] < 0 || first[axis] < 1 || size[axis] > n - 1 - first[axis]) {
            return false;
        }
    }
    return true;
}

bool sourceFitsCube(const SourceImpulses& source, int n)
{
    return blockInsideCube(source.first, source.size, n) &&
           source.impulses.size() ==
               static_cast<std::size_t>(source.size[0]) * source.size[1] * source.size[2];
}

void applyImpulseRows(float* cube, int n, const SourceImpulses& source, int sign, int z, int yBegin,
                      int yEnd)
{
    // An empty block (no columns, say) has no impulse to index.
    if (source.impulses.empty() || z < source.first[0] || z >= source.first[0] + source.size[0]) {
        return;
    }
    const auto rows = static_cast<std::size_t>(source.size[1]);
    const auto columns = static_cast<std::size_t>(source.size[2]);
    const int lastRow = source.first[1] + source.size[1];
    for (int y = std::max(yBegin, source.first[1]); y < std::min(yEnd, lastRow); ++y) {
        const double* impulse =
            &source.impulses[(static_cast<std::size_t>(z - source.first[0]) * rows +
                              static_cast<std::size_t>(y - source.first[1])) *
                             columns];
        float* cell = cube + (static_cast<std::ptrdiff_t>(z) * n + y) * n + source.first[2];
        for (std::size_t x = 0; x < columns; ++x) {
            if (std::isnan(impulse[x])) {
                continue;
            }
            // Subtracting is adding the negated impulse, which is exact: the same rounding.
            cell[x] = static_cast<float>(cell[x] + sign * impulse[x]);
        }
    }
}

void applyImpulseBlock(float* cube, int n, const SourceImpulses& source, int sign)
{
    // Every plane of the block is a different set of cells, so the planes of a large block share
    // out freely; on a small one the threads' start costs more than the cells.
    const long long cells = static_cast<long long>(source.impulses.size());
    const int firstPlane = source.first[0];
    const int lastPlane = firstPlane + source.size[0];
#pragma omp parallel for schedule(static) if (cells >= SHARED_BLOCK_CELLS)
    for (int z = firstPlane; z < lastPlane; ++z) {
        applyImpulseRows(cube, n, source, sign, z, source.first[1],
                         source.first[1] + source.size[1]);
    }
}
