// What the tests and the benchmark share about the medium.
#include "tests/support.h"

#include "medium/stencil.h"

#include <omp.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

// Builds the inputs and expected results for checking a step bit for bit, and guards that undo
// changes to process state. Cells come from a seeded generator, so equal seeds repeat the same
// cells, and the literal update turns them into levels or whole planes whose bits are compared
// with a step's result. The guards for the thread count, the working directory and an environment
// variable save the old state in the constructor and put it back in the destructor, so nested ones
// unwind in reverse order.
ThreadCount::ThreadCount(int threads) : saved_(omp_get_max_threads())
{
    omp_set_num_threads(threads);
}

ThreadCount::~ThreadCount()
{
    omp_set_num_threads(saved_);
}

float HostileCells::operator()()
{
    // Neighbouring floats near 2^60 are 2^37 apart, so adding a cell such as 0.5 to it leaves it
    // unchanged.
    const float big = std::ldexp(1.0f, 60);
    switch (kind_(random_)) {
    case 0:
        return 0.0f;
    case 1:
        return unit_(random_) * 1e-39f;  // subnormal
    case 2:
        return std::ldexp(unit_(random_), exponent_(random_));
    case 3:
        return big;
    case 4:
        return -big;
    default:
        return unit_(random_);
    }
}

std::vector<float> hostileCube(int n, std::uint32_t seed)
{
    HostileCells next(seed);
    std::vector<float> cube(static_cast<std::size_t>(n) * n * n);
    for (float& cell : cube) {
        cell = next();
    }
    return cube;
}

std::vector<float> moderateCube(int n, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> cube(static_cast<std::size_t>(n) * n * n);
    for (float& cell : cube) {
        cell = unit(random);
    }
    return cube;
}

std::vector<float> nearlyCancellingLevel(const std::vector<float>& current,
                                         const std::vector<float>& older, int n)
{
    // Works on a copy because the step reads the older level from the array it overwrites. If the
    // weighted sum is 5 and older is 2, the step writes 3 and adding 2 gives back about 5, which
    // cancels the sum in the next step.
    std::vector<float> level = older;
    stepCubeReference(current.data(), level.data(), n);
    for (std::size_t i = 0; i < level.size(); ++i) {
        level[i] += older[i];
    }
    return level;
}

bool sameBits(float a, float b)
{
    // Comparing with == would call 0.0 and -0.0 equal, and a NaN different from itself.
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

std::string firstBitDifference(const std::vector<float>& got, const std::vector<float>& want)
{
    if (got.size() != want.size()) {
        return std::to_string(got.size()) + " cells instead of " + std::to_string(want.size());
    }
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (!sameBits(got[i], want[i])) {
            std::ostringstream text;
            text << "cell " << i << ": " << got[i] << " instead of " << want[i];
            return text.str();
        }
    }
    return {};
}

void fillHostileBlock(int first, int last, std::uint32_t seed)
{
    // One generator runs through both fields, so they get different cells.
    HostileCells next(seed);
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
    // The pointers below must be taken after this exchange.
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
                // Leaves the cancelling level in otherField for the real step to read; the second
                // result goes only to values_. List each plane once, since a repeat would change
                // these cells after their values were stored.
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
    // Counts in the order the constructor stored the values, so the loops must match its loops.
    std::size_t k = 0;
    for (int z : planes_) {
        for (int y = 1; y < MEDIUM_SIZE - 1; ++y) {
            for (int x = 1; x < MEDIUM_SIZE - 1; ++x, ++k) {
                if (!sameBits(field[z][y][x], values_[k])) {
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

ScratchFolder::ScratchFolder(const std::string& purpose, bool enter)
{
    std::string pattern = "/tmp/wave-medium-" + purpose + "-XXXXXX";
    // Replaces the X's in place, so pattern then holds the real path.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder " + pattern);
    }
    path_ = pattern;
    if (enter) {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
}

ScratchFolder::~ScratchFolder()
{
    // Takes the errors, so that neither call throws from a destructor.
    std::error_code ignored;
    if (!previous_.empty()) {
        std::filesystem::current_path(previous_, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

SavedVariable::SavedVariable(const char* name) : name_(name)
{
    // An unset variable leaves saved_ empty, while one set to an empty string is kept as such.
    if (const char* value = std::getenv(name)) {
        saved_ = value;
    }
}

SavedVariable::~SavedVariable()
{
    set(saved_ ? saved_->c_str() : nullptr);
}

void SavedVariable::set(const char* value) const
{
    if (value == nullptr) {
        unsetenv(name_);
    } else {
        setenv(name_, value, 1);
    }
}
