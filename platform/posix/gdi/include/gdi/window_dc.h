// Device contexts on windows, for user32's GetDC/BeginPaint. A window DC draws into the
// display's screen image inside the window's client area (clipped to it) and presents what
// it changed.
#pragma once

#include "windef.h"

namespace posix::gdi
{

// A new DC for the client area of hwnd (the whole screen when hwnd is null); null on failure.
HDC CreateWindowDC(HWND hwnd);

// Releases a DC made by CreateWindowDC; false when hdc is not one.
bool ReleaseWindowDC(HDC hdc);

} // namespace posix::gdi
