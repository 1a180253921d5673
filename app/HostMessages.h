// What a host product uses to talk to the program, for Win32 code: the class of its hidden
// main window as a TCHAR string, and the two private messages it answers (defined, with their
// meanings, in the public host header).
#pragma once

#include <splashwnd/host.h>

#include <tchar.h>
#include <windows.h>

#include <cstddef>

namespace hostmessages
{

template <std::size_t N> struct WideText
{
    TCHAR text[N];
};

// The ASCII class name as the TCHAR string the Win32 calls take.
template <std::size_t N> constexpr WideText<N> Widen(const char (&ascii)[N])
{
    WideText<N> wide{};
    for (std::size_t i = 0; i < N; ++i)
        wide.text[i] = static_cast<TCHAR>(ascii[i]);
    return wide;
}

inline constexpr auto kMainWndClass = Widen(SPLASHWND_MAIN_WINDOW_CLASS);

} // namespace hostmessages

inline constexpr LPCTSTR szMainWndClass = hostmessages::kMainWndClass.text;
