// The host library's calls on the real Win32 API.
#include "transport.h"

#include <windows.h>

namespace splashhost
{
namespace
{

HWND ToHwnd(SplashHostWindow window)
{
    return static_cast<HWND>(window);
}

// The ASCII class name as the UTF-16 string FindWindowExW takes.
struct ClassName
{
    // The size counts the terminating null of the class name, so the copied text ends with one, as
    // FindWindowExW needs.
    wchar_t text[sizeof SPLASHWND_MAIN_WINDOW_CLASS];
    constexpr ClassName() : text{}
    {
        for (std::size_t i = 0; i < sizeof SPLASHWND_MAIN_WINDOW_CLASS; ++i)
            text[i] = static_cast<wchar_t>(SPLASHWND_MAIN_WINDOW_CLASS[i]);
    }
};

constexpr ClassName kClassName;

} // namespace

std::uint32_t NowMs()
{
    // The count wraps to 0 after about 49.7 days, so elapsed time must be taken as an unsigned
    // difference, not by comparing two readings.
    return GetTickCount();
}

void PauseMs(unsigned ms)
{
    Sleep(ms);
}

// Windows answers lookups without the program's thread: they never wait.
Lookup FindFrame(std::optional<std::uint32_t> only, unsigned, SplashHostWindow* frame)
{
    HWND found = nullptr;
    // Passing the last match back in resumes the search after it; the first null starts at the
    // top.
    while ((found = FindWindowExW(nullptr, found, kClassName.text, nullptr)) != nullptr)
    {
        DWORD process = 0;
        // A window destroyed since it was found yields thread id 0 and is skipped. Without a
        // process filter the first match wins.
        if (!only || (GetWindowThreadProcessId(found, &process) != 0 && process == *only))
        {
            *frame = found;
            return Lookup::Found;
        }
    }
    return Lookup::Missing;
}

Presence WindowPresence(SplashHostWindow window, unsigned)
{
    return IsWindow(ToHwnd(window)) ? Presence::Exists : Presence::Gone;
}

SplashHostStatus SendTo(SplashHostWindow window, unsigned msg, uintptr_t wparam, intptr_t lparam,
                        unsigned timeoutMs, intptr_t* result)
{
    DWORD_PTR answer = 0;
    // Clears any earlier error, so that a failure which sets none is not mistaken for a timeout.
    SetLastError(ERROR_SUCCESS);
    if (!SendMessageTimeoutW(ToHwnd(window), msg, static_cast<WPARAM>(wparam),
                             static_cast<LPARAM>(lparam), SMTO_NORMAL, timeoutMs, &answer))
        return GetLastError() == ERROR_TIMEOUT ? SPLASH_HOST_TIMED_OUT : SPLASH_HOST_FAILED;
    *result = static_cast<intptr_t>(answer);
    // The window's own answer travels in *result, so an answer of 0 still counts as done. On
    // failure *result is left untouched.
    return SPLASH_HOST_DONE;
}

SplashHostStatus PostTo(SplashHostWindow window, unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    // Success means the message was queued, not that the window has handled it.
    return PostMessageW(ToHwnd(window), msg, static_cast<WPARAM>(wparam),
                        static_cast<LPARAM>(lparam))
               ? SPLASH_HOST_DONE
               : SPLASH_HOST_FAILED;
}

} // namespace splashhost
