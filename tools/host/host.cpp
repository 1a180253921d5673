// The host library's C API, on the calls of transport.h. Every call keeps to its caller's
// timeout: a look or a request gets what is left of it, and no pause runs past it.
#include <splashwnd/host.h>

#include "transport.h"

#include <algorithm>
#include <cstdint>

namespace
{

using splashhost::Lookup;
using splashhost::Presence;

// How often a wait looks again.
constexpr unsigned kPollMs = 50;
// What one look may wait for a program's answer when the caller gave no time for it.
constexpr unsigned kLookOnceMs = 3000;
// A look that starts at the deadline still gets this long, so that a program that answers
// at once is found, not reported as silent.
constexpr unsigned kLastLookMs = 5;

class Deadline
{
public:
    explicit Deadline(unsigned timeoutMs) : start_(splashhost::NowMs()), timeoutMs_(timeoutMs) {}
    unsigned RemainingMs() const
    {
        // Unsigned arithmetic: right across the millisecond count's wrap.
        const std::uint32_t elapsed = splashhost::NowMs() - start_;
        return elapsed >= timeoutMs_ ? 0 : timeoutMs_ - elapsed;
    }

private:
    std::uint32_t start_;
    unsigned timeoutMs_;
};

unsigned RequestTimeout(unsigned timeoutMs)
{
    return timeoutMs == 0 ? static_cast<unsigned>(SPLASH_HOST_DEFAULT_TIMEOUT_MS) : timeoutMs;
}

// Looks until look() says it is done or timeoutMs has passed; the last look happens at the
// deadline. look(budgetMs) returns true when done.
template <typename Look> void PollUntil(unsigned timeoutMs, Look look)
{
    const Deadline deadline(timeoutMs);
    for (;;)
    {
        if (look(std::max(deadline.RemainingMs(), kLastLookMs)))
            return;
        const unsigned left = deadline.RemainingMs();
        if (left == 0)
            return;
        splashhost::PauseMs(std::min(kPollMs, left));
    }
}

// Waits up to timeoutMs for the main window (of process `only`, when given).
SplashHostStatus FindWaiting(std::optional<std::uint32_t> only, unsigned timeoutMs,
                             SplashHostWindow* frame)
{
    if (!frame)
        return SPLASH_HOST_FAILED;
    *frame = nullptr;
    Lookup last = Lookup::Missing;
    bool sawMissing = false;
    SplashHostWindow found = nullptr;
    if (timeoutMs == 0)
        last = splashhost::FindFrame(only, kLookOnceMs, &found);
    else
        PollUntil(timeoutMs,
                  [&](unsigned budgetMs)
                  {
                      last = splashhost::FindFrame(only, budgetMs, &found);
                      sawMissing |= last == Lookup::Missing;
                      // A folder that cannot be used will not mend while we wait.
                      return last == Lookup::Found || last == Lookup::Unusable;
                  });
    switch (last)
    {
    case Lookup::Found:
        *frame = found;
        return SPLASH_HOST_DONE;
    case Lookup::Missing:
        return timeoutMs > 0 ? SPLASH_HOST_TIMED_OUT : SPLASH_HOST_NO_PROGRAM;
    case Lookup::NotAnswering:
        // One that appeared during the wait is still starting; one silent from the first
        // look on is stopped or busy.
        return sawMissing ? SPLASH_HOST_TIMED_OUT : SPLASH_HOST_FAILED;
    case Lookup::Unusable:
        break;
    }
    return SPLASH_HOST_FAILED;
}

// The window a request goes to: the given one, or the main window found at once, within
// budgetMs.
SplashHostStatus Target(SplashHostWindow window, unsigned budgetMs, SplashHostWindow* target)
{
    *target = window;
    if (window)
        return SPLASH_HOST_DONE;
    switch (splashhost::FindFrame(std::nullopt, budgetMs, target))
    {
    case Lookup::Found:
        return SPLASH_HOST_DONE;
    case Lookup::Missing:
        return SPLASH_HOST_NO_PROGRAM;
    case Lookup::NotAnswering:
    case Lookup::Unusable:
        break;
    }
    return SPLASH_HOST_FAILED;
}

// A request whose timeout covers finding the frame too.
SplashHostStatus Send(SplashHostWindow window, unsigned msg, uintptr_t wparam, intptr_t lparam,
                      unsigned timeoutMs, intptr_t* result)
{
    const Deadline deadline(RequestTimeout(timeoutMs));
    SplashHostWindow target = nullptr;
    if (const SplashHostStatus status = Target(window, deadline.RemainingMs(), &target);
        status != SPLASH_HOST_DONE)
        return status;
    intptr_t answer = 0;
    const SplashHostStatus status = splashhost::SendTo(
        target, msg, wparam, lparam, std::max(deadline.RemainingMs(), kLastLookMs), &answer);
    if (result)
        *result = status == SPLASH_HOST_DONE ? answer : 0;
    return status;
}

} // namespace

