// The host library on the Win32 API: the real one on Windows, the project's layer on POSIX,
// where FindWindowW, SendMessageTimeoutW, PostMessageW and IsWindow reach other processes
// through the host endpoint.
#include <splashwnd/host.h>

#include "HostMessages.h"

#include <windows.h>

#include <algorithm>

namespace
{

constexpr DWORD kPollMs = 50;

HWND ToHwnd(SplashHostWindow window)
{
    return static_cast<HWND>(window);
}

// A lookup that comes back empty because a peer did not answer is not "nothing running".
enum class Lookup
{
    Found,
    Missing,
    NotAnswering,
};

Lookup FindFrame(HWND* frame)
{
    SetLastError(ERROR_SUCCESS);
    *frame = FindWindowW(szMainWndClass, nullptr);
    if (*frame)
        return Lookup::Found;
    return GetLastError() == ERROR_TIMEOUT ? Lookup::NotAnswering : Lookup::Missing;
}

bool Exists(HWND window)
{
    SetLastError(ERROR_SUCCESS);
    return IsWindow(window) || GetLastError() == ERROR_TIMEOUT;
}

// The window a request goes to: the given one, or the main window found at once.
SplashHostStatus Target(SplashHostWindow window, HWND* target)
{
    *target = ToHwnd(window);
    if (*target)
        return SPLASH_HOST_DONE;
    switch (FindFrame(target))
    {
    case Lookup::Found:
        return SPLASH_HOST_DONE;
    case Lookup::Missing:
        return SPLASH_HOST_NO_PROGRAM;
    case Lookup::NotAnswering:
        break;
    }
    return SPLASH_HOST_FAILED;
}

UINT RequestTimeout(unsigned timeoutMs)
{
    return timeoutMs == 0 ? static_cast<UINT>(SPLASH_HOST_DEFAULT_TIMEOUT_MS) : timeoutMs;
}

SplashHostStatus Send(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, unsigned timeoutMs,
                      LRESULT* result)
{
    DWORD_PTR answer = 0;
    SetLastError(ERROR_SUCCESS);
    if (!SendMessageTimeoutW(window, msg, wParam, lParam, SMTO_NORMAL, RequestTimeout(timeoutMs),
                             &answer))
        return GetLastError() == ERROR_TIMEOUT ? SPLASH_HOST_TIMED_OUT : SPLASH_HOST_FAILED;
    if (result)
        *result = static_cast<LRESULT>(answer);
    return SPLASH_HOST_DONE;
}

SplashHostStatus SendToFrame(SplashHostWindow frame, UINT msg, WPARAM wParam, unsigned timeoutMs,
                             LRESULT* result)
{
    HWND target = nullptr;
    if (const SplashHostStatus status = Target(frame, &target); status != SPLASH_HOST_DONE)
        return status;
    return Send(target, msg, wParam, 0, timeoutMs, result);
}

// Polls until done() holds or timeoutMs has passed; the last look happens at the deadline.
template <typename Done> bool PollUntil(unsigned timeoutMs, Done done)
{
    const DWORD start = GetTickCount();
    for (;;)
    {
        if (done())
            return true;
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs)
            return false;
        Sleep(std::min<DWORD>(kPollMs, timeoutMs - elapsed));
    }
}

} // namespace

// The API; its C linkage comes from the declarations in the header.

SplashHostStatus SplashHostFind(unsigned timeout_ms, SplashHostWindow* frame)
{
    if (!frame)
        return SPLASH_HOST_FAILED;
    *frame = nullptr;
    HWND found = nullptr;
    Lookup last = Lookup::Missing;
    if (PollUntil(timeout_ms, [&] { return (last = FindFrame(&found)) == Lookup::Found; }))
    {
        *frame = found;
        return SPLASH_HOST_DONE;
    }
    if (timeout_ms > 0)
        return SPLASH_HOST_TIMED_OUT;
    return last == Lookup::NotAnswering ? SPLASH_HOST_FAILED : SPLASH_HOST_NO_PROGRAM;
}

SplashHostStatus SplashHostGetSplash(SplashHostWindow frame, unsigned timeout_ms,
                                     SplashHostWindow* splash)
{
    if (!splash)
        return SPLASH_HOST_FAILED;
    *splash = nullptr;
    LRESULT answer = 0;
    const SplashHostStatus status = SendToFrame(frame, WM_SPLASH_GETWINDOW, 0, timeout_ms, &answer);
    if (status == SPLASH_HOST_DONE)
        *splash = reinterpret_cast<SplashHostWindow>(answer);
    return status;
}

SplashHostStatus SplashHostKeep(SplashHostWindow frame, unsigned timeout_ms)
{
    return SendToFrame(frame, WM_SPLASH_CONTROL, SPLASH_CONTROL_KEEP, timeout_ms, nullptr);
}

SplashHostStatus SplashHostClose(SplashHostWindow frame, unsigned timeout_ms)
{
    return SendToFrame(frame, WM_SPLASH_CONTROL, SPLASH_CONTROL_CLOSE, timeout_ms, nullptr);
}

SplashHostStatus SplashHostQuit(SplashHostWindow frame)
{
    // Posted: the frame's close handler takes 500 ms to bring the splash down.
    return SplashHostPost(frame, WM_CLOSE, 0, 0);
}

SplashHostStatus SplashHostSend(SplashHostWindow window, unsigned msg, uintptr_t wparam,
                                intptr_t lparam, unsigned timeout_ms, intptr_t* result)
{
    HWND target = nullptr;
    if (const SplashHostStatus status = Target(window, &target); status != SPLASH_HOST_DONE)
        return status;
    LRESULT answer = 0;
    const SplashHostStatus status = Send(target, msg, static_cast<WPARAM>(wparam),
                                         static_cast<LPARAM>(lparam), timeout_ms, &answer);
    if (result)
        *result = status == SPLASH_HOST_DONE ? static_cast<intptr_t>(answer) : 0;
    return status;
}

SplashHostStatus SplashHostPost(SplashHostWindow window, unsigned msg, uintptr_t wparam,
                                intptr_t lparam)
{
    HWND target = nullptr;
    if (const SplashHostStatus status = Target(window, &target); status != SPLASH_HOST_DONE)
        return status;
    return PostMessageW(target, msg, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam))
               ? SPLASH_HOST_DONE
               : SPLASH_HOST_FAILED;
}

SplashHostStatus SplashHostWaitGone(SplashHostWindow frame, unsigned timeout_ms)
{
    const HWND window = ToHwnd(frame);
    const bool gone =
        PollUntil(timeout_ms,
                  [&]
                  {
                      HWND found = nullptr;
                      return window ? !Exists(window) : FindFrame(&found) == Lookup::Missing;
                  });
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
