// The data output against the cells it was handed: the medium's gathered slice, its centre axis
// and its whole level after a few frames, and values that rounding or a conversion would
// change, read back through libhdf5 bit for bit; and the names beside the file.
#include "record/data_file.h"
#include "app/frame_loop.h"
#include "medium/medium.h"
#include "record/frame_output.h"

#include <gtest/gtest.h>

#include <hdf5.h>
#include <hdf5_hl.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t SLICE_CELLS = static_cast<std::size_t>(MEDIUM_SIZE) * MEDIUM_SIZE;

// The cells of the slice view in the order the swept run gathers them: [z * 624 + y].
std::vector<float> gatheredSlice(const Field& level)
{
    std::vector<float> cells(SLICE_CELLS);
    for (int z = 0; z < MEDIUM_SIZE; ++z) {
        for (int y = 0; y < MEDIUM_SIZE; ++y) {
            cells[static_cast<std::size_t>(z) * MEDIUM_SIZE + y] = level[z][y][MEDIUM_CENTER];
        }
    }
    return cells;
}

// Row row of the dataset at name along its first axis (a frame of slices or axis), as stored;
// with plane given, that plane of the row (a plane of a whole level).
std::vector<float> readRow(hid_t file, const char* name, hsize_t row, hsize_t plane = 0)
{
    const hid_t set = H5Dopen2(file, name, H5P_DEFAULT);
    EXPECT_GE(set, 0) << name;
    const hid_t space = H5Dget_space(set);
    hsize_t dims[4] = {1, 1, 1, 1};
    const int rank = H5Sget_simple_extent_dims(space, dims, nullptr);
    // The last two axes whole, one index on the axes before them.
    hsize_t start[4] = {row, 0, 0, 0};
    hsize_t count[4] = {1, 1, 1, 1};
    if (rank == 4) {
        start[1] = plane;
    }
    count[rank - 1] = dims[rank - 1];
    if (rank > 2) {
        count[rank - 2] = dims[rank - 2];
    }
    H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, count, nullptr);
    const hsize_t cells = count[rank - 1] * (rank > 2 ? count[rank - 2] : 1);
    std::vector<float> values(cells);
    const hid_t memory = H5Screate_simple(1, &cells, nullptr);
    EXPECT_GE(H5Dread(set, H5T_NATIVE_FLOAT, memory, space, H5P_DEFAULT, values.data()), 0);
    H5Sclose(memory);
    H5Sclose(space);
    H5Dclose(set);
    return values;
}

void expectSameBits(const std::vector<float>& read, const float* want, std::size_t count)
{
    ASSERT_EQ(read.size(), count);
    EXPECT_EQ(std::memcmp(read.data(), want, count * sizeof(float)), 0);
}

class DataFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("data-file-test-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(DataFile, HoldsTheCellsItWasHandedBitForBit)
{
    // The medium after 13 frames of the source, which leaves cells of every sign and size.
    initMedium();
    RunState state;
    for (int frame = 0; frame < 13; ++frame) {
        advanceMedium(state);
        advanceFrameCounter(state);
    }
    const std::vector<float> medium = gatheredSlice(*currentField);
    // Values that a conversion or rescaling would change: a NaN's payload, -0, the smallest
    // subnormal, infinities, the largest float.
    std::vector<float> special(SLICE_CELLS, 1e-5f);
    const float odd[] = {
        std::bit_cast<float>(0x7fc01234u),        -0.0f,
        std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),  std::numeric_limits<float>::max()};
    for (std::size_t i = 0; i < std::size(odd); ++i) {
        special[i * 1000 + MEDIUM_CENTER] = odd[i];
    }

    RecordOptions options;
    options.dataFile = (folder / "run.h5").string();
    options.frames = {0, 20, 1};
    options.volumeFrames = {{13, 13, 1}};
    const FrameOutputs outputs = makeFrameOutputs(options);
    ASSERT_EQ(outputs.size(), 1u);
    FrameOutput& data = *outputs[0];
    ASSERT_EQ(data.prepare(), "");
    WrittenFrame first;
    first.frame = 13;
    first.drawn = state;
    first.slice = medium;
    first.level = &(*currentField)[0][0][0];
    ASSERT_EQ(data.write(first), "");
    WrittenFrame second;
    second.frame = 14;
    second.drawn.timeReversed = true;
    second.slice = special;
    ASSERT_EQ(data.write(second), "");
    ASSERT_EQ(data.finish(), "");
    EXPECT_TRUE(fs::exists(folder / "run.xdmf"));

    const hid_t file = H5Fopen(options.dataFile.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(file, 0);
    expectSameBits(readRow(file, "slices", 0), medium.data(), SLICE_CELLS);
    expectSameBits(readRow(file, "slices", 1), special.data(), SLICE_CELLS);
    const std::vector<float> axis = readRow(file, "axis", 1);
    for (int z = 0; z < MEDIUM_SIZE; ++z) {
        SCOPED_TRACE(z);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(axis[z]),
                  std::bit_cast<std::uint32_t>(
                      special[static_cast<std::size_t>(z) * MEDIUM_SIZE + MEDIUM_CENTER]));
    }
    // The whole level plane by plane, against the medium as it still is.
    for (const int z : {0, 1, 311, 312, 623}) {
        SCOPED_TRACE(z);
        expectSameBits(readRow(file, "levels", 0, z), &(*currentField)[z][0][0], SLICE_CELLS);
    }
    int frames[2] = {};
    const hid_t set = H5Dopen2(file, "frame", H5P_DEFAULT);
    ASSERT_GE(H5Dread(set, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, frames), 0);
    H5Dclose(set);
    EXPECT_EQ(frames[0], 13);
    EXPECT_EQ(frames[1], 14);
    std::int8_t directions[2] = {};
    const hid_t direction = H5Dopen2(file, "time_direction", H5P_DEFAULT);
    ASSERT_GE(H5Dread(direction, H5T_NATIVE_INT8, H5S_ALL, H5S_ALL, H5P_DEFAULT, directions), 0);
    H5Dclose(direction);
    EXPECT_EQ(directions[0], 1);
    EXPECT_EQ(directions[1], -1);

    // Each axis of each dataset is a dimension scale of the axis's name, so that netCDF readers
    // see named dimensions; the scales hold the frames' numbers and the cells' indices.
    struct Axis {
        const char* dataset;
        unsigned axis;
        const char* scale;
    } axes[] = {
        {"slices", 0, "frame"},
        {"slices", 1, "z"},
        {"slices", 2, "y"},
        {"axis", 0, "frame"},
        {"axis", 1, "z"},
        {"time_direction", 0, "frame"},
        {"source_active", 0, "frame"},
        {"levels", 0, "level_frame"},
        {"levels", 1, "z"},
        {"levels", 2, "y"},
        {"levels", 3, "x"},
    };
    for (const Axis& a : axes) {
        SCOPED_TRACE(std::string(a.dataset) + " " + std::to_string(a.axis));
        const hid_t set = H5Dopen2(file, a.dataset, H5P_DEFAULT);
        const hid_t scale = H5Dopen2(file, a.scale, H5P_DEFAULT);
        EXPECT_EQ(H5DSis_scale(scale), 1);
        EXPECT_EQ(H5DSget_num_scales(set, a.axis), 1);
        EXPECT_EQ(H5DSis_attached(set, scale, a.axis), 1);
        H5Dclose(scale);
        H5Dclose(set);
    }
    int levelFrame = -1;
    const hid_t levelFrames = H5Dopen2(file, "level_frame", H5P_DEFAULT);
    ASSERT_GE(H5Dread(levelFrames, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, &levelFrame), 0);
    H5Dclose(levelFrames);
    EXPECT_EQ(levelFrame, 13);
    std::vector<int> cells(MEDIUM_SIZE);
    const hid_t y = H5Dopen2(file, "y", H5P_DEFAULT);
    ASSERT_GE(H5Dread(y, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, cells.data()), 0);
    H5Dclose(y);
    EXPECT_EQ(cells.front(), 0);
    EXPECT_EQ(cells[MEDIUM_CENTER], MEDIUM_CENTER);
    EXPECT_EQ(cells.back(), MEDIUM_SIZE - 1);
    H5Fclose(file);
}