// The API; its C linkage comes from the declarations in the header.

SplashHostStatus SplashHostFind(unsigned timeout_ms, SplashHostWindow* frame)
{
    return FindWaiting(std::nullopt, timeout_ms, frame);
}

SplashHostStatus SplashHostFindProcess(uint32_t process_id, unsigned timeout_ms,
                                       SplashHostWindow* frame)
{
    if (process_id == 0)
    {
        if (frame)
            *frame = nullptr;
        return SPLASH_HOST_FAILED;
    }
    return FindWaiting(process_id, timeout_ms, frame);
}

SplashHostStatus SplashHostGetSplash(SplashHostWindow frame, unsigned timeout_ms,
                                     SplashHostWindow* splash)
{
    if (!splash)
        return SPLASH_HOST_FAILED;
    *splash = nullptr;
    intptr_t answer = 0;
    const SplashHostStatus status = Send(frame, WM_SPLASH_GETWINDOW, 0, 0, timeout_ms, &answer);
    if (status == SPLASH_HOST_DONE)
        *splash = reinterpret_cast<SplashHostWindow>(answer);
    return status;
}

SplashHostStatus SplashHostKeep(SplashHostWindow frame, unsigned timeout_ms)
{
    return Send(frame, WM_SPLASH_CONTROL, SPLASH_CONTROL_KEEP, 0, timeout_ms, nullptr);
}

SplashHostStatus SplashHostClose(SplashHostWindow frame, unsigned timeout_ms)
{
    return Send(frame, WM_SPLASH_CONTROL, SPLASH_CONTROL_CLOSE, 0, timeout_ms, nullptr);
}

SplashHostStatus SplashHostQuit(SplashHostWindow frame)
{
    // Posted: the frame's close handler takes 500 ms to bring the splash down.
    return SplashHostPost(frame, 0x0010 /* WM_CLOSE */, 0, 0);
}

SplashHostStatus SplashHostSend(SplashHostWindow window, unsigned msg, uintptr_t wparam,
                                intptr_t lparam, unsigned timeout_ms, intptr_t* result)
{
    return Send(window, msg, wparam, lparam, timeout_ms, result);
}

SplashHostStatus SplashHostPost(SplashHostWindow window, unsigned msg, uintptr_t wparam,
                                intptr_t lparam)
{
    SplashHostWindow target = nullptr;
    if (const SplashHostStatus status = Target(window, kLookOnceMs, &target);
        status != SPLASH_HOST_DONE)
        return status;
    return splashhost::PostTo(target, msg, wparam, lparam);
}

SplashHostStatus SplashHostWaitGone(SplashHostWindow frame, unsigned timeout_ms)
{
    bool gone = false;
    bool unusable = false;
    PollUntil(timeout_ms,
              [&](unsigned budgetMs)
              {
                  if (frame)
                      return gone = splashhost::WindowPresence(frame, budgetMs) == Presence::Gone;
                  SplashHostWindow found = nullptr;
                  const Lookup look = splashhost::FindFrame(std::nullopt, budgetMs, &found);
                  unusable = look == Lookup::Unusable;
                  return (gone = look == Lookup::Missing) || unusable;
              });
    if (unusable)
        return SPLASH_HOST_FAILED;
    return gone ? SPLASH_HOST_DONE : SPLASH_HOST_TIMED_OUT;
}

const char* SplashHostStatusText(SplashHostStatus status)
{
    switch (status)
    {
    case SPLASH_HOST_DONE:
        return "done";
    case SPLASH_HOST_NO_PROGRAM:
        return "no SplashWnd program is running";
    case SPLASH_HOST_TIMED_OUT:
        return "timed out";
    case SPLASH_HOST_FAILED:
        return "the request failed";
    }
    return "unknown status";
}
