// Sleep's seam: the thread's time asleep may serve what runs no application code (the host
// endpoint answers window look-ups meanwhile, as Windows answers them without the thread).
#pragma once

#include <chrono>

namespace posix::kernel
{

// Returns at the deadline, not before (time_point::max(): never).
using SleepWaiter = void (*)(std::chrono::steady_clock::time_point deadline);

// Installs the waiter Sleep uses instead of a plain sleep; null restores the plain sleep.
void SetSleepWaiter(SleepWaiter waiter);

} // namespace posix::kernel
