// The profile curves: zero line, amplitude curve with its joins, and the reference curve.
#include "view/profile_curves.h"

#include "medium/gathered_slice.h"
#include "medium/medium.h"
#include "medium/source.h"
#include "view/surface.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double PI_SINGLE = static_cast<float>(3.14159265358979323846);  // 3.1415927

bool insideWindow(std::int64_t row)
{
    return row >= 0 && row < MEDIUM_SIZE;
}

Uint32 mapped(SDL_Surface* screen, Rgb colour)
{
    return SDL_MapRGB(screen->format, colour.red, colour.green, colour.blue);
}

}  // namespace

// Cells of 100 and -100 give 3.7 and -3.7, hence heights 3 and -3; values between about -27 and 27
// stay on the zero line.
std::int32_t amplitudeHeight(float cell)
{
    return truncateTowardZero(AMPLITUDE_SCALE * cell);
}

std::optional<int> amplitudeRow(std::int32_t height)
{
    // Rows grow downward, so height is subtracted. The 64-bit difference matters for a saturated
    // height: 312 minus the lowest 32-bit value does not fit 32 bits.
    const std::int64_t row = std::int64_t{MEDIUM_CENTER} - height;
    if (!insideWindow(row)) {
        return std::nullopt;
    }
    return static_cast<int>(row);
}

std::optional<RowSpan> amplitudeJoin(std::int32_t previousHeight, std::int32_t height)
{
    // Heights 10 and 4 lie on rows 302 and 308, so the join covers 303 to 307. Equal or
    // neighbouring rows leave top above bottom and give nothing, as do two points beyond the same
    // window edge.
    const std::int64_t previousRow = std::int64_t{MEDIUM_CENTER} - previousHeight;
    const std::int64_t row = std::int64_t{MEDIUM_CENTER} - height;
    const std::int64_t top = std::max<std::int64_t>(std::min(previousRow, row) + 1, 0);
    const std::int64_t bottom =
        std::min<std::int64_t>(std::max(previousRow, row) - 1, MEDIUM_SIZE - 1);
    if (top > bottom) {
        return std::nullopt;
    }
    return RowSpan{static_cast<int>(top), static_cast<int>(bottom)};
}

std::optional<int> referenceHeight(float phase, int x)
{
    const int distance = std::abs(MEDIUM_CENTER - x);
    const double angle = static_cast<double>(TWO_PI) * distance / SOURCE_WAVELENGTH;
    // The comparison is strict, so an angle equal to PI_SINGLE already gives no height. Distance
    // is absolute, which makes the curve symmetric about the centre column.
    if (!(angle < PI_SINGLE)) {
        return std::nullopt;
    }
    const double height =
        std::cos(static_cast<double>(phase)) * REFERENCE_AMPLITUDE * impulseProfile(angle);
    return static_cast<int>(height);
}

AxisCells centreAxis()
{
    AxisCells axis;
    for (int x = 0; x < MEDIUM_SIZE; ++x) {
        axis[x] = (*currentField)[x][MEDIUM_CENTER][MEDIUM_CENTER];
    }
    return axis;
}

AxisCells centreAxisOf(GatheredSlice cells)
{
    AxisCells axis;
    for (int x = 0; x < MEDIUM_SIZE; ++x) {
        // Column x of row MEDIUM_CENTER in the slice is the cell that centreAxis reads from the
        // field, so both sources plot the same curve.
        axis[x] = cells[gatheredCellIndex(MEDIUM_SIZE, x, MEDIUM_CENTER)];
    }
    return axis;
}

void drawProfileCurves(SDL_Surface* screen, int frameCounter, bool sourceActive)
{
    drawProfileCurves(screen, centreAxis(), frameCounter, sourceActive);
}

void drawProfileCurves(SDL_Surface* screen, const AxisCells& axis, int frameCounter,
                       bool sourceActive)
{
    // One phase serves the whole frame; only the distance from the centre varies between columns.
    const float phase = sourcePhase(SOURCE_WAVELENGTH, frameCounter);
    std::int32_t previousHeight = 0;
    // Each colour is mapped for the window's format once a frame, not once a pixel.
    const Uint32 zeroLine = mapped(screen, ZERO_LINE_COLOUR);
    const Uint32 amplitude = mapped(screen, AMPLITUDE_COLOUR);
    const Uint32 reference = mapped(screen, REFERENCE_COLOUR);
    for (int x = 0; x < MEDIUM_SIZE; ++x) {
        // Within a column, later pixels cover earlier ones: the amplitude curve hides the zero
        // line, and the reference curve hides both.
        putPixel(screen, x, MEDIUM_CENTER, zeroLine);

        const std::int32_t height = amplitudeHeight(axis[x]);
        if (const std::optional<int> row = amplitudeRow(height)) {
            putPixel(screen, x, *row, amplitude);
        }
        // Column 0 has no predecessor; without this test it would be joined to the initial height
        // 0.
        if (x > 0) {
            if (const std::optional<RowSpan> join = amplitudeJoin(previousHeight, height)) {
                for (int y = join->top; y <= join->bottom; ++y) {
                    putPixel(screen, x, y, amplitude);
                }
            }
        }
        // Kept even when the point lies outside the window, so the next join still runs from the
        // true height and is clipped at the edge.
        previousHeight = height;

        if (sourceActive) {
            if (const std::optional<int> h = referenceHeight(phase, x)) {
                // The curve is three rows thick: a height of 60 paints rows 251 to 253.
                const int y = MEDIUM_CENTER - *h;
                putPixel(screen, x, y, reference);
                putPixel(screen, x, y + 1, reference);
                putPixel(screen, x, y - 1, reference);
            }
        }
    }
}
