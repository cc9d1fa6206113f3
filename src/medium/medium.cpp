// The two time levels of the medium, their roles, start values and the time step.
#include "medium.h"

#include "stencil.h"

#include <utility>

Field firstField;
Field secondField;
Field* currentField = &secondField;
Field* otherField = &firstField;

void initMedium()
{
    currentField = &secondField;
    otherField = &firstField;
    // Cells with an index 623 but none 0 keep this value for the whole run: no step writes them.
#pragma omp parallel for schedule(static)
    for (int z = 1; z < MEDIUM_SIZE; ++z) {
        for (int y = 1; y < MEDIUM_SIZE; ++y) {
            for (int x = 1; x < MEDIUM_SIZE; ++x) {
                firstField[z][y][x] = INITIAL_CELL_VALUE;
                secondField[z][y][x] = INITIAL_CELL_VALUE;
            }
        }
    }
}

void stepMedium()
{
    swapFieldRoles();
    stepCube(&(*currentField)[0][0][0], &(*otherField)[0][0][0], MEDIUM_SIZE, 1, MEDIUM_SIZE - 1);
}

void swapFieldRoles()
{
    std::swap(currentField, otherField);
}
