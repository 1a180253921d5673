// A stand-in for the program, for a forked child of a cross-process test: a frame of the
// program's class and a splash window, served until the frame is destroyed.
#pragma once

#include "HostMessages.h"
#include "host/host.h"

#include <windows.h>

#include <unistd.h>

namespace hosttest
{

// splash receives the splash window's handle before the loop starts; ends the process.
[[noreturn]] inline void RunStandInProgram(WNDPROC frameProc, WNDPROC splashProc, HWND& splash)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW frame{};
    frame.lpfnWndProc = frameProc;
    frame.hInstance = instance;
    frame.lpszClassName = szMainWndClass;
    WNDCLASSW splashClass = frame;
    splashClass.lpfnWndProc = splashProc;
    splashClass.lpszClassName = u"StandInSplash";
    RegisterClassW(&frame);
    RegisterClassW(&splashClass);
    splash = CreateWindowExW(0, splashClass.lpszClassName, u"", WS_POPUP, 0, 0, 8, 8, nullptr,
                             nullptr, instance, nullptr);
    if (!splash ||
        !CreateWindowExW(0, szMainWndClass, u"SplashWnd", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr,
                         instance, nullptr) ||
        !posix::host::EnsureListening())
        ::_exit(10);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    ::_exit(0);
}

} // namespace hosttest
