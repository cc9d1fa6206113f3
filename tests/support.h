// What the tests and the benchmark share about the medium: the thread count for a while, cells
// that show a wrong order of the sums, an older level that nearly cancels the update, comparing
// bits, and whole planes checked against the literal update.
// No SDL: the medium's tests link this too.
#pragma once

#include "medium/medium.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

// Sets the number of OpenMP threads while it lives.
class ThreadCount {
public:
    explicit ThreadCount(int threads);
    ~ThreadCount();
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

private:
    int saved_;
};

// Zeros, subnormals, magnitudes from 2^-40 to 2^40, and cells of 2^60 of both signs, drawn at
// random: partial sums cancel exactly or swallow the small cells depending on which cells were
// added first, so any other summation order, any other grouping of the weighted sums, or any
// fused multiply-add changes the result.
class HostileCells {
public:
    explicit HostileCells(std::uint32_t seed) : random_(seed) {}
    float operator()();

private:
    std::mt19937 random_;
    std::uniform_int_distribution<int> kind_{0, 5};
    std::uniform_int_distribution<int> exponent_{-40, 40};
    std::uniform_real_distribution<float> unit_{-1.0f, 1.0f};
};

// An n*n*n cube of such cells.
std::vector<float> hostileCube(int n, std::uint32_t seed);

// An n*n*n cube of cells in [-1, 1): unlike hostile cells they stay finite through every level
// of a sweep.
std::vector<float> moderateCube(int n, std::uint32_t seed);

// older plus what the literal update writes over it from current (an n*n*n cube each): as the
// older level of a step, it nearly cancels the weighted sum, so that what the step leaves is the
// last bits of its sums, which any other order of the sums changes.
std::vector<float> nearlyCancellingLevel(const std::vector<float>& current,
                                         const std::vector<float>& older, int n);

// Whether the two cells have the same bits.
bool sameBits(float a, float b);

// The first cell in which got and want differ in their bits, as "cell i: got instead of want";
// empty when they are the same size and every cell has the same bits.
std::string firstBitDifference(const std::vector<float>& got, const std::vector<float>& want);

// Cells first ... last on every axis of currentField, then of otherField, set to hostile cells.
void fillHostileBlock(int first, int last, std::uint32_t seed);

// Whole planes of otherField as the literal update makes them from the present cells: every row
// band of every thread and both ends of every row. First the planes of otherField are set to
// nearly cancel the update, so that what the update leaves is the last bits of its sums, which
// any other order of the sums changes. Made between steps, the roles are exchanged around it,
// as the step exchanges them first.
class LiteralPlanes {
public:
    enum class Roles { asTheyAre, asTheNextStepSees };
    explicit LiteralPlanes(std::vector<int> planes, Roles roles = Roles::asTheyAre);

    // The first cell of the planes in which field differs, as "cell [z][y][x]: got instead of
    // want"; empty when every cell has the same bits.
    std::string firstDifference(const Field& field) const;

private:
    std::vector<int> planes_;
    std::vector<float> values_;
};

// A fresh folder under /tmp whose name says what it is for, removed with everything in it when
// this goes; with enter, also the working directory until then.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& purpose, bool enter = false);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;  // the working directory before, when entered
};

// An environment variable, put back as it was when this goes.
class SavedVariable {
public:
    explicit SavedVariable(const char* name);
    ~SavedVariable();
    SavedVariable(const SavedVariable&) = delete;
    SavedVariable& operator=(const SavedVariable&) = delete;
    // Sets the variable to value, or unsets it for null.
    void set(const char* value) const;

private:
    const char* name_;
    std::optional<std::string> saved_;
};
