// What user32 tells GDI about its windows, for window device contexts.
#pragma once

#include "windef.h"

namespace posix::user
{

// The client area of a live window of this process in screen coordinates; false otherwise.
bool GetClientScreenRect(HWND hwnd, RECT* rect);

// True when the window and all its ancestors are visible.
bool IsWindowShowing(HWND hwnd);

// The top-level window that hwnd is, or lies in (whose surface it draws into).
HWND GetTopLevelWindow(HWND hwnd);

} // namespace posix::user
