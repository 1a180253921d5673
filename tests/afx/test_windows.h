// Window classes and helpers shared by the framework's tests.
#pragma once

#include "afxwin.h"

#include <vector>

namespace afxtest
{

// What the class procedure of ProbeClass() answers to every WM_USER-range message, to show
// that a message reached the window's own procedure; kOriginalProbe is one no map handles.
inline constexpr UINT kOriginalProbe = WM_USER + 900;
inline constexpr LRESULT kOriginalAnswer = 0x5150;

inline LRESULT CALLBACK ProbeClassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_USER && message < WM_APP)
        return kOriginalAnswer;
    return ::DefWindowProcW(hWnd, message, wParam, lParam);
}

// A class whose procedure answers WM_USER-range messages and passes everything else on.
inline LPCTSTR ProbeClass()
{
    static const LPCTSTR s_lpszName = []
    {
        static constexpr TCHAR szName[] = _T("AfxTestProbeClass");
        WNDCLASS wc{};
        wc.lpfnWndProc = &ProbeClassProc;
        wc.hInstance = AfxGetInstanceHandle();
        wc.lpszClassName = szName;
        AfxRegisterClass(&wc);
        return szName;
    }();
    return s_lpszName;
}

// A class with DefWindowProcW as its procedure, as the program's main window class has.
inline LPCTSTR PlainClass()
{
    return AfxRegisterWndClass(0);
}

// Handles what is queued now, without waiting.
inline void PumpPending()
{
    MSG msg{};
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (msg.message == WM_QUIT)
            break;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// Removes a WM_QUIT left in the queue, so later tests start clean.
inline bool TakeQuit()
{
    MSG msg{};
    bool bQuit = false;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        bQuit = bQuit || msg.message == WM_QUIT;
    return bQuit;
}

} // namespace afxtest
