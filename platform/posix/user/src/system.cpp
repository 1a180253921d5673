// System metrics and parameters, the one monitor, system colours.
#include "internal.h"
#include "metrics.h"

#include "display/display.h"

#include <array>

using namespace posix::user;

namespace
{

// Handles in ranges of their own; neither is a GDI object.
const HMONITOR kMonitor = reinterpret_cast<HMONITOR>(static_cast<ULONG_PTR>(0x4D4F0001));
constexpr ULONG_PTR kSysColorBrushBase = 0x53430000;

RECT Screen()
{
    const auto& fb = posix::display::Current().Screen();
    return RECT{0, 0, fb.width, fb.height};
}

RECT Work()
{
    return posix::display::Current().WorkArea();
}

// The primary monitor, which Windows calls the screen.
RECT Primary()
{
    return posix::display::Current().PrimaryMonitor();
}

// Classic Windows defaults; the desktop is black, as the screen starts.
constexpr std::array<COLORREF, 31> kSysColors = {
    RGB(0xD4, 0xD0, 0xC8), RGB(0x00, 0x00, 0x00), RGB(0x0A, 0x24, 0x6A), RGB(0x80, 0x80, 0x80),
    RGB(0xD4, 0xD0, 0xC8), RGB(0xFF, 0xFF, 0xFF), RGB(0x00, 0x00, 0x00), RGB(0x00, 0x00, 0x00),
    RGB(0x00, 0x00, 0x00), RGB(0xFF, 0xFF, 0xFF), RGB(0xD4, 0xD0, 0xC8), RGB(0xD4, 0xD0, 0xC8),
    RGB(0x80, 0x80, 0x80), RGB(0x0A, 0x24, 0x6A), RGB(0xFF, 0xFF, 0xFF), RGB(0xD4, 0xD0, 0xC8),
    RGB(0x80, 0x80, 0x80), RGB(0x80, 0x80, 0x80), RGB(0x00, 0x00, 0x00), RGB(0xD4, 0xD0, 0xC8),
    RGB(0xFF, 0xFF, 0xFF), RGB(0x40, 0x40, 0x40), RGB(0xD4, 0xD0, 0xC8), RGB(0x00, 0x00, 0x00),
    RGB(0xFF, 0xFF, 0xE1), RGB(0xB5, 0xB5, 0xB5), RGB(0x00, 0x00, 0xFF), RGB(0xA6, 0xCA, 0xF0),
    RGB(0xC0, 0xC0, 0xC0), RGB(0x31, 0x6A, 0xC5), RGB(0xEC, 0xE9, 0xD8)};

HMONITOR Pick(bool onScreen, DWORD flags)
{
    return onScreen || flags != MONITOR_DEFAULTTONULL ? kMonitor : nullptr;
}

} // namespace

int WINAPI GetSystemMetrics(int nIndex)
{
    RECT screen = Screen(), work = Work(), primary = Primary();
    switch (nIndex)
    {
    case SM_CXSCREEN:
        return primary.right - primary.left;
    case SM_CYSCREEN:
        return primary.bottom - primary.top;
    case SM_CXVIRTUALSCREEN:
        return screen.right;
    case SM_CYVIRTUALSCREEN:
        return screen.bottom;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
        return 0;
    // The client area of a maximized window: the work area less a caption, as Windows says.
    case SM_CXFULLSCREEN:
        return work.right - work.left;
    case SM_CYFULLSCREEN:
        return work.bottom - work.top - kCaption;
    case SM_CXMAXIMIZED:
        return work.right - work.left + 2 * kSizeFrame;
    case SM_CYMAXIMIZED:
        return work.bottom - work.top + 2 * kSizeFrame;
    case SM_CMONITORS:
    case SM_MOUSEPRESENT:
    case SM_SAMEDISPLAYFORMAT:
        return 1;
    case SM_CMOUSEBUTTONS:
        return 3;
    case SM_CXICON:
    case SM_CYICON:
        return kIconSize;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return kSmallIconSize;
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return kCursorSize;
    case SM_CYCAPTION:
        return kCaption;
    case SM_CYMENU:
        return kMenuBar;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return kDlgFrame;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return kSizeFrame;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 16;
    case SM_CXMIN:
        return 112;
    case SM_CYMIN:
        return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    default:
        return 0;
    }
}

BOOL WINAPI SystemParametersInfoW(UINT uiAction, UINT, PVOID pvParam, UINT)
{
    if (uiAction == SPI_GETWORKAREA && pvParam != nullptr)
    {
        *static_cast<RECT*>(pvParam) = Work();
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD dwFlags)
{
    RECT screen = Screen();
    return Pick(PtInRect(&screen, pt) != FALSE, dwFlags);
}

HMONITOR WINAPI MonitorFromRect(LPCRECT lprc, DWORD dwFlags)
{
    RECT screen = Screen(), overlap{};
    return Pick(lprc != nullptr && IntersectRect(&overlap, lprc, &screen), dwFlags);
}

HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD dwFlags)
{
    RECT r{};
    if (!GetWindowRect(hwnd, &r))
        return Pick(false, dwFlags);
    // An empty window still has a position.
    if (IsRectEmpty(&r))
        return MonitorFromPoint(POINT{r.left, r.top}, dwFlags);
    return MonitorFromRect(&r, dwFlags);
}

BOOL WINAPI GetMonitorInfoW(HMONITOR hMonitor, LPMONITORINFO lpmi)
{
    if (hMonitor != kMonitor || lpmi == nullptr || lpmi->cbSize < sizeof(MONITORINFO))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpmi->rcMonitor = Primary();
    lpmi->rcWork = Work();
    lpmi->dwFlags = MONITORINFOF_PRIMARY;
    return TRUE;
}

DWORD WINAPI GetSysColor(int nIndex)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(kSysColors.size()))
        return 0;
    return kSysColors[static_cast<std::size_t>(nIndex)];
}

// Constant handles, one per colour, that only DefWindowProc's erasing understands; they
// are not GDI brushes (GDI owns those), so GDI calls reject them.
HBRUSH WINAPI GetSysColorBrush(int nIndex)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(kSysColors.size()))
        return nullptr;
    return reinterpret_cast<HBRUSH>(kSysColorBrushBase + static_cast<ULONG_PTR>(nIndex));
}
