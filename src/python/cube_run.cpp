// The caller's cube, stepped in place by the medium's sweeps.
#include "python/cube_run.h"

#include "app/sweep_depth_choice.h"
#include "medium/kernel_catalogue.h"
#include "medium/probe_cells.h"
#include "medium/source.h"
#include "medium/sweep.h"
#include "python/cube_arrays.h"
#include "python/cube_step.h"
#include "python/python_error.h"
#include "python/thread_setting.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace {

// Sweeps handed to one call, as the runs' calls take them: each sweep's first tiles start while
// the last ones of the sweep before still run. Ctrl+C is answered between calls.
constexpr int CUBE_SWEEPS_PER_CALL = 4;

// The cubes alive in this process, so that no two step the same memory.
std::vector<const PythonCube*> liveCubes;

// A whole number given as an argument, or TypeError naming it; ValueError past long long.
long long wholeNumber(const py::object& value, const char* name)
{
    // Python's bool is a subclass of int and would pass the index test, so steps=True is refused
    // by name. The index test lets NumPy integers in and keeps floats out, even whole ones such as
    // 4.0.
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr())) {
        throw py::type_error(std::string(name) + " must be an int, not " +
                             std::string(py::str(py::type::of(value).attr("__name__"))));
    }
    py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    int overflow = 0;
    // On overflow this call sets the flag to 1 or -1 and raises nothing in Python, so the
    // ValueError has to be made here. A steps value of 10**30 ends that way.
    const long long whole = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow != 0) {
        throw py::value_error(std::string(name) + "=" + std::string(py::str(number)) +
                              ": out of range");
    }
    return whole;
}

// A caller's source, checked against an n*n*n cube: its block's corner and shape, its impulses
// (one block a step) and the cube's step that its first block goes with.
struct CubeSource {
    std::array<int, 3> corner{};
    std::array<int, 3> shape{};
    // A reference to the caller's array, not a copy of its values, so it may be read only while
    // the GIL is held; impulsesOfStep takes the copies that the sweeps use.
    py::array_t<double> impulses;
    // Counted on the cube's own step count, which runs on across calls of advance. A negative
    // start means that the first blocks belong to steps before the cube began and are not applied.
    long long start = 0;
    long long steps = 0;
};

std::optional<CubeSource> cubeSource(const py::object& value, int n)
{
    if (value.is_none()) {
        return std::nullopt;
    }
    // Any object with these three attributes is taken; its class is not looked at. The checks
    // below therefore cannot rely on what a constructor may have ensured.
    if (!py::hasattr(value, "corner") || !py::hasattr(value, "impulses") ||
        !py::hasattr(value, "start")) {
        throw py::type_error("source must be a wave_medium.Source or None, not " +
                             std::string(py::str(py::type::of(value).attr("__name__"))));
    }
    CubeSource source;
    const py::object impulses = value.attr("impulses");
    const auto isFloat64 = [](const py::dtype& dtype) {
        return dtype.kind() == 'f' && dtype.itemsize() == 8 && dtype.attr("isnative").cast<bool>();
    };
    // The order matters: the type test comes first, so that the borrows after it reinterpret only
    // a real array. C order and native float64 are needed because impulsesOfStep reads the values
    // through a plain double pointer with one offset per block.
    if (!py::isinstance<py::array>(impulses) ||
        !isFloat64(py::reinterpret_borrow<py::array>(impulses).dtype()) ||
        py::reinterpret_borrow<py::array>(impulses).ndim() != 4 ||
        (py::reinterpret_borrow<py::array>(impulses).flags() & py::array::c_style) == 0) {
        throw py::type_error(
            "source.impulses must be a C-contiguous float64 array (steps, di, dj, dk), as "
            "wave_medium.Source makes it");
    }
    source.impulses = py::reinterpret_borrow<py::array_t<double>>(impulses);
    const py::tuple corner = py::tuple(value.attr("corner"));
    if (corner.size() != 3) {
        throw py::value_error("source.corner must be an index (i, j, k) of the cube");
    }
    for (int axis = 0; axis < 3; ++axis) {
        // Clamping comes before the cast so that a huge index cannot wrap round to a small one:
        // 4294967297 would become 1 and pass for a cell of the cube, while INT_MAX stays outside
        // it.
        source.corner[axis] = static_cast<int>(
            std::clamp<long long>(wholeNumber(corner[axis], "source.corner"), INT_MIN, INT_MAX));
        // Axis 0 of the impulses counts steps, so the block's shape starts at axis 1: an array of
        // shape (100, 2, 3, 4) holds 100 blocks of 2 * 3 * 4 cells.
        source.shape[axis] =
            static_cast<int>(std::min<py::ssize_t>(source.impulses.shape(axis + 1), INT_MAX));
    }
    if (!blockInsideCube(source.corner, source.shape, n)) {
        const auto text = [](const std::array<int, 3>& v) {
            return "(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " +
                   std::to_string(v[2]) + ")";
        };
        throw py::value_error("source: its block at " + text(source.corner) + " of shape " +
                              text(source.shape) +
                              " does not lie inside the cube's interior, cells 1 to " +
                              std::to_string(n - 2) + " along each axis");
    }
    source.start = wholeNumber(value.attr("start"), "source.start");
    // Far enough inside long long that the steps it is compared with never overflow.
    constexpr long long START_LIMIT = 1LL << 62;
    if (source.start < -START_LIMIT || source.start > START_LIMIT) {
        throw py::value_error("source.start=" + std::to_string(source.start) + ": out of range");
    }
    source.steps = source.impulses.shape(0);
    return source;
}

