// The medium's size: cells per axis and the centre, shared by the process-wide medium and the
// cube-level code that knows where the view's slice and the source sit.
#pragma once

constexpr int MEDIUM_SIZE = 624;                        // cells per axis, pixels per window side
constexpr int MEDIUM_CENTER = 312;                      // centre index on each axis
constexpr int PLANE_CELLS = MEDIUM_SIZE * MEDIUM_SIZE;  // cells per plane
