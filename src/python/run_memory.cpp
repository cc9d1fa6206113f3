// The module's memory check.
#include "python/run_memory.h"

#include "app/memory_check.h"
#include "python/thread_setting.h"
#include "system/memory_offer.h"

std::string runMemoryShortage()
{
    // The thread count is read at each call, so an earlier set_threads is taken into account.
    return systemMemoryShortage(recorderNeeds(moduleThreadCount(), threadStackBytes(), {}));
}
