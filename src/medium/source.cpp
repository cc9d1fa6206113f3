// The driven spherical source: a sin(x)/x ball at the centre, its strength the cosine of the phase.
#include "source.h"

#include "medium.h"

#include <cmath>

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
    Field& current = *currentField;
    Field& other = *otherField;
    // The offset +h is never visited, so three cells of the ball's surface stay untouched.
    for (int i = -h; i < h; ++i) {
        for (int j = -h; j < h; ++j) {
            for (int k = -h; k < h; ++k) {
                const auto r =
                    static_cast<float>(std::sqrt(static_cast<double>(i * i + j * j + k * k)));
                if (r > radiusLimit) {
                    continue;
                }
                const double angle = static_cast<double>(r) * TWO_PI / wavelength;
                const double impulse = strength * impulseProfile(angle) * amplitude;
                float& older = current[MEDIUM_CENTER + i][MEDIUM_CENTER + j][MEDIUM_CENTER + k];
                float& newer = other[MEDIUM_CENTER + i][MEDIUM_CENTER + j][MEDIUM_CENTER + k];
                older = static_cast<float>(older + impulse);
                newer = static_cast<float>(newer - impulse);
            }
        }
    }
}
