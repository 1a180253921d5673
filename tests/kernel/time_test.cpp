/*
 * Checks the Win32 calls for sleeping, tick counts, process and thread ids and the last error.
 * Elapsed times are unsigned differences of ticks, which stay right if the counter wraps, and
 * their lower bounds allow one millisecond for rounding.
 */
#include <windows.h>

#include <csignal>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>

namespace
{

// A handler has to run for a signal to interrupt a blocking call; an ignored signal would simply
// be dropped.
void IgnoreSignal(int) {}

TEST(Sleep, WaitsTheWholeTimeThroughSignals)
{
    struct sigaction action
    {
    };
    action.sa_handler = IgnoreSignal;
    struct sigaction previous
    {
    };
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    const pthread_t sleeper = pthread_self();
    std::thread interrupter(
        [sleeper]
        {
            for (int i = 0; i < 5; ++i)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                pthread_kill(sleeper, SIGUSR1);
            }
        });
    const DWORD start = GetTickCount();
    Sleep(300);
    const DWORD elapsed = GetTickCount() - start;
    // The sender must finish before the previous action is restored, since the default action of
    // SIGUSR1 ends the process.
    interrupter.join();
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_GE(elapsed, 299u);
}

TEST(TickCount, IsMonotonicMilliseconds)
{
    const DWORD before = GetTickCount();
    Sleep(50);
    const DWORD after = GetTickCount();
    EXPECT_GE(after - before, 49u);
    EXPECT_LT(after - before, 5000u);
}

TEST(Process, IdsAreThisProcessAndThread)
{
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
    DWORD other = 0;
    // Joining in the same statement makes sure other is written before it is read.
    std::thread([&other] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other, GetCurrentThreadId());
}

TEST(LastError, IsPerThread)
{
    SetLastError(ERROR_ACCESS_DENIED);
    std::thread(
        []
        {
            EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
            SetLastError(ERROR_TIMEOUT);
        })
        .join();
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

} // namespace
