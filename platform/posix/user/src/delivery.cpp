// What the host endpoint asks of user32 (delivery.h).
#include "user/delivery.h"
#include "internal.h"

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

} // namespace posix::user
