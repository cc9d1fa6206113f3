// Whether the system can give a run of the module what it takes, asked as the recorder asks: the
// module runs headless, as the recorder does, with the same medium and buffers of one call.
#pragma once

#include <string>

// The programs' "not enough memory: ..." line, or empty when the run fits, for a run on
// moduleThreadCount() threads.
std::string runMemoryShortage();
