// What the tests and the benchmark share about the medium.
#include "tests/support.h"

#include "medium/stencil.h"

#include <omp.h>

#include <bit>
#include <cmath>
#include <sstream>

ThreadCount::ThreadCount(int threads) : saved_(omp_get_max_threads())
{
    omp_set_num_threads(threads);
}

ThreadCount::~ThreadCount()
{
    omp_set_num_threads(saved_);
}

float CancellingCells::operator()()
{
    const float big = std::ldexp(1.0f, 60);
    switch (kind_(random_)) {
    case 0:
        return big;
    case 1:
        return -big;
    case 2:
        return 0.0f;
    default:
        return unit_(random_);
    }
}

std::vector<float> cancellingCube(int n, std::uint32_t seed)
{
    CancellingCells next(seed);
    std::vector<float> cube(static_cast<std::size_t>(n) * n * n);
    for (float& cell : cube) {
        cell = next();
    }
    return cube;
}

void fillCancellingBlock(int first, int last, std::uint32_t seed)
{
    CancellingCells next(seed);
    for (Field* field : {currentField, otherField}) {
        for (int z = first; z <= last; ++z) {
            for (int y = first; y <= last; ++y) {
                for (int x = first; x <= last; ++x) {
                    (*field)[z][y][x] = next();
                }
            }
        }
    }
}

LiteralPlanes::LiteralPlanes(std::vector<int> planes, Roles roles) : planes_(std::move(planes))
{
    if (roles == Roles::asTheNextStepSees) {
        swapFieldRoles();
    }
    const float* c = &(*currentField)[0][0][0];
    float* o = &(*otherField)[0][0][0];
    for (int z : planes_) {
        for (int y = 1; y < MEDIUM_SIZE - 1; ++y) {
            for (int x = 1; x < MEDIUM_SIZE - 1; ++x) {
                const std::ptrdiff_t i =
                    (static_cast<std::ptrdiff_t>(z) * MEDIUM_SIZE + y) * MEDIUM_SIZE + x;
                o[i] += literalCell(c, o, i, MEDIUM_SIZE, PLANE_CELLS);
                values_.push_back(literalCell(c, o, i, MEDIUM_SIZE, PLANE_CELLS));
            }
        }
    }
    if (roles == Roles::asTheNextStepSees) {
        swapFieldRoles();
    }
}

std::string LiteralPlanes::firstDifference(const Field& field) const
{
    std::size_t k = 0;
    for (int z : planes_) {
        for (int y = 1; y < MEDIUM_SIZE - 1; ++y) {
            for (int x = 1; x < MEDIUM_SIZE - 1; ++x, ++k) {
                if (std::bit_cast<std::uint32_t>(field[z][y][x]) !=
                    std::bit_cast<std::uint32_t>(values_[k])) {
                    std::ostringstream text;
                    text << "cell [" << z << "][" << y << "][" << x << "]: " << field[z][y][x]
                         << " instead of " << values_[k];
                    return text.str();
                }
            }
        }
    }
    return {};
}
