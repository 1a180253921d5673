// The system messages that carry pointers. Windows marshals a few of them for SendMessage
// between processes; we carry none, and refuse them on both sides.
#include "message_policy.h"

#include <algorithm>
#include <iterator>

namespace posix::host
{
namespace
{

constexpr UINT kFirstUserMessage = 0x0400; // WM_USER
constexpr UINT kTimerMessage = 0x0113;     // WM_TIMER: a non-zero lParam is a TIMERPROC

constexpr UINT kPointerMessages[] = {
    0x0001, // WM_CREATE
    0x000C, // WM_SETTEXT
    0x000D, // WM_GETTEXT
    0x001A, // WM_SETTINGCHANGE
    0x001B, // WM_DEVMODECHANGE
    0x0024, // WM_GETMINMAXINFO
    0x002B, // WM_DRAWITEM
    0x002C, // WM_MEASUREITEM
    0x002D, // WM_DELETEITEM
    0x0039, // WM_COMPAREITEM
    0x0046, // WM_WINDOWPOSCHANGING
    0x0047, // WM_WINDOWPOSCHANGED
    0x004A, // WM_COPYDATA
    0x004E, // WM_NOTIFY
    0x0053, // WM_HELP
    0x007C, // WM_STYLECHANGING
    0x007D, // WM_STYLECHANGED
    0x0081, // WM_NCCREATE
    0x0083, // WM_NCCALCSIZE
    0x0087, // WM_GETDLGCODE
    0x0213, // WM_NEXTMENU
    0x0214, // WM_SIZING
    0x0216, // WM_MOVING
    0x0220, // WM_MDICREATE
    0x0309, // WM_PAINTCLIPBOARD
    0x030B, // WM_SIZECLIPBOARD
    0x030C, // WM_ASKCBFORMATNAME
};

} // namespace

bool CanCrossProcess(UINT msg, LPARAM lParam)
{
    if (msg >= kFirstUserMessage)
        return true;
    if (msg == kTimerMessage)
        return lParam == 0;
    return std::ranges::find(kPointerMessages, msg) == std::end(kPointerMessages);
}

} // namespace posix::host
