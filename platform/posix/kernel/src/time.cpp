// Sleep, tick counts, process and thread ids.
#include "winbase.h"

#include "kernel/sleep_wait.h"

#include <cerrno>
#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

// The monotonic clock does not jump when the wall clock is set. 2 s and 345,678,901 ns give 2345.
ULONGLONG MonotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<ULONGLONG>(now.tv_sec) * 1000u +
           static_cast<ULONGLONG>(now.tv_nsec) / 1'000'000u;
}

// While null, Sleep really blocks; otherwise the waiter takes over the whole wait.
posix::kernel::SleepWaiter s_sleepWaiter = nullptr;

} // namespace

void posix::kernel::SetSleepWaiter(SleepWaiter waiter)
{
    s_sleepWaiter = waiter;
}

// Blocks the whole time: a signal only restarts the wait for what remains.
void WINAPI Sleep(DWORD dwMilliseconds)
{
    if (s_sleepWaiter != nullptr)
    {
        const auto now = std::chrono::steady_clock::now();
        // INFINITE needs its own case: added as milliseconds it would give a deadline about 49.7
        // days away.
        s_sleepWaiter(dwMilliseconds == INFINITE ? std::chrono::steady_clock::time_point::max()
                                                 : now + std::chrono::milliseconds(dwMilliseconds));
        return;
    }
    if (dwMilliseconds == INFINITE)
    {
        // pause returns after a handled signal, hence the loop.
        for (;;)
            pause();
    }
    // Nanoseconds must stay below one second: 2500 ms splits into 2 s and 500,000,000 ns.
    timespec remaining{static_cast<time_t>(dwMilliseconds / 1000),
                       static_cast<long>(dwMilliseconds % 1000) * 1'000'000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR)
    {
    }
}

DWORD WINAPI GetTickCount()
{
    // The cast wraps to 0 after 2^32 ms, so compare ticks by unsigned subtraction.
    return static_cast<DWORD>(MonotonicMilliseconds());
}

DWORD WINAPI GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

DWORD WINAPI GetCurrentThreadId()
{
    return static_cast<DWORD>(syscall(SYS_gettid));
}
