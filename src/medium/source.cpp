// The driven spherical source: a sin(x)/x ball at the centre, its strength the cosine of the phase.
#include "medium/source.h"

#include "medium/medium_size.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

// Blocks from this size up are applied on all threads.
constexpr int SHARED_BLOCK_SIZE = 32;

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

SourceImpulses sphericalSourceImpulses(int wavelength, int frame)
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
    source.first = MEDIUM_CENTER - h;
    source.size = 2 * h;
    source.impulses.resize(static_cast<std::size_t>(source.size) * source.size * source.size);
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

void applyImpulseRows(float* cube, int n, const SourceImpulses& source, int sign, int z, int yBegin,
                      int yEnd)
{
    const int last = source.first + source.size;
    if (z < source.first || z >= last) {
        return;
    }
    const std::size_t size = static_cast<std::size_t>(source.size);
    for (int y = std::max(yBegin, source.first); y < std::min(yEnd, last); ++y) {
        const double* impulse =
            &source.impulses[(static_cast<std::size_t>(z - source.first) * size +
                              static_cast<std::size_t>(y - source.first)) *
                             size];
        float* cell = cube + (static_cast<std::ptrdiff_t>(z) * n + y) * n + source.first;
        for (std::size_t x = 0; x < size; ++x) {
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
#pragma omp parallel for schedule(static) if (source.size >= SHARED_BLOCK_SIZE)
    for (int z = source.first; z < source.first + source.size; ++z) {
        applyImpulseRows(cube, n, source, sign, z, source.first, source.first + source.size);
    }
}