// Rows for every frame handed, written or not, in order; a run that stops between written
// frames keeps them through its last frame written, as its slices end there.
TEST_F(DataFile, ProbesEndWithTheLastFrameWritten)
{
    RecordOptions options;
    options.dataFile = (folder / "probed.h5").string();
    options.frames = {2, 20, 3};
    options.probes = {{1, 2, 3}, {623, 0, 311}, {1, 2, 3}};
    const FrameOutputs outputs = makeFrameOutputs(options);
    FrameOutput& data = *outputs[0];
    ASSERT_EQ(data.prepare(), "");
    const std::vector<float> slice(SLICE_CELLS, 0.5f);
    std::vector<float> want;
    for (int frame = 2; frame <= 7; ++frame) {
        const float values[] = {static_cast<float>(frame), -0.0f, std::nanf("")};
        ASSERT_EQ(data.probe(frame, values), "");
        if (frame <= 5) {
            want.insert(want.end(), std::begin(values), std::end(values));
        }
        if (inFrameRange(options.frames, frame)) {
            WrittenFrame written;
            written.frame = frame;
            written.slice = slice;
            ASSERT_EQ(data.write(written), "");
        }
    }
    ASSERT_EQ(data.finish(), "");

    const hid_t file = H5Fopen(options.dataFile.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(file, 0);
    const hid_t set = H5Dopen2(file, "probes", H5P_DEFAULT);
    const hid_t space = H5Dget_space(set);
    hsize_t dims[2] = {};
    ASSERT_EQ(H5Sget_simple_extent_dims(space, dims, nullptr), 2);
    EXPECT_EQ(dims[0], 4u);
    EXPECT_EQ(dims[1], 3u);
    std::vector<float> values(want.size());
    ASSERT_GE(H5Dread(set, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()), 0);
    expectSameBits(values, want.data(), want.size());
    H5Sclose(space);
    H5Dclose(set);
    int frames[4] = {};
    const hid_t numbers = H5Dopen2(file, "probe_frame", H5P_DEFAULT);
    ASSERT_GE(H5Dread(numbers, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, frames), 0);
    H5Dclose(numbers);
    EXPECT_EQ(std::vector<int>(frames, frames + 4), (std::vector<int>{2, 3, 4, 5}));
    int cells[9] = {};
    const hid_t where = H5Dopen2(file, "probe_cells", H5P_DEFAULT);
    ASSERT_GE(H5Dread(where, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, cells), 0);
    H5Dclose(where);
    EXPECT_EQ(std::vector<int>(cells, cells + 9),
              (std::vector<int>{1, 2, 3, 623, 0, 311, 1, 2, 3}));
    H5Fclose(file);
}

TEST(DataFileNames, TheDescriptionLiesBesideTheData)
{
    struct Case {
        const char* data;
        const char* xdmf;
    } cases[] = {
        {"run.h5", "run.xdmf"},
        {"runs/a.b.h5", "runs/a.b.xdmf"},
        {"RUN.H5", "RUN.xdmf"},
        {"/tmp/x.h5", "/tmp/x.xdmf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(xdmfNameFor(c.data), c.xdmf);
    }
    EXPECT_EQ(levelsXdmfNameFor("runs/a.b.h5"), "runs/a.b.levels.xdmf");
}

// The descriptions name the data file as XML text: what the reader reads of them is tested by
// reading them (tests/record_data_test.py, in ParaView and as XML).
TEST(DataFileDescription, NamesTheDataFileEscaped)
{
    EXPECT_NE(dataXdmf("a&b<.h5", {0}).find("a&amp;b&lt;.h5:/slices"), std::string::npos);
}

}  // namespace