// The impulses of the cube's step, copied out of the caller's array: the caller may change it
// while the cube runs without the GIL.
SourceImpulses impulsesOfStep(const CubeSource& source, long long step)
{
    SourceImpulses impulses{source.corner, source.shape, {}};
    const std::size_t cells =
        static_cast<std::size_t>(source.shape[0]) * source.shape[1] * source.shape[2];
    impulses.impulses.resize(cells);
    // Needs start <= step < start + steps, which advance tests before it calls. With blocks of 2 *
    // 3 * 4 = 24 cells and start 5, step 7 begins at value (7 - 5) * 24 = 48.
    const double* from =
        source.impulses.data() + static_cast<std::size_t>(step - source.start) * cells;
    std::copy(from, from + cells, impulses.impulses.begin());
    return impulses;
}

// The cells of probes on an n*n*n cube, each a triple (z, y, x) of whole numbers 0 ... n - 1:
// TypeError or ValueError naming the cell.
std::optional<ProbeCells> cubeProbes(const py::object& value, int n)
{
    if (value.is_none()) {
        return std::nullopt;
    }
    // Text and bytes are iterable too, so they are refused here as a whole; otherwise the error
    // would name their first character or byte as a bad cell.
    if (PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr()) ||
        !py::isinstance<py::iterable>(value)) {
        throw py::type_error("probes must be a sequence of cells (z, y, x) or None, not " +
                             std::string(py::str(py::type::of(value).attr("__name__"))));
    }
    std::vector<ProbeCell> cells;
    for (const py::handle item : value) {
        const std::string name = "probes[" + std::to_string(cells.size()) + "]";
        const auto notACell = [&]() {
            return py::type_error(name + " = " + std::string(py::repr(item)) +
                                  ": give a cell (z, y, x) of three ints");
        };
        if (PyUnicode_Check(item.ptr()) || PyBytes_Check(item.ptr()) ||
            PySequence_Check(item.ptr()) == 0) {
            throw notACell();
        }
        const py::ssize_t size = PySequence_Size(item.ptr());
        // An object can look like a sequence and still fail to give its length. The Python error
        // is cleared so that the size of -1 leads to the cell's own TypeError below, with no older
        // error left pending.
        if (size < 0) {
            PyErr_Clear();
        }
        if (size != 3) {
            throw notACell();
        }
        std::array<long long, 3> index{};
        std::array<std::string, 3> text;
        for (int axis = 0; axis < 3; ++axis) {
            const py::object element = py::reinterpret_borrow<py::sequence>(item)[axis];
            if (PyBool_Check(element.ptr()) || !PyIndex_Check(element.ptr())) {
                throw notACell();
            }
            const auto whole = py::reinterpret_steal<py::object>(PyNumber_Index(element.ptr()));
            if (!whole) {
                throw py::error_already_set();
            }
            int overflow = 0;
            index[axis] = PyLong_AsLongLongAndOverflow(whole.ptr(), &overflow);
            if (overflow != 0) {
                // An index past long long becomes -1, which the range test below refuses, while
                // text keeps the number as the caller gave it for the message.
                index[axis] = -1;
            }
            text[axis] = py::str(whole);
        }
        if (std::any_of(index.begin(), index.end(),
                        [n](long long at) { return at < 0 || at >= n; })) {
            throw py::value_error(name + " = (" + text[0] + ", " + text[1] + ", " + text[2] +
                                  ") lies outside the cube, whose indices are 0 to " +
                                  std::to_string(n - 1));
        }
        cells.push_back(
            {static_cast<int>(index[0]), static_cast<int>(index[1]), static_cast<int>(index[2])});
    }
    return ProbeCells(n, std::move(cells));
}

