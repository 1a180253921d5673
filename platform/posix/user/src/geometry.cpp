// Window and client rectangles, hit testing, coordinate mapping.
#include "internal.h"
#include "metrics.h"

#include "common/hwnd_id.h"
#include "display/display.h"

namespace posix::user
{

namespace
{

// Derives client rectangles from window rectangles by taking off frame insets, and answers
// position queries from the rectangles of the windows. FrameInsets is the shared source of border
// widths for ClientFromWindow, AdjustWindowRectEx and HitTest, so sizes and hit areas agree. The
// desktop handle is compared before any window lookup and is answered from the display's size.
// WindowFromPoint picks a top-level window first and then descends through its children, with list
// order deciding between overlapping windows.
struct Insets
{
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The frame styles are tried from widest to narrowest and the first match wins; they do not add
// up. A sizable, captioned window with a client edge and a menu gets 4 + 2 = 6 on each side and 6
// + 19 + 19 = 44 on top.
Insets FrameInsets(DWORD style, DWORD exStyle, bool menu)
{
    int frame = 0;
    if (style & WS_THICKFRAME)
        frame = kSizeFrame;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        frame = kDlgFrame;
    else if (style & WS_BORDER)
        frame = kBorder;
    if (exStyle & WS_EX_CLIENTEDGE)
        frame += 2;
    Insets in{frame, frame, frame, frame};
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; testing
    // for nonzero would give a merely bordered window a caption.
    if ((style & WS_CAPTION) == WS_CAPTION)
        in.top += kCaption;
    if (menu && !(style & WS_CHILD))
        in.top += kMenuBar;
    return in;
}

} // namespace

RECT ClientFromWindow(const RECT& window, DWORD style, DWORD exStyle, bool menu)
{
    Insets in = FrameInsets(style, exStyle, menu);
    RECT r{window.left + in.left, window.top + in.top, window.right - in.right,
           window.bottom - in.bottom};
    // A window smaller than its frame gets an empty client area, not an inverted one: width 5 with
    // insets of 4 gives left 4 and right 1, and right is then raised to 4.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

LRESULT HitTest(const Window& w, POINT pt)
{
    RECT win = ScreenRect(w);
    if (!PtInRect(&win, pt))
        return HTNOWHERE;
    RECT client = ScreenClient(w);
    if (PtInRect(&client, pt))
        return HTCLIENT;
    Insets in = FrameInsets(w.style, w.exStyle, w.menu != nullptr);
    // The left inset holds frame and client edge only, since caption and menu are added to the top
    // alone, so it serves as the border width on all four sides.
    int frame = in.left;
    if (pt.y < win.top + frame || pt.y >= win.bottom - frame || pt.x < win.left + frame ||
        pt.x >= win.right - frame)
    {
        if (!(w.style & WS_THICKFRAME))
            return HTBORDER;
        // Right and bottom edges are exclusive, as in PtInRect: for a window from 0 to 100 with a
        // frame of 4, x from 0 to 3 is left and 96 to 99 is right.
        bool left = pt.x < win.left + frame, right = pt.x >= win.right - frame;
        bool top = pt.y < win.top + frame, bottom = pt.y >= win.bottom - frame;
        if (top)
            return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (bottom)
            return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        // Top and bottom have returned already, so a point in the frame that is not left must be
        // right.
        return left ? HTLEFT : HTRIGHT;
    }
    if ((w.style & WS_CAPTION) == WS_CAPTION && pt.y < win.top + frame + kCaption)
        return HTCAPTION;
    if (w.menu != nullptr)
        return HTMENU;
    return HTBORDER;
}

} // namespace posix::user

using namespace posix::user;

namespace
{

// The desktop is one handle no process owns; owner 0 routes nothing to the host.
const HWND kDesktop = posix::HwndFromValue(0x10010);

RECT ScreenBounds()
{
    const auto& fb = posix::display::Current().Screen();
    return RECT{0, 0, fb.width, fb.height};
}

} // namespace

HWND WINAPI GetDesktopWindow()
{
    return kDesktop;
}

namespace posix::user
{
bool IsDesktop(HWND hwnd)
{
    return hwnd == kDesktop;
}
} // namespace posix::user

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    if (hWnd == kDesktop)
    {
        if (lpRect != nullptr)
            *lpRect = ScreenBounds();
        return TRUE;
    }
    Window* w = FindOrFail(hWnd);
    if (w == nullptr || lpRect == nullptr)
        return FALSE;
    *lpRect = ScreenRect(*w);
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect)
{
    if (hWnd == kDesktop)
    {
        if (lpRect != nullptr)
            *lpRect = ScreenBounds();
        return TRUE;
    }
    Window* w = FindOrFail(hWnd);
    if (w == nullptr || lpRect == nullptr)
        return FALSE;
    *lpRect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle)
{
    if (lpRect == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only the differences matter, so the probe just has to be larger than the insets, or the
    // clamp in ClientFromWindow would distort them. A sizable captioned window leaves 4, 23, 996,
    // 996, so the caller's rectangle grows by 4, 23, 4 and 4.
    RECT probe{0, 0, 1000, 1000};
    RECT client = ClientFromWindow(probe, dwStyle, dwExStyle, bMenu != FALSE);
    lpRect->left -= client.left;
    lpRect->top -= client.top;
    lpRect->right += probe.right - client.right;
    lpRect->bottom += probe.bottom - client.bottom;
    return TRUE;
}

namespace
{

bool Origin(HWND hwnd, POINT& origin)
{
    if (hwnd == nullptr || hwnd == kDesktop)
    {
        origin = POINT{0, 0};
        return true;
    }
    Window* w = FindOrFail(hwnd);
    if (w == nullptr)
        return false;
    origin = ClientOrigin(*w);
    return true;
}

} // namespace

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint)
{
    POINT o{};
    if (lpPoint == nullptr || hWnd == nullptr || !Origin(hWnd, o))
        return FALSE;
    lpPoint->x += o.x;
    lpPoint->y += o.y;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint)
{
    POINT o{};
    if (lpPoint == nullptr || hWnd == nullptr || !Origin(hWnd, o))
        return FALSE;
    lpPoint->x -= o.x;
    lpPoint->y -= o.y;
    return TRUE;
}

namespace
{

HWND ChildFromPoint(Window& w, POINT pt)
{
    for (HWND child : w.children)
    {
        Window* c = Find(child);
        // Hidden and disabled children are passed over, so the point falls to a later sibling or
        // to the parent.
        if (c == nullptr || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED))
            continue;
        RECT r = ScreenRect(*c);
        if (PtInRect(&r, pt))
            return ChildFromPoint(*c, pt);
    }
    return w.hwnd;
}

} // namespace

// Only this process's windows are known here; a point over another process's window finds
// nothing.
HWND WINAPI WindowFromPoint(POINT Point)
{
    for (HWND hwnd : GetState().topLevel)
    {
        Window* w = Find(hwnd);
        // Disabled top-level windows are still found here, unlike disabled children; Pointer drops
        // the input for them.
        if (w == nullptr || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE))
            continue;
        RECT r = ScreenRect(*w);
        if (PtInRect(&r, Point))
            return ChildFromPoint(*w, Point);
    }
    return nullptr;
}
