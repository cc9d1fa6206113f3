// The process-wide wave medium: two 624^3 time levels, their roles, start values and time step.
#pragma once

constexpr int MEDIUM_SIZE = 624;                           // cells per axis, pixels per window side
constexpr int MEDIUM_CENTER = 312;                         // centre index on each axis
constexpr int PLANE_CELLS = MEDIUM_SIZE * MEDIUM_SIZE;     // cells per plane
constexpr float INITIAL_CELL_VALUE = 1e-5f;                // bit pattern 0x3727C5AC

// One time level, indexed [plane][row][column], column fastest in memory.
using Field = float[MEDIUM_SIZE][MEDIUM_SIZE][MEDIUM_SIZE];

// The two arrays, zero-initialised static storage. Tests read them to tell the roles apart;
// the rest of the program works only through currentField and otherField.
extern Field firstField;
extern Field secondField;

// currentField: the level the view reads (the older one between steps).
// otherField: the level the next step overwrites. They always name different arrays.
extern Field* currentField;
extern Field* otherField;

// Roles: current = second array, other = first; cells with all indices in 1..623 of both
// arrays get INITIAL_CELL_VALUE, the faces with an index 0 keep their zero.
void initMedium();

// Swaps the roles, then writes the next level into otherField. Never writes the outer layer.
void stepMedium();

// Exchanges currentField and otherField; no cell changes. Reverses time when called between steps.
void swapFieldRoles();
