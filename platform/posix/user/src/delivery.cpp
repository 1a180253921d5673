// What the host endpoint and GDI ask of user32 (delivery.h, window_state.h).
#include "user/delivery.h"
#include "internal.h"
#include "user/window_state.h"

namespace posix::user
{

LRESULT DeliverSentMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return CallProc(hwnd, msg, wParam, lParam, Sender::OtherProcess);
}

bool IsLocalWindow(HWND hwnd)
{
    return Find(hwnd) != nullptr;
}

bool GetClientScreenRect(HWND hwnd, RECT* rect)
{
    Window* w = Find(hwnd);
    if (w == nullptr || rect == nullptr)
        return false;
    *rect = ScreenClient(*w);
    return true;
}

bool IsWindowShowing(HWND hwnd)
{
    return Showing(hwnd);
}

HWND GetTopLevelWindow(HWND hwnd)
{
    return TopLevelOf(hwnd);
}

} // namespace posix::user
