// The memory check's decision: what each program needs, and the line that refuses a run.
#include "app/memory_check.h"
#include "medium/medium.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

// Pins the memory check from both ends: the exact refusal text for made-up needs and offers, then
// the needs worked out for real thread counts and stack sizes. The first test feeds fixed figures
// to memoryShortage, so its result does not depend on the machine. The second brackets windowNeeds
// and recorderNeeds between measured use and an upper bound, and checks exact differences where
// one argument changes.
constexpr std::uint64_t GB = 1000 * 1000 * 1000;
constexpr std::uint64_t MIB = 1024 * 1024;

TEST(MemoryShortage, RefusesOnlyWhatIsShortAndNamesBothFigures)
{
    const MemoryNeeds needs{2080000000, 4560000000};
    const AddressSpaceLimit limitV{3072000000, "ulimit -v"};
    const AddressSpaceLimit plenty{8 * GB, "ulimit -d"};
    // An absent figure refuses nothing, so the empty offer in the first case passes; an empty want
    // means the run may start.
    const struct {
        MemoryOffer offer;
        std::string want;
    } cases[] = {
        {{}, ""},
        {{20 * GB, std::nullopt, std::nullopt}, ""},
        {{2080000000, 2080000000, plenty}, ""},
        {{1200000000, std::nullopt, std::nullopt},
         "not enough memory: the run needs 2.08 GB (1.94 GB of it for the medium), the system "
         "has 1.20 GB available"},
        {{2079999999, std::nullopt, std::nullopt},
         "not enough memory: the run needs 2.08 GB (1.94 GB of it for the medium), the system "
         "has 2.07 GB available"},
        {{20 * GB, 1500000000, std::nullopt},
         "not enough memory: the run needs 2.08 GB (1.94 GB of it for the medium), its control "
         "group allows 1.50 GB more"},
        {{std::nullopt, 999999999, std::nullopt},
         "not enough memory: the run needs 2.08 GB (1.94 GB of it for the medium), its control "
         "group allows 0.99 GB more"},
        // The tighter of the two is named.
        {{1000000000, 1500000000, std::nullopt},
         "not enough memory: the run needs 2.08 GB (1.94 GB of it for the medium), the system "
         "has 1.00 GB available"},
        {{1800000000, 1000000000, std::nullopt},
         "not enough memory: the run needs 2.08 GB (1.94 GB of it for the medium), its control "
         "group allows 1.00 GB more"},
        {{20 * GB, std::nullopt, limitV},
         "not enough address space: the run needs 4.56 GB, the limit set with ulimit -v allows "
         "3.07 GB"},
        {{20 * GB, 20 * GB, AddressSpaceLimit{4559999999, "ulimit -d"}},
         "not enough address space: the run needs 4.56 GB, the limit set with ulimit -d allows "
         "4.55 GB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(memoryShortage(needs, c.offer), c.want);
    }
}

// The needs hold the medium, the measured rest and what the outputs take; the address space
// grows with each thread's stack.
TEST(MemoryNeeds, TheMediumAndTheRest)
{
    // Two fields of 624 x 624 x 624 four-byte floats: 2 x 242970624 x 4 = 1943764992.
    EXPECT_EQ(MEDIUM_BYTES, 1943764992u);
    const MemoryNeeds window = windowNeeds(15, 15, 8 * MIB);
    const MemoryNeeds recorder = recorderNeeds(15, 8 * MIB, {});
    const MemoryNeeds outputs = recorderNeeds(15, 8 * MIB, {256 * MIB, 3 * MIB});
    EXPECT_GT(window.memory, MEDIUM_BYTES + 113 * 1000 * 1000);
    EXPECT_LT(window.memory, MEDIUM_BYTES + 200 * MIB);
    EXPECT_GT(recorder.memory, MEDIUM_BYTES + 15 * 1000 * 1000);
    // The two output figures are counted apart: the 256 MiB raise only the memory, the 3 MiB only
    // the address space.
    EXPECT_EQ(outputs.memory, recorder.memory + 256 * MIB);
    EXPECT_EQ(outputs.addressSpace, recorder.addressSpace + 3 * MIB);
    // The peaks measured on 15 hardware threads with 8 MiB stacks, and the limits that ran.
    EXPECT_GT(window.addressSpace, 4580672ull * 1024);
    // Counted in KiB, as ulimit -v does; the ull suffix keeps the product from overflowing an int.
    // The need must lie above the peak yet within the limit that ran, a gap of 119328 KiB here.
    EXPECT_LE(window.addressSpace, 4700000ull * 1024);
    EXPECT_GT(recorder.addressSpace, 2214384ull * 1024);
    EXPECT_LE(recorder.addressSpace, 2300000ull * 1024);
    // One thread more costs exactly one more 8 MiB stack.
    EXPECT_EQ(recorderNeeds(16, 8 * MIB, {}).addressSpace, recorder.addressSpace + 8 * MIB);
    EXPECT_LT(windowNeeds(2, 2, 8 * MIB).addressSpace, window.addressSpace);
    EXPECT_GT(threadStackBytes(), 0u);
}

}  // namespace
