// What user32 offers the host endpoint, which hands it requests from other processes.
// All of it runs on the one thread, inside the message loop.
#pragma once

#include "windef.h"

namespace posix::user
{

// Runs the window procedure of a window of this process for a message sent from another
// process, as a sent message (InSendMessage is TRUE meanwhile). 0 for an unknown window.
LRESULT DeliverSentMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// FindWindowW restricted to this process's windows (null strings match anything).
HWND FindLocalWindow(LPCWSTR className, LPCWSTR windowName);

// True when hwnd names a live window of this process.
bool IsLocalWindow(HWND hwnd);

} // namespace posix::user
