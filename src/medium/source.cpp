// The driven spherical source: a sin(x)/x ball at the centre, its strength the cosine of the phase.
#include "medium/source.h"

#include "medium/medium.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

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

void injectSphericalSource(int wavelength, int frame)
{
    // The integer quotient: 9 for the wavelength 48, not 9.04.
    const auto amplitude =
        static_cast<float>(SOURCE_AMPLITUDE_NUMERATOR / (wavelength * wavelength * wavelength));
    const int h = wavelength / 2;
    const auto radiusLimit = static_cast<float>(h);
    const double strength = std::cos(static_cast<double>(sourcePhase(wavelength, frame)));

    // The radius, and so the profile, depends only on i*i + j*j + k*k: each of the values up to
    // 3 h^2 is worked out once, in the same arithmetic, instead of once per cell. NaN marks a
    // radius beyond h, whose cells are skipped.
    std::vector<float> profileBySquare(static_cast<std::size_t>(3 * h * h + 1));
    for (std::size_t square = 0; square < profileBySquare.size(); ++square) {
        const auto r = static_cast<float>(std::sqrt(static_cast<double>(square)));
        profileBySquare[square] =
            r > radiusLimit ? std::numeric_limits<float>::quiet_NaN()
                            : impulseProfile(static_cast<double>(r) * TWO_PI / wavelength);
    }

    Field& current = *currentField;
    Field& other = *otherField;
    // The offset +h is never visited, so three cells of the ball's surface stay untouched.
    // Every plane of the block is a different set of cells, so the planes share out freely.
#pragma omp parallel for schedule(static)
    for (int i = -h; i < h; ++i) {
        for (int j = -h; j < h; ++j) {
            for (int k = -h; k < h; ++k) {
                const float profile =
                    profileBySquare[static_cast<std::size_t>(i * i + j * j + k * k)];
                if (std::isnan(profile)) {
                    continue;
                }
                const double impulse = strength * profile * amplitude;
                float& currentCell =
                    current[MEDIUM_CENTER + i][MEDIUM_CENTER + j][MEDIUM_CENTER + k];
                float& otherCell = other[MEDIUM_CENTER + i][MEDIUM_CENTER + j][MEDIUM_CENTER + k];
                currentCell = static_cast<float>(currentCell + impulse);
                otherCell = static_cast<float>(otherCell - impulse);
            }
        }
    }
}
