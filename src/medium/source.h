// The driven spherical source at the centre of the medium, and its radial profile.
#pragma once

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

// Adds the impulse of the given frame to currentField and subtracts it from otherField, on the
// cells of the block -h ... h-1 (h = wavelength / 2) around the centre that lie within h cells
// of it. The caller keeps 1 <= wavelength and wavelength / 2 <= MEDIUM_CENTER.
void injectSphericalSource(int wavelength, int frame);
