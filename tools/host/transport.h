// What the host library asks of the platform: find the program's main window, tell whether a
// window still exists, send and post. Windows: user32; POSIX: the endpoint's thin client.
#pragma once

#include <splashwnd/host.h>

#include <cstdint>
#include <optional>

namespace splashhost
{

// A millisecond count that only goes forward (it wraps), and a pause of ms.
std::uint32_t NowMs();
void PauseMs(unsigned ms);

enum class Lookup
{
    Found,
    Missing,      // nothing to find: no program runs (in that process)
    NotAnswering, // a program that may have it did not answer in time
    Unusable,     // the means to reach programs cannot be used (said once on stderr)
};

// One look for the main window, of any program or of process `only`, within budgetMs.
Lookup FindFrame(std::optional<std::uint32_t> only, unsigned budgetMs, SplashHostWindow* frame);

enum class Presence
{
    Exists,
    Gone,
    NotAnswering, // its owner is alive but did not answer within budgetMs
};

Presence WindowPresence(SplashHostWindow window, unsigned budgetMs);

// A message sent, answered within timeoutMs: DONE, TIMED_OUT or FAILED.
SplashHostStatus SendTo(SplashHostWindow window, unsigned msg, uintptr_t wparam, intptr_t lparam,
                        unsigned timeoutMs, intptr_t* result);

SplashHostStatus PostTo(SplashHostWindow window, unsigned msg, uintptr_t wparam, intptr_t lparam);

} // namespace splashhost
