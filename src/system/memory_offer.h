// What the system offers a run, read before the medium is touched: the machine's available
// memory, the room under the control groups' limits, the process's address-space limits, the
// hardware threads and the stack a new thread gets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A limit on the process's address space: its bytes and the shell option that sets it.
struct AddressSpaceLimit {
    std::uint64_t bytes = 0;
    const char* option = "";
};

// What the system gives. A figure that could not be read is absent and refuses nothing.
struct MemoryOffer {
    std::optional<std::uint64_t> available;         // MemAvailable of /proc/meminfo
    std::optional<std::uint64_t> cgroupRoom;        // the least room under a control group's limit
    std::optional<AddressSpaceLimit> addressSpace;  // the lower of RLIMIT_AS and RLIMIT_DATA
};

// The MemAvailable line of the text of /proc/meminfo, in bytes; absent when there is none or it
// does not read as "MemAvailable: <number> kB".
std::optional<std::uint64_t> parseMemAvailable(const std::string& meminfo);

// Reads root + "/proc/meminfo", root + "/proc/self/cgroup" and the memory files of the
// process's control group and of each group above it, under root + "/sys/fs/cgroup" (version 2,
// also its hybrid place "unified") and root + "/sys/fs/cgroup/memory" (version 1). A group's
// room is its limit minus its usage, less the file cache that the kernel takes back first;
// "max" and missing or unreadable files mean no limit. root is "" for this machine.
MemoryOffer readMemoryOffer(const std::string& root);

// The lower of RLIMIT_AS and RLIMIT_DATA of this process, absent when neither is set.
std::optional<AddressSpaceLimit> processAddressSpaceLimit();

// The processor's hardware threads, and the stack that each new thread gets.
int hardwareThreadCount();
std::uint64_t threadStackBytes();
