// What a host product uses to talk to the program: the class of its hidden main window and
// the two private messages that window answers.
#pragma once

#include <tchar.h>
#include <windows.h>

inline constexpr LPCTSTR szMainWndClass = _T("KorvaneSplashWndClass");

// Answers the splash window's handle, 0 when there is none.
inline constexpr UINT WM_SPLASH_GETWINDOW = WM_USER + 100;

// wParam 0 keeps the splash past its timer; any other value closes it at once.
inline constexpr UINT WM_SPLASH_CONTROL = WM_USER + 361;
