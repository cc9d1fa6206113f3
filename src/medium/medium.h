// The process-wide wave medium: two 624^3 time levels, their roles, start values and time step,
// the kernel the step runs, and the source and sweeps on it. Everything that works on any cube
// (the update, the source's impulses, sweeps) lives in the cube-level files, which hold no
// state of their own.
#pragma once

#include "medium/medium_size.h"
#include "medium/stencil_kernel.h"
#include "medium/sweep.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

constexpr float INITIAL_CELL_VALUE = 1e-5f;               // bit pattern 0x3727C5AC
constexpr std::size_t HUGE_PAGE_BYTES = 2 * 1024 * 1024;  // alignment of both arrays

// One time level, indexed [plane][row][column], column fastest in memory.
using Field = float[MEDIUM_SIZE][MEDIUM_SIZE][MEDIUM_SIZE];

// The two levels of the medium, zero pages until initMedium touches them.
constexpr std::uint64_t MEDIUM_BYTES = 2 * sizeof(Field);

// The two arrays, zero-initialised static storage, each aligned to HUGE_PAGE_BYTES. Tests read
// them to tell the roles apart; the rest of the program works only through the roles.
extern Field firstField;
extern Field secondField;

// currentField: the level the view reads (the older one between steps).
// otherField: the level the next step overwrites. They always name different arrays.
extern Field* currentField;
extern Field* otherField;

// Roles: current = second array, other = first; cells with all indices in 1..623 of both
// arrays get INITIAL_CELL_VALUE, the faces with an index 0 keep their zero. Asks for huge pages
// first and writes on all threads.
void initMedium();

// Gives the pages of both arrays back to the system, for a process that is done with the medium
// but goes on (the Python module's closed run). Every cell reads zero until initMedium.
void releaseMedium();

// Swaps the roles, then writes the next level into otherField on stepThreadCount() threads
// (OMP_NUM_THREADS when set, else every hardware thread) with stencilKernelInUse(). Never writes
// the outer layer. The threads touch only the medium and have finished when it returns.
void stepMedium();

// stepMedium, during which the calling thread first runs work, if given, while the other threads
// start the step, then joins them; when it returns, work and the step are both done. work runs
// once, on the calling thread, and must not touch the medium.
void stepMediumWhile(const std::function<void()>& work);

// The kernel of every later step; it must be one of supportedStencilKernels(). Until it is
// called the medium steps with fastestStencilKernel(). The medium reads no setting of its own:
// the programs choose at start-up.
void useStencilKernel(StencilKernel kernel);
StencilKernel stencilKernelInUse();

// Exchanges currentField and otherField; no cell changes. Reverses time when called between steps.
void swapFieldRoles();

// Adds the impulse of the given frame to currentField and subtracts it from otherField, on the
// cells of the block -h ... h-1 (h = wavelength / 2) around the centre that lie within h cells
// of it. The caller keeps 1 <= wavelength and wavelength / 2 <= MEDIUM_CENTER.
void injectSphericalSource(int wavelength, int frame);

// sweepCubeWith on the process-wide medium and its roles, gathering the slice through
// MEDIUM_CENTER that the view shows (its centre axis is row MEDIUM_CENTER).
void sweepMediumWith(StencilKernel kernel, const std::vector<SweepLevel>& levels, int depth);

// sweepMediumWith stencilKernelInUse().
void sweepMedium(const std::vector<SweepLevel>& levels, int depth);