// The column x whose plane a call gathers each step, 0 ... n - 1, or ValueError naming it.
std::optional<int> sliceColumn(const py::object& value, int n)
{
    if (value.is_none()) {
        return std::nullopt;
    }
    const long long column = wholeNumber(value, "slice_x");
    if (column < 0 || column >= n) {
        throw py::value_error("slice_x=" + std::to_string(column) +
                              ": not a column of the cube, whose indices are 0 to " +
                              std::to_string(n - 1));
    }
    return static_cast<int>(column);
}

// Marks the cube busy while a call runs without the GIL.
class BusyCube {
public:
    // Holds a reference to the cube's flag, so it must not outlive the cube. The destructor clears
    // the flag on an exception as well, or the cube would refuse every later call.
    explicit BusyCube(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyCube() { busy_ = false; }
    BusyCube(const BusyCube&) = delete;
    BusyCube& operator=(const BusyCube&) = delete;

private:
    bool& busy_;
};

}  // namespace

// All checks come before the cube joins liveCubes. A constructor that throws runs no destructor,
// so an entry made earlier would stay behind and point at a dead object.
PythonCube::PythonCube(const py::object& current, const py::object& other,
                       const std::optional<std::string>& kernel)
{
    py::array first = floatCubeArray(current, "current");
    py::array second = floatCubeArray(other, "other");
    const py::ssize_t n = cubePairSide(first, second);
    // The bound keeps the cast of n to int below exact.
    if (n > INT_MAX / 2) {
        throw py::value_error("current: a cube of " + std::to_string(n) + " cells a side");
    }
    const char* why =
        "a cube writes both of its arrays (a Run's current_field and other_field are read-only "
        "views of its medium: give copies)";
    requireWritable(first, "current", why);
    requireWritable(second, "other", why);
    if (arraysOverlap(first, second)) {
        throw py::value_error(
            "current and other overlap: each step reads one while it writes the other, so they "
            "must share no memory");
    }
    // Both new arrays are tested against both arrays of each live cube by address range, so a view
    // into another cube's memory is refused as well as the same array object.
    for (const PythonCube* cube : liveCubes) {
        for (const auto& [array, name] : {std::pair{&first, "current"}, {&second, "other"}}) {
            if (cube->holds(*array)) {
                throw py::value_error(std::string(name) +
                                      " shares memory with an array that another cube steps");
            }
        }
    }
    kernel_ = moduleKernel(kernel);
    // The members keep a reference to each array, and so its memory, for the cube's life. current_
    // and other_ are bare pointers into them: first_ and second_ never change places, only the
    // pointers do.
    first_ = std::move(first);
    second_ = std::move(second);
    current_ = static_cast<float*>(first_.mutable_data());
    other_ = static_cast<float*>(second_.mutable_data());
    n_ = static_cast<int>(n);
    liveCubes.push_back(this);
}

PythonCube::~PythonCube()
{
    // Needed before the memory goes: the next cube's constructor calls holds on every entry of the
    // list.
    liveCubes.erase(std::remove(liveCubes.begin(), liveCubes.end(), this), liveCubes.end());
}

bool PythonCube::holds(const py::array& array) const
{
    return arraysOverlap(first_, array) || arraysOverlap(second_, array);
}

