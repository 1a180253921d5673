/*
 * Forwards operations on other processes' windows through one registered table of functions, and
 * gives each call a fixed answer while none is registered.
 */
#include "remote_windows_call.h"

#include <windows.h>

namespace posix::user
{
namespace
{

// Only the pointer is kept, so the registered table must stay alive until it is replaced or reset
// to null.
const RemoteWindows* s_remote = nullptr;

} // namespace

void SetRemoteWindows(const RemoteWindows* remote)
{
    s_remote = remote;
}

// An empty result means failure, which keeps it distinct from a window that answered 0.
std::optional<LRESULT> SendRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int timeoutMs)
{
    if (s_remote == nullptr)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return std::nullopt;
    }
    return s_remote->send(hwnd, msg, wParam, lParam, timeoutMs);
}

bool PostRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (s_remote == nullptr)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return s_remote->post(hwnd, msg, wParam, lParam);
}

HWND FindRemote(LPCWSTR className, LPCWSTR windowName)
{
    return s_remote == nullptr ? nullptr : s_remote->find(className, windowName);
}

bool IsRemoteWindow(HWND hwnd)
{
    return s_remote != nullptr && s_remote->isWindow(hwnd);
}

void RemoteWindowCreated()
{
    if (s_remote != nullptr)
        s_remote->windowCreated();
}

} // namespace posix::user
