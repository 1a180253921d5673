// The host library's calls on the endpoint's thin client: sockets, no window system.
#include "transport.h"

#include "host/client.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <thread>

namespace splashhost
{
namespace
{

namespace client = posix::host::client;

// The handle is only a number to the client; it is widened through an integer and never
// dereferenced.
std::uint64_t Value(SplashHostWindow window)
{
    return reinterpret_cast<std::uintptr_t>(window);
}

// The client takes a signed count, so a longer wait is capped: 3000000000 would otherwise turn
// negative.
int Ms(unsigned ms)
{
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

std::u16string ClassName()
{
    // Widening char by char is right for ASCII only. The sizeof needs the macro to be a string
    // literal, and the 1 taken off is its terminator.
    const char* ascii = SPLASHWND_MAIN_WINDOW_CLASS;
    return std::u16string(ascii, ascii + sizeof SPLASHWND_MAIN_WINDOW_CLASS - 1);
}

} // namespace

std::uint32_t NowMs()
{
    // The steady clock is not moved by changes to the system time. Cut to 32 bits, the count wraps
    // after about 49.7 days, which the unsigned subtraction in Deadline allows for.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void PauseMs(unsigned ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Writes *frame only when a window is found; on each other result the caller's value stays as it
// was.
Lookup FindFrame(std::optional<std::uint32_t> only, unsigned budgetMs, SplashHostWindow* frame)
{
    std::optional<pid_t> process;
    if (only)
    {
        // A number that names no process: nothing there to find.
        if (*only == 0 || *only > static_cast<std::uint32_t>(INT_MAX))
            return Lookup::Missing;
        process = static_cast<pid_t>(*only);
    }
    const client::Answer answer = client::Find(ClassName(), std::nullopt, process, Ms(budgetMs));
    switch (answer.result)
    {
    case client::Result::Ok:
        *frame = reinterpret_cast<SplashHostWindow>(static_cast<std::uintptr_t>(answer.value));
        return Lookup::Found;
    case client::Result::NotAnswering:
        return Lookup::NotAnswering;
    case client::Result::NoDirectory:
        return Lookup::Unusable;
    // Results not named above count as no program, so a wait in FindWaiting keeps looking until
    // its time is up.
    default:
        return Lookup::Missing;
    }
}

Presence WindowPresence(SplashHostWindow window, unsigned budgetMs)
{
    switch (client::IsWindow(Value(window), Ms(budgetMs)))
    {
    case client::Result::Ok:
        return Presence::Exists;
    case client::Result::NotAnswering:
        return Presence::NotAnswering;
    // Any other answer counts as gone, and that ends SplashHostWaitGone with success.
    default:
        return Presence::Gone;
    }
}

// The result pointer must not be null, and it is written only on success; Send in host.cpp passes
// a local for this and handles its own caller's null.
SplashHostStatus SendTo(SplashHostWindow window, unsigned msg, uintptr_t wparam, intptr_t lparam,
                        unsigned timeoutMs, intptr_t* result)
{
    const client::Answer answer = client::Send(Value(window), msg, wparam, lparam, Ms(timeoutMs));
    // Silence is kept apart from refusal: the first becomes a timeout, each other failure a failed
    // request.
    if (answer.result == client::Result::NotAnswering)
        return SPLASH_HOST_TIMED_OUT;
    if (answer.result != client::Result::Ok)
        return SPLASH_HOST_FAILED;
    *result = static_cast<intptr_t>(answer.value);
    return SPLASH_HOST_DONE;
}

SplashHostStatus PostTo(SplashHostWindow window, unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    // No time limit is passed and no answer comes back: DONE says that the message was posted, not
    // that the window has handled it.
    return client::Post(Value(window), msg, wparam, lparam) == client::Result::Ok
               ? SPLASH_HOST_DONE
               : SPLASH_HOST_FAILED;
}

} // namespace splashhost