void PythonCube::requireIdle() const
{
    // Works because busy_ is set and cleared with the GIL held, and the methods that call this
    // hold it too. Each of them calls it first, before it reads the roles that a running advance
    // may be changing.
    if (busy_) {
        PyErr_SetString(PyExc_RuntimeError, "the cube is busy in another thread");
        throw py::error_already_set();
    }
}

py::array PythonCube::current() const
{
    requireIdle();
    // The role is found by comparing addresses, so the caller gets back the very array they
    // passed. Once the roles have been exchanged an odd number of times, current is the array
    // given as other.
    return current_ == first_.data() ? first_ : second_;
}

py::array PythonCube::other() const
{
    requireIdle();
    return current_ == first_.data() ? second_ : first_;
}

std::string PythonCube::kernel() const
{
    return stencilKernelName(kernel_);
}

void PythonCube::reverse()
{
    requireIdle();
    // With level 1 in current and level 2 in other, a step normally exchanges them and writes S(2)
    // - 1, where S is the weighted sum. After this swap the step's own exchange cancels it, and
    // the step writes S(1) - 2, which is level 0 up to rounding. steps_ is not turned back, so a
    // source still goes by the growing count.
    std::swap(current_, other_);
}

// Every argument is read and checked before the first sweep, so a fault leaves the cells and the
// count as they were. The steps then run in calls of a few sweeps without the GIL, each writing
// its probes and slices straight into the result arrays.
py::object PythonCube::advance(const py::object& steps, const py::object& depth,
                               const py::object& source, const py::object& probes,
                               const py::object& sliceX)
{
    requireIdle();
    requireThreadsOfThisProcess();
    const long long count = wholeNumber(steps, "steps");
    if (count < 0) {
        throw py::value_error("steps=" + std::to_string(count) + ": give a step count from 0 on");
    }
    // Subtracting on this side avoids the overflow that steps_ + count could itself run into, and
    // keeps the sum at the end of each round within long long.
    if (count > LLONG_MAX - steps_) {
        throw py::value_error("steps=" + std::to_string(count) + ": past the steps a cube counts");
    }
    std::string error;
    std::optional<int> levelsPerSweep;
    if (depth.is_none()) {
        levelsPerSweep = chooseSweepDepth(std::getenv(SWEEP_VARIABLE), kernel_, error);
    } else {
        // The number goes through text so that the argument and the environment variable pass the
        // same parser and the same range check; the last argument gives the name depth for this
        // case.
        const std::string text = std::to_string(wholeNumber(depth, "depth"));
        levelsPerSweep = chooseSweepDepth(text.c_str(), kernel_, error, "depth");
    }
    if (!levelsPerSweep) {
        throw py::value_error(error);
    }
    const std::optional<CubeSource> own = cubeSource(source, n_);
    const std::optional<ProbeCells> cells = cubeProbes(probes, n_);
    const std::optional<int> column = sliceColumn(sliceX, n_);
    // The owner may have made an array read-only since the cube took it.
    const char* why = "the cube writes both of its arrays";
    requireWritable(first_, "current", why);
    requireWritable(second_, "other", why);

    // Made while the GIL is held; too large a call is refused here, before a step.
    const auto rows = static_cast<py::ssize_t>(count);
    const auto side = static_cast<py::ssize_t>(n_);
    const std::size_t probeCount = cells ? cells->size() : 0;
    // Widened before the product: a side of 50000 gives 2500000000 cells, which int cannot hold.
    const std::size_t planeCells = static_cast<std::size_t>(n_) * n_;
    py::array_t<float> probed;
    py::array_t<float> slices;
    if (cells) {
        probed = py::array_t<float>({rows, static_cast<py::ssize_t>(probeCount)});
    }
    if (column) {
        slices = py::array_t<float>({rows, side, side});
    }
    // An empty list of probes still returns an array, of shape (steps, 0), but hands the sweeps no
    // probes at all.
    const ProbeCells* gathered = probeCount > 0 ? &*cells : nullptr;

    // At a depth of 4 a call takes 4 * 4 = 16 steps, so 37 steps run as calls of 16, 16 and 5. A
    // count of 0 skips the loop and returns arrays without rows.
    const long long perCall = static_cast<long long>(*levelsPerSweep) * CUBE_SWEEPS_PER_CALL;
    for (long long left = count; left > 0;) {
        const int levels = static_cast<int>(std::min(left, perCall));
        const auto done = static_cast<std::size_t>(count - left);
        // Sized once and not resized, because the levels below keep pointers to its elements until
        // the sweeps return. A level whose step the source does not cover leaves its element empty
        // and gets no pointer to it.
        std::vector<SourceImpulses> impulses(static_cast<std::size_t>(levels));
        std::vector<SweepLevel> sweepLevels(static_cast<std::size_t>(levels));
        for (int level = 0; level < levels; ++level) {
            const long long step = steps_ + level;
            const auto at = static_cast<std::size_t>(level);
            // The lower bound is tested first, so the difference after it is never negative. A
            // source with start 10 and 3 blocks acts at steps 10, 11 and 12, even when those fall
            // in different calls of advance.
            if (own && step >= own->start && step - own->start < own->steps) {
                impulses[at] = impulsesOfStep(*own, step);
                sweepLevels[at].source = &impulses[at];
            }
            if (gathered != nullptr) {
                sweepLevels[at].probes = gathered;
                // Rows count from the start of this advance, not from the cube's first step: with
                // 32 steps done, level 2 of the next call writes row 34.
                sweepLevels[at].probed = probed.mutable_data() + (done + at) * probeCount;
            }
            if (column) {
                sweepLevels[at].gathered = slices.mutable_data() + (done + at) * planeCells;
            }
        }
        {
            // The order of these three objects matters. They are destroyed in reverse, so the GIL
            // is taken back before busy_ is cleared, and another thread that holds the GIL cannot
            // find the cube idle while its sweeps still run.
            BusyCube busy(busy_);
            py::gil_scoped_release unlocked;
            ModuleThreads threads;
            // Without a slice the column passed is 0, and no level was given an array to gather it
            // into.
            sweepCubeWith(kernel_, current_, other_, n_, column.value_or(0), sweepLevels,
                          *levelsPerSweep);
        }
        // Counted before the signals are looked at, so that an interrupt raised there leaves
        // steps_ equal to the steps that the arrays really hold.
        steps_ += levels;
        left -= levels;
        checkSignals();
    }
    if (cells && column) {
        return py::make_tuple(probed, slices);
    }
    if (cells) {
        return probed;
    }
    if (column) {
        return slices;
    }
    return py::none();
}

