// Test interface of the POSIX user32 layer (never used by the program): object counts for
// leak checks and a reset between in-process tests.
#pragma once

#include "windows.h"

#include <cstddef>

namespace posixtest
{

struct UserCounts
{
    std::size_t windows = 0;
    std::size_t classes = 0;
    std::size_t timers = 0;
    std::size_t hooks = 0;
    std::size_t menus = 0;
    std::size_t accelerators = 0;
    std::size_t icons = 0;
    std::size_t queued = 0; // posted and input messages waiting
};

UserCounts GetUserCounts();

// Destroys every window (with the usual messages), unregisters every class, removes timers,
// hooks, menus, accelerator tables and icons, and empties the queue (WM_QUIT included).
void ResetUser();

} // namespace posixtest
