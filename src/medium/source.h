// The driven spherical source at the centre of the medium.
#pragma once

constexpr int SOURCE_WAVELENGTH = 48;   // cells per wavelength, frames per period
constexpr int SOURCE_LAST_FRAME = 480;  // the last frame on which the source is applied

// Adds the impulse of the given frame to currentField and subtracts it from otherField,
// over the ball of radius wavelength / 2 around the centre cell.
void injectSphericalSource(int wavelength, int frame);