// Builds the source's blocks frame by frame in the layout that cubeSource reads, steps first and
// then the three axes of the block.
py::tuple sphericalSourceBlocks(int n, int steps)
{
    const int centre = n / 2;
    const int h = SOURCE_WAVELENGTH / 2;
    // The block covers cells centre - h to centre + h - 1 on each axis, so the second test keeps
    // its last cell at n - 2 or below, off the outer layer.
    if (centre - h < 1 || centre + h > n - 1) {
        throw py::value_error("n=" + std::to_string(n) + ": the spherical source's block of " +
                              std::to_string(2 * h) +
                              " cells a side fits only inside a cube of 50 cells a side or more");
    }
    // Frames count from 0, so the last frame's number plus one is the greatest number of steps.
    if (steps < 0 || steps > SOURCE_LAST_FRAME + 1) {
        throw py::value_error("steps=" + std::to_string(steps) +
                              ": the source runs on frames 0 to " +
                              std::to_string(SOURCE_LAST_FRAME) + ", so give 0 to " +
                              std::to_string(SOURCE_LAST_FRAME + 1) + " steps");
    }
    const py::ssize_t side = 2 * h;
    py::array_t<double> blocks({static_cast<py::ssize_t>(steps), side, side, side});
    double* to = blocks.mutable_data();
    for (int frame = 0; frame < steps; ++frame) {
        const SourceImpulses source = sphericalSourceImpulses(SOURCE_WAVELENGTH, frame, centre);
        // std::copy returns the position after the last value written, which is where the next
        // frame's block starts. This relies on each frame giving exactly side * side * side
        // values.
        to = std::copy(source.impulses.begin(), source.impulses.end(), to);
    }
    return py::make_tuple(py::make_tuple(centre - h, centre - h, centre - h), blocks);
}
