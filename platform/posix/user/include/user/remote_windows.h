// Other processes' windows. user32 knows only this process's windows; whoever reaches the
// others (the host endpoint) registers here, and user hands it every handle whose owner is
// another process. Without a registration those handles name no window.
#pragma once

#include "windef.h"

#include <optional>

namespace posix::user
{

struct RemoteWindows
{
    // As SendMessageTimeoutW (timeoutMs < 0: no limit); nullopt, with the last error set,
    // when the message was not handled there.
    std::optional<LRESULT> (*send)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                   int timeoutMs);
    // As PostMessageW; false with the last error set.
    bool (*post)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // FindWindowW over the other processes (null strings match anything).
    HWND (*find)(LPCWSTR className, LPCWSTR windowName);
    // True when the owner answers that hwnd is one of its live windows.
    bool (*isWindow)(HWND hwnd);
    // This process has created a window: others may now look for it.
    void (*windowCreated)();
};

// Installs remote (which must outlive every window call); null removes it.
void SetRemoteWindows(const RemoteWindows* remote);

} // namespace posix::user
