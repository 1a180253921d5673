// user's calls to the registered reach of other processes' windows (user/remote_windows.h).
// Without a registration a foreign handle names no window (ERROR_INVALID_WINDOW_HANDLE).
#pragma once

#include "user/remote_windows.h"

namespace posix::user
{

std::optional<LRESULT> SendRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int timeoutMs);
bool PostRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
HWND FindRemote(LPCWSTR className, LPCWSTR windowName);
bool IsRemoteWindow(HWND hwnd);
void RemoteWindowCreated();

} // namespace posix::user
